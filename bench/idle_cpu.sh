#!/bin/sh
# Idle CPU of vorn: runs it under a virtual X server (Xvfb) at the main menu
# without a unit, waits for its window, then measures the CPU time it uses
# over a quiet stretch and prints it as a percentage of one core. The time is
# the nanoseconds its threads ran (/proc/<pid>/task/*/schedstat), or, where
# the kernel keeps no such count, user + system clock ticks (/proc/<pid>/stat,
# 0.1 % steps over 10 s). The goal is below 0.3 %.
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

# CPU time in units of 1/per_second s. schedstat's first field is the run
# time in ns; stat's utime and stime are fields 14 and 15, in clock ticks (the
# command name in field 2 holds no blanks for vorn).
if [ -r "/proc/$vorn_pid/schedstat" ]; then
  per_second=1000000000
  cpu_time() { cat /proc/"$vorn_pid"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f", t }'; }
else
  per_second=$(getconf CLK_TCK)
  cpu_time() { awk '{ print $14 + $15 }' "/proc/$vorn_pid/stat"; }
fi
before=$(cpu_time)
sleep "$seconds"
after=$(cpu_time)
awk -v b="$before" -v a="$after" -v hz="$per_second" -v s="$seconds" 'BEGIN {
  printf "idle CPU of vorn at the main menu: %.2f %% of one core over %d s (goal below 0.3 %%)\n",
         100 * (a - b) / hz / s, s }'
