#!/bin/sh
# The real vorn, headless, against the real vorn-sim on UDP loopback (a free
# port): start-up fetches the unit's configuration into tmp.cfu and reads it,
# O fetches the configuration and the system file again, Alt-o finds no
# backup configuration and says nothing about it, F2 shows the fetched file.
# Checks the fetched files byte for byte against the unit's, the exit code
# and the screen dumps. Arguments: the directory holding vorn and vorn-sim,
# the source tree (for the sample unit).
set -u
bin=$1
src=$2
lib="$(dirname "$0")/../lib"
. "$lib/scratch.sh"
. "$lib/sim_start.sh"
. "$lib/checks.sh"
sim=$bin/vorn-sim
sim_on_port 0 "$src/sim/units/current.unit" --quiet

cat > keys.txt <<'KEYS'
<until Give command>
<screen>
O
<until copy mru.sys from Unit to tmp.sys>
<screen>
<Alt-o>
<until copy mrub.cfu from Unit to tmpb.cfu>
<screen>
<F2>
<until - hit a key>
<screen>
<Esc>
Q
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$bin/vorn" -U9 -U"$port" -I127.0.0.1
code=$?

check_exit "$code"
same tmp.cfu "$src/sim/units/files/current.cfu"
same tmp.sys "$src/sim/units/files/current.sys"
[ -e tmpb.cfu ] && { echo "tmpb.cfu was written"; fail=1; }
ls ./*.part > /dev/null 2>&1 && { echo "a partial file was left"; fail=1; }
check_dump 2 "copy mru.cfu from Unit to tmp.cfu"
check_dump 2 "copy mru.sys from Unit to tmp.sys"
absent_dump 2 "error in file get"
check_dump 3 "copy mrub.cfu from Unit to tmpb.cfu"
absent_dump 3 "error in file get"
absent_dump 3 "could not open"
check_dump 4 "ANNOTATION     Survey vessel config 2024-03"
check_dump 4 "UDP1           7551  127.0.0.255         DAZOZA       100    42   63 64"
finish screen.txt
