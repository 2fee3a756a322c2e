#!/bin/sh
# The real window: vorn under a virtual X server (Xvfb), typed at with xdotool
# and photographed with ImageMagick's import. With -d8 the window is 800 x 600
# and shows the main menu drawn in glyphs; F1 opens the help page and Escape
# leaves it; '.' then 'y' ends the program with exit code 0. With -d2 the
# window is 1280 x 960 (the 640 x 480 console doubled), and -X places it.
#
# Usage: window_test.sh <path of vorn>
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -u
vorn=$1
here=$(cd "$(dirname "$0")" && pwd)
skip=77
for tool in Xvfb xdotool import convert compare; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit $skip
  fi
done
[ -x "$vorn" ] || { echo "no program at $vorn"; exit 1; }

. "$here/../lib/x_window.sh"
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}

# In sanitizer builds: a buffer libdbus keeps for the window system's bus.
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
mkdir -p "$work/run"
cd "$work/run" || exit 1

# Starts vorn with the given options in its window, focused.
start_vorn() {
  start_vorn_window "$@"
  xdotool windowfocus --sync "$wid"
}

check_size() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ] ||
    problem "window is ${WIDTH}x$HEIGHT, expected $1x$2"
}

shot() { import -window "$wid" "$work/$1.png"; }

# Pixels that differ between two screenshots.
difference() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1; }

# Takes screenshots until one differs from the named one (at most 5 s).
shot_when_changed() {
  tries=0
  while [ $tries -lt 50 ]; do
    sleep 0.1
    shot "$1"
    [ "$(difference "$1" "$2")" != 0 ] && return 0
    tries=$((tries + 1))
  done
  problem "the window did not change after the keys for $1"
}

# The share of pixels in the given area that are not its most common colour.
ink_share() {
  convert "$work/$1.png" -crop "$2" +repage -format %c histogram:info:- |
    awk '{ n = $1 + 0; total += n; if (n > most) most = n }
         END { if (total == 0) print 0; else printf "%d\n", 1000 * (total - most) / total }'
}

colours() { convert "$work/$1.png" -crop "$2" +repage -format %k info:; }

# Waits (at most 10 s) for vorn to end; checks its exit code.
expect_exit() {
  tries=0
  while kill -0 "$vorn_pid" 2>/dev/null && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  if kill -0 "$vorn_pid" 2>/dev/null; then
    problem "vorn did not end after '.' 'y'"
    return
  fi
  wait "$vorn_pid"
  code=$?
  vorn_pid=""
  [ "$code" -eq 0 ] || problem "vorn ended with exit code $code"
}

# -d8: 800 x 600, the main menu, help and back, quit.
start_vorn -d8
check_size 800 600
tries=0
shot menu
# The command line with its buttons and the menu below it: rows 11..21.
menu_area=640x132+0+120
while [ "$(ink_share menu $menu_area)" -lt 20 ] && [ $tries -lt 50 ]; do
  sleep 0.1
  shot menu
  tries=$((tries + 1))
done
ink=$(ink_share menu $menu_area)
[ "$ink" -ge 20 ] || problem "menu rows hold too few glyph pixels ($ink per mille)"
[ "$(colours menu $menu_area)" -ge 3 ] || problem "menu rows show fewer than 3 colours"

xdotool key F1
shot_when_changed help menu
xdotool key Escape
shot_when_changed back help
xdotool key period
shot_when_changed quit back
xdotool key y
expect_exit

# -d2: the 640 x 480 console doubled, placed by -X.
start_vorn -d2 -X120,40
check_size 1280 960
[ "$X" -eq 120 ] && [ "$Y" -eq 40 ] || problem "window is at $X,$Y, expected 120,40"
sleep 0.5
shot doubled
xdotool key period
shot_when_changed doubled_quit doubled
xdotool key y
expect_exit

[ $fail -eq 0 ] && echo "window test passed: menu ink $ink per mille"
exit $fail
