#!/usr/bin/env bash
# Installs what is missing, builds QuorvelDesk (Release) and starts it on the bundled example,
# or on the arguments given.  The program starts in the caller's folder, so relative paths
# among the arguments name what they name there.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$ROOT/build/release"
(
  cd "$ROOT"
  bash scripts/deps.sh
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
  cmake --build "$BUILD"
)
ARGS=("$@")
if ((${#ARGS[@]} == 0)); then
  # Work on a copy of the bundled example so runs never write into the sources.
  rm -rf "$BUILD/example"
  cp -r "$ROOT/examples" "$BUILD/example"
  ARGS=("$BUILD/example/Example.tpc")
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running unattended on the offscreen platform (it closes when done)."
  export QT_QPA_PLATFORM=offscreen
fi
exec "$BUILD/bin/quorveldesk" "${ARGS[@]}"
