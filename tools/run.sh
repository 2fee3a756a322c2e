#!/bin/sh
# Installs what is needed, builds, and runs Vorn against the unit simulator:
# vorn-sim plays sim/units/current.unit on UDP loopback (a free port) and Vorn
# finds it there (-U9 -U<port> -I127.0.0.1). With --serial the simulated unit
# sits on a pseudo-terminal instead, which Vorn opens as COM3 (VORN_COM3).
# The simulator stops when Vorn ends. Further arguments go to vorn.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)"
export VORN_NET_LOOPBACK_ONLY=1
bin="$top/build/bin"
unit="$top/sim/units/current.unit"
work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits for the simulator's line that starts with $1 and prints it.
listening() {
  for _ in $(seq 100); do
    if grep -q "^$1 " "$work/sim.out"; then
      grep "^$1 " "$work/sim.out" | head -n 1
      return 0
    fi
    sleep 0.1
  done
  echo "vorn-sim did not start" >&2
  exit 1
}

if [ "${1:-}" = "--serial" ]; then
  shift
  "$bin/vorn-sim" --unit "$unit" --pty "$work/com3" --strict-line --quiet >"$work/sim.out" &
  sim_pid=$!
  listening pty >&2
  export VORN_COM3="$work/com3"
  set -- -c3 -b1152 "$@"  # the sample unit talks at 115200 baud
else
  "$bin/vorn-sim" --unit "$unit" --udp 127.0.0.1:0 --quiet >"$work/sim.out" &
  sim_pid=$!
  port=$(listening udp | sed 's/^udp 127\.0\.0\.1://')
  echo "vorn-sim: unit on 127.0.0.1:$port" >&2
  set -- -U9 -U"$port" -I127.0.0.1 "$@"
fi

status=0
# Without a display Vorn shows itself in this terminal; only when it has no
# terminal either does it run in a virtual X server.
on_terminal=no
[ -t 0 ] && [ -t 1 ] && on_terminal=yes
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] &&
  [ "$on_terminal" = no ] && [ "${VORN_FRONTEND:-}" != terminal ]; then
  echo "No display and no terminal: running in a virtual X server (xvfb-run)." >&2
  xvfb-run -a -s "-screen 0 1024x768x24" "$bin/vorn" "$@" || status=$?
else
  "$bin/vorn" "$@" || status=$?
fi
exit "$status"
