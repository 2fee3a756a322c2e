#!/bin/sh
# Records the regression traces of tests/traces again, all of them in one
# command, from the current build against the simulator: for every case
# <name>.keys with its <name>.record, vorn runs the key script against
# vorn-sim on UDP loopback (or a pseudo-terminal) with VORN_TRACE set, and
# the trace, the screen dumps and the files the case names are written back
# into the folder. Run it after a change that alters the bytes on the wire
# on purpose, and look at `git diff tests/traces` before committing.
#
# <name>.record holds lines of "word: value":
#   vorn: <option words>      besides the link words (-E runs with 123456)
#   sim: <vorn-sim options>   after --unit (default sim/units/current.unit)
#   unit: <file>              another unit description of sim/units
#   link: serial              a pseudo-terminal at 115200 baud instead of UDP
#   files: <paths>            files of the working directory to keep
#   setup: <sh command>       run in the working directory before vorn
# Usage: tools/record_traces.sh [build directory] [case names...]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
bin=$(cd "$build/bin" && pwd) || exit 1
folder=$root/tests/traces
export VORN_NET_LOOPBACK_ONLY=1 SDL_VIDEODRIVER=dummy
. "$folder/trace_lib.sh"

field() { sed -n "s/^$2: *//p" "$1" | head -n 1; }

record_case() {
  name=$1
  recipe="$folder/$name.record"
  work=$(mktemp -d)
  (
    cd "$work" || exit 1
    export VORN_SHARE="$work/share"
    prepare_share
    setup=$(field "$recipe" setup)
    [ -n "$setup" ] && sh -c "$setup"
    unit=$(field "$recipe" unit)
    # shellcheck disable=SC2046
    if [ "$(field "$recipe" link)" = serial ]; then
      "$bin/vorn-sim" --unit "$root/sim/units/${unit:-current.unit}" --pty "$work/com3" \
        --status-interval 0 --quiet $(field "$recipe" sim) > sim.out &
      sim_pid=$!
      wait_for_line sim.out '^pty ' || { echo "$name: vorn-sim did not start"; exit 1; }
      link_words="-c3 -b1152"
      export VORN_COM3="$work/com3"
    else
      "$bin/vorn-sim" --unit "$root/sim/units/${unit:-current.unit}" --udp 127.0.0.1:0 \
        --status-interval 0 --quiet $(field "$recipe" sim) > sim.out &
      sim_pid=$!
      wait_for_line sim.out '^udp ' || { echo "$name: vorn-sim did not start"; exit 1; }
      port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
      link_words="-U9 -U$port -I127.0.0.1"
    fi
    # shellcheck disable=SC2046
    VORN_TRACE="$folder/$name.trace" VORN_KEYS="$folder/$name.keys" VORN_SCREEN=screen.txt \
      "$bin/vorn" $link_words $(field "$recipe" vorn) > vorn.out 2>&1
    code=$?
    kill "$sim_pid"
    wait "$sim_pid" 2>/dev/null
    [ "$code" -eq 0 ] || { echo "$name: vorn ended with $code"; cat vorn.out; }
    cp screen.txt "$folder/$name.screen"
    rm -rf "$folder/$name.files"
    for f in $(field "$recipe" files); do
      mkdir -p "$folder/$name.files/$(dirname "$f")"
      cp "$f" "$folder/$name.files/$f" || echo "$name: no file $f"
    done
    echo "$name: $(grep -vc '^#' "$folder/$name.trace") chunks"
  )
  rm -rf "$work"
}

if [ $# -gt 0 ]; then
  cases="$*"
else
  cases=$(cd "$folder" && ls ./*.record | sed 's|^\./||; s|\.record$||')
fi
for name in $cases; do record_case "$name"; done
