#!/usr/bin/env bash
# Builds and runs every test. With --sanitize, the same tests are built with
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [ "${1:-}" = "--sanitize" ]; then
  BUILD=${BUILD:-build-asan}
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DPOS_SANITIZE=ON -DPOS_BENCH=OFF >/dev/null
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
else
  BUILD=${BUILD:-build}
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j"$(nproc)"
cd "$BUILD"
ctest -j"$(nproc)" --output-on-failure
