# Sourced by the end-to-end scripts: checks on what a run left behind. A
# failed check says what it missed and sets $fail; finish shows the screen
# files when anything failed and exits with $fail.
#   dump N                 the text of dump N (1-based) of screen.txt
#   check_screen TEXT      TEXT somewhere in screen.txt
#   check_in FILE TEXT     TEXT somewhere in FILE
#   check_dump N TEXT      TEXT in dump N; absent_dump N TEXT: not in it
#   check_dump_like N RE   the extended regular expression RE in dump N
#   same A B               the files A and B are equal byte for byte
#   check_exit CODE [WHAT] the exit code CODE (of WHAT) is 0
#   finish FILE...         the end of the script
fail=0
dump() { awk -v n="$1" 'BEGIN { RS = "\f\n" } NR == n' screen.txt; }
missed() {
  echo "$1"
  fail=1
}
check_screen() { grep -qF -- "$1" screen.txt || missed "missing in the screen dumps: $1"; }
check_in() { grep -qF -- "$2" "$1" || missed "missing in $1: $2"; }
check_dump() { dump "$1" | grep -qF -- "$2" || missed "missing in dump $1: $2"; }
absent_dump() { ! dump "$1" | grep -qF -- "$2" || missed "unexpected in dump $1: $2"; }
check_dump_like() { dump "$1" | grep -qE -- "$2" || missed "missing in dump $1: $2"; }
same() { cmp -s "$1" "$2" || missed "$1 differs from $2"; }
check_exit() {
  [ "$1" -eq 0 ] && return 0
  if [ $# -gt 1 ]; then missed "$2: exit code $1"; else missed "exit code $1"; fi
}
finish() {
  [ $fail -eq 0 ] || { echo "--- screen dumps:"; cat "$@"; }
  exit $fail
}
