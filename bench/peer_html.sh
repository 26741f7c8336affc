#!/usr/bin/env bash
# The figures of a peer documentation generator (pasdoc, from Debian) on the same
# Pascal sources, to set beside export_bench's: pages, links checked, dead links
# (case-sensitive, with tests/tools/linkcheck.pl) and seconds.
#   bench/peer_html.sh [SOURCE_FOLDER]   (default: Free Pascal's fcl-base sources)
# Installs pasdoc when it is missing; writes into a temporary folder.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SRC="${1:-$(ls -d /usr/share/fpcsrc/*/packages/fcl-base/src 2>/dev/null | sort -V | tail -1)}"
[ -d "$SRC" ] || { echo "no sources: $SRC" >&2; exit 2; }
if ! command -v pasdoc >/dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends pasdoc </dev/null
fi
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT
mapfile -t units < <(find "$SRC" -maxdepth 1 \( -name '*.pp' -o -name '*.pas' \) | sort)
start=$(date +%s.%N)
pasdoc --format html --output "$OUT" --verbosity 0 --write-uses-list "${units[@]}" >/dev/null 2>&1 || true
end=$(date +%s.%N)
echo "units=${#units[@]} seconds=$(echo "$end - $start" | bc)"
perl "$ROOT/tests/tools/linkcheck.pl" "$OUT" | head -1 || true
