#!/bin/sh
# Every command over a bad network: vorn, headless, reaches the unit
# (vorn-sim, sim/units/current.unit, keeping what it receives) through the
# seeded loopback relay tools/udp_relay with 1 % loss, 1 % doubled, 1 %
# reordered datagrams and 0..50 ms of delay. Each round starts vorn once per
# command (I, S, O, Ctrl-R, F, P, W, L, G, the test menu's clock), each run
# through a relay of its own seed, after the same run over a clean relay (no
# faults) that gives the reference: the datagrams vorn sent and what the
# command wrote. Reported per run: how long the command took (from the
# key to the menu again), whether it said it succeeded or which message it
# ended with, the datagrams vorn sent beyond the clean run's (its retries),
# and whether the files it wrote (on disk, and what the unit kept) are byte
# for byte the clean run's. A run fails when the command did not come back
# to the menu within 60 s, or a file is wrong (a failed command may leave
# the old file, never a changed one).
#
# Usage: bench/lossy.sh [build directory] [rounds] [output folder] [relay faults]
#        (build, 3, ./lossy-out, "--loss 1 --duplicate 1 --reorder 1 --delay 0-50")
set -u
build=${1:-build}
rounds=${2:-3}
out=${3:-lossy-out}
faults=${4:---loss 1 --duplicate 1 --reorder 1 --delay 0-50}
bound_ms=60000
build=$(cd "$build" && pwd)
vorn=$build/bin/vorn
sim=$build/bin/vorn-sim
relay=$build/bin/udp_relay
for program in "$vorn" "$sim" "$relay"; do
  [ -x "$program" ] || { echo "lossy: no program at $program"; exit 1; }
done
mkdir -p "$out" && out=$(cd "$out" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
units=$top/sim/units
vorn_lib=$top/tests/lib
renice -n 10 $$ >/dev/null 2>&1

keep=$(mktemp -d)
sim_options="--keep-files $keep --restart-silence 1500"
. "$vorn_lib/sim_on_loopback.sh"
relay_pid=""
trap '[ -n "$relay_pid" ] && kill "$relay_pid" 2>/dev/null; cleanup; rm -rf "$keep"' EXIT
target="127.0.$(( ($$ + 77) % 250 + 3 )).$(( ($$ / 250 + 91) % 250 + 3 ))"

# The sources the commands send: a program of a few datagrams with every
# byte value, and the other file's default.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 5000; i++) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
  > prog.bex
printf 'info serial 0123\n1.0 2.0 3.0\n' > mruxxx.par
mkdir -p units/m24517

# The keys of each command, from the menu back to the menu.
keys_of() {
  case $1 in
    I) printf 'I\n<until Err :>\n' ;;
    S) printf 'S\n<until - hit a key>\n<Return>\n<until view list of latest warnings ?>\nn\n<until view event log ?>\n<screen>\nn\n<until .sys file>\nn\n' ;;
    O) printf 'O\n<until copy mru.sys from Unit to tmp.sys>\n' ;;
    R) printf '<Ctrl-r>\n<Return>\n<until non-default IP>\nx\n<until - restart ?>\nn\n' ;;
    F) printf 'F\n<Return>\n<until :)>\n' ;;
    P) printf 'P\n<Return>\n<until Wrong authorization level>\nx\n<until Restarting..>\n<screen>\nx\n' ;;
    W) printf 'W\n<until file name :>\n<Return>\n<until written>\n' ;;
    L) printf 'L\n<until Cycle time>\n<wait 3000>\n<screen>\nq\n' ;;
    G) printf 'G\n<until Cycle time>\n<wait 3000>\n<screen>\nq\n' ;;
    T) printf 'T\n<until -eh ?>\nC\n<until write to MRU ?>\ny\n<wait 1000>\n<screen>\n<Esc>\n' ;;
  esac
}
# What a command that worked shows.
success_of() {
  case $1 in
    I) echo "Err :" ;; S) echo "view event log ?" ;; O) echo "copy mru.sys from Unit to tmp.sys" ;;
    R) echo " - restart ? No" ;; F) echo ":)" ;; P) echo "Restarting.." ;; W) echo "' written" ;;
    L | G) echo "Cycle time" ;; T) echo "-eh ?" ;;
  esac
}
# The files a command writes: "disk:<name>" in vorn's folder, "unit:<name>"
# kept by the unit.
files_of() {
  case $1 in
    O) echo "disk:tmp.cfu disk:tmp.sys" ;; R) echo "unit:mru.cfu" ;; F) echo "unit:mruxxx.par" ;;
    P) echo "unit:run1.bex" ;; W) echo "disk:units/m24517/mru24517.cfu" ;; *) echo "" ;;
  esac
}

ms() { date +%s%3N; }
dumps() { [ -f "$1" ] && tr -cd '\f' < "$1" | wc -c || echo 0; }

