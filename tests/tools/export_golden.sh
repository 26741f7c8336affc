#!/bin/sh
# A whole export of a fixture project with the program's own default
# template set: no error counted, every link of every page leads to a file
# that is there (letter case included), every page is well-formed HTML to
# tidy (no error, no unmatched or unclosed element, no empty list or
# element, no URI with characters that need escaping), and the pages equal
# the expected folder byte for byte.
#
# Usage: export_golden.sh EXPORT_BENCH SOURCE_DIR PROJECT.tpc MODE EXPECTED_DIR [EXTERNAL...]
# (EXTERNAL: files the project's own links name outside the export)
# QV_UPDATE_GOLDEN=1 rewrites EXPECTED_DIR (read its diff).
set -eu
bench="$1"; src="$2"; project="$3"; mode="$4"; expected="$5"
shift 5
d=$(mktemp -d)
trap 'rm -rf "$d"' EXIT
"$bench" --templates "$src/data/Templates" --set "Web Export" --mode "$mode" \
  --log "$d/log.txt" "$project" "$d/out" >"$d/figures.txt"
cat "$d/figures.txt"
grep -q ' errors=0 ' "$d/figures.txt" || { cat "$d/log.txt"; exit 1; }
perl "$src/tests/tools/linkcheck.pl" "$d/out" "$@"
sh "$src/tests/tools/tidycheck.sh" "$d/out"
if [ -n "${QV_UPDATE_GOLDEN:-}" ]; then
  rm -rf "$expected"
  cp -r "$d/out" "$expected"
fi
diff -r "$expected" "$d/out"
