#!/usr/bin/env bash
# The shipped reference hierarchy end to end: the program, with only its own
# data beside it, imports a unit whose classes derive from TComponent and
# TObject and writes WinHelp sources in every mode for version 6.  Every run
# must end clean (exit 0: no error counted), and the test compiler must find
# no undefined or invalid context in any topic, contents or project file; with
# protected methods ignored no contents entry names one.
#
# Usage: hierarchy_e2e.sh PROGRAM SOURCE_DIR WORK_DIR FAKE_COMPILER
set -euo pipefail
BIN="$(realpath "$1")"
SRC="$(realpath "$2")"
mkdir -p "$3"
WORK="$(realpath "$3")"
FAKE="$(realpath "$4")"
HERE="$SRC/tests/e2e/hierarchy"

rm -rf "$WORK"
mkdir -p "$WORK/prog" "$WORK/lib" "$WORK/config" "$WORK/data"
ln "$BIN" "$WORK/prog/quorveldesk" 2>/dev/null || cp "$BIN" "$WORK/prog/quorveldesk"
cp "$SRC"/data/*.bmp "$SRC"/data/VclHierarchy*.trv "$WORK/prog/"
cp "$HERE"/shapes.pas "$HERE"/external.h "$HERE"/*.tpcc "$WORK/lib/"

export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" WINEPREFIX="$WORK/wine"
export QT_QPA_PLATFORM=offscreen
cd "$WORK/lib"

run() {
  local rc=0
  timeout 120 "$WORK/prog/quorveldesk" --batch "@$1" </dev/null >"$WORK/$1.out" 2>&1 || rc=$?
  if [ "$rc" != 0 ]; then
    echo "$1 exited with $rc"
    cat "$WORK/$1.out"
    exit 1
  fi
}

# compile BASE...: the test compiler over each project; no problem lines.
compile() {
  local base
  for base in "$@"; do
    [ -f "$base.hpj" ] || { echo "no $base.hpj"; ls; exit 1; }
    "$FAKE" /xn "$base.hpj"
    if grep -E "^(Error|Warning):" "$base.log"; then
      echo "the test compiler found problems in $base"
      exit 1
    fi
  done
}

run build.tpcc
grep -q "Parent class not found" "$WORK/build.tpcc.out" && {
  echo "a parent the shipped hierarchy holds was not found"
  grep "Parent class not found" "$WORK/build.tpcc.out"
  exit 1
}
compile Shapesd6 Shapesb6 Shapess6 Shapes6
# Each inherited list names the reference class it comes from.
grep -q "Derived from classes.TComponent" Shapesd6.rtf || { echo "no TComponent members listed"; exit 1; }

run noprotected.tpcc
compile Shapes6
if grep -q "=TShape_Changed\|=TCircle_Changed" Shapes6.cnt; then
  echo "a contents entry names the page of an ignored protected method"
  exit 1
fi
# C++ bases outside the project (std::, another library's, a template
# parameter): one warning per class, no error, and the pass is written.
run external.tpcc
if grep "Parent class not found" "$WORK/external.tpcc.out" | grep -v "^WARNING: "; then
  echo "a base outside the project counted as an error"
  exit 1
fi
for class in Buffer Mixin Handle; do
  n=$(grep -c "^WARNING: Parent class not found: \".*\" for class \(.*::\)\?$class\$" "$WORK/external.tpcc.out" || true)
  [ "$n" = 1 ] || { echo "$n warnings for $class"; cat "$WORK/external.tpcc.out"; exit 1; }
done
compile Externalb6
echo "reference hierarchy end to end: OK"
