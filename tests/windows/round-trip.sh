#!/usr/bin/env bash
# The Windows programs, run under Wine, against the Linux build's: for a table of
# inputs with Japanese and hostile names, the BMPs, the data files (a session given
# up, resumed and finished), their JSON, the report's summary.csv and SVG, and
# every message must be the same bytes on both systems. Each system's report also
# reads the other's data files.
#   round-trip.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux=$(realpath "$1")
windows=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
wine_run=("$here/../../cmake/toolchains/wine-run.sh" "$windows/wine-prefix")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "round-trip: $*" >&2; failures=$((failures + 1)); }

# Runs one program on each system in a folder of its own, relative paths only (Wine
# sees the folder as its current one): run NAME PROGRAM ARGS... Files named in
# linux_only are left out of the comparison (the report's PNG, and its line saying
# which files it wrote).
linux_only=()
run() {
  local name=$1 program=$2
  shift 2
  mkdir -p "$work/linux/$name" "$work/windows/$name"
  cp -r "$work/inputs/." "$work/linux/$name/"
  cp -r "$work/inputs/." "$work/windows/$name/"
  local status=0
  (cd "$work/linux/$name" && "$linux/$program" "$@" >stdout 2>stderr) || status=$?
  echo "$status" >"$work/linux/$name/status"
  status=0
  (cd "$work/windows/$name" && "${wine_run[@]}" "$windows/$program.exe" "$@" >stdout 2>stderr) || status=$?
  echo "$status" >"$work/windows/$name/status"
  # Every file either system left must be the same bytes on the other.
  local diffs excludes=()
  for f in "${linux_only[@]}"; do excludes+=(-x "$f"); done
  if ! diffs=$(diff -r "${excludes[@]}" "$work/linux/$name" "$work/windows/$name" 2>&1); then
    fail "$name: the systems differ:"
    echo "$diffs" | head -20 >&2
  fi
}

mkdir -p "$work/inputs"
# Condition names with Japanese text, quotes, commas, semicolons and blanks inside; extra columns
# with the same.
printf 'name\tkind\tlength\tupper_row\tlower_row\tblock\n' >"$work/inputs/table.tsv"
printf '短い棒\t0\t80\t170\t250\t"引用",符\n' >>"$work/inputs/table.tsv"
printf "a,b; 'c' =1\t1\t121\t160\t260\tx\n" >>"$work/inputs/table.tsv"
printf 'ｶﾅ・全角　空白\t0\t200\t120\t300\t\n' >>"$work/inputs/table.tsv"
printf "it's\t1\t10\t0\t399\tend\n" >>"$work/inputs/table.tsv"
# The same rows without the extra column, for ponzo-render.
cut -f1-5 "$work/inputs/table.tsv" >"$work/inputs/batch.tsv"
# A table the renderer refuses, for the message.
printf 'name\tlength\nCON\t80\n' >"$work/inputs/bad.tsv"

# expect NAME STATUS FILE...: what a run must have left on both systems (the
# comparison alone would pass two runs that both wrote nothing).
expect() {
  local name=$1 status=$2
  shift 2
  for system in linux windows; do
    [[ $(cat "$work/$system/$name/status") == "$status" ]] ||
      fail "$name: $system's status is $(cat "$work/$system/$name/status"), not $status"
    for f in "$@"; do [[ -s "$work/$system/$name/$f" ]] || fail "$name: $system wrote no $f"; done
  done
}

run render-batch src/cli/ponzo-render --batch batch.tsv --out 刺激
expect render-batch 0 "刺激/短い棒-test.bmp" "刺激/a,b; 'c' =1-comparison.bmp" "刺激/ｶﾅ・全角　空白-test.bmp" "刺激/it's-test.bmp"
run render-single src/cli/ponzo-render --length=77 --kind=1 --inducer-grey=128 --test テスト.bmp --comparison c.bmp
expect render-single 0 テスト.bmp c.bmp
run render-refused src/cli/ponzo-render --batch bad.tsv --out out
expect render-refused 2 stderr
run render-usage src/cli/ponzo-render --length=x --test t.bmp
expect render-usage 2 stderr

for participant in 参加者01 "O'Brien" "a,b"; do
  run "session-$participant" tests/session_script data "$participant" table.tsv 2 random balanced:3..9 7
  expect "session-$participant" 0 "data/${participant}_s1_20261216_090000.csv" "data/${participant}_s1_20261216_090000.json"
done
run session-refused tests/session_script data "CON" table.tsv 1 sequential same 1
expect session-refused 2 stdout

# The report on each system's own data, then on the other system's.
mkdir -p "$work/inputs/data"
cp "$work/linux/session-参加者01/data/"* "$work/linux/session-O'Brien/data/"* "$work/inputs/data/"
linux_only=(summary.png stdout stderr)
run report src/report/ponzo-report --distance 57 --out report data
expect report 0 report/summary.csv report/summary.svg
linux_only=()
run report-one src/report/ponzo-report "data/参加者01_s1_20261216_090000.csv"
expect report-one 0 stdout
rm -rf "$work/inputs/data"
mkdir -p "$work/inputs/data"
cp "$work/windows/session-a,b/data/"* "$work/inputs/data/"
linux_only=(summary.png stdout stderr)
run report-windows-files src/report/ponzo-report --out report data
expect report-windows-files 0 report/summary.csv report/summary.svg

# Forced-choice sessions (a checked-in pair, made by the session's own row writer from
# the procedure and simulated observers): the fits, their bootstrap intervals and the
# plot's curves must come out the same bytes on both systems, alone and beside the
# adjustment's data.
rm -rf "$work/inputs/data"
mkdir -p "$work/inputs/data"
cp "$here/../report/data/forced-choice/"* "$work/inputs/data/"
linux_only=(summary.png stdout stderr)
run report-forced-choice src/report/ponzo-report --distance 57 --bootstrap 400 --out report data
expect report-forced-choice 0 report/summary.csv report/summary.svg
grep -q '^participant,参加者01,短い棒,.*,upper,.*,40,' "$work/linux/report-forced-choice/report/summary.csv" ||
  fail "report-forced-choice: no fitted track of 参加者01 in summary.csv"
cp "$work/linux/session-O'Brien/data/"* "$work/inputs/data/"
run report-both-procedures src/report/ponzo-report --distance 57 --bootstrap 400 --out report data
expect report-both-procedures 0 report/summary.csv report/summary.svg
linux_only=()
run report-forced-choice-table src/report/ponzo-report --bootstrap 200 data
expect report-forced-choice-table 0 stdout

if ((failures > 0)); then
  echo "round-trip: $failures comparison(s) failed" >&2
  exit 1
fi
echo "round-trip: the Windows programs under Wine wrote the same bytes as Linux's in every case"
