#!/bin/sh
# Hours of live data in a real window: vorn-sim plays bench/units/soak100.unit
# on UDP loopback (a DAZOZA telegram every 10 ms carrying its message index,
# a status message every 100 ms, an event message once a minute), and vorn,
# in a window on a virtual X server, first logs the channel from its text
# view (key L, then l) and then draws it in the graph view (key G), for the
# given minutes each. Every 10 s the run records vorn's resident memory, its
# open descriptors, its CPU ticks and the datagrams the kernel dropped on
# vorn's sockets (samples.txt in the output folder). At the end:
#  - the log's lines are set against the telegrams the unit made while the
#    log was open (the message index of the first and last line; the index
#    grows by one per telegram made), less those the kernel dropped before
#    they reached vorn's socket: none may be missing, none doubled;
#  - resident memory and descriptors must be flat after each view's first
#    minute (20 s in a run of less than 3 minutes a view): memory within
#    1 MiB (in the graph view the history's pages are taken as it fills, 8
#    bytes per variable and telegram, which is allowed), descriptors equal;
#  - vorn's CPU within the live-data goals (text view below 5 %, graph view
#    below 15 % of one core).
# With a relay given (a "tools/udp_relay" options text, e.g. "--loss 1
# --duplicate 1 --reorder 1 --delay 0-50 --seed 7"), the unit is reached
# through the relay: lost telegrams are then expected and counted, and only
# doubled or disordered log lines fail the run.
#
# Usage: bench/soak.sh [build directory] [minutes per view] [output folder] [relay options]
#        (build, 30, ./soak-out, no relay). Runs at nice 10.
set -u
build=${1:-build}
minutes=${2:-30}
out=${3:-soak-out}
relay_options=${4:-}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "soak: $tool is not installed"; exit 1; }
done
build=$(cd "$build" && pwd)
vorn=$build/bin/vorn
sim=$build/bin/vorn-sim
relay=$build/bin/udp_relay
for program in "$vorn" "$sim"; do
  [ -x "$program" ] || { echo "soak: no program at $program"; exit 1; }
done
mkdir -p "$out" && out=$(cd "$out" && pwd)
units=$(cd "$(dirname "$0")/units" && pwd)
vorn_lib=$(cd "$(dirname "$0")/../tests/lib" && pwd)
renice -n 10 $$ >/dev/null 2>&1

sim_unit=$units/soak100.unit
. "$vorn_lib/sim_on_loopback.sh"
sim_work=$work
. "$vorn_lib/x_window.sh"
relay_pid=""
trap 'x_window_cleanup; [ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; cleanup' EXIT
cd "$sim_work" || exit 1

# Vorn talks to the unit, or to the relay in front of it.
target=$address
if [ -n "$relay_options" ]; then
  [ -x "$relay" ] || { echo "soak: no program at $relay"; exit 1; }
  target="127.0.$(( ($$ + 77) % 250 + 3 )).$(( ($$ / 250 + 91) % 250 + 3 ))"
  # shellcheck disable=SC2086 # the options are words
  "$relay" --listen "$target:7550" --unit "$address:7550" $relay_options > relay.out 2>&1 &
  relay_pid=$!
  sleep 0.5
  kill -0 "$relay_pid" 2>/dev/null || { echo "soak: the relay did not start"; cat relay.out; exit 1; }
fi

phase_ms=$((minutes * 60000))
{
  echo "<until Give command>"
  echo "L"
  echo "<until Cycle time>"
  echo "<wait 1000>"
  printf 'l\n0\n<Return>\n100000000\n<Return>\n<Return>\nsoak\n<Return>\nsoak run\n<Return>\n'
  echo "<until file: soak.tsa>"
  echo "<screen>"
  echo "<wait $phase_ms>"
  echo "<screen>"
  echo "q"
  echo "<until Give command>"
  echo "G"
  echo "<until Cycle time>"
  echo "<screen>"
  echo "<wait $phase_ms>"
  echo "<screen>"
  echo "q"
  echo "<until Give command>"
  echo "."
  echo "y"
} > keys.txt
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$target" > vorn.log 2>&1 &
vorn_pid=$!

