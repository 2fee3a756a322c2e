#!/bin/sh
# The real vorn, headless, against the real vorn-sim on UDP loopback (a free
# port), the simulator keeping what it receives in a directory:
#   1. P sends a program as the datagram stream and installs it, the pushed
#      restart follows (without service rights: a key after the refusal,
#      "Restarting..", a key that ends the wait, the reconnection); F sends
#      the default other file under its base name; Ctrl-R sends the fetched
#      tmp.cfu as the unit's configuration, a key passes the warning about
#      its address, and the restart is declined. The unit's copies must
#      equal the sources.
# Each step waits for the screen text it follows (<until>), not for a time,
# so a loaded machine only makes the run slower. The unit stays silent for
# longer after a restart than the tool's first look, so "Restarting.." is
# always on the screen when the key that ends the wait is typed.
#   2. With the simulator refusing data blocks, P reports the refusal and the
#      copy error, and the unit keeps no program.
#   3. With the simulator losing the acknowledgement of the first block, F
#      sends that block again; the unit keeps it twice, the tool reads the
#      file back, finds the difference and reports the copy error, no smile.
#   4. A unit whose serial number (70000) needs more than the welcome's 16
#      bits takes a program over the datagram stream all the same.
# Arguments: the directory holding vorn and vorn-sim, the source tree.
set -u
bin=$1
src=$2
lib="$(dirname "$0")/../lib"
. "$lib/scratch.sh"
. "$lib/sim_start.sh"
sim=$bin/vorn-sim
. "$lib/checks.sh"

# Starts the unit ($unit_file, the current unit unless set) keeping its files
# in $1, with the further options given.
start_unit() {
  keep=$1
  shift
  mkdir -p "$keep"
  sim_on_port 0 "${unit_file:-$src/sim/units/current.unit}" --quiet --restart-silence 1500 \
    --keep-files "$keep" "$@"
}
# Runs vorn with the key file $1, dumps into $2.
run_vorn() {
  VORN_KEYS="$1" VORN_SCREEN="$2" "$bin/vorn" -U9 -U"$port" -I127.0.0.1 -Mprog.bex
  check_exit $? "$1"
}

# Sources: a program of a few datagrams with every byte value, and a .par file.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 5000; i++) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
  > prog.bex
printf 'info serial 0123\n1.0 2.0 3.0\n' > mruxxx.par

start_unit unit
cat > keys1.txt <<'KEYS'
<until Give command>
P
<Return>
<until Wrong authorization level>
<screen>
x
<until Restarting..>
<screen>
x
<until Give command>
F
<Return>
<until :)>
<screen>
<Ctrl-r>
<Return>
<until non-default IP>
x
<until - restart ?>
n
<until - restart ? No>
<screen>
Q
KEYS
run_vorn keys1.txt screen1.txt
sim_stop
same prog.bex unit/run1.bex
same mruxxx.par unit/mruxxx.par
same tmp.cfu unit/mru.cfu
check_in screen1.txt "Wrong authorization level"
check_in screen1.txt "Restarting.."
check_in screen1.txt "copy file to mru"
check_in screen1.txt " - restart ? No"
ls unit/*.part > /dev/null 2>&1 && { echo "a partial file was left"; fail=1; }

start_unit unit2 --refuse-write 26
cat > keys2.txt <<'KEYS'
<until Give command>
P
<Return>
<until - error in Program file copy>
<screen>
Q
KEYS
run_vorn keys2.txt screen2.txt
sim_stop
check_in screen2.txt "refused by MRU"
check_in screen2.txt " - error in Program file copy"
[ -e unit2/run1.bex ] && { echo "a refused program was kept"; fail=1; }

start_unit unit3 --lose-ack 1
cat > keys3.txt <<'KEYS'
<until Give command>
F
<Return>
<until - error in file copy>
<screen>
Q
KEYS
run_vorn keys3.txt screen3.txt
sim_stop
check_in screen3.txt " - a block was sent again: reading the file back from MRU"
check_in screen3.txt " - file in MRU is not the file sent"
grep -qF ':)' screen3.txt && { echo "a file kept wrong was smiled at"; fail=1; }
cat mruxxx.par mruxxx.par | cmp -s - unit3/mruxxx.par || { echo "the unit did not keep the block twice"; fail=1; }

sed -e 's/^serial .*/serial 70000/' -e "s|files/|$src/sim/units/files/|" \
  "$src/sim/units/current.unit" > wide.unit
unit_file=wide.unit start_unit unit4
cat > keys4.txt <<'KEYS'
<until Give command>
P
<Return>
<until Wrong authorization level>
<screen>
x
<until Restarting..>
x
<until Give command>
Q
KEYS
run_vorn keys4.txt screen4.txt
sim_stop
same prog.bex unit4/run1.bex
check_in screen4.txt "Wrong authorization level"  # the restart that follows an installed program

finish screen1.txt screen2.txt screen3.txt screen4.txt
