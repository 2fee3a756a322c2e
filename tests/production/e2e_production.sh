#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback with the simulator's
# bar-code scanner: F8 opens the hardware configuration menu, Alt+H writes
# the serial number 70000, key 8 initialises the sensor interface board from
# a label scanned when the tool asks, and I reads back what the unit reports.
# The tool starts with -7 -Y5: the power supply mode that opens the scanner.
set -u
vorn=$1
sim=$2
units=$3
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/checks.sh"

mkdir -p share/tools/vorn share/MruProd/work/board
printf 'service 1234\nproduction 123456\n' > share/tools/vorn/access.cfx
printf '21-100 : 21-999 SID B A\n' > share/MruProd/work/board/PCB_brd.txt
mkfifo codes
exec 3<> codes  # held open both ways, so neither side waits for the other
# A loopback address of its own at port 7550 (the COM port change takes
# the default port); a few are tried in case another test holds one.
address=
for i in 1 2 3 4 5; do
  candidate="127.0.$(( ($$ + i) % 250 + 3 )).$(( ($$ / 250 + i * 11) % 250 + 3 ))"
  "$sim" --unit "$units/newunit.unit" --udp "$candidate:7550" --restart-silence 1000 \
    --scanner "$work/scan" < codes > sim.out 2> sim.err &
  sim_pid=$!
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    grep -q "^scanner " sim.out && break
    sleep 0.1
  done
  if grep -q "^scanner " sim.out; then
    address=$candidate
    break
  fi
  kill "$sim_pid" 2>/dev/null
  sim_pid=
done
[ -n "$address" ] || { echo "vorn-sim did not start"; cat sim.err; exit 1; }

# Option -7 starts without a unit (the power supply mode that opens the
# scanner); the COM port change to UDP (0) reaches it.
cat > keys.txt <<'KEYS'
<until Give command>
3
0
<Return>
<until Give command>
<F8>
<until - hit a key>
x
<Alt-h>
<Return>
<Return>
70000
<Return>
<Return>
<Return>
<screen>
8
<until Scan or keyboard entry ?>
<screen>
<wait 3000>
<Return>
n
<screen>
.
<until Give command>
I
<until Err :>
<screen>
Q
KEYS
VORN_COM5="$work/scan" VORN_KEYS=keys.txt VORN_SCREEN=screen.txt \
  "$vorn" -U "-I$address" -E123456 -Y5 -7 > vorn.out 2>&1 &
vorn_pid=$!
# The label is scanned once the tool asks for it.
for _ in $(seq 1 200); do
  grep -qF "Scan or keyboard entry ?" screen.txt 2>/dev/null && break
  sleep 0.1
done
echo "21-123" >&3
wait "$vorn_pid"
code=$?
exec 3>&-
check_exit "$code"
check_dump 1 "MRU serial no:     70000"
check_dump 1 " - written"
check_dump 3 "Init SID board"
check_dump 3 " - written"
check_dump 4 "Serno: 70000"
check_dump 4 "Brd2: SID : B A  code  1 serno 21000123"
check_in sim.err "scanner typed 21-123"
finish screen.txt
