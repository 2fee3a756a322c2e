#!/bin/sh
# Makes the Debian package vorn_<version>_<arch>.deb from the build in
# build/ (or the directory given): configures and builds it first when that
# is still needed (nothing is compiled again when the build is up to date),
# then lets CPack install it into a staging tree and pack it. The package
# lands in <build>/package/; its path is the last line printed.
#
# Usage: tools/package.sh [build directory]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -n "${VORN_SKIP_DEPS:-}" ] || "$top/tools/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target vorn vorn-sim vorn_install_files
out="$build/package"
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/vorn_*.deb)
echo "$deb"
