# Sourced by the end-to-end scripts and the benches: vorn-sim started on
# loopback and stopped again, in the current directory. Expects $sim (the
# vorn-sim program). The simulator writes its lines to sim.out and its log to
# sim.err, and reads $sim_input (/dev/null unless set). $sim_pid names the
# running simulator (empty when none), so the caller's exit trap can stop it.
#   sim_start <ready> <arguments...>      starts it with the arguments and
#       waits until sim.out holds a line beginning "<ready> "; 1 when it ended
#       or did not get there in time (then it is stopped)
#   sim_on_port <port> <unit> [arguments...]
#       the unit on 127.0.0.1:<port> (0: a port the system picks); sets $port
#   sim_on_own_address <unit> [arguments...]
#       the unit on a loopback address of its own at port 7550 (the port vorn
#       keeps), a few tried in case another run holds one; sets $address and
#       $sim_launched_ms (when the successful start began); waits for the line
#       "$sim_ready" ("udp" unless set)
#   sim_stop                              ends it and waits until it is gone
# The last two end the script with a message when the simulator does not start.
sim_pid=${sim_pid:-}
sim_start_polls=100  # of 0.1 s each
sim_start() {
  ready=$1
  shift
  : > sim.out
  : > sim.err
  "$sim" "$@" < "${sim_input:-/dev/null}" > sim.out 2> sim.err &
  sim_pid=$!
  for _ in $(seq "$sim_start_polls"); do
    grep -q "^$ready " sim.out && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "^$ready " sim.out && return 0
  sim_stop
  return 1
}
sim_stop() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
sim_did_not_start() {
  echo "$(basename "$0"): vorn-sim did not start"
  cat sim.out sim.err
  exit 1
}
sim_on_port() {
  wanted=$1
  unit=$2
  shift 2
  sim_start udp --unit "$unit" --udp "127.0.0.1:$wanted" "$@" || sim_did_not_start
  port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
  [ -n "$port" ] || sim_did_not_start
}
sim_on_own_address() {
  unit=$1
  shift
  address=
  for i in 1 2 3 4 5; do
    candidate="127.0.$(( ($$ + i) % 250 + 3 )).$(( ($$ / 250 + i * 7) % 250 + 3 ))"
    sim_launched_ms=$(date +%s%3N)
    if sim_start "${sim_ready:-udp}" --unit "$unit" --udp "$candidate:7550" "$@"; then
      address=$candidate
      return 0
    fi
  done
  sim_did_not_start
}
