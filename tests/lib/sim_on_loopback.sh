# Sourced by the end-to-end scripts: a scratch directory, the headless
# environment, and vorn-sim playing one unit on a loopback address of its
# own (vorn keeps port 7550). Expects $vorn, $sim and $units to be set;
# sets $work, $sim_pid and $address, and stops the simulator on exit.
# $sim_unit names another unit file than $units/current.unit, $sim_options
# adds simulator options, and $vorn_lib names this folder for a script that
# lives elsewhere.
. "${vorn_lib:-$(dirname "$0")/../lib}/scratch.sh"
. "${vorn_lib:-$(dirname "$0")/../lib}/sim_start.sh"
# shellcheck disable=SC2086 # the options are words
sim_on_own_address "${sim_unit:-$units/current.unit}" --quiet ${sim_options:-}
