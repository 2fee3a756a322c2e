#!/bin/sh
# The Debian package, made from an existing build (tools/package.sh; nothing
# is compiled again): its contents (dpkg-deb -c) are the installed files of
# installed-files.txt, its control fields are set, lintian finds no error;
# then, as root with apt, it is installed with apt-get, the programs are run
# from PATH and the installed manual pages rendered, and the package is
# removed again (unless it was installed before the test).
#
# Usage: deb_test.sh <build directory>
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/checks.sh"

deb=$(VORN_SKIP_DEPS=1 "$top/tools/package.sh" "$build" | tail -n 1)
[ -f "$deb" ] || { echo "FAIL: no package made"; exit 1; }
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"

dpkg-deb -c "$deb" >"$work/contents.txt"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' "$work/contents.txt" | sort >"$work/files.txt"
diff -u "$here/installed-files.txt" "$work/files.txt" || problem "the package's files differ (above)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorn ] || problem "Package is '$(field Package)'"
version=$(sed -n 's/.*kVersionText = "Vorn \([0-9.]*\) .*/\1/p' "$top/src/session/options.h")
[ "$(field Version)" = "$version" ] || problem "Version is '$(field Version)', not $version"
[ "$(field Section)" = electronics ] || problem "Section is '$(field Section)'"
field Depends | grep -q 'libsdl2' || problem "Depends lacks the SDL library: $(field Depends)"
field Maintainer | grep -q '<.*@.*>' || problem "Maintainer is '$(field Maintainer)'"
field Description | grep -q dialout || problem "the description does not name the dialout group"

if command -v lintian >/dev/null 2>&1; then
  lintian --fail-on error --suppress-tags-from-file "$here/lintian-kept.txt" "$deb" 2>&1 |
    grep -v 'running with root privileges' >"$work/lintian.txt"
  grep -q '^E: ' "$work/lintian.txt" && problem "lintian finds errors"
  [ -s "$work/lintian.txt" ] && { echo "lintian says:"; cat "$work/lintian.txt"; }
else
  echo "note: lintian is not installed; its check was skipped"
fi

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "note: not root or no apt-get: the package was not installed"
else
  before=$(dpkg-query -W -f='${Status}' vorn 2>/dev/null || true)
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
    >"$work/apt.log" 2>&1 || problem "apt-get install: $(tail -n 5 "$work/apt.log")"
  [ "$(command -v vorn)" = /usr/bin/vorn ] || problem "vorn is not /usr/bin/vorn on PATH"
  vorn --version >/dev/null || problem "vorn --version from PATH failed"
  vorn-sim --help >/dev/null || problem "vorn-sim --help from PATH failed"
  root=/
  check_manual_pages
  check_programs /usr/bin
  case $before in
    *"install ok installed"*) ;;
    *) DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq vorn >>"$work/apt.log" 2>&1 ||
         problem "apt-get remove failed" ;;
  esac
fi

[ $fail -eq 0 ] && echo "package test passed: $(wc -l <"$work/files.txt") files"
exit $fail
