#!/bin/sh
# The graph view at 100 telegrams/s in a real window: vorn-sim streams a
# DAZOZA telegram of 32 real variables every 10 ms over UDP loopback
# (bench/units/graph32.unit), and vorn draws six of them in the graph view
# (Alt-g, "0,1,2,3,4,5") in a window on a virtual X server. Reported:
#  - the CPU of vorn over the given seconds of the view (user + system, % of
#    one core; goal below 15 %), and whether the view fell behind ("-overrun"
#    on its status row, telegrams counted against the time);
#  - the peak resident memory of vorn before the graph view first opens
#    (goal below 40 MB) and after it ran (goal: the history's size plus at
#    most 10 MB; the history's pages are only taken as it fills).
# A screenshot of the window at the end goes to the given file.
#
# Usage: bench/graph_view.sh [build directory] [seconds] [display] [screenshot]
#        (build, 60, :71, no screenshot)
set -u
build=${1:-build}
seconds=${2:-60}
display=${3:-:71}
shot=${4:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "graph_view: $tool is not installed"; exit 1; }
done
build=$(cd "$build" && pwd)
vorn=$build/bin/vorn
sim=$build/bin/vorn-sim
for program in "$vorn" "$sim"; do
  [ -x "$program" ] || { echo "graph_view: no program at $program"; exit 1; }
done
units=$(cd "$(dirname "$0")/units" && pwd)
lib=$(cd "$(dirname "$0")/../tests/lib" && pwd)
work=$(mktemp -d)
xvfb_pid=""
sim_pid=""
vorn_pid=""
cleanup() {
  [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > xvfb.log 2>&1 &
xvfb_pid=$!
sleep 1
kill -0 "$xvfb_pid" 2>/dev/null || { echo "graph_view: Xvfb $display did not start"; cat xvfb.log; exit 1; }
export DISPLAY="$display" SDL_VIDEODRIVER=x11 VORN_NET_LOOPBACK_ONLY=1 VORN_SHARE="$work/share"
unset SDL_VIDEO_WINDOW_POS SDL_VIDEO_CENTERED
mkdir -p share

# The unit on a loopback address of its own, port 7550 (vorn keeps 7550).
. "$lib/sim_start.sh"
sim_on_own_address "$units/graph32.unit" --quiet

{
  echo "<until Give command>"
  echo "<screen>"
  echo "<wait 3000>"
  echo "<Alt-g>"
  echo "<until Select UDP channel>"
  echo "<Return>"
  echo "<until Graphs to display>"
  echo "<PgDn>"
  echo "0,1,2,3,4,5"
  echo "<Return>"
  echo "<wait 3000>"
  echo "<screen>"
  echo "<wait $((seconds * 1000))>"
  echo "<screen>"
  echo "<wait 600000>"
} > keys.txt
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$address" > vorn.log 2>&1 &
vorn_pid=$!

dumps() { [ -f screen.txt ] && tr -cd '\f' < screen.txt | wc -c || echo 0; }
wait_dumps() {
  tries=0
  while [ "$(dumps)" -lt "$1" ] && [ $tries -lt $(( $2 * 10 )) ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  [ "$(dumps)" -ge "$1" ] || { echo "graph_view: only $(dumps) screen dumps came"; cat vorn.log; exit 1; }
}
hwm_kb() { awk '/^VmHWM/ { print $2 }' "/proc/$vorn_pid/status"; }
ticks() { awk '{ print $14 + $15 }' "/proc/$vorn_pid/stat"; }

wait_dumps 1 60
sleep 2
before_kb=$(hwm_kb)
wait_dumps 2 60
t0=$(date +%s%N)
c0=$(ticks)
wait_dumps 3 $((seconds + 60))
t1=$(date +%s%N)
c1=$(ticks)
after_kb=$(hwm_kb)
[ -n "$shot" ] && import -display "$display" -window root "$shot" 2>/dev/null
# vorn's UDP sockets: datagrams the kernel dropped for a full receive queue.
inodes=$(ls -l "/proc/$vorn_pid/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
drops=$(awk -v inodes=" $inodes" 'NR > 1 && index(inodes, " " $10 " ") { d += $13 } END { print d + 0 }' /proc/net/udp)

status_row() { awk -v n="$1" 'BEGIN { RS = "\f\n" } NR == n { split($0, row, "\n"); print row[10] }' screen.txt; }
first=$(status_row 2)
last=$(status_row 3)
count0=$(echo "$first" | cut -c26-31)
count1=$(echo "$last" | cut -c26-31)
hz=$(getconf CLK_TCK)
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v b="$before_kb" -v a="$after_kb" \
    -v n0="$count0" -v n1="$count1" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    -v overrun="$(echo "$last" | grep -c -- '-overrun')" -v drops="$drops" 'BEGIN {
  s = (t1 - t0) / 1e9
  history = 32 * 720000 * 8 / 1048576
  printf "graph view, six panels of 32 variables at 100 telegrams/s in a window, %.0f s (load average %s):\n", s, load
  printf "  CPU of vorn: %.2f %% of one core (goal below 15 %%)\n", 100 * (c1 - c0) / hz / s
  printf "  telegrams counted: %d in %.0f s (%.1f/s; the simulator skips telegrams it is late for)\n", n1 - n0, s, (n1 - n0) / s
  printf "  backlog: overrun shown: %s; datagrams dropped by vorn'"'"'s sockets: %d\n", overrun ? "yes" : "no", drops
  printf "  peak RSS before the view first opened: %.1f MB (goal below 40 MB)\n", b / 1024
  printf "  peak RSS after: %.1f MB (goal below the history %.1f MB + 10 MB)\n", a / 1024, history
}'
