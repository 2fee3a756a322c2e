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
. "$(dirname "$0")/../lib/checks.sh"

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
check_exit "$code"
check_screen "System prog : MRU5 5.06.11 Apr 12 2023 vorn unit"
check_screen "Config annot: Survey vessel config 2024-03    :  MV Nordkapp Explorer"
check_screen "System mode : Normal"
check_screen " - Heading Aided"
check_screen "Last Startup: Wed Mar 20 06:12:40 2024 UTC,   OK"
check_screen "No. startups: 312"
check_screen "Last Stop   : Wed Mar 20 06:10:02 2024 UTC"
check_screen " - no HW errors"
check_screen "System warnings:           date (UTC)              no code"
check_screen " - Bad external data   Fri Mar 22 15:20:00 2024     9 0016 0016 ch1 Position"
check_screen "Latest warnings:           date (UTC)              no code"
check_screen " - Startup OK          Fri Mar 01 11:02:09 2024   310 0041 0041 Normal,warm"
finish screen.txt
