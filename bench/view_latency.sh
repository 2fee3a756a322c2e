#!/bin/sh
# The whole live-data path at 200 telegrams/s in a real window: vorn-sim
# streams one DAZOZA telegram every 5 ms over UDP loopback
# (bench/units/stream5.unit), and vorn shows them in its text view (key L)
# in a window on a virtual X server for the given seconds. Reported:
#  - the CPU of vorn over that time (user + system, % of one core; goal
#    below 5 %);
#  - how late the newest telegram is on the screen: a screen dump is taken
#    every second, and the telegram it shows (the unit's millisecond clock,
#    variable 176) is set against the time the dump appeared. The figure is
#    an upper bound, as it includes the simulator's own start-up; its spread
#    over the run shows whether a backlog builds up. Goal: within one
#    refresh (20 ms) of its arrival;
#  - the largest receive queue of vorn's link socket (a backlog waits there);
#  - telegrams counted by the view against the unit's message index (70).
#
# Usage: bench/view_latency.sh [build directory] [seconds]   (build, 60 s)
set -u
build=${1:-build}
seconds=${2:-60}
settle_ms=2000   # the view runs this long before the first dump
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "view_latency: $tool is not installed"; exit 1; }
done
build=$(cd "$build" && pwd)
vorn=$build/bin/vorn
sim=$build/bin/vorn-sim
probe=$build/bin/view_probe
for program in "$vorn" "$sim" "$probe"; do
  [ -x "$program" ] || { echo "view_latency: no program at $program"; exit 1; }
done
units=$(cd "$(dirname "$0")/units" && pwd)
lib=$(cd "$(dirname "$0")/../tests/lib" && pwd)

. "$lib/x_window.sh"
cd "$work" || exit 1
sim_pid=""
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; x_window_cleanup' EXIT

# The unit on a loopback address of its own, port 7550 (vorn keeps 7550).
. "$lib/sim_start.sh"
sim_on_own_address "$units/stream5.unit" --quiet
launched=$sim_launched_ms

{
  echo "<until Give command>"
  echo "L"
  echo "<until Cycle time>"
  echo "<wait $settle_ms>"
  n=0
  while [ $n -lt "$seconds" ]; do
    echo "<screen>"
    echo "<wait 1000>"
    n=$((n + 1))
  done
  echo "<screen>"
} > keys.txt
dumps=$((seconds + 1))
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$address" > vorn.log 2>&1 &
vorn_pid=$!
"$probe" screen.txt "$dumps" $((seconds + 60)) 7550 "$vorn_pid" > probe.out
probe_code=$?
kill "$vorn_pid" 2>/dev/null
vorn_pid=""
[ $probe_code -eq 0 ] || { echo "view_latency: only $(grep -c '^dump' probe.out) dumps came"; exit 1; }

# Per dump: its time, vorn's CPU ticks, the unit's clock shown (console row
# 17), the message index shown (row 18) and the view's counter (row 13).
awk 'BEGIN { RS = "\f\n" } {
  split($0, row, "\n")
  printf "%d %d %d\n", substr(row[17], 26, 13), substr(row[18], 26, 13), substr(row[13], 26, 6)
}' screen.txt > shown.txt
grep '^dump' probe.out | paste -d' ' - shown.txt > per_dump.txt
# Per dump: the lag bound (its time - the unit's launch - the unit's clock shown).
awk -v launched="$launched" '{ print $3 - launched - $5 }' per_dump.txt | sort -n > lags.txt
awk -v launched="$launched" -v hz="$(getconf CLK_TCK)" -v queue="$(awk '/^rx_queue_max/ { print $2 }' probe.out)" \
    -v waiting="$(awk '/^rx_queue_waiting/ { print $2 }' probe.out)" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
  FNR == NR { lag[FNR] = $1; lags = FNR; next }
  FNR == 1 { t0 = $3; c0 = $4; m0 = $6; n0 = $7 }
  { t1 = $3; c1 = $4; m1 = $6; n1 = $7 }
  END {
    s = (t1 - t0) / 1000
    least = lag[1]
    printf "live-data view at 200 telegrams/s in a window, %.0f s (load average %s):\n", s, load
    printf "  CPU of vorn: %.2f %% of one core (goal below 5 %%)\n", 100 * (c1 - c0) / hz / s
    printf "  newest telegram on the screen, over %d dumps: at most %d ms after it was sent\n", lags, lag[lags]
    printf "    (upper bound, the simulator start-up of at most %d ms included); above the\n", least
    printf "    smallest: median %d ms, 90th percentile %d ms, largest %d ms (goal within 20 ms)\n",
           lag[int((lags + 1) / 2)] - least, lag[int(lags * 0.9)] - least, lag[lags] - least
    printf "  receive queue of the link socket (sampled every 10 ms): bytes waiting in %.1f %%\n", waiting
    printf "    of the samples, at most %d bytes (kernel buffer sizes, not payload)\n", queue
    printf "  telegrams: %d sent by the unit, %d counted by the view\n", m1 - m0, n1 - n0
  }' lags.txt per_dump.txt