dumps() { [ -f screen.txt ] && tr -cd '\f' < screen.txt | wc -c || echo 0; }
drops() {
  inodes=$(ls -l "/proc/$vorn_pid/fd" 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p' | tr '\n' ' ')
  awk -v inodes=" $inodes" 'NR > 1 && index(inodes, " " $10 " ") { d += $13 } END { print d + 0 }' /proc/net/udp
}
# One sample: seconds since the start, phase (screen dumps so far), RSS kB,
# open descriptors, CPU ticks, kernel drops on vorn's sockets.
sample() {
  rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$vorn_pid/status" 2>/dev/null)
  [ -n "$rss" ] || return 1
  fds=$(ls "/proc/$vorn_pid/fd" 2>/dev/null | wc -l)
  ticks=$(awk '{ print $14 + $15 }' "/proc/$vorn_pid/stat" 2>/dev/null)
  echo "$(( $(date +%s) - started )) $(dumps) $rss $fds $ticks $(drops)"
}
started=$(date +%s)
limit=$((started + 2 * minutes * 60 + 300))
: > samples.txt
next=$started
seen=0
while kill -0 "$vorn_pid" 2>/dev/null && [ "$(date +%s)" -lt "$limit" ]; do
  # A sample every 10 s, and one at each phase change (screen dump).
  now=$(date +%s)
  n=$(dumps)
  if [ "$now" -ge "$next" ] || [ "$n" != "$seen" ]; then
    sample >> samples.txt || break
    [ "$now" -ge "$next" ] && next=$((next + 10))
    seen=$n
  fi
  sleep 1
done
wait "$vorn_pid" 2>/dev/null
code=$?
vorn_pid=""
cp samples.txt screen.txt soak.tsa vorn.log "$out"/ 2>/dev/null
[ -n "$relay_pid" ] && { kill -INT "$relay_pid" 2>/dev/null; sleep 0.5; cp relay.out "$out"/; }
[ "$(dumps)" -ge 4 ] || { echo "soak: vorn ended (code $code) after $(dumps) of 4 screen dumps"; tail -5 vorn.log; exit 1; }

# The log: lines of five numbers; the second is the message index.
grep '^ *-\{0,1\}[0-9]' soak.tsa | tr -d '\r' | awk '{ print $2 + 0 }' > index.txt
hz=$(getconf CLK_TCK)
awk -v hz="$hz" -v settle=$(( minutes < 3 ? 20 : 60 )) -v lossy="${relay_options:+1}" -v minutes="$minutes" \
    -v load="$(cut -d' ' -f1-3 /proc/loadavg)" -v relay="$relay_options" '
  # index.txt: the message indices of the log lines
  FNR == NR {
    if (FNR == 1) first = $1
    if (FNR > 1 && $1 == prev) doubled++
    else if (FNR > 1 && $1 < prev) disordered++
    else if (FNR > 1 && $1 > prev + 1) gaps += $1 - prev - 1
    prev = $1; lines = FNR; next
  }
  # samples.txt: t phase rss fds ticks drops
  {
    t[FNR] = $1; ph[FNR] = $2; rss[FNR] = $3; fd[FNR] = $4; tk[FNR] = $5; dr[FNR] = $6; n = FNR
  }
  function phase(p, name, goal, allow,   i, s0, s1, base, top, fmin, fmax, ok) {
    s0 = 0; s1 = 0
    for (i = 1; i <= n; i++) if (ph[i] == p) { if (!s0) s0 = i; s1 = i }
    if (!s0 || s1 == s0) { printf "  %s: no samples\n", name; failed = 1; return }
    base = 0; top = 0; fmin = 1e9; fmax = 0
    for (i = s0; i <= s1; i++) {
      if (t[i] - t[s0] < settle) continue
      if (!base) base = rss[i]
      if (rss[i] > top) top = rss[i]
      if (fd[i] < fmin) fmin = fd[i]
      if (fd[i] > fmax) fmax = fd[i]
    }
    cpu = 100 * (tk[s1] - tk[s0]) / hz / (t[s1] - t[s0])
    ok = (cpu < goal) && (top - base <= 1024 + allow) && (fmax == fmin)
    if (!ok) failed = 1
    printf "  %s, %d s: CPU %.2f %% of one core (goal below %d %%); RSS %.1f MB after the settling time, \
growth %+.2f MB (allowed %.2f MB); descriptors %d..%d; %s\n",
      name, t[s1] - t[s0], cpu, goal, base / 1024, (top - base) / 1024, (1024 + allow) / 1024, fmin, fmax, ok ? "held" : "FAILED"
  }
  END {
    made = prev - first + 1
    kernel = dr[n] - dr[1]
    printf "soak, %d min per view, 100 telegrams/s, status every 100 ms, event every minute%s (load average %s):\n",
      minutes, lossy ? ", through the relay " relay : "", load
    printf "  log: %d lines; the unit made %d telegrams meanwhile (index %d..%d); missing %d, doubled %d, out of order %d;\n",
      lines, made, first, prev, gaps, doubled + 0, disordered + 0
    printf "       datagrams dropped by the kernel on vorn'"'"'s sockets: %d\n", kernel
    if (doubled || disordered) failed = 1
    if (!lossy && gaps > kernel) failed = 1
    phase(1, "text view logging", 5, 0)
    phase(3, "graph view", 15, 100 * 60 * minutes * 5 * 8 / 1024)
    printf "  %s\n", failed ? "FAILED" : "passed"
    exit failed
  }' index.txt samples.txt | tee "$out/summary.txt"
