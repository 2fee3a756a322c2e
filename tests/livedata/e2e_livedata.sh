#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback: key L shows the
# unit's telegrams with changing values, and a log of 20 samples is written
# from the view and read back; Alt-l asks the UDP channel and shows it too.
# The unit sends its UDP channel's telegrams where its configuration says
# (a port of its own), so they reach the views only through the live-data socket,
# whatever port the link's own socket has (the fourth argument: -U, or -U9
# for one the system chooses). Checks the exit code, the screen dumps and
# the log file.
set -u
vorn=$1
sim=$2
units=$3
link_option=${4:--U}
# The unit's UDP channel sends to a port of this run's own, in a copy of
# the units (another run of these tests may hold 7551 on a shared machine).
own_units=$(mktemp -d)
cp -r "$units"/. "$own_units"
sed -i "s/^\(UDP1 *\)7551 /\1$(( 20000 + $$ % 30000 ))/" "$own_units/files/current.cfu"
units=$own_units
. "$(dirname "$0")/../lib/sim_on_loopback.sh"
. "$(dirname "$0")/../lib/checks.sh"

cat > keys.txt <<'KEYS'
<until Give command>
L
<until Cycle time>
<wait 1500>
<screen>
<wait 1000>
<screen>
l
0
<Return>
19
<Return>
<Return>
e2e
<Return>
end to end
<Return>
<wait 3500>
<screen>
q
<until Give command>
<Alt-l>
<until Select UDP channel>
<Return>
<until Cycle time>
<wait 1500>
<screen>
<wait 1000>
<screen>
q
<until Give command>
.
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" "$link_option" "-I$address"
code=$?
check_exit "$code"
check_dump 1 "Cycle time:   100 ms"
check_dump 1 "63  Roll         [ang] :"
check_dump 1 "173 Status             :       100001x"
# The roll row (console row 17) changed between the two dumps.
roll1=$(dump 1 | sed -n 17p | cut -c26-38)
roll2=$(dump 2 | sed -n 17p | cut -c26-38)
[ -n "$roll1" ] && [ "$roll1" != "$roll2" ] || missed "roll did not change: '$roll1' '$roll2'"
check_dump 3 "log: first:     0  last:    19"
check_dump 3 " - closed -"
check_dump 4 "UDP channel 1"
check_dump 4 "Cycle time:   100 ms"
roll4=$(dump 4 | sed -n 17p | cut -c26-38)
roll5=$(dump 5 | sed -n 17p | cut -c26-38)
[ -n "$roll4" ] && [ "$roll4" != "$roll5" ] || missed "Alt-l: roll did not change: '$roll4' '$roll5'"
# The log read back: its header, then 20 lines of five numbers each.
[ -f e2e.tsa ] || missed "no log file"
check_in e2e.tsa "%S  20"
check_in e2e.tsa "%I  end to end"
check_in e2e.tsa "%N5 Status"
samples=$(grep -c '^ *-\{0,1\}[0-9]' e2e.tsa)
[ "$samples" -eq 20 ] || missed "log holds $samples samples, not 20"
bad=$(grep '^ *-\{0,1\}[0-9]' e2e.tsa | tr -d '\r' | awk 'NF != 5 || $5 != "0001048577"' | wc -l)
[ "$bad" -eq 0 ] || missed "$bad log lines are not five numbers with the status word"
rm -rf "$own_units"
finish screen.txt
