#!/usr/bin/env bash
# Builds ponzo in Release in build-bench and runs its benchmarks: ponzo_bench
# (painting, export, the window's spinner step), then session_bench (a trial's
# end with recording to a data file on disk, beside the same end without), then
# bench/startup.sh (start-up time and memory against a bare Qt window, also in a
# session), then bench/forced_choice_bench (a forced-choice session's start and
# its answers, each answer timed alone, with the 99th percentile), then
# bench/report_bench (ponzo-report on 400,000 generated rows against reading their
# bytes), then ponzo online's figures and, when build-windows/ holds
# ponzo.exe, its figures under Wine (bench/wine.sh). Each prints its figures as
# ratios to baselines measured in the same run. Arguments go to ponzo_bench, for instance
# --benchmark_filter=test.
#   PONZO_BENCH_BUILD=DIR   another build folder
#   PONZO_BENCH_STARTUP=0   without the start-up figures
#   PONZO_BENCH_REPORT=0    without the ponzo-report figures
#   PONZO_BENCH_WEB=0       without ponzo online's figures (web/bench/bench.mjs in
#                           headless Chromium: WebAssembly painting against the same
#                           functions native and against canvas 2D drawing, pixels
#                           that differ from ponzo-render's, key press to frame,
#                           gzipped sizes, page load to the first stimulus), and
#                           the forced-choice procedure as WebAssembly under Node's
#                           WASI (bench/forced_choice_wasm.sh)
#   PONZO_BENCH_WINE=0      without ponzo.exe's figures under Wine, which otherwise
#                           end the run when build-windows/ holds ponzo.exe
#
#   scripts/bench.sh --windows   ponzo.exe's figures under Wine alone (bench/wine.sh:
#                                start-up of the shipped ponzo.exe against a bare Win32
#                                window and against the same controls as stock Win32
#                                controls, a spinner step, a trial's end with
#                                recording), after scripts/build-windows.sh --build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PONZO_BENCH_BUILD:-build-bench}
windows_build=build-windows

# ponzo.exe under Wine: the Windows bench programs, the Linux probe, then bench/wine.sh.
wine_figures() {
  cmake --build "$windows_build" -j"$(nproc)" --target package-windows bare_window controls_window window_bench
  cmake --build "$build" -j"$(nproc)" --target first_picture
  bench/wine.sh "$windows_build" "$build"/bench/first_picture 9
}

if [[ ${1:-} == --windows ]]; then
  scripts/build-windows.sh --build
  scripts/install-deps.sh
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPONZO_BUILD_BENCH=ON >/dev/null
  wine_figures
  exit 0
fi

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPONZO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target ponzo_bench session_bench ponzo bare_window controls_window first_picture \
  ponzo-report report_bench forced_choice_bench
echo "Load average (1, 5, 15 min) before: $(cut -d' ' -f1-3 /proc/loadavg)"
# Nine repetitions of each, in random order across all benchmarks, so that a change
# in the machine's load falls on figures and their baselines alike.
"$build"/bench/ponzo_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true "$@"
echo
# The data file goes to the build folder, on the disk: fsync on a tmpfs costs nothing.
"$build"/bench/session_bench "$build/bench-session-data" 500
if [[ ${PONZO_BENCH_STARTUP:-1} != 0 ]]; then
  echo
  bench/startup.sh "$build" 5
fi
echo
"$build"/bench/forced_choice_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true
if [[ ${PONZO_BENCH_REPORT:-1} != 0 ]]; then
  echo
  "$build"/bench/report_bench "$build"/src/report/ponzo-report 1000 400 5
  echo
  "$build"/bench/report_bench --forced-choice "$build"/src/report/ponzo-report 1000 3
fi
if [[ ${PONZO_BENCH_WEB:-1} != 0 ]]; then
  echo
  scripts/build-web.sh
  cmake --build "$build" -j"$(nproc)" --target ponzo-render web_paint_bench
  node web/bench/bench.mjs "$build"
  echo
  bench/forced_choice_wasm.sh "$build/forced_choice_wasm"
fi
if [[ ${PONZO_BENCH_WINE:-1} != 0 && -f $windows_build/src/win/ponzo.exe ]]; then
  echo
  wine_figures
fi
