#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, builds with
# AddressSanitizer + UndefinedBehaviorSanitizer and runs every test, then builds
# the Release configuration users run and runs every test on it, then fuzzes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
JOBS=$(nproc)
# In CI a new compiler warning fails the build.
WERROR=OFF
if [ "${CI:-}" = true ]; then WERROR=ON; fi
if ! bash scripts/format.sh --check; then
  echo "format: the files above differ from clang-format's output (bash scripts/format.sh)" >&2
  exit 1
fi
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=ON \
  -DQV_WERROR="$WERROR"
cmake --build build/asan -j "$JOBS"
ctest --test-dir build/asan --output-on-failure -j "$JOBS" --timeout 300
# The optimiser warns about what the Debug build never looks at, and code that
# works unoptimised may not: the Release tree (its own folder, so scripts/run.sh's
# tree keeps its settings) is built with the same warnings and tested too.
cmake -S . -B build/release-check -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON \
  -DQV_WERROR="$WERROR"
cmake --build build/release-check -j "$JOBS"
ctest --test-dir build/release-check --output-on-failure -j "$JOBS" --timeout 300
if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
