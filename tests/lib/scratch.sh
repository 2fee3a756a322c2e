# Sourced by the end-to-end scripts: a scratch directory, entered, and the
# headless environment; on exit the simulator named by $sim_pid (if any) is
# stopped and the directory removed. Sets $work and an empty $sim_pid.
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
mkdir -p share
export VORN_SHARE="$work/share" SDL_VIDEODRIVER=dummy VORN_NET_LOOPBACK_ONLY=1
