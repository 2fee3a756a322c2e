# Sourced by the scripts that run vorn in a real window: a scratch directory,
# a virtual X server and vorn's window on it; on exit vorn and the server are
# stopped and the directory removed. Expects $vorn (an absolute path); sets
# $work and exports DISPLAY and the environment of a windowed run. The screen
# is 1600 x 1200 unless $xvfb_screen gives another ("1920x1080x24").
#   start_vorn_window OPTIONS...  starts vorn with the options (its COM port
#     prompt answered with -1: no unit), sets $vorn_pid and waits at most
#     10 s for its window, whose id goes to $wid; exits 1 without one.
work=$(mktemp -d)
xvfb_pid=""
vorn_pid=""
x_window_cleanup() {
  [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap x_window_cleanup EXIT

# A virtual screen on a display number Xvfb picks itself (runs may overlap).
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1600x1200x24}" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset VORN_KEYS VORN_SCREEN SDL_VIDEO_WINDOW_POS SDL_VIDEO_CENTERED
export SDL_VIDEODRIVER=x11 VORN_NET_LOOPBACK_ONLY=1 VORN_SHARE="$work/share"
mkdir -p "$work/share"
printf -- '-1\n<Return>\n' > "$work/no-unit.keys"

start_vorn_window() {
  VORN_KEYS="$work/no-unit.keys" "$vorn" "$@" >"$work/vorn.log" 2>&1 &
  vorn_pid=$!
  wid=""
  tries=0
  while [ -z "$wid" ] && [ $tries -lt 100 ]; do
    sleep 0.1
    wid=$(xdotool search --pid "$vorn_pid" --name vorn 2>/dev/null | head -n 1)
    tries=$((tries + 1))
  done
  [ -n "$wid" ] || { echo "no window from vorn $*"; cat "$work/vorn.log"; exit 1; }
}
