#!/bin/sh
# cmake --install into a scratch DESTDIR: the installed files are exactly
# those of installed-files.txt; the manual pages render without warnings; the
# desktop entry is valid; the installed programs answer --help/--version; and
# the installed simulator finds a sample unit by its bare name in its own
# installation (not in the source tree).
#
# Usage: install_test.sh <build directory>
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
. "$here/checks.sh"
root="$work/root"

DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
(cd "$root" && find . -type f -o -type l) | sed 's|^\./||' | sort >"$work/files.txt"
diff -u "$here/installed-files.txt" "$work/files.txt" || problem "the installed files differ (above)"

check_manual_pages
check_desktop_entry
check_programs "$root/usr/bin"

# The sample unit "current" from the installation: the simulator is started
# from a directory where no unit lies, and says where it listens.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && VORN_NET_LOOPBACK_ONLY=1 exec "$root/usr/bin/vorn-sim" --unit current \
  --udp 127.0.0.1:0 --quiet >"$work/sim.out" 2>"$work/sim.err") &
sim_pid=$!
tries=0
while ! grep -q '^udp 127\.0\.0\.1:' "$work/sim.out" && [ $tries -lt 100 ]; do
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
  tries=$((tries + 1))
done
grep -q '^udp 127\.0\.0\.1:' "$work/sim.out" ||
  problem "the installed vorn-sim did not play the unit 'current': $(cat "$work/sim.err")"

[ $fail -eq 0 ] && echo "installation test passed: $(wc -l <"$work/files.txt") files"
exit $fail
