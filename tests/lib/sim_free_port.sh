# Sourced by the end-to-end scripts that run vorn-sim on 127.0.0.1 at a port
# the system picks (after scratch.sh, in the scratch directory).
#   start_sim <vorn-sim> <unit file> [options...]  sets $sim_pid and $port
#   stop_sim                                       ends it and clears $sim_pid
start_sim() {
  sim_program=$1
  sim_unit=$2
  shift 2
  "$sim_program" --unit "$sim_unit" --udp 127.0.0.1:0 --quiet "$@" > sim.out &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q '^udp ' sim.out && break
    sleep 0.1
  done
  port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
  [ -n "$port" ] || { echo "vorn-sim did not start"; cat sim.out; exit 1; }
}
stop_sim() {
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
