#!/bin/sh
# Builds the receiver fuzz target with clang under ASan and UBSan and runs it
# for N minutes (default 5), starting from the committed corpus. New inputs
# go to a scratch directory, so the committed corpus stays small; crashes are
# written there too and named on standard output.
#
# Usage: fuzz/run.sh [minutes] [build directory, default build-fuzz]
set -eu
minutes=${1:-5}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-build-fuzz}
export VORN_NET_LOOPBACK_ONLY=1

CC=clang-14 CXX=clang++-14 cmake -S "$source_dir" -B "$build_dir" \
  -DVORN_FUZZ=ON -DVORN_SANITIZE=ON -DVORN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target fuzz_receiver -j2

scratch=$(mktemp -d)
echo "fuzzing for $minutes minutes; new inputs and crashes in $scratch"
"$build_dir/bin/fuzz_receiver" -max_total_time=$((minutes * 60)) -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch" "$source_dir/fuzz/corpus/receiver"