# One run: run <command> <name> <relay faults> <seed>. Leaves in run.<name>/
# the screen, the relay's counts and the timing; prints one result line.
run() {
  cmd=$1
  name=$2
  dir=$out/run.$name
  rm -rf "$dir" && mkdir "$dir"
  # shellcheck disable=SC2086 # the faults are words
  "$relay" --listen "$target:7550" --unit "$address:7550" $3 --seed "$4" > "$dir/relay.out" 2>&1 &
  relay_pid=$!
  sleep 0.2
  { echo "<until Give command>"; echo "<screen>"; keys_of "$cmd"; echo "<until Give command>"
    echo "<screen>"; echo "Q"; } > "$dir/keys.txt"
  VORN_KEYS="$dir/keys.txt" VORN_SCREEN="$dir/screen.txt" "$vorn" -U "-I$target" -Mprog.bex \
    -Dunits > "$dir/vorn.log" 2>&1 &
  pid=$!
  t0=""
  t1=""
  last=$(grep -c '^<screen>$' "$dir/keys.txt")
  deadline=$(( $(ms) + 4 * bound_ms ))
  while kill -0 "$pid" 2>/dev/null && [ "$(ms)" -lt "$deadline" ]; do
    n=$(dumps "$dir/screen.txt")
    [ -z "$t0" ] && [ "$n" -ge 1 ] && t0=$(ms)
    [ -z "$t1" ] && [ "$n" -ge "$last" ] && t1=$(ms)
    sleep 0.05
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  kill -INT "$relay_pid" 2>/dev/null
  wait "$relay_pid" 2>/dev/null
  relay_pid=""
  sent=$(awk '/^to unit:/ { print $4 }' "$dir/relay.out")
  took=-1
  [ -n "$t0" ] && [ -n "$t1" ] && took=$((t1 - t0))
  # The command's last words: the last non-blank line of the work area
  # before the menu came back.
  said=$(awk -v n="$((last > 2 ? last - 1 : last))" 'BEGIN { RS = "\f\n" } NR == n' "$dir/screen.txt" | sed -n '11,38p' |
         grep -v '^ *$' | grep -v 'Give command' | tail -n 1 | sed 's/  */ /g' | cut -c1-60)
  ok=no
  grep -qF "$(success_of "$cmd")" "$dir/screen.txt" && ok=yes
  echo "$took ${sent:-0} $ok $said"
}

# The files a run wrote against the clean run's: "same", "old" (the command
# failed and the file is as before), or "WRONG".
check_files() {
  cmd=$1
  verdict=same
  for f in $(files_of "$cmd"); do
    where=${f%%:*}
    file=${f#*:}
    [ "$where" = disk ] && now=$file || now=$keep/$file
    [ -f "$now" ] && cmp -s "$now" "golden.$(echo "$file" | tr / _)" && continue
    if [ "$2" = no ] && { [ ! -f "$now" ] || cmp -s "$now" "before.$(echo "$file" | tr / _)"; }; then
      verdict=old
      continue
    fi
    verdict=WRONG
    cp "$now" "$out/wrong.$cmd.$(echo "$file" | tr / _)" 2>/dev/null
  done
  echo "$verdict"
}
snapshot() {
  for f in $(files_of "$1"); do
    where=${f%%:*}
    file=${f#*:}
    [ "$where" = disk ] && now=$file || now=$keep/$file
    rm -f "$2.$(echo "$file" | tr / _)"
    [ -f "$now" ] && cp "$now" "$2.$(echo "$file" | tr / _)" && cp "$now" "$out/$2.$1.$(echo "$file" | tr / _)"
  done
}

commands=${LOSSY_COMMANDS:-I S O R F P W L G T}
printf '%-7s %-3s %8s %8s %8s %-6s %-6s %s\n' run cmd ms sent retries worked files "last words" \
  > "$out/runs.txt"
failed=0
for cmd in $commands; do
  snapshot "$cmd" before
  set -- $(run "$cmd" "$cmd.clean" "" 1)
  clean_ms=$1
  clean_sent=$2
  snapshot "$cmd" golden
  printf '%-7s %-3s %8s %8s %8s %-6s %-6s %s\n' clean "$cmd" "$clean_ms" "$clean_sent" 0 "$3" \
    - "$(shift 3; echo "$*")" >> "$out/runs.txt"
  round=1
  while [ "$round" -le "$rounds" ]; do
    snapshot "$cmd" before
    set -- $(run "$cmd" "$cmd.$round" "$faults" $((round * 101 + ${#cmd})))
    took=$1
    sent=$2
    worked=$3
    shift 3
    files=$(check_files "$cmd" "$worked")
    [ "$took" -lt 0 ] || [ "$took" -gt "$bound_ms" ] || [ "$files" = WRONG ] && failed=1
    printf '%-7s %-3s %8s %8s %8s %-6s %-6s %s\n' "lossy$round" "$cmd" "$took" "$sent" \
      $((sent - clean_sent)) "$worked" "$files" "$*" >> "$out/runs.txt"
    round=$((round + 1))
  done
done
cat "$out/runs.txt"
awk 'NR > 1 && $1 != "clean" { n++; if ($6 == "yes") ok++; r += $5 } END {
  printf "lossy runs: %d, worked %d, failed with a message %d, retries (datagrams beyond the clean run) %d\n", n, ok, n - ok, r }' \
  "$out/runs.txt" | tee "$out/summary.txt"
[ $failed -eq 0 ] && echo "passed" || echo "FAILED (a command past its bound or a wrong file)"
exit $failed
