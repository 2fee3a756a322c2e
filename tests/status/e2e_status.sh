#!/bin/sh
# Runs vorn headless against vorn-sim on UDP loopback: key S reads the
# unit's status and event log and shows the status page, the system
# warnings and the list of latest warnings. Checks the exit code and the
# screen dumps.
set -u
vorn=$1
sim=$2
units=$3
. "$(dirname "$0")/../lib/sim_on_loopback.sh"

cat > keys.txt <<'KEYS'
<until Give command>
S
<until - hit a key>
<screen>
<Return>
<until view list of latest warnings ?>
<screen>
y
<until view event log ?>
<screen>
n
n
<until Give command>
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
check "System prog : MRU5 5.06.11 Apr 12 2023 vorn unit"
check "Config annot: Survey vessel config 2024-03    :  MV Nordkapp Explorer"
check "System mode : Normal"
check " - Heading Aided"
check "Last Startup: Wed Mar 20 06:12:40 2024 UTC,   OK"
check "No. startups: 312"
check "Last Stop   : Wed Mar 20 06:10:02 2024 UTC"
check " - no HW errors"
check "System warnings:           date (UTC)              no code"
check " - Bad external data   Fri Mar 22 15:20:00 2024     9 0016 0016 ch1 Position"
check "Latest warnings:           date (UTC)              no code"
check " - Startup OK          Fri Mar 01 11:02:09 2024   310 0041 0041 Normal,warm"
[ $fail -eq 0 ] || { echo "--- screen dumps:"; cat screen.txt; }
exit $fail
