#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback: contact at start-up,
# the information panel with the unit's title and status, and key I printing
# the unit's record. Checks the exit code and the screen dumps.
set -u
vorn=$1
sim=$2
units=$3
. "$(dirname "$0")/../lib/sim_on_loopback.sh"

cat > keys.txt <<'KEYS'
<until Give command>
<screen>
I
<until Err :>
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
