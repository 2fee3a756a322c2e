#!/bin/sh
# Runs vorn headless in production mode against vorn-sim on UDP loopback:
# start-up says the configuration has no saved graph setting yet; key G
# draws the channel's graphs with the status row; "1" takes the first gain
# preset of "anagain.txt"; "w" saves the setting to
# the gain file, which the next start finds; Alt-g asks which graphs and
# draws them; the help pager shows the graph commands. The telegrams come to
# the UDP channel's configured port, through the live-data socket. Checks
# the exit codes, the screen dumps and the gain file.
set -u
vorn=$1
sim=$2
units=$3
link_option=${4:--U}  # -U9: the link's socket on a port the system chooses
# The unit's UDP channel sends to a port of this run's own, in a copy of
# the units (another run of these tests may hold 7551 on a shared machine).
own_units=$(mktemp -d)
cp -r "$units"/. "$own_units"
sed -i "s/^\(UDP1 *\)7551 /\1$(( 20000 + $$ % 30000 ))/" "$own_units/files/current.cfu"
units=$own_units
. "$(dirname "$0")/../lib/sim_on_loopback.sh"
. "$(dirname "$0")/../lib/checks.sh"
mkdir -p share/info cfg
: > share/info/tavilog.txt
printf 'GGAIN_1 1 2 3 4 5 6\r\n' > anagain.txt

cat > keys.txt <<'KEYS'
<until Associated gain file>
<screen>
<until Give command>
G
<until Cycle time>
<wait 1500>
<screen>
1
w
y
<wait 300>
<screen>
q
<until Give command>
Q
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" "$link_option" "-I$address" -9 -Fcfg
check_exit $? "first run"
check_dump 1 "Associated gain file NOT found for: Survey vessel config 2024-03"
check_dump 2 "Channel UDP 1"
check_dump 2 "Cycle time:   100 ms"
check_dump 2 "63 Roll [ang]"
check_dump 3 "Save gain setting to file ?"
check_dump 3 " OK"
[ -f cfg/graphgain.txt ] || missed "no gain file"
check_in cfg/graphgain.txt "Survey vessel config 2024-03               9  15   5    0   1   2   3   4  -1    1   2   3   4   5   0"

cat > keys2.txt <<'KEYS'
<until Associated gain file>
<screen>
<until Give command>
<Alt-g>
<until Select UDP channel>
<Return>
<until Graphs to display>
<PgDn>
0,4
<Return>
<until Cycle time>
<wait 1000>
<screen>
q
<until Give command>
<F1>
<PgDn>
<PgDn>
<PgDn>
<PgDn>
<screen>
<Esc>
<until Give command>
Q
KEYS
mv screen.txt first.txt
VORN_KEYS=keys2.txt VORN_SCREEN=screen.txt "$vorn" "$link_option" "-I$address" -9 -Fcfg
check_exit $? "second run"
check_dump 1 "Associated gain file found for: Survey vessel config 2024-03"
check_dump 2 "173 Status"
check_dump 2 "63 Roll [ang]"
check_dump 3 "Graphic mode commands:"
check_dump 3 "cN force auto finished"
rm -rf "$own_units"
finish screen.txt first.txt
