#!/bin/sh
# Runs every page of an export folder through tidy and fails on an error or
# on a warning that marks broken markup: an element closed that was not open
# or left open, an empty list or element, a URI that needs escaping.
# Warnings about HTML5's view of old elements and attributes (font, width)
# are not counted: the pages keep the markup their template set writes.
#
# Usage: tidycheck.sh FOLDER
set -eu
folder="$1"
command -v tidy >/dev/null || { echo "tidy is missing (scripts/deps.sh installs it)"; exit 1; }
bad=0
for page in "$folder"/*.htm; do
  [ -e "$page" ] || continue
  found=$(tidy -errors -q -win1252 "$page" 2>&1 |
    grep -E 'Error:|discarding unexpected|replacing unexpected|missing </|inserting implicit|trimming empty|illegal characters|escaping malformed URI|improperly escaped URI|unescaped &' || true)
  if [ -n "$found" ]; then
    echo "$page:"
    echo "$found"
    bad=1
  fi
done
exit $bad
