#!/bin/sh
# The window on a 1920 x 1080 screen (Xvfb): it opens at factor 2 (1280 x 960,
# the largest that covers less than three quarters of the screen); made
# larger it keeps factor 2, centred on a dark border; a right click on the
# main menu's item ". exit VORN" through that border runs the item (it asks,
# and 'y' ends the program with exit code 0). --scale=1 opens it at
# 640 x 480, where a click on the Exit button ends the program.
# The screenshot of the bordered window is kept as $VORN_FIT_SHOT when that
# is set.
#
# Usage: fit_test.sh <path of vorn>
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -u
vorn=$1
here=$(cd "$(dirname "$0")" && pwd)
skip=77
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit $skip
  fi
done
[ -x "$vorn" ] || { echo "no program at $vorn"; exit 1; }

xvfb_screen=1920x1080x24
. "$here/../lib/x_window.sh"
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset VORN_SCALE
mkdir -p "$work/run"
cd "$work/run" || exit 1

geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
# The colour of one pixel of the window as #RRGGBB.
pixel() { convert "$work/$1.png" -format "%[hex:p{$2,$3}]" info: | cut -c1-6; }

# Waits (at most 10 s) for vorn to end; sets $code to its exit code (124:
# it did not end, and is stopped).
ended() {
  tries=0
  while kill -0 "$vorn_pid" 2>/dev/null && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if kill -0 "$vorn_pid" 2>/dev/null; then
    kill "$vorn_pid"
    wait "$vorn_pid" 2>/dev/null
    code=124
  else
    wait "$vorn_pid"
    code=$?
  fi
  vorn_pid=""
}

# Waits until the window area WxH+X+Y shows glyphs (more than one colour).
drawn() {
  tries=0
  while [ $tries -lt 100 ]; do
    import -window "$wid" "$work/menu.png"
    [ "$(convert "$work/menu.png" -crop "$1" +repage -format %k info:)" -gt 1 ] && return 0
    sleep 0.1
    tries=$((tries + 1))
  done
  problem "nothing was drawn in $1"
}

start_vorn_window
xdotool windowfocus --sync "$wid"
geometry
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 960 ] || problem "window is ${WIDTH}x$HEIGHT, expected 1280x960"

# Larger: 1500 x 1000 keeps factor 2 with a border of 110 and 20 pixels.
xdotool windowsize --sync "$wid" 1500 1000
geometry
[ "$WIDTH" -eq 1500 ] && [ "$HEIGHT" -eq 1000 ] || problem "resized window is ${WIDTH}x$HEIGHT"
# The item ". exit VORN" on console row 20 (y 228..239), column 42 on (x 328
# on); its zone is 328..631 x 228..241.
left=110
top=20
drawn "$((2 * 100))x24+$((left + 2 * 328))+$((top + 2 * 228))"
sleep 0.3
import -window "$wid" "$work/bordered.png"
[ -n "${VORN_FIT_SHOT:-}" ] && cp "$work/bordered.png" "$VORN_FIT_SHOT"
[ "$(pixel bordered 5 500)" = 181818 ] || problem "left border is #$(pixel bordered 5 500)"
[ "$(pixel bordered 700 5)" = 181818 ] || problem "top border is #$(pixel bordered 700 5)"
[ "$(pixel bordered 1495 995)" = 181818 ] || problem "corner is #$(pixel bordered 1495 995)"
[ "$(pixel bordered $((left + 2)) $((top + 2)))" != 181818 ] || problem "no console at the border's edge"

xdotool mousemove --window "$wid" $((left + 2 * 400)) $((top + 2 * 234)) click 3
sleep 0.5
xdotool key y
ended
[ "$code" -eq 0 ] || problem "a click on '. exit VORN' and 'y' did not end vorn (exit code $code)"

# --scale=1: the console at its own size.
start_vorn_window --scale=1
geometry
[ "$WIDTH" -eq 640 ] && [ "$HEIGHT" -eq 480 ] || problem "--scale=1 window is ${WIDTH}x$HEIGHT"
# The Exit button: console pixels 588..635 x 120..133.
drawn "40x10+590+122"
xdotool mousemove --window "$wid" 600 127 click 1
ended
[ "$code" -eq 0 ] || problem "a click on Exit did not end vorn at factor 1 (exit code $code)"

[ $fail -eq 0 ] && echo "window fit test passed"
exit $fail
