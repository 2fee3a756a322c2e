#!/bin/sh
# Single faults in the middle of commands, with the real vorn (headless)
# and vorn-sim on loopback. Parts (all unless named):
#  pull     a serial adapter pulled and plugged back: the simulator's
#           pseudo-terminal goes away during I, a program transfer (P) and
#           the text view (L), stays away 6 s and comes back at the same
#           path ("?" is typed 9 s after the command ended). Measured: vorn's CPU while it is gone (goal below 1 %),
#           what the command said, and whether "?" then finds the unit and
#           I works, without restarting vorn.
#  restart  the unit restarts (its restart silence, 3 s) in the middle of I,
#           S, O, F, P, L and the test menu's clock: the command must come
#           back to the menu within 60 s with its message, and the next I
#           must work without a reconnect.
#  kill     kill -9 at a random moment of the commands that write (the
#           fetches O, W, key 5, the status view's system file S, the text
#           view's log, the graph view's gain file), N times each (20 unless
#           FAULT_KILLS says): every file afterwards is the old one or the
#           new one whole; for the log, the lines it holds against the time
#           it ran.
#  disk     the same commands on a full disk (a small tmpfs, so root is
#           needed; else skipped): the command must say it could not write
#           and the old file stay.
# Results go to the output folder (runs.txt, one line per run).
#
# Usage: bench/faults.sh [build directory] [output folder] [part...]
#        (build, ./faults-out, all parts)
set -u
build=${1:-build}
out=${2:-faults-out}
shift 2 2>/dev/null
parts=${*:-pull restart kill disk}
kills=${FAULT_KILLS:-20}
bound_ms=60000
build=$(cd "$build" && pwd)
vorn=$build/bin/vorn
sim=$build/bin/vorn-sim
for program in "$vorn" "$sim"; do
  [ -x "$program" ] || { echo "faults: no program at $program"; exit 1; }
