#!/usr/bin/env bash
# Regenerates the reference class hierarchies shipped in data/ from the class
# libraries Debian packages, with the program's own import and Save Hierarchy:
#
#   data/VclHierarchy6.trv  Free Pascal RTL and FCL (package fpc-source); the
#                           version a new project generates for
#   data/VclHierarchy7.trv  the same plus the Lazarus LCL (package lazarus-src)
#
# Usage: scripts/make-hierarchies.sh [QUORVELDESK_BINARY] [--no-lcl]
# (default binary: build/release/bin/quorveldesk, else build/asan/bin/quorveldesk).
# Installs the two source packages when they are missing.  The files are data:
# read their diff before committing a new one.
#
# Every unit is imported through a link named .pas (.pp units too); the
# import follows the link to the unit's real folder and reads the include
# files found there (generics.collections' dictionaries, ...).  Only the
# RTL's system, classes and sysutils interfaces, whose include files the
# compiler finds through its search path, are wrapped into one unit file each.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BIN=""
WITH_LCL=1
for a in "$@"; do
  case "$a" in
    --no-lcl) WITH_LCL=0 ;;
    *) BIN="$a" ;;
  esac
done
if [ -z "$BIN" ]; then
  for b in "$ROOT/build/release/bin/quorveldesk" "$ROOT/build/asan/bin/quorveldesk"; do
    [ -x "$b" ] && { BIN="$b"; break; }
  done
fi
[ -x "$BIN" ] || { echo "No quorveldesk binary; build first or name one" >&2; exit 2; }
BIN="$(realpath "$BIN")"

need=(fpc-source)
[ "$WITH_LCL" = 1 ] && need+=(lazarus-src)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi

FPC="$(ls -d /usr/share/fpcsrc/*/ | sort -V | tail -1)"
FPC="${FPC%/}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# wrap UNIT FILE...: one unit whose interface is the given include files.
wrap() {
  local unit="$1" dir="$2"
  shift 2
  {
    printf 'unit %s;\n\ninterface\n\n' "$unit"
    for f in "$@"; do cat "$f"; printf '\n'; done
    printf '\nimplementation\n\nend.\n'
  } >"$dir/$unit.pas"
}

# copy_units DIR SOURCE...: links (named .pas) to the unit files found
# directly in each SOURCE folder (no platform sub-folders).
copy_units() {
  local dir="$1"
  shift
  local src f base
  for src in "$@"; do
    [ -d "$src" ] || continue
    for f in "$src"/*.pp "$src"/*.pas; do
      [ -f "$f" ] || continue
      base="$(basename "$f")"
      base="${base%.*}"
      [ -e "$dir/$base.pas" ] || ln -s "$(realpath "$f")" "$dir/$base.pas"
    done
  done
}

stage_fpc() {
  local dir="$1"
  mkdir -p "$dir"
  wrap system "$dir" "$FPC/rtl/inc/objpash.inc"
  wrap classes "$dir" "$FPC/rtl/objpas/classes/classesh.inc"
  wrap sysutils "$dir" "$FPC/rtl/objpas/sysutils/sysutilh.inc" \
    "$FPC/rtl/objpas/sysutils/sysencodingh.inc" "$FPC/rtl/objpas/sysutils/systhrdh.inc"
  copy_units "$dir" "$FPC/rtl/objpas" \
    "$FPC"/packages/fcl-{base,json,xml,process,image,registry,net,async,extra}/src \
    "$FPC/packages/fcl-db/src/base" "$FPC/packages/fcl-db/src/dbase" \
    "$FPC/packages/fcl-passrc/src" "$FPC/packages/fcl-web/src/base" \
    "$FPC/packages/fcl-fpcunit/src" "$FPC/packages/rtl-objpas/src/inc" \
    "$FPC/packages/rtl-generics/src"
}

run_import() {
  local stage="$1" out="$2"
  local home="$WORK/home-$(basename "$out")"
  mkdir -p "$home/data" "$home/config"
  cat >"$home/make.tpcc" <<EOF
IMPORT ${stage}/*.pas
SAVE_VCL
QUIT
EOF
  (cd "$home" && XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    QT_QPA_PLATFORM=offscreen "$BIN" --batch "@$home/make.tpcc" >"$home/log.txt" 2>&1) || true
  local made="$home/data/Quorvel/HierarchyX.trv"
  [ -s "$made" ] || { echo "No hierarchy written; the run said:" >&2; tail -20 "$home/log.txt" >&2; exit 1; }
  cp "$made" "$out"
  echo "$out: $(wc -l <"$out") lines, $(grep -c '^0,' "$out") at the top level"
}

stage_fpc "$WORK/fpc"
run_import "$WORK/fpc" "$ROOT/data/VclHierarchy6.trv"

if [ "$WITH_LCL" = 1 ]; then
  LAZ="$( (ls -d /usr/lib/lazarus/*/ /usr/share/lazarus/*/ 2>/dev/null || true) | sort -V | tail -1)"
  LAZ="${LAZ%/}"
  if [ -d "$LAZ/lcl" ]; then
    stage_fpc "$WORK/lcl"
    copy_units "$WORK/lcl" "$LAZ/lcl" "$LAZ/lcl/widgetset" "$LAZ/components/lazutils"
    run_import "$WORK/lcl" "$ROOT/data/VclHierarchy7.trv"
  else
    echo "Lazarus LCL sources not found under /usr/lib/lazarus" >&2
    exit 1
  fi
fi
