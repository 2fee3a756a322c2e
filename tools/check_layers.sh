#!/bin/sh
# Fails when a source under src/ includes a header of a layer above its own.
# Layers, lowest first: platform and console; link; protocol; session; the
# domain folders (unit, config, transfer, livedata, service, production);
# frame; main.cpp. A folder may include its own layer and every layer below.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
rank() {
  case $1 in
    platform | console) echo 0 ;;
    link) echo 1 ;;
    protocol) echo 2 ;;
    session) echo 3 ;;
    unit | config | transfer | livedata | service | production) echo 4 ;;
    frame) echo 5 ;;
    main.cpp) echo 6 ;;
    *) echo 9 ;;
  esac
}
bad=0
cd "$top/src"
for file in $(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort); do
  own=$(rank "${file%%/*}")
  for used in $(sed -n 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)/.*|\1|p' "$file" | sort -u); do
    [ "$(rank "$used")" -le "$own" ] && continue
    echo "src/$file includes $used/, a layer above its own"
    bad=1
  done
done
exit $bad
