#!/bin/sh
# The layer check on a scratch copy of the tree: it passes as the tree is,
# and fails, naming the place, on each include or library link against the
# order added to it one at a time. Argument: the source tree.
set -u
src=$1
check=$src/tools/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$src/src" "$src/CMakeLists.txt" "$work/"
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

sh "$check" "$work" > "$work/out.txt" 2>&1 || fail "the tree as it is: $(cat "$work/out.txt")"

# <file> <line added at its end> <what the complaint names>
while IFS='|' read -r file line named; do
  cp "$work/$file" "$work/$file.orig"
  printf '%s\n' "$line" >> "$work/$file"
  if sh "$check" "$work" > "$work/out.txt" 2>&1; then
    fail "$file with $line passed"
  elif ! grep -q "$named" "$work/out.txt"; then
    fail "$file with $line: the complaint does not name $named: $(cat "$work/out.txt")"
  fi
  mv "$work/$file.orig" "$work/$file"
done <<'CASES'
src/unit/info_query.cpp|#include "production/gyro_check.h"|src/unit/info_query.cpp includes production/
src/unit/unit_info.h|  #  include "livedata/live_data.h"|src/unit/unit_info.h includes livedata/
src/service/test_menu.cpp|#include "production/hw_menu.h"|src/service/test_menu.cpp includes production/
src/config/washer.cpp|#include "unit/unit_info.h"|src/config/washer.cpp includes unit/
src/session/paths.cpp|#include "config/washer.h"|src/session/paths.cpp includes config/
src/livedata/text_view.cpp|#include "frame/app.h"|src/livedata/text_view.cpp includes frame/
CMakeLists.txt|vorn_library(vorn_unit_extra GLOBS x.cpp DEPS vorn_session vorn_production)|vorn_unit_extra links vorn_production
CASES

# A library of a later folder spread over lines is still read whole.
printf 'vorn_library(vorn_config GLOBS x.cpp\n  DEPS vorn_session\n       vorn_service)\n' >> "$work/CMakeLists.txt"
sh "$check" "$work" > "$work/out.txt" 2>&1 && fail "a config library linking service passed"
grep -q "vorn_config links vorn_service" "$work/out.txt" || fail "multi-line call: $(cat "$work/out.txt")"

[ "$failures" -eq 0 ] || exit 1
echo "check_layers: all cases as expected"
