#!/bin/sh
# Installs what is needed, builds, and runs every test three times: in a normal
# GCC build, in a Clang build, and in a GCC build with AddressSanitizer and
# UndefinedBehaviorSanitizer. Here, and only here, warnings are errors. After
# the GCC build, the Debian package is made from it (no compile of its own)
# and checked: tests/package/deb_test.sh.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh"
export VORN_NET_LOOPBACK_ONLY=1
"$top/tools/check_layers.sh"
jobs=$(nproc)
run_suite() {
  dir=$1
  shift
  cmake -S "$top" -B "$dir" -DVORN_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300)
}
run_suite "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
package_start=$(date +%s)
sh "$top/tests/package/deb_test.sh" "$top/build"
echo "The package step took $(($(date +%s) - package_start)) s."
run_suite "$top/build-clang" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-14 \
  -DCMAKE_CXX_COMPILER=clang++-14 -DVORN_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON -DVORN_BENCH=OFF
echo "All tests passed in all three builds."
