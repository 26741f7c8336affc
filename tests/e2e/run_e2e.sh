#!/usr/bin/env bash
# The unattended road end to end: the program, on the offscreen platform with
# a private settings folder, runs ci.tpcc over the WinHelp run's fixture
# project and sources, and everything it writes (the saved project, the
# WinHelp sources of both languages, the exported pages, the saved log) must
# equal expected/ once the run's folders are replaced by <PROG> and <LIB>.
# A failing mask or LOAD must exit 1, a missing script 2.
#
# Usage: run_e2e.sh PROGRAM SOURCE_DIR WORK_DIR
# QV_UPDATE_GOLDEN=1 rewrites expected/ (read its diff).
set -euo pipefail
BIN="$(realpath "$1")"
SRC="$(realpath "$2")"
mkdir -p "$3"
WORK="$(realpath "$3")"
HERE="$SRC/tests/e2e"
FIX="$SRC/tests/fixtures/output/winhelprun"

rm -rf "$WORK"
mkdir -p "$WORK/prog" "$WORK/lib" "$WORK/config" "$WORK/out"
# The program finds its data beside itself: a link to it in a folder of its own.
ln "$BIN" "$WORK/prog/quorveldesk" 2>/dev/null || cp "$BIN" "$WORK/prog/quorveldesk"
cp "$SRC"/data/*.bmp "$FIX/VclHierarchy7.trv" "$WORK/prog/"
cp "$FIX/Comps.tpc" "$FIX/comps.pas" "$FIX/helper.h" "$HERE/ci.tpcc" "$HERE/failing.tpcc" \
  "$HERE/exportfail.tpcc" "$HERE/loadfail.tpcc" "$WORK/lib/"

export XDG_CONFIG_HOME="$WORK/config"
export WINEPREFIX="$WORK/wine"
export QUORVELTEMPLATES="$SRC/tests/fixtures/export/templates"
export QT_QPA_PLATFORM=offscreen
cd "$WORK/lib"

run() {
  local rc=0
  timeout 120 "$WORK/prog/quorveldesk" "$@" </dev/null >"$WORK/stdout.txt" 2>"$WORK/stderr.txt" || rc=$?
  echo "$rc"
}

rc=$(run @ci.tpcc)
if [ "$rc" != 0 ]; then
  echo "ci.tpcc exited with $rc"
  cat "$WORK/stdout.txt" "$WORK/stderr.txt"
  exit 1
fi
grep -q "^SAVE:" "$WORK/stdout.txt" || { echo "no log lines on standard output"; exit 1; }

cp Out.tpc build.log Compsd7.* Compsb7.* "$WORK/out/"
cp -r Web "$WORK/out/"
# The run's folders in every form the writers use: native, and the Windows
# form (drive Z: in the empty Wine prefix) with single and doubled backslashes.
for name in prog lib; do
  tag="<${name^^}>"
  native="$WORK/$name"
  windows="Z:${native//\//\\}"
  doubled="${windows//\\/\\\\}"
  export E2E_TAG="$tag" E2E_NATIVE="$native" E2E_WINDOWS="$windows" E2E_DOUBLED="$doubled"
  find "$WORK/out" -type f -exec perl -pi -e \
    's/\Q$ENV{E2E_DOUBLED}\E/$ENV{E2E_TAG}/g; s/\Q$ENV{E2E_WINDOWS}\E/$ENV{E2E_TAG}/g;
     s/\Q$ENV{E2E_NATIVE}\E/$ENV{E2E_TAG}/g' {} +
done

if [ -n "${QV_UPDATE_GOLDEN:-}" ]; then
  rm -rf "$HERE/expected"
  cp -r "$WORK/out" "$HERE/expected"
fi
diff -r "$HERE/expected" "$WORK/out"

rc=$(run @failing.tpcc)
[ "$rc" = 1 ] || { echo "failing.tpcc exited with $rc, not 1"; exit 1; }
rc=$(run @exportfail.tpcc)
[ "$rc" = 1 ] || { echo "exportfail.tpcc exited with $rc, not 1"; exit 1; }
[ -f Bad/kept.htm ] && [ ! -e escaped.htm ] || { echo "exportfail.tpcc: wrong pages"; exit 1; }
grep -q "ERROR: Page skipped: Cannot create file outside the export folder" "$WORK/stdout.txt" ||
  { echo "exportfail.tpcc: no log line for the skipped page"; cat "$WORK/stdout.txt"; exit 1; }
rc=$(run @loadfail.tpcc)
[ "$rc" = 1 ] || { echo "loadfail.tpcc exited with $rc, not 1"; exit 1; }
[ ! -e LoadFail ] && [ ! -e LoadFail.tpc ] || { echo "loadfail.tpcc: ran on after LOAD"; exit 1; }
rc=$(run @missing.tpcc)
[ "$rc" = 2 ] || { echo "a missing script exited with $rc, not 2"; exit 1; }
rc=$(run --batch)
[ "$rc" = 2 ] || { echo "--batch without a script exited with $rc, not 2"; exit 1; }
# A batch run needs no display: none named, or one that does not answer.
printf 'LOG_COMMENT no display needed\r\n' >"$WORK/lib/quiet.tpcc"
for display in "" ":7391"; do
  rc=0
  env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" timeout 120 \
    "$WORK/prog/quorveldesk" --batch @quiet.tpcc </dev/null >"$WORK/stdout.txt" \
    2>"$WORK/stderr.txt" || rc=$?
  if [ "$rc" != 0 ] || ! grep -q "no display needed" "$WORK/stdout.txt"; then
    echo "--batch with DISPLAY='$display' exited with $rc, not 0"
    cat "$WORK/stdout.txt" "$WORK/stderr.txt"
    exit 1
  fi
done
echo "end to end: OK"
