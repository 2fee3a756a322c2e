# Sourced by the installation and package tests: the checks both make of an
# installed tree, and their bookkeeping. Expects $root (the tree's root, where
# usr/ lies) before calling them; problems are counted in $fail.
fail=0
problem() {
  echo "FAIL: $*"
  fail=1
}

# The manual pages render without a warning (groff with every warning on,
# mandoc's checker, and man -l as a user reads them).
check_manual_pages() {
  for page in "$root"/usr/share/man/man1/vorn.1.gz "$root"/usr/share/man/man1/vorn-sim.1.gz; do
    [ -f "$page" ] || { problem "no manual page $page"; continue; }
    out=$(zcat "$page" | groff -ww -man -Tutf8 -z 2>&1) || problem "groff failed on $page"
    [ -z "$out" ] || problem "groff warns on $page: $out"
    if command -v mandoc >/dev/null 2>&1; then
      out=$(mandoc -T lint -W warning "$page" 2>&1) || problem "mandoc -T lint: $out"
    else
      echo "note: mandoc is not installed; its check was skipped"
    fi
    out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || problem "man -l failed on $page"
    [ -z "$out" ] || problem "man -l warns on $page: $out"
  done
}

check_desktop_entry() {
  entry="$root/usr/share/applications/vorn.desktop"
  if command -v desktop-file-validate >/dev/null 2>&1; then
    out=$(desktop-file-validate "$entry" 2>&1) || problem "desktop-file-validate: $out"
    [ -z "$out" ] || problem "desktop-file-validate: $out"
  else
    echo "note: desktop-file-validate is not installed; its check was skipped"
  fi
}

# The programs answer --help and --version on standard output with exit 0.
check_programs() {
  bin=$1
  out=$("$bin/vorn" --version 2>/dev/null) || problem "vorn --version failed"
  case $out in "Vorn "[0-9]*) ;; *) problem "vorn --version printed '$out'" ;; esac
  "$bin/vorn" --help 2>/dev/null | grep -q -- '--scale=n' || problem "vorn --help lacks --scale"
  "$bin/vorn-sim" --help 2>/dev/null | grep -q -- '--unit' || problem "vorn-sim --help failed"
  "$bin/vorn-sim" --version 2>/dev/null | grep -q '^vorn-sim' || problem "vorn-sim --version failed"
}
