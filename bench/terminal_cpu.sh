#!/bin/sh
# CPU of vorn in the terminal front end. vorn runs in a terminal of 84 x 42
# characters that a private tmux server keeps (detached), so the whole
# terminal path runs: cells compared, changed ones written through ncurses.
# Modes:
#   idle   the main menu without a unit (goal below 0.3 % of one core);
#   text   the text view (key L) at 200 telegrams/s from vorn-sim
#          (bench/units/stream5.unit; goal below 10 %);
#   graph  the graph view (Alt-g, six graphs) at 100 telegrams/s
#          (bench/units/graph32.unit; goal below 10 %), pictured as blocks.
# The CPU is the run time of vorn's threads (/proc/<pid>/task/*/schedstat)
# over the given seconds, after the view has settled. For text and graph the
# view's telegram counter is read from the terminal at both ends, so a view
# that falls behind shows.
#
# Usage: bench/terminal_cpu.sh idle|text|graph [build directory] [seconds]
set -u
mode=${1:-idle}
build=${2:-build}
seconds=${3:-20}
settle_s=4
command -v tmux >/dev/null 2>&1 || { echo "terminal_cpu: tmux is not installed"; exit 1; }
build=$(cd "$build" && pwd)
vorn=$build/bin/vorn
sim=$build/bin/vorn-sim
units=$(cd "$(dirname "$0")/units" && pwd)
work=$(mktemp -d)
socket="vorn_bench_$$"
sim_pid=""
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
mkdir -p share
export VORN_NET_LOOPBACK_ONLY=1

start_sim() {
  "$sim" --unit "$units/$1" --udp 127.0.0.1:0 --quiet > sim.out 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q '^udp ' sim.out && break
    sleep 0.1
  done
  port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
  [ -n "$port" ] || { echo "terminal_cpu: vorn-sim did not start"; exit 1; }
  args="-U9 -U$port -I127.0.0.1"
}

case $mode in
  idle)
    printf '%s\n' '-1' '<Return>' > keys.txt
    args="" ;;
  text)
    start_sim stream5.unit
    printf '%s\n' '<until Give command>' 'L' > keys.txt ;;
  graph)
    start_sim graph32.unit
    printf '%s\n' '<until Give command>' '<wait 2000>' '<Alt-g>' '<until Select UDP channel>' \
      '<Return>' '<until Graphs to display>' '<PgDn>' '0,1,2,3,4,5' '<Return>' > keys.txt ;;
  *) echo "terminal_cpu: mode idle, text or graph"; exit 1 ;;
esac

tmux -L "$socket" -f /dev/null new-session -d -x 84 -y 42 \
  "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER VORN_SHARE=$work/share \
   VORN_KEYS=$work/keys.txt TERM=tmux-256color $vorn $args; sleep 1"
sleep 1
pane_pid=$(tmux -L "$socket" display-message -p '#{pane_pid}')
vorn_pid=$(pgrep -n -P "$pane_pid" || true)
[ -n "$vorn_pid" ] || { echo "terminal_cpu: vorn did not start"; exit 1; }
sleep "$settle_s"
screen() { tmux -L "$socket" capture-pane -p; }
cpu_ns() { cat /proc/"$vorn_pid"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'; }
# The view's telegram count: row 13 of the text view, row 10 of the graph view.
counter() {
  case $mode in
    text) screen | sed -n 13p | cut -c27-34 | tr -dc '0-9' ;;
    *) screen | sed -n 10p | cut -c26-31 | tr -dc '0-9' ;;
  esac
}
n0=$(counter)
c0=$(cpu_ns)
t0=$(date +%s%N)
sleep "$seconds"
c1=$(cpu_ns)
t1=$(date +%s%N)
n1=$(counter)
screen > last_screen.txt
[ -n "${VORN_BENCH_SCREEN:-}" ] && cp last_screen.txt "$VORN_BENCH_SCREEN"
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v mode="$mode" -v n0="${n0:-0}" \
    -v n1="${n1:-0}" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  s = (t1 - t0) / 1e9
  printf "terminal front end, %s, %.0f s (load average %s): CPU of vorn %.2f %% of one core\n",
         mode, s, load, 100 * (c1 - c0) / 1e9 / s
  if (mode != "idle") printf "  telegrams counted on the status row: %d (%.1f/s)\n", n1 - n0, (n1 - n0) / s
}'
grep -q -- '-overrun' last_screen.txt && echo "  the view shows -overrun"
exit 0
