#!/usr/bin/env bash
# Installs what is missing, checks the format of the sources, builds with the
# default compiler (GCC on the CI machine: nothing here chooses it),
# AddressSanitizer + UndefinedBehaviorSanitizer and runs every test, then builds
# the Release configuration users run with clang and runs every test on it,
# then fuzzes.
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
# works unoptimised may not: the Release tree is built and tested too, with
# clang, whose warnings differ from GCC's (its own folder, so scripts/run.sh's
# tree keeps its settings).
if ! command -v clang++ >/dev/null 2>&1; then
  echo "test: clang++ is not installed (bash scripts/deps.sh)" >&2
  exit 1
fi
cmake -S . -B build/release-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_WERROR="$WERROR"
cmake --build build/release-clang -j "$JOBS"
ctest --test-dir build/release-clang --output-on-failure -j "$JOBS" --timeout 300
if [ -f scripts/fuzz.sh ]; then
  bash scripts/fuzz.sh
fi
