#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback: contact at start-up,
# the information panel with the unit's title and status, and key I printing
# the unit's record. Checks the exit code and the screen dumps.
set -u
vorn=$1
sim=$2
units=$3
. "$(dirname "$0")/../lib/sim_on_loopback.sh"
. "$(dirname "$0")/../lib/checks.sh"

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
check_exit "$code"
check_screen "║Annot : Survey vessel config 2024-03"
check_screen "║Unit  : 15 3 MRU TH.w 24517"
check_screen "║Status: Normal  HeadAid,"
check_screen "║Progr.: MRU5 5.06.11 Apr 12 2023 vorn unit"
check_screen "CALIB OK"
check_screen "Port    : ${address}a7550"
check_screen "SW  : 5611  Serno: 24517  Type: MRU TH.w  SwLev: 3"
check_screen "Brd1: SC8 : C B  code  3 serno 41877"
check_screen "JBx : JB4 : 812  code  2 , 0     V2"
check_screen "Acce_sens_2: Sunstrand QA 750  serno    88123"
finish screen.txt
