#!/usr/bin/env bash
# WinHelp sources of a real library in every mode, checked and timed.
#
# Usage: bench/winhelp_real.sh PROGRAM FAKE_COMPILER WORK_DIR SOURCE_FILE...
#   e.g. bench/winhelp_real.sh build/release/bin/quorveldesk \
#          build/release/bin/fake_help_compiler /tmp/fcl \
#          /usr/share/fpcsrc/*/packages/fcl-base/src/*.pp
#
# The sources are imported from copies (.pp renamed .pas) into a new
# project; then each mode is generated for version 6 (whose reference
# hierarchy ships with the program) without compiling, and the test compiler
# checks every jump, footnote, [MAP] and contents entry.  Prints per mode:
# topics (contexts defined), pages (\page), error lines of the run (warnings
# left out: an application file loads no reference hierarchy), the
# test compiler's undefined or invalid contexts in the topic file and in the
# contents file, whether unrtf reads the topic file, and the seconds the
# generation took (the program's start and project load included).
set -euo pipefail
BIN="$(realpath "$1")"
FAKE="$(realpath "$2")"
mkdir -p "$3"
WORK="$(realpath "$3")"
shift 3

rm -rf "$WORK"
mkdir -p "$WORK/src" "$WORK/lib" "$WORK/config" "$WORK/data"
for f in "$@"; do
  b="$(basename "$f")"
  case "$b" in
    *.pp) cp "$f" "$WORK/src/${b%.*}.pas" ;;
    *) cp "$f" "$WORK/src/$b" ;;
  esac
done
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" WINEPREFIX="$WORK/wine"
export QT_QPA_PLATFORM=offscreen
cd "$WORK/lib"

files=""
for f in "$WORK"/src/*; do files="$files $f"; done
cat >import.tpcc <<EOF
IMPORT -IMPORT_COMMENTS -PROTECTED_METHODS$files
TITLE Library
SAVE Lib.tpc
QUIT
EOF
"$BIN" --batch @import.tpcc >import.out 2>&1 || true

printf '%-28s %7s %7s %7s %9s %9s %6s %8s\n' mode topics pages errors rtf-dang cnt-dang unrtf seconds
gen() {
  local name="$1" words="$2" base="$3"
  printf 'LOAD Lib.tpc\nGENERATE %s 6 -NO_COMPILE\nQUIT\n' "$words" >"gen.tpcc"
  local start end rc=0
  start=$(date +%s.%N)
  "$BIN" --batch @gen.tpcc >"$name.out" 2>&1 || rc=$?
  end=$(date +%s.%N)
  local errors
  errors=$(grep -cE "^(Parent class not found:|Class hierarchy cycle|Contents Topics without children|ERROR|Error creating|Nothing to generate)" "$name.out" || true)
  local b topics=0 pages=0 rtfd=0 cntd=0 reads=yes
  for b in $base; do
    [ -f "$b.hpj" ] || continue
    "$FAKE" /xn "$b.hpj" || true
    topics=$((topics + $(grep -P '\tTopics' "$b.log" | cut -f1)))
    pages=$((pages + $(grep -o '\\page' "$b.rtf" | wc -l)))
    rtfd=$((rtfd + $(grep -cE '^(Warning|Error): (jump|\[MAP\]|CONTENTS)|invalid context' "$b.log" || true)))
    cntd=$((cntd + $(grep -cE '^(Warning|Error): contents entry' "$b.log" || true)))
    unrtf --text "$b.rtf" >/dev/null 2>&1 || reads=no
  done
  printf '%-28s %7s %7s %7s %9s %9s %6s %8.1f   (exit %s)\n' "$name" "$topics" "$pages" \
    "$errors" "$rtfd" "$cntd" "$reads" "$(awk "BEGIN{print $end - $start}")" "$rc"
}
gen "delphi" "DELPHI -PROTECTED_METHODS" "Libd6"
gen "c++" "BCB -PROTECTED_METHODS" "Libb6"
gen "c#" "C# -PROTECTED_METHODS" "Libs6"
gen "combined" "COMBINED -PROTECTED_METHODS" "Lib6"
gen "application file" "NORMAL -PROTECTED_METHODS" "Lib"
gen "combined, no protected" "COMBINED -NO_PROTECTED_METHODS" "Lib6"
