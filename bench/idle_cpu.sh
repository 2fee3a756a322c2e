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

. "$(dirname "$0")/../tests/lib/x_window.sh"
cd "$work" || exit 1
start_vorn_window -d8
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
