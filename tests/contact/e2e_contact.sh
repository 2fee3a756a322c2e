#!/bin/sh
# The real vorn, headless, against the real vorn-sim on UDP loopback (a free
# port): start-up finds the unit and shows it on the panel, I prints its
# record, then the simulator is replaced by another unit on the same address
# and port, and ? reconnects, prints that unit's record (its configuration
# fetch fails: "x" answers the " - OK ?") and shows it on the panel. Checks
# the exit code and the screen dumps. Arguments: the directory holding vorn
# and vorn-sim, the source tree (for the sample units).
set -u
bin=$1
src=$2
. "$(dirname "$0")/../lib/checks.sh"
. "$(dirname "$0")/../lib/sim_start.sh"
sim=$bin/vorn-sim
work=$(mktemp -d)
sim_pid=
vorn_pid=
trap 'sim_stop; [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p share
export VORN_SHARE="$work/share" SDL_VIDEODRIVER=dummy VORN_NET_LOOPBACK_ONLY=1

# Starts vorn-sim with a unit on 127.0.0.1:$1 (0: a free port; sets $port).
# The unit sends nothing unasked, so every screen is the same in every run.
start_sim() {
  sim_on_port "$1" "$src/sim/units/$2" --status-interval 0 --quiet
}
# Waits until the screen file holds $1 dumps.
wait_dumps() {
  for _ in $(seq 300); do
    [ -f screen.txt ] && [ "$(grep -c "$(printf '\f')" screen.txt)" -ge "$1" ] && return 0
    sleep 0.1
  done
  echo "only $(grep -c "$(printf '\f')" screen.txt 2>/dev/null) dumps"; exit 1
}

start_sim 0 current.unit
# Each step waits for the screen it follows; the first key comes once the
# main menu is up (a key typed during start-up lengthens its last pause).
# The unit is swapped after the second dump, within the 3 s before "?".
cat > keys.txt <<'KEYS'
<until Give command>
<screen>
I
<until Err :>
<screen>
<wait 3000>
?
<until - OK ?>
<screen>
x
<until second unit>
<screen>
Q
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$bin/vorn" -U9 -U"$port" -I127.0.0.1 &
vorn_pid=$!
wait_dumps 2
sim_stop
start_sim "$port" second.unit
wait "$vorn_pid"
code=$?
vorn_pid=

check_exit "$code"
check_dump_like 1 "Unit  : .*24517"
check_dump_like 1 "Progr\\.: MRU5 5\\.06\\.11 Apr 12 2023 vorn unit"
check_dump_like 1 "Port    : 127\\.0\\.0\\.1"
check_dump_like 1 " - Give command : "
check_dump_like 2 "SW  : 5611  Serno: 24517"
check_dump_like 2 "Stat: x100001 = Normal"
check_dump_like 3 "SW  : 5611  Serno: 24518"
check_dump_like 4 "Unit  : .*24518"
check_dump_like 4 "Progr\\.: MRU5 5\\.06\\.11 Apr 12 2023 second unit"
check_dump_like 5 " - VORN says Good Bye ;}"
finish screen.txt