done
mkdir -p "$out" && out=$(cd "$out" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
units=$top/sim/units
vorn_lib=$top/tests/lib
renice -n 10 $$ >/dev/null 2>&1

sim_options="--restart-silence 3000"
. "$vorn_lib/sim_on_loopback.sh"
pty_pid=""
vorn_pid=""
disk=""
trap '[ -n "$vorn_pid" ] && kill -9 "$vorn_pid" 2>/dev/null; [ -n "$pty_pid" ] && kill "$pty_pid" 2>/dev/null;
      [ -n "$disk" ] && umount "$disk" 2>/dev/null; cleanup' EXIT
: > "$out/runs.txt"
failed=0
note() { echo "$*" | tee -a "$out/runs.txt"; }

ms() { date +%s%3N; }
dumps() { [ -f "$1" ] && tr -cd '\f' < "$1" | wc -c || echo 0; }
# Waits until file $1 holds $2 dumps or vorn ended, at most $3 s.
wait_dumps() {
  end=$(( $(ms) + $3 * 1000 ))
  while [ "$(dumps "$1")" -lt "$2" ] && kill -0 "$vorn_pid" 2>/dev/null && [ "$(ms)" -lt "$end" ]; do
    sleep 0.05
  done
  [ "$(dumps "$1")" -ge "$2" ]
}
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
dump_of() { awk -v n="$2" 'BEGIN { RS = "\f\n" } NR == n' "$1"; }
last_words() {
  dump_of "$1" "$2" | sed -n '11,38p' | grep -v '^ *$' | grep -v 'Give command' | tail -n 1 |
    sed 's/  */ /g' | cut -c1-70
}
random_ms() { awk -v seed="$1" -v top="$2" 'BEGIN { srand(seed); print int(rand() * top) }'; }

# --- pull --------------------------------------------------------------------
pty=$work/com3
start_pty_sim() {
  rm -f pty.out
  "$sim" --unit "$units/current.unit" --pty "$pty" --paced-line --quiet > pty.out 2>&1 &
  pty_pid=$!
  for _ in $(seq 50); do grep -q '^pty ' pty.out 2>/dev/null && return 0; sleep 0.1; done
  echo "faults: the serial unit did not start"; cat pty.out; exit 1
}
stop_pty_sim() {
  kill "$pty_pid" 2>/dev/null
  wait "$pty_pid" 2>/dev/null
  pty_pid=""
}
pull_keys() {
  case $1 in
    I) printf 'I\n' ;;
    P) printf 'P\n<Return>\n' ;;
    L) printf 'L\n<until Cycle time>\n<wait 8000>\nq\n' ;;
  esac
}
pull_run() {
  cmd=$1
  delay=$2
  dir=pull.$cmd
  rm -rf "$dir" && mkdir "$dir" && cd "$dir" || exit 1
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 60000; i++) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
    > prog.bex
  start_pty_sim
  { echo "<until Give command>"; echo "<screen>"; pull_keys "$cmd"; echo "<until Give command>"
    echo "<screen>"; echo "<wait 9000>"; echo "?"; echo "<until Give command>"; echo "<screen>"
    echo "I"; echo "<until Err :>"; echo "<screen>"; echo "Q"; } > keys.txt
  VORN_COM3=$pty VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -c3 -b576 -Mprog.bex > vorn.log 2>&1 &
  vorn_pid=$!
  wait_dumps screen.txt 1 60 || { note "pull $cmd: no contact at start"; failed=1; cd ..; return; }
  sleep "$(awk -v d="$delay" 'BEGIN { print d / 1000 }')"
  stop_pty_sim
  gone=$(ms)
  ls "$pty" > /dev/null 2>&1 && note "pull $cmd: the terminal's name stayed"
  # While it is gone: vorn's CPU over 5 s (the command's end included).
  sleep 1
  c0=$(ticks "$vorn_pid")
  t0=$(ms)
  sleep 5
  c1=$(ticks "$vorn_pid")
  t1=$(ms)
  cpu=$(awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "%.2f", 100 * c / hz / (t / 1000) }')
  ended=yes
  wait_dumps screen.txt 2 0 || ended=no
  said=$(last_words screen.txt 2)
  start_pty_sim
  back=no
  wait_dumps screen.txt 4 90 && dump_of screen.txt 4 | grep -qF "Err :" && back=yes
  kill "$vorn_pid" 2>/dev/null
  wait "$vorn_pid" 2>/dev/null
  vorn_pid=""
  stop_pty_sim
  half=$(ls ./*.part 2>/dev/null | wc -l)
  cp screen.txt "$out/pull.$cmd.screen.txt"
  ok=held
  [ "$ended" = yes ] && [ "$back" = yes ] && [ "$half" -eq 0 ] &&
    awk -v c="$cpu" 'BEGIN { exit !(c < 1) }' || { ok=FAILED; failed=1; }
  note "pull during $cmd at +${delay} ms: CPU while gone $cpu %; command ended in 6 s: $ended" \
       "(\"$said\"); ? and I afterwards: $back; half files: $half; $ok"
  cd ..
}

# --- restart -----------------------------------------------------------------
restart_order() {
  python3 - "$address" <<'EOF'
import socket, sys
body = "PQDV,28,48"
check = 0
for ch in body:
    check ^= ord(ch)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(("$%s*%02X\r\n" % (body, check)).encode(), (sys.argv[1], 7550))
EOF
}
restart_keys() {
  case $1 in
    I) printf 'I\n' ;;
    S) printf 'S\n<until - hit a key>\n<Return>\n<until view list of latest warnings ?>\nn\n<until view event log ?>\nn\n<until .sys file>\nn\n' ;;
    O) printf 'O\n' ;;
    F) printf 'F\n<Return>\n' ;;
    P) printf 'P\n<Return>\n<until Wrong authorization level>\nx\n<until Restarting..>\nx\n' ;;
    L) printf 'L\n<until Cycle time>\n<wait 5000>\nq\n' ;;
    T) printf 'T\n<until -eh ?>\nC\n<until write to MRU ?>\ny\n<until - w>\n<Esc>\n' ;;
  esac
}
restart_run() {
  cmd=$1
  delay=$2
  dir=restart.$cmd
  rm -rf "$dir" && mkdir "$dir" && cd "$dir" || exit 1
  LC_ALL=C awk 'BEGIN { for (i = 0; i < 20000; i++) printf "%c", (i * 7 + int(i / 251)) % 256 }' \
    > prog.bex
  printf 'info serial 0123\n1.0 2.0 3.0\n' > mruxxx.par
  { echo "<until Give command>"; echo "<screen>"; restart_keys "$cmd"; echo "<until Give command>"
    echo "<screen>"; echo "I"; echo "<until Err :>"; echo "<screen>"; echo "Q"; } > keys.txt
  VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$address" -Mprog.bex > vorn.log 2>&1 &
  vorn_pid=$!
  wait_dumps screen.txt 1 60 || { note "restart $cmd: no contact at start"; failed=1; cd ..; return; }
  t0=$(ms)
  sleep "$(awk -v d="$delay" 'BEGIN { print d / 1000 }')"
  restart_order
  wait_dumps screen.txt 2 $((bound_ms / 1000)) && took=$(( $(ms) - t0 )) || took=-1
  said=$(last_words screen.txt 2)
  next=no
  wait_dumps screen.txt 3 30 && dump_of screen.txt 3 | grep -qF "Err :" &&
    ! dump_of screen.txt 3 | grep -qF "no contact" && next=yes
  kill "$vorn_pid" 2>/dev/null
  wait "$vorn_pid" 2>/dev/null
  vorn_pid=""
  ok=held
  [ "$took" -ge 0 ] && [ "$next" = yes ] || { ok=FAILED; failed=1; }
  note "restart during $cmd at +${delay} ms: back at the menu after $took ms (\"$said\");" \
       "next I without reconnect: $next; $ok"
  cd ..
}

# --- kill and disk -----------------------------------------------------------
# The writing commands: keys from the menu back to it, and the files they write.
write_keys() {
  case $1 in
    O) printf 'O\n<until copy mru.sys from Unit to tmp.sys>\n' ;;
    W) printf 'W\n<until file name :>\n<Return>\n<until written>\n' ;;
    5) printf '5\n<until Give command>\n' ;;
    S) printf 'S\n<until - hit a key>\n<Return>\n<until view list of latest warnings ?>\nn\n<until view event log ?>\nn\n<until .sys file>\nn\n' ;;
    log) printf 'L\n<until Cycle time>\nl\n0\n<Return>\n100000000\n<Return>\n<Return>\nlog\n<Return>\nkill run\n<Return>\n<wait 4000>\nq\n' ;;
    gain) printf 'G\n<until Cycle time>\n<wait 500>\nw\ny\n<wait 500>\nq\n' ;;
  esac
}
write_files() {
  case $1 in
    O) echo "tmp.cfu tmp.sys" ;; W) echo "units/m24517/mru24517.cfu" ;; 5) echo "units" ;;
    S) echo "units" ;; log) echo "log.tsa" ;; gain) echo "cfg/graphgain.txt" ;;
  esac
}
write_options() { case $1 in gain) echo "-9 -Fcfg" ;; *) echo "" ;; esac; }
# A fresh folder with the "old" files: what a first whole run leaves, with
# every file's last byte changed, so an old file tells from a new one.
prepare() {
  rm -rf "$1" && mkdir -p "$1" && cd "$1" || exit 1
  mkdir -p units/m24517 cfg share/info
  [ "$2" = gain ] && : > share/info/tavilog.txt
  printf 'GGAIN_1 1 2 3 4 5 6\r\n' > anagain.txt
}
run_write() {
  { echo "<until Give command>"; write_keys "$1"; echo "<until Give command>"; echo "<screen>"
    echo "Q"; } > keys.txt
  # shellcheck disable=SC2046 # the options are words
  VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -U "-I$address" -E4711 -Dunits \
    $(write_options "$1") > vorn.log 2>&1 &
  vorn_pid=$!
}
# Every regular file under the given names, with its checksum.
listing() {
  for f in $1; do [ -e "$f" ] && find "$f" -type f ! -name '*.part' ! -name 'screen.txt'; done | sort |
    while read -r file; do echo "$(cksum < "$file") $file"; done
}
kill_command() {
  cmd=$1
  prepare "kill.$cmd" "$cmd"
  base=$PWD
  # The reference run: the new files, and how long the command takes.
  t0=$(ms)
  run_write "$cmd"
  end=$(( t0 + bound_ms ))
  while kill -0 "$vorn_pid" 2>/dev/null && [ "$(ms)" -lt "$end" ]; do sleep 0.1; done
  kill "$vorn_pid" 2>/dev/null && note "$cmd: the whole run did not end within $bound_ms ms"
  wait "$vorn_pid"
  took=$(( $(ms) - t0 ))
  vorn_pid=""
  listing "$(write_files "$cmd")" > new.txt
  # The old files: the new ones with their last byte changed.
  for f in $(awk '{ print $3 }' new.txt); do
    printf 'X' | dd of="$f" bs=1 seek=$(( $(wc -c < "$f") - 1 )) conv=notrunc 2>/dev/null
  done
  listing "$(write_files "$cmd")" > old.txt
  mkdir -p old && tar cf old/files.tar $(awk '{ print $3 }' old.txt) 2>/dev/null
  bad=0
  parts=0
  i=1
  while [ $i -le "$kills" ]; do
    rm -f screen.txt
    tar xf old/files.tar 2>/dev/null
    at=$(random_ms $((i * 7 + ${#cmd})) "$took")
    run_write "$cmd"
    sleep "$(awk -v d="$at" 'BEGIN { print d / 1000 }')"
    kill -9 "$vorn_pid" 2>/dev/null
    wait "$vorn_pid" 2>/dev/null
    vorn_pid=""
    parts=$((parts + $(find . -name '*.part' | wc -l)))
    find . -name '*.part' -delete
    # Each file: as old, as new, or (an append log) a whole prefix of lines.
    listing "$(write_files "$cmd")" > now.txt
    while read -r sum size file; do
      grep -qxF "$sum $size $file" old.txt && continue
      grep -qxF "$sum $size $file" new.txt && continue
      if [ "$cmd" = log ]; then
        tail -c 1 "$file" | od -An -c | grep -q '\\n' && continue
      fi
      [ -f "$file" ] && ! grep -q " $file\$" old.txt && ! grep -q " $file\$" new.txt && continue
      echo "$cmd kill $i at $at ms: $file is neither old nor new ($size bytes)" >> "$out/runs.txt"
      bad=$((bad + 1))
    done < now.txt
    i=$((i + 1))
  done
  ok=held
  [ $bad -eq 0 ] || { ok=FAILED; failed=1; }
  note "kill -9 during $cmd ($kills times within its $took ms): files neither old nor new: $bad;" \
       "temporary .part files left: $parts; $ok"
  cd "$work" || exit 1
}
disk_command() {
  cmd=$1
  prepare "disk.$cmd" "$cmd"
  run_write "$cmd"
  wait "$vorn_pid"
  vorn_pid=""
  listing "$(write_files "$cmd")" > new.txt
  for f in $(awk '{ print $3 }' new.txt); do
    printf 'X' | dd of="$f" bs=1 seek=$(( $(wc -c < "$f") - 1 )) conv=notrunc 2>/dev/null
  done
  # The same folder on a full disk.
  disk=$work/disk.mnt
  mkdir -p "$disk"
  mount -t tmpfs -o size=4m tmpfs "$disk" || { note "disk $cmd: no tmpfs (needs root): skipped"; disk=""; cd "$work"; return; }
  cp -a . "$disk"/ && cd "$disk" || exit 1
  listing "$(write_files "$cmd")" > old.txt
  dd if=/dev/zero of=filler bs=4k 2>/dev/null
  rm -f screen.txt
  run_write "$cmd"
  end=$(( $(ms) + bound_ms ))
  while kill -0 "$vorn_pid" 2>/dev/null && [ "$(ms)" -lt "$end" ]; do sleep 0.1; done
  kill "$vorn_pid" 2>/dev/null && ended=no || ended=yes
  wait "$vorn_pid" 2>/dev/null
  vorn_pid=""
  listing "$(write_files "$cmd")" > now.txt
  kept=yes
  grep -v "^$" old.txt | while read -r line; do grep -qxF "$line" now.txt || echo x; done | grep -q x && kept=no
  said=$(grep -o "could not[^│]*\|error[^│]*\|cannot[^│]*\|failed[^│]*" screen.txt 2>/dev/null | head -n 1 |
         sed 's/  */ /g' | cut -c1-60)
  ok=held
  [ "$kept" = yes ] && [ -n "$said" ] && [ "$ended" = yes ] || { ok=FAILED; failed=1; }
  note "full disk during $cmd: ended: $ended; said: \"$said\"; old files kept: $kept; $ok"
  cd "$work" || exit 1
  umount "$disk"
  disk=""
}

for part in $parts; do
  case $part in
    pull) for c in I P L; do pull_run "$c" "$(random_ms "$(( $$ + $(printf %d "'$c") ))" 300)"; done ;;
    restart) for c in I S O F P L T; do restart_run "$c" "$(random_ms "$(( $$ + $(printf %d "'$c") ))" 400)"; done ;;
    kill) for c in O W 5 S log gain; do kill_command "$c"; done ;;
    disk) for c in O W 5 S log gain; do disk_command "$c"; done ;;
  esac
done
[ $failed -eq 0 ] && echo "passed" || echo "FAILED"
exit $failed
