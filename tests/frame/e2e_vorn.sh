#!/bin/sh
# Runs vorn headless with a key script: menu, welcome box (V), help page 1, the
# stripped view of a small configuration file, then '.' 'y' ends the run.
# Checks the exit code and the screen dumps.
set -u
vorn=$1
. "$(dirname "$0")/../lib/scratch.sh"
. "$(dirname "$0")/../lib/checks.sh"
printf '# unit configuration\r\nT051008\r\n\r\nCHANNEL 1 UDP\r\n' > tmp.cfu
cat > keys.txt <<'KEYS'
-1
<Return>
<screen>
V
<screen>
x
<F1>
<screen>
<Esc>
<F2>
<screen>
<Return>
.
<screen>
y
KEYS
VORN_KEYS=keys.txt VORN_SCREEN=screen.txt "$vorn" -E4711
code=$?
check_exit "$code"
dumps=$(grep -c "$(printf '\f')" screen.txt)
[ "$dumps" -eq 6 ] || { echo "expected 6 dumps, found $dumps"; fail=1; }
check_screen "WELCOME to the MRU configuration program:     Vorn 5.613 2024-03-26"
check_screen "╔═══"
check_screen " I  get info from Unit"
check_screen " - Give command : "
check_screen "options:"
check_screen "-bnn     baud rate 12 .. 9216  (1200 - 921600)"
check_screen "Quit or Esc to leave        1"
check_screen "CHANNEL 1 UDP"
check_screen " .. really ?"
check_screen " - VORN says Good Bye ;}"
check_screen " - Think About It !"
lines=$(wc -l < screen.txt)
[ "$lines" -eq $((41 * 6)) ] || { echo "dump has $lines lines"; fail=1; }
finish screen.txt
