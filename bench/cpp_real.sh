#!/usr/bin/env bash
# The C++ import of real libraries beside Doxygen's XML for the same headers.
#
# Usage: bench/cpp_real.sh BIN_DIR WORK_DIR
#   e.g. bench/cpp_real.sh build/release/bin /tmp/cpp_real
#
# BIN_DIR holds import_bench and quorveldesk.  Libraries: the Qt 6 Core and
# Widgets headers, GLM (libglm-dev), Catch2 (catch2), pugixml
# (libpugixml-dev) and yaml-cpp (libyaml-cpp-dev); one missing is left out.
# Prints per library the figures of bench/cpp_real_compare.py, the import's
# seconds and MB/s, and the error lines of a WinHelp generation in C++ mode
# (all, and those other than "Parent class not found").
set -euo pipefail
BIN="$(realpath "$1")"
mkdir -p "$2"
WORK="$(realpath "$2")"
HERE="$(cd "$(dirname "$0")" && pwd)"
Q=/usr/include/x86_64-linux-gnu/qt6

run() {
  local name="$1"
  shift
  local dir="$WORK/$name"
  rm -rf "$dir"
  mkdir -p "$dir/xml" "$dir/lib" "$dir/config" "$dir/data"
  printf '%s\n' "$@" >"$dir/files.txt"
  # The import.
  local line
  line=$("$BIN/import_bench" --topics "$dir/topics.txt" --log "$dir/log.txt" "$@")
  local bytes seconds
  bytes=$(sed -n 's/.* bytes=\([0-9]*\).*/\1/p' <<<"$line")
  seconds=$(sed -n 's/.* seconds=\([0-9.]*\).*/\1/p' <<<"$line")
  # Doxygen's view of the same headers.
  {
    echo "INPUT = $*"
    echo "OUTPUT_DIRECTORY = $dir"
    echo "GENERATE_XML = YES"
    echo "XML_OUTPUT = xml"
    echo "GENERATE_HTML = NO"
    echo "GENERATE_LATEX = NO"
    echo "EXTRACT_ALL = YES"
    echo "QUIET = YES"
    echo "WARNINGS = NO"
    echo "FILE_PATTERNS = *.h *.hpp"
  } >"$dir/Doxyfile"
  (cd "$dir" && doxygen Doxyfile >/dev/null 2>&1) || true
  # WinHelp sources in C++ mode, not compiled.
  (
    export XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" WINEPREFIX="$dir/wine"
    export QT_QPA_PLATFORM=offscreen
    cd "$dir/lib"
    printf 'IMPORT -IMPORT_COMMENTS %s\nTITLE Library\nSAVE Lib.tpc\nQUIT\n' "$*" >import.tpcc
    "$BIN/quorveldesk" --batch @import.tpcc >import.out 2>&1 || true
    printf 'LOAD Lib.tpc\nGENERATE BCB 6 -NO_COMPILE\nQUIT\n' >gen.tpcc
    "$BIN/quorveldesk" --batch @gen.tpcc >gen.out 2>&1 || true
  )
  local errors parent
  errors=$(grep -cE "^(Parent class not found|Class hierarchy cycle|Contents Topics without children|ERROR|Error creating|Nothing to generate)" "$dir/lib/gen.out" || true)
  parent=$(grep -c "^Parent class not found" "$dir/lib/gen.out" || true)
  echo "== $name: files=$# bytes=$bytes seconds=$seconds MB/s=$(awk "BEGIN{printf \"%.1f\", $bytes / 1e6 / ($seconds > 0 ? $seconds : 1)}")"
  python3 "$HERE/cpp_real_compare.py" "$dir/topics.txt" "$dir/log.txt" "$dir/xml" "$@"
  echo "  winhelp c++: errors=$errors without_parent_not_found=$((errors - parent))"
}

if [ -d "$Q/QtCore" ]; then
  mapfile -t files < <(find "$Q/QtCore" "$Q/QtWidgets" -maxdepth 1 -type f -name '*.h' | sort)
  run qt-core-widgets "${files[@]}"
fi
if [ -d /usr/include/glm ]; then
  mapfile -t files < <(find /usr/include/glm -type f -name '*.hpp' | sort)
  run glm "${files[@]}"
fi
if [ -f /usr/include/catch2/catch.hpp ]; then
  run catch2 /usr/include/catch2/catch.hpp
fi
# Two more: a classic class library (libpugixml-dev) and one of templates
# and aliases (libyaml-cpp-dev).
if [ -f /usr/include/pugixml.hpp ]; then
  run pugixml /usr/include/pugixml.hpp /usr/include/pugiconfig.hpp
fi
if [ -d /usr/include/yaml-cpp ]; then
  mapfile -t files < <(find /usr/include/yaml-cpp -type f -name '*.h' | sort)
  run yaml-cpp "${files[@]}"
fi
