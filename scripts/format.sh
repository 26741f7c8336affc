#!/usr/bin/env bash
# Formats the C++ sources with the repository's .clang-format (fixtures and the
# bundled example sources are data and keep their bytes).  With --check it only
# lists the files that would change and exits 1 when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -vE '^(tests/fixtures|examples)/')
if [ "${1:-}" = "--check" ]; then
  # One clang-format per file, as many at once as there are cores.
  bad=$(printf '%s\0' "${files[@]}" |
    xargs -0 -n 1 -P "$(nproc)" sh -c 'clang-format "$0" | cmp -s - "$0" || echo "$0"' | sort)
  if [ -n "$bad" ]; then
    echo "$bad"
    exit 1
  fi
  exit 0
fi
clang-format -i "${files[@]}"
