#!/bin/sh
# Replays one trace of this folder against the current build: vorn-sim
# plays the unit's side of <case>.trace (--replay), vorn runs <case>.keys
# with the options the trace's header names (the link words replaced by the
# replay's own), and then
#   - every request vorn sent must have matched the recorded one (the
#     replay's verdict names the request that differs and its trace line);
#   - the screen dumps must equal <case>.screen, when the folder has one;
#   - every file under <case>.files/ must equal the file of that name the
#     run left in its working directory;
#   - the run's own trace (VORN_TRACE) holds its requests and never the
#     access code.
# Dates in dumps and files are compared as "<date>", the link's UDP port as
# "<port>", the working directory as "<work>".
# Arguments: the directory holding vorn and vorn-sim, the case's path
# without its suffix.
set -u
bin=$1
case_path=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/trace_lib.sh"
. "$here/../lib/scratch.sh"
. "$here/../lib/checks.sh"

trace="$case_path.trace"
[ -f "$trace" ] || { echo "no trace $trace"; exit 1; }
prepare_share
# A recorded case's setup (its files in the working directory) runs here too.
if [ -f "$case_path.record" ]; then
  setup=$(sed -n 's/^setup: *//p' "$case_path.record" | head -n 1)
  [ -n "$setup" ] && sh -c "$setup"
fi
link=$(trace_field "$trace" link)

# The replay's port (UDP on 127.0.0.1, or a pseudo-terminal for a serial trace).
case "$link" in
  serial*)
    "$bin/vorn-sim" --replay "$trace" --pty "$work/com3" > sim.out 2> replay.err &
    sim_pid=$!
    wait_for_line sim.out '^pty ' || { echo "replay did not start"; cat replay.err; exit 1; }
    baud=$(echo "$link" | awk '{ print $3 }')
    link_words="-c3 -b$((baud / 100))"
    export VORN_COM3="$work/com3"
    ;;
  udp*)
    "$bin/vorn-sim" --replay "$trace" --udp 127.0.0.1:0 > sim.out 2> replay.err &
    sim_pid=$!
    wait_for_line sim.out '^udp ' || { echo "replay did not start"; cat replay.err; exit 1; }
    port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
    link_words="-U9 -U$port -I127.0.0.1"
    ;;
  *)
    echo "the trace's link is '$link': give the program's link in its options"; exit 1 ;;
esac

# shellcheck disable=SC2046 # the words are split on purpose
VORN_TRACE=run.trace VORN_KEYS="$case_path.keys" VORN_SCREEN=screen.txt \
  "$bin/vorn" $(replay_options "$trace") $link_words > vorn.out 2>&1 &
vorn_pid=$!
# A replay that found a differing request ends at once: vorn is stopped then.
while kill -0 "$vorn_pid" 2>/dev/null; do
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    kill "$vorn_pid" 2>/dev/null
    break
  fi
  sleep 0.2
done
wait "$vorn_pid"
code=$?
kill "$sim_pid" 2>/dev/null
wait "$sim_pid"
replay_code=$?
sim_pid=

[ "$replay_code" -eq 0 ] || missed "the program's bytes differ from $trace:
$(cat replay.err)"
check_exit "$code" vorn
# The run's own trace never holds the access code, as text or as bytes.
hex_code=$(printf '%s' "$access_production" | od -An -tx1 | sed 's/^ *//')
! grep -qF -e "$access_production" -e "$hex_code" run.trace ||
  missed "the access code is in the run's trace"
grep -q '^[0-9]* link > ' run.trace || missed "the run's trace holds no request"
if [ -f "$case_path.screen" ]; then
  normalise < screen.txt > screen.now
  normalise < "$case_path.screen" > screen.then
  cmp -s screen.then screen.now ||
    missed "the screen differs from $case_path.screen:
$(diff screen.then screen.now | head -40)"
fi
if [ -d "$case_path.files" ]; then
  (cd "$case_path.files" && find . -type f) | while read -r f; do
    [ -f "$f" ] || { echo "missing file $f"; exit 1; }
    normalise < "$case_path.files/$f" > expected.file
    normalise < "$f" > got.file
    cmp -s expected.file got.file || { echo "$f differs:"; diff expected.file got.file | head -20; exit 1; }
  done || fail=1
fi
finish screen.txt
