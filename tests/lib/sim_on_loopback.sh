# Sourced by the end-to-end scripts: a scratch directory, the headless
# environment, and vorn-sim playing one unit on a loopback address of its
# own (vorn keeps port 7550). Expects $vorn, $sim and $units to be set;
# sets $work, $sim_pid and $address, and stops the simulator on exit.
# $sim_unit names another unit file, $sim_options adds simulator options,
# and $vorn_lib names this folder for a script that lives elsewhere.
. "${vorn_lib:-$(dirname "$0")/../lib}/scratch.sh"

# Tries a few loopback addresses in case another test holds one.
address=
for i in 1 2 3 4 5; do
  candidate="127.0.$(( ($$ + i) % 250 + 3 )).$(( ($$ / 250 + i * 7) % 250 + 3 ))"
  # shellcheck disable=SC2086 # the options are words
  "$sim" --unit "${sim_unit:-$units/current.unit}" --udp "$candidate:7550" --quiet ${sim_options:-} > sim.out 2>&1 &
  sim_pid=$!
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    grep -q "^udp " sim.out && break
    sleep 0.1
  done
  if grep -q "^udp " sim.out; then
    address=$candidate
    break
  fi
  kill "$sim_pid" 2>/dev/null
  sim_pid=
done
[ -n "$address" ] || { echo "vorn-sim did not start"; exit 1; }
