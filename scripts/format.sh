#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format (fixtures and the
# bundled example sources are data and keep their bytes).  With --check it only
# lists the files that would change and exits 1 when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -vE '^(tests/fixtures|examples)/')
if [ "${1:-}" = "--check" ]; then
  bad=0
  for f in "${files[@]}"; do
    if ! clang-format "$f" | cmp -s - "$f"; then echo "$f"; bad=1; fi
  done
  exit $bad
fi
clang-format -i "${files[@]}"
