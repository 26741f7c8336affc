#!/usr/bin/env bash
# Installs what is missing, builds QuorvelDesk (Release) and starts it on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build build/release
ARGS=("$@")
if ((${#ARGS[@]} == 0)); then
  # Work on a copy of the bundled example so runs never write into the sources.
  rm -rf build/release/example
  cp -r examples build/release/example
  ARGS=("$PWD/build/release/example/Example.tpc")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running on the offscreen platform (Ctrl+C ends it)."
  export QT_QPA_PLATFORM=offscreen
fi
exec build/release/bin/quorveldesk "${ARGS[@]}"
