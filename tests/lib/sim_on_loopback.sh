# Sourced by the end-to-end scripts that play the current unit: a scratch
# directory, the headless environment, and vorn-sim playing
# $units/current.unit on a loopback address of its own (vorn keeps port
# 7550). Expects $vorn, $sim and $units to be set; sets $work, $sim_pid and
# $address, and stops the simulator on exit.
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/sim_start.sh"
sim_on_own_address "$units/current.unit" --quiet
