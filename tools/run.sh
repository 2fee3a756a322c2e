#!/bin/sh
# Installs what is needed, builds, and runs Vorn. Without a unit for now:
# the program starts with no link (-c-1). Extra arguments go to vorn.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)"
export VORN_NET_LOOPBACK_ONLY=1
if [ -z "${DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display: running in a virtual X server (xvfb-run)." >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$top/build/bin/vorn" -c-1 "$@"
fi
exec "$top/build/bin/vorn" -c-1 "$@"
