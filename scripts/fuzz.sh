#!/usr/bin/env bash
# Fuzzes ponzo with libFuzzer: the field conversion, both paintings, ponzo-render's
# --batch table reader and every reader of a session's files (the conditions table,
# the data file as resume and as ponzo-report read it, the session JSON), each for
# SECONDS (default 300), one after the other, starting from its committed seeds in
# tests/fuzz/corpus/TARGET.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   targets: convert paint batch_table conditions resume_rows report_rows session_json
#
# Builds with clang into build-fuzz (PONZO_FUZZ_BUILD overrides). New inputs are kept
# in build-fuzz/corpus/TARGET for the next run; an input that fails a check, crashes,
# or runs longer than 3 s is written to build-fuzz/artifacts/ and the script exits 1.
# Replay one with build-fuzz/TARGET_fuzz FILE.
#
# PONZO_FUZZ_SEED=N fixes libFuzzer's random seed, so that a run from the committed
# seeds alone tries the same inputs in the same order each time (the test command
# does this, so that its outcome does not depend on luck).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2; }
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(convert paint batch_table conditions resume_rows report_rows session_json)
build=${PONZO_FUZZ_BUILD:-build-fuzz}

CXX=clang++ cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

failed=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/artifacts"
  # -timeout catches a painting whose time grows with its values: one costs a few
  # milliseconds here, one that walked a bar of 2^31 pixels would take far longer.
  options=(-max_total_time="$seconds" -timeout=3 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$target-")
  [[ -n ${PONZO_FUZZ_SEED:-} ]] && options+=(-seed="$PONZO_FUZZ_SEED")
  dict=tests/fuzz/$target.dict
  # Resume and the report read the same data file.
  [[ $target == resume_rows || $target == report_rows ]] && dict=tests/fuzz/data_file.dict
  [[ -f $dict ]] && options+=(-dict="$dict")
  log="$build/$target.log"
  echo "fuzzing $target for $seconds s"
  if "$build/${target}_fuzz" "${options[@]}" "$build/corpus/$target" "tests/fuzz/corpus/$target" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log")
    corpus=$(find "$build/corpus/$target" -type f | wc -l)
    echo "  $target: $runs inputs, no failure; slowest input ${slowest} s; corpus kept: $corpus inputs"
  else
    tail -n 60 "$log"
    echo "  $target: FAILED, see $log and $build/artifacts/"
    failed+=("$target")
  fi
done
[[ ${#failed[@]} -eq 0 ]] || { echo "fuzzing found failures in: ${failed[*]}"; exit 1; }
