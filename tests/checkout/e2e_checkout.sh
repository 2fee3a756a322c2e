#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback and checks out the
# unit twice with F5: the first run files the type's default configuration,
# the system file and the product record ("new"); the second proposes the
# unit's own configuration, finds the product record in its folder and logs
# so. Checks the screen dumps, the files filed and the log.
set -u
vorn=$1
sim=$2
units=$3
. "$(dirname "$0")/../lib/sim_on_loopback.sh"
. "$(dirname "$0")/../lib/checks.sh"

mkdir -p share/tools/vorn share/units/m24517 share/config share/info/tavi
printf 'service 4711\n' > share/tools/vorn/access.cfx
printf 'T051008\r\nVERSION 2\r\nMRU_IP 192.168.1.20 255.255.255.0\r\n' > share/config/def15-v.cfu

cat > keys.txt <<'KEYS'
<until Give command>
<F5>
y
<until MRU config file>
<Return>
<until - hit a key>
<screen>
x
<until Give command>
<F5>
y
<until MRU config file>
<screen>
<Return>
<until - hit a key>
<screen>
x
<until Give command>
.
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$address" -E4711 '-DP:\units\' \
  '-FP:\config\'
code=$?
check_exit "$code"
unit=share/units/m24517
check_dump 1 "Set Clock........  OK"
check_dump 1 "Clear Eventlog...  OK"
check_dump 1 "MRU config file..  : $work/share/config/def15-v.cfu"
check_dump 1 "Write cfu file to unit catalog :  OK"
check_dump 1 "Write sys file to unit catalog :  OK"
check_dump 1 "Create Tavi info file          :  OK"
check_dump 1 " - Checkout OK :} - "
check_dump 2 "MRU config file..  : $work/share/units/m24517/mru24517.cfu"
check_dump 3 "Create Tavi info file          :  exists"
check_dump 3 " - Checkout OK :} - "
same share/config/def15-v.cfu "$unit/mru24517.cfu"
same "$units/files/current.sys" "$unit/mru24517.sys"
printf 'T070113\r\n24517 update\r\n' > expected.tvi
same expected.tvi "$unit/mru24517.tvi"
printf 'T070113\r\n24517 new\r\n' > expected.tvi
same expected.tvi share/info/tavi/mru24517.tvi
check_in share/info/tavilog.txt " : TAVI MRU 24517  new  , OK"
check_in share/info/tavilog.txt " : TAVI MRU 24517 updat , OK, but TAVI tvi file exists"
[ "$(wc -l < share/info/tavilog.txt)" -eq 2 ] || missed "two log lines expected"
finish screen.txt
