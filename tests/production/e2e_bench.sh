#!/bin/sh
# Runs vorn headless in power supply mode against vorn-sim's bench (a PL601
# supply on a pseudo-terminal and a JTAG target on loopback TCP): start-up
# finds the supply; key 7 with "p" leaves the board powered at 24 V, 0.3 A
# (the exact bytes reach the supply); without the production right key 9 is
# refused; a TENMA expected on a PL601 line is not found, so nothing is set.
set -u
vorn=$1
sim=$2
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/checks.sh"
. "$(dirname "$0")/../lib/sim_start.sh"

mkdir -p share/tools/vorn
printf 'service 1234\nproduction 123456\n' > share/tools/vorn/access.cfx
sim_start jtag --pl601 "$work/psu" --jtag 127.0.0.1:0 || sim_did_not_start
grep -q "^pl601 " sim.out || { echo "vorn-sim did not start its bench"; exit 1; }
export VORN_COM1="$work/psu"

cat > keys.txt <<'KEYS'
<until Give command>
7
<until hit a key ...>
<screen>
p
<until Give command>
.
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -y1 -p601 -N127.0.0.1:2 -E123456
check_exit $? "supply run"
check_dump 1 " Connect Debug port, (and dummy sensors) and hit a key ..."
check_in sim.err 'supply <- *CLS?\x0a'
check_in sim.err 'NOLANOK 1\x0a'
check_in sim.err 'V1 24.000000;I1 0.300000\x0aOP1 1\x0a'

cat > keys.txt <<'KEYS'
<until Give command>
9
<until Wrong authorization level>
<screen>
x
<until Give command>
.
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen2.txt "$vorn" -y1 -p601
check_exit $? "refused run"
grep -qF "Wrong authorization level" screen2.txt || missed "key 9 was not refused"

# A TENMA expected: the PL601 does not answer its question, so the board
# test writes nothing to the supply.
settings_before=$(grep -c "V1 " sim.err)
cat > keys.txt <<'KEYS'
<until Give command>
7
<until hit a key ...>
p
<until Give command>
.
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen3.txt "$vorn" -y1 -p2550 -E123456
check_exit $? "other model run"
check_in sim.err 'supply <- *IDN?'
[ "$(grep -c "V1 " sim.err)" -eq "$settings_before" ] || missed "a TENMA was found on the PL601 line"
finish screen.txt screen2.txt screen3.txt
