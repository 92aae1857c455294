#!/usr/bin/env bash
# Builds ponzo and runs its tests; exits non-zero on any failure.
#   scripts/test.sh           the whole suite: the normal build and its tests, the
#                             same tests under the sanitizers, and short fuzz runs
#   scripts/test.sh --quick   the normal build and its tests only, for everyday work
set -euo pipefail
cd "$(dirname "$0")/.."

case "$*" in
  "") quick=false ;;
  --quick) quick=true ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

# The window's Japanese texts reach X and the tests intact only under a UTF-8 locale.
export LC_ALL=C.UTF-8
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

if $quick; then
  echo "test.sh --quick: the normal build's tests passed; the sanitizer build and fuzzing were left out"
  exit 0
fi

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, any
# finding fatal. The end-to-end and package tests drive the programs of the normal
# build, so they are not run again here.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPONZO_SANITIZE=ON -DPONZO_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^(e2e|package)$' -LE package

# Each fuzz target for a short while; scripts/fuzz.sh SECONDS runs them longer.
scripts/fuzz.sh 20
