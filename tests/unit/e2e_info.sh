#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback: contact at start-up,
# the information panel with the unit's title and status, and key I printing
# the unit's record. Checks the exit code and the screen dumps.
set -u
vorn=$1
sim=$2
units=$3
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
mkdir -p share
export VORN_SHARE="$work/share" SDL_VIDEODRIVER=dummy VORN_NET_LOOPBACK_ONLY=1

# The unit gets a loopback address of its own (vorn keeps port 7550); try a
# few in case another test holds one.
address=
for i in 1 2 3 4 5; do
  candidate="127.0.$(( ($$ + i) % 250 + 3 )).$(( ($$ / 250 + i * 7) % 250 + 3 ))"
  "$sim" --unit "$units/current.unit" --udp "$candidate:7550" --quiet > sim.out 2>&1 &
  sim_pid=$!
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    grep -q "^udp " sim.out && break
    sleep 0.1
  done
  if grep -q "^udp " sim.out; then
    address=$candidate
    break
  fi
  kill "$sim_pid" 2>/dev/null
  sim_pid=
done
[ -n "$address" ] || { echo "vorn-sim did not start"; exit 1; }

cat > keys.txt <<'KEYS'
<wait 2000>
<screen>
I
<wait 500>
<screen>
.
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$address" -E4711
code=$?
fail=0
check() {
  if ! grep -qF -- "$1" screen.txt; then
    echo "missing in the screen dumps: $1"
    fail=1
  fi
}
[ "$code" -eq 0 ] || { echo "exit code $code"; fail=1; }
check "║Annot : Survey vessel config 2024-03"
check "║Unit  : 15 3 MRU TH.w 24517"
check "║Status: Normal  HeadAid,"
check "║Progr.: MRU5 5.06.11 Apr 12 2023 vorn unit"
check "CALIB OK"
check "Port    : ${address}a7550"
check "SW  : 5611  Serno: 24517  Type: MRU TH.w  SwLev: 3"
check "Brd1: SC8 : C B  code  3 serno 41877"
check "JBx : JB4 : 812  code  2 , 0     V2"
check "Acce_sens_2: Sunstrand QA 750  serno    88123"
[ $fail -eq 0 ] || { echo "--- screen dumps:"; cat screen.txt; }
exit $fail
