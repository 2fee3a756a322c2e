#!/bin/sh
# The real vorn, headless, against the real vorn-sim on UDP loopback (a free
# port), the simulator keeping what it receives in a directory:
#   1. P sends a program as the datagram stream and installs it, the pushed
#      restart follows (without service rights: a key after the refusal,
#      "Restarting..", a key that ends the wait, the reconnection); F sends the default other file under its base name;
#      Ctrl-R sends the fetched tmp.cfu as the unit's configuration, a key
#      passes the warning about its address, and the restart is declined. The unit's copies must equal the sources.
#   2. With the simulator refusing data blocks, P reports the refusal and the
#      copy error, and the unit keeps no program.
# Arguments: the directory holding vorn and vorn-sim, the source tree.
set -u
bin=$1
src=$2
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p share
export VORN_SHARE="$work/share" SDL_VIDEODRIVER=dummy VORN_NET_LOOPBACK_ONLY=1
fail=0

# Starts vorn-sim keeping files in $1 with the further options given; sets $port.
start_sim() {
  keep=$1
  shift
  mkdir -p "$keep"
  "$bin/vorn-sim" --unit "$src/sim/units/current.unit" --udp 127.0.0.1:0 --quiet \
    --restart-silence 300 --keep-files "$keep" "$@" > sim.out &
  sim_pid=$!
  for _ in $(seq 100); do
    grep -q '^udp ' sim.out && break
    sleep 0.1
  done
  port=$(sed -n 's/^udp 127\.0\.0\.1:\([0-9]*\)$/\1/p' sim.out)
  [ -n "$port" ] || { echo "vorn-sim did not start"; cat sim.out; exit 1; }
}
stop_sim() {
  kill "$sim_pid"
  wait "$sim_pid" 2>/dev/null
  sim_pid=
}
# Runs vorn with the key file $1, dumps into $2.
run_vorn() {
  VORN_KEYS="$1" VORN_SCREEN="$2" "$bin/vorn" -U9 -U"$port" -I127.0.0.1 -Mprog.bex
  code=$?
  [ "$code" -eq 0 ] || { echo "$1: exit code $code"; fail=1; }
}
check() {
  if ! grep -qF -- "$2" "$1"; then
    echo "missing in $1: $2"
    fail=1
  fi
}
same() {
  if ! cmp -s "$1" "$2"; then
    echo "$1 differs from $2"
    fail=1
  fi
}

# Sources: a program of a few datagrams with every byte value, and a .par file.
LC_ALL=C awk 'BEGIN { for (i = 0; i < 5000; i++) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
  > prog.bex
printf 'info serial 0123\n1.0 2.0 3.0\n' > mruxxx.par

start_sim unit
cat > keys1.txt <<'KEYS'
<wait 2500>
P
<Return>
<wait 2000>
<screen>
x
<wait 1500>
<screen>
x
<wait 2500>
F
<Return>
<wait 1000>
<screen>
<Ctrl-r>
<Return>
<wait 1000>
x
n
<wait 300>
<screen>
Q
KEYS
run_vorn keys1.txt screen1.txt
stop_sim
same prog.bex unit/run1.bex
same mruxxx.par unit/mruxxx.par
same tmp.cfu unit/mru.cfu
check screen1.txt "Wrong authorization level"
check screen1.txt "Restarting.."
check screen1.txt "copy file to mru"
check screen1.txt " - restart ? No"
ls unit/*.part > /dev/null 2>&1 && { echo "a partial file was left"; fail=1; }

start_sim unit2 --refuse-write 26
cat > keys2.txt <<'KEYS'
<wait 2500>
P
<Return>
<wait 2000>
<screen>
Q
KEYS
run_vorn keys2.txt screen2.txt
stop_sim
check screen2.txt "refused by MRU"
check screen2.txt " - error in Program file copy"
[ -e unit2/run1.bex ] && { echo "a refused program was kept"; fail=1; }

[ $fail -eq 0 ] || { echo "--- screen dumps:"; cat screen1.txt screen2.txt; }
exit $fail
