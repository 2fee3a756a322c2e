#!/bin/sh
# Idle CPU of vorn: runs it under a virtual X server (Xvfb) at the main menu
# without a unit, waits for its window, then measures the CPU time it uses
# (user + system, from /proc/<pid>/stat) over a quiet stretch and prints it as
# a percentage of one core. The goal is below 1 %.
#
# Usage: bench/idle_cpu.sh [path of vorn] [seconds]   (default build/bin/vorn, 10 s)
set -u
vorn=${1:-build/bin/vorn}
seconds=${2:-10}
settle_seconds=1  # start-up work is not idling
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "idle_cpu: $tool is not installed"; exit 1; }
done
[ -x "$vorn" ] || { echo "idle_cpu: no program at $vorn"; exit 1; }
vorn=$(cd "$(dirname "$vorn")" && pwd)/$(basename "$vorn")

work=$(mktemp -d)
xvfb_pid=""
vorn_pid=""
cleanup() {
  [ -n "$vorn_pid" ] && kill "$vorn_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  tries=$((tries + 1))
done
[ -s "$work/display" ] || { echo "idle_cpu: Xvfb did not start"; exit 1; }
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
unset VORN_KEYS VORN_SCREEN
export SDL_VIDEODRIVER=x11 VORN_NET_LOOPBACK_ONLY=1 VORN_SHARE="$work/share"
mkdir -p "$work/share"
cd "$work" || exit 1
# Answers the COM port prompt with -1 (no unit); the menu then idles.
printf -- '-1\n<Return>\n' > "$work/no-unit.keys"

VORN_KEYS="$work/no-unit.keys" "$vorn" -d8 >"$work/vorn.log" 2>&1 &
vorn_pid=$!
wid=""
tries=0
while [ -z "$wid" ] && [ $tries -lt 100 ]; do
  sleep 0.1
  wid=$(xdotool search --pid "$vorn_pid" --name vorn 2>/dev/null | head -n 1)
  tries=$((tries + 1))
done
[ -n "$wid" ] || { echo "idle_cpu: vorn opened no window"; cat "$work/vorn.log"; exit 1; }
sleep $settle_seconds

# utime and stime are fields 14 and 15, in clock ticks; the command name in
# field 2 holds no blanks for vorn.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$vorn_pid/stat"; }
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
ticks_per_second=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v s="$seconds" 'BEGIN {
  printf "idle CPU of vorn at the main menu: %.2f %% of one core over %d s (goal below 1 %%)\n",
         100 * t / hz / s, s }'
