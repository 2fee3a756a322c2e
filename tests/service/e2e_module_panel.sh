#!/bin/sh
# The real vorn, headless, against the real vorn-sim playing a remote module
# on UDP loopback (a free port): F10 opens the module panel, which shows the
# module's reports; "s" puts the module to sleep, "a" wakes it, Ctrl-L logs
# and "q" leaves the panel, Q ends the run. Checks the exit code, the
# module's log of the orders, the screen dumps and the panel's log file.
# Arguments: the directory holding vorn and vorn-sim, the source tree.
set -u
bin=$1
src=$2
. "$(dirname "$0")/../lib/checks.sh"
. "$(dirname "$0")/../lib/scratch.sh"

. "$(dirname "$0")/../lib/sim_start.sh"
sim=$bin/vorn-sim
sim_on_port 0 "$src/sim/units/module.unit"

cat > keys.txt <<'KEYS'
<until Give command>
<F10>
<until System active>
<Ctrl-l>
<screen>
s
<until Sleep - wait 480 sec>
<screen>
a
<until System active>
<screen>
q
<wait 300>
Q
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$bin/vorn" -U9 -U"$port" -I127.0.0.1
code=$?

check_exit "$code"
check_dump 1 "DeRu info"
check_dump 1 "cmd: Active, Stop, Mru, L_c, Interval, Debug, Znooze, Battery-charge"
check_dump 1 "MBR  ON "
check_dump 1 "Power connected: Yes"
check_dump 1 "logging to file.."
check_dump 2 "MBR  OFF"
check_dump 2 "Sleep DeRu"
check_dump 3 "Active DeRu"
check_dump 3 "MRU  ON "
check_in sim.err "module order 3,3"
check_in sim.err "module order 3,41"
log=$(ls remolog_*.txt 2>/dev/null | head -1)
[ -n "$log" ] || missed "no log file"
[ -n "$log" ] && check_in "$log" "UTC time, LED MBR ETH MRU L_C CHG ALR ,state ,   lader ,til batt,   VoltB,   TempB,  % CapB,"
finish screen.txt
