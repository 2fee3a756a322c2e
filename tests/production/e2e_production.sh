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
. "$(dirname "$0")/../lib/sim_start.sh"

mkdir -p share/tools/vorn share/MruProd/work/board
printf 'service 1234\nproduction 123456\n' > share/tools/vorn/access.cfx
printf '21-100 : 21-999 SID B A\n' > share/MruProd/work/board/PCB_brd.txt
mkfifo codes
exec 3<> codes  # held open both ways, so neither side waits for the other
# A loopback address of its own at port 7550 (the COM port change takes
# the default port), ready once its scanner is.
sim_input=codes sim_ready=scanner
sim_on_own_address "$units/newunit.unit" --restart-silence 1000 --scanner "$work/scan"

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
