#!/bin/sh
# Runs a whole processor board test (key 8, keyboard entry of the board
# defaults) with vorn headless against vorn-sim's bench: a supply on a
# pseudo-terminal, the JTAG target on loopback TCP, and the SC8 unit the
# board becomes (serial 41877) on a loopback address. The screen's last word
# and the report must say the same thing. No report folder exists before.
#   e2e_board_test.sh VORN SIM UNITS CASE
# CASE: silent (the debugger hangs after the target set-up: the bring-up
# ends at once with the debugger's error), pl601, tenma, nosupply (a supply
# port nobody answers), memory, neverruns, burnstall, shortwrite (the JTAG
# fault switches). Only "silent" is quick; the others take a few minutes of
# real time and are for checking by use.
set -u
vorn=$1
sim=$2
units=$3
case=$4
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/checks.sh"

mkdir -p share/tools/vorn share/MruProd/work/board
printf 'service 1234\nproduction 123456\n' > share/tools/vorn/access.cfx
printf '41877 C B lot-9\n' > share/MruProd/work/board/SC8_brd.txt
# A monitor linked at the top of the address space, the initialisation
# program, the unit program and the configuration the board gets.
printf 'S0060000686472BB\r\nS309FFF0000001020304FD\r\nS705FFF000000B\r\n' > monhcc102.mot
printf 'S3090002000001020304EA\r\nS70500020000F8\r\n' > ScxInit.mot
printf 'a unit program\n' > mruv5611.bex
printf 'T051008\r\n' > mb.cfu

supply=--pl601
supply_link="$work/psu"
model=601
fault=
case $case in
  tenma) supply=--tenma model=2550 ;;
  silent) fault=--jtag-silent ;;
  memory) fault=--jtag-memory-fault ;;
  neverruns) fault=--jtag-never-runs ;;
  burnstall) fault=--jtag-burn-stall ;;
  shortwrite) fault=--jtag-short-write ;;
esac
# No supply: the tool's supply port is a terminal nobody answers on (the
# simulator's scanner with nothing to scan).
[ "$case" = nosupply ] && supply=--scanner

address=
for i in 1 2 3 4 5; do
  candidate="127.0.$(( ($$ + i) % 250 + 3 )).$(( ($$ / 250 + i * 17) % 250 + 3 ))"
  "$sim" --unit "$units/current.unit" --udp "$candidate:7550" --restart-silence 1000 \
    $supply "$supply_link" --jtag "$candidate:0" $fault > sim.out 2> sim.err &
  sim_pid=$!
  for _ in $(seq 1 30); do
    grep -q "^jtag " sim.out && break
    sleep 0.1
  done
  if grep -q "^jtag " sim.out; then
    address=$candidate
    break
  fi
  kill "$sim_pid" 2>/dev/null
  sim_pid=
done
[ -n "$address" ] || { echo "vorn-sim did not start"; cat sim.err; exit 1; }
jtag=$(sed -n 's/^jtag //p' sim.out)

# Each <until> waits at most a minute; the steps between are shorter.
cat > keys.txt <<'KEYS'
<until Give command>
8
<until hit a key ...>
x
<until Scan or keyboard entry ?>
k
<until ser.no>
<Return>
<Return>
<Return>
KEYS
case $case in
  silent|memory|neverruns)
    printf '<until test target...>\n<until :(>\n<wait 500>\n<screen>\nc\n<until ERRORS>\nc\n' >> keys.txt ;;
  burnstall|shortwrite)
    printf '<until load monitor program>\n<until restart MRU..>\n<until   ERRORS>\nc\n' >> keys.txt ;;
  *)
    printf '<until Test results OK>\n<until restart MRU..>\n<until get config file>\n' >> keys.txt
    printf '<until Set 24 Volt nominal>\n' >> keys.txt ;;
esac
printf '<until Summary:>\n<wait 300>\n<screen>\nx\n<until Give command>\n.\ny\n' >> keys.txt

VORN_COM1="$work/psu" VORN_KEYS=keys.txt VORN_SCREEN=screen.txt \
  "$vorn" -U "-I$address" -y1 "-p$model" "-N$jtag" -E123456 -7 > vorn.out 2>&1
check_exit $? "board test run"
report=SC8/SC8_41877.tst
[ -f "$report" ] || missed "no report $report"
last=$(awk 'BEGIN { RS = "\f\n" } /Summary:/ { d = $0 } END { print d }' screen.txt)
verdict_ok=0
grep -q "^Board ok" "$report" 2>/dev/null && verdict_ok=1
if [ $verdict_ok -eq 1 ]; then
  printf '%s\n' "$last" | grep -qF "remember to affix a green label on Board" ||
    missed "the report says Board ok, the screen does not"
else
  printf '%s\n' "$last" | grep -qF "green label" && missed "a green label for a board NOT ok"
  printf '%s\n' "$last" | grep -qF "ERRORS.." || missed "no ERRORS.. on the screen"
fi
case $case in
  pl601|tenma)
    [ $verdict_ok -eq 1 ] || missed "a clean board is NOT ok"
    check_in "$report" "High/low voltage tested OK" ;;
  nosupply)
    [ $verdict_ok -eq 0 ] || missed "Board ok without a voltage limit test"
    check_in "$report" "High/low voltage tested NOT OK" ;;
  silent)
    check_dump 1 "debugger does not answer"
    absent_dump 1 "Data Bit"
    check_in bdidone.txt "error 3, debugger does not answer"
    check_in "$report" "Operator went on past errors: bring-up stopped" ;;
  memory)
    check_dump 1 "Data Bit  5 error"
    check_in "$report" "Operator went on past errors: memory test (data bus)" ;;
  neverruns)
    check_dump 1 "SCx Init Program NOT running"
    check_in "$report" "Operator went on past errors: initialisation program not running" ;;
  burnstall) check_in "$report" "Board NOT ok" ;;
  shortwrite)
    check_screen "ERROR : short write of run.bex"
    check_in "$report" "Board NOT ok" ;;
esac
if [ "$case" != silent ]; then
  grep -q "debugger does not answer" screen.txt && missed "the debugger reconnect failed"
  [ -f bdidone.txt ] && missed "bdidone.txt written: $(cat bdidone.txt)"
fi
cp screen.txt "${E2E_KEEP:-/dev/null}" 2>/dev/null
cp "$report" "${E2E_KEEP:-/dev/null}.tst" 2>/dev/null
finish screen.txt
