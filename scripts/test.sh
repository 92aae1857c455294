#!/usr/bin/env bash
# Builds ponzo and runs its tests; exits non-zero on any failure.
#   scripts/test.sh           the whole suite: the normal build and its tests, the
#                             Windows build's tests under Wine and its files held
#                             against Linux's, the same tests under the sanitizers,
#                             and short fuzz runs
#   scripts/test.sh --quick   the normal build and its tests only (no package, no
#                             Wine, no sanitizers), for everyday work
# Both build ponzo online (web/) after the normal build and run its browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."

case "$*" in
  "") quick=false ;;
  --quick) quick=true ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

# Each stage says how long it took, so a slow one shows in CI's log.
stage_start=$SECONDS
stage() {
  echo "test.sh: ${1} took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

# The window's Japanese texts reach X and the tests intact only under a UTF-8 locale.
export LC_ALL=C.UTF-8
scripts/install-deps.sh
stage "installing what is missing"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
stage "the Linux build"
if $quick; then
  ctest --test-dir build --output-on-failure -j"$(nproc)" -LE package
else
  ctest --test-dir build --output-on-failure -j"$(nproc)"
fi
stage "the Linux tests"

# ponzo online: the WebAssembly build and the plugin's bundles, then their browser
# tests in Chromium, held against this build's ponzo-render, plan and ponzo's messages,
# and read back by its ponzo-report.
scripts/build-web.sh
stage "the WebAssembly build"
(cd web && PONZO_RENDER="$PWD/../build/src/cli/ponzo-render" PONZO_PLAN="$PWD/../build/tests/plan_dump" \
   PONZO_CHOICE="$PWD/../build/tests/choice_dump" \
   PONZO_PROGRAM="$PWD/../build/src/app/ponzo" PONZO_REPORT="$PWD/../build/src/report/ponzo-report" \
   node --test test/*.test.js)
stage "the browser tests"

if $quick; then
  echo "test.sh --quick: the normal build's tests passed; the package, Windows, sanitizer and fuzz stages were left out"
  exit 0
fi

# ponzo on Windows: the Qt-free programs and suites cross-built with mingw-w64 and
# run under Wine, then their files held against this build's, byte for byte.
scripts/build-windows.sh
stage "the Windows build and its tests under Wine"
tests/windows/round-trip.sh build build-windows
stage "the Windows files against Linux's"

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, any
# finding fatal. The end-to-end suites (e2e, e2e_session, e2e_session_kill) and the
# package test are not run again here: they drive whole programs on a real X server,
# where the system's own libraries (D-Bus) leave allocations that the leak check
# would fail the programs for. The window's and the session's code runs here in the
# offscreen widget tests.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPONZO_SANITIZE=ON -DPONZO_BUILD_BENCH=OFF
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -E '^(e2e.*|package)$' -LE package
stage "the sanitizer build and its tests"

# Each fuzz target for a short while, from a fixed seed and no corpus of earlier
# runs, so the inputs tried are the same on every run; scripts/fuzz.sh SECONDS
# fuzzes longer and from fresh seeds.
rm -rf build-fuzz-ci/corpus
PONZO_FUZZ_SEED=1 PONZO_FUZZ_BUILD=build-fuzz-ci scripts/fuzz.sh 20
stage "fuzzing"
