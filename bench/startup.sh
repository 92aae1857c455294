#!/usr/bin/env bash
# Start-up figures: the time from starting ponzo to its first complete picture
# (both stimuli on screen) and its peak memory, beside the same figures for a bare
# Qt window of the same size, on a private Xvfb with openbox. Five runs of each,
# alternating; medians and ratios. A third program, ponzo's controls built from
# stock Qt alone (bench/controls_window.cpp), splits ponzo's figures into what Qt
# needs for this window and what ponzo adds.
#
#   bench/startup.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds src/app/ponzo, bench/bare_window, bench/controls_window and
# bench/first_picture.
set -euo pipefail

build=${1:?usage: bench/startup.sh BUILD_DIR [RUNS]}
runs=${2:-5}
ponzo=$build/src/app/ponzo
bare=$build/bench/bare_window
controls=$build/bench/controls_window
probe=$build/bench/first_picture
for f in "$ponzo" "$bare" "$controls" "$probe"; do
  [[ -x $f ]] || { echo "startup.sh: $f is not built" >&2; exit 1; }
done
command -v /usr/bin/time >/dev/null || { echo "startup.sh: /usr/bin/time is missing (scripts/install-deps.sh)" >&2; exit 1; }

# shellcheck source=../tests/e2e/x-session.sh
source "$(dirname "$0")/../tests/e2e/x-session.sh"
work=$(mktemp -d)
cleanup() {
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_x_session 1600x1200

# All three programs as a user starts them: on the X display, unscaled, own home.
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One run: prints "<ms> <peak kB>".
measure() {
  local kind=$1 class=$2 program=$3 out
  shift 3
  out=$("$probe" "$kind" "$class" /usr/bin/time -v -o "$work/time.txt" "$program" "$@") || {
    echo "startup.sh: $program did not show its picture and close (status $?)" >&2
    exit 1
  }
  local ms kb
  ms=$(awk '/^first_picture_ms/ {print $2}' <<<"$out")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "$ms $kb"
}

# A first start of each, not counted, so all find the libraries and fonts in the
# page cache. The controls window is judged like the bare one: shown once its first
# label and its painted background are there, which come with its one first paint.
measure ponzo ponzo "$ponzo" >/dev/null
measure bare bare_window "$bare" >/dev/null
measure bare controls_window "$controls" >/dev/null

# ponzo in a session: the example conditions table, a new session number each start
# (the data files are named by the second they start in).
table=$(dirname "$0")/../examples/conditions.tsv
session_number=0
in_session() {
  session_number=$((session_number + 1))
  measure ponzo ponzo "$ponzo" --conditions "$table" --participant bench --session "$session_number" \
    --data "$work/data" --start balanced:5..20
}
in_session >/dev/null

: >"$work/ponzo.txt"
: >"$work/bare.txt"
: >"$work/controls.txt"
: >"$work/session.txt"
for ((i = 1; i <= runs; i++)); do
  measure ponzo ponzo "$ponzo" >>"$work/ponzo.txt"
  in_session >>"$work/session.txt"
  measure bare bare_window "$bare" >>"$work/bare.txt"
  measure bare controls_window "$controls" >>"$work/controls.txt"
done

median() {  # column $1 of file $2
  sort -n -k"$1,$1" "$2" | awk -v c="$1" '{v[NR] = $c} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
p_ms=$(median 1 "$work/ponzo.txt")
b_ms=$(median 1 "$work/bare.txt")
c_ms=$(median 1 "$work/controls.txt")
p_kb=$(median 2 "$work/ponzo.txt")
b_kb=$(median 2 "$work/bare.txt")
c_kb=$(median 2 "$work/controls.txt")
s_ms=$(median 1 "$work/session.txt")
s_kb=$(median 2 "$work/session.txt")

echo "Start-up on Xvfb + openbox, $runs runs each (ms, peak kB per run):"
paste "$work/ponzo.txt" "$work/bare.txt" "$work/controls.txt" |
  awk '{printf "  ponzo %7.1f ms %7d kB   bare window %7.1f ms %7d kB   controls alone %7.1f ms %7d kB\n", $1, $2, $3, $4, $5, $6}'
echo "Load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| figure | ponzo (median) | bare Qt window (median) | ratio | target | holds |"
echo "| --- | ---: | ---: | ---: | --- | --- |"
awk -v p="$p_ms" -v b="$b_ms" 'BEGIN {r = p / b; printf "| start to first complete picture | %.0f ms | %.0f ms | %.2f | ≤ 1.3 | %s |\n", p, b, r, (r <= 1.3 ? "yes" : "NO")}'
awk -v p="$p_kb" -v b="$b_kb" 'BEGIN {r = p / b; printf "| peak memory (max RSS) | %.1f MB | %.1f MB | %.2f | ≤ 1.3 | %s |\n", p / 1024, b / 1024, r, (r <= 1.3 ? "yes" : "NO")}'
awk -v p="$s_ms" -v b="$b_ms" 'BEGIN {r = p / b; printf "| the same, in a session (example table) | %.0f ms | %.0f ms | %.2f | ≤ 1.3 | %s |\n", p, b, r, (r <= 1.3 ? "yes" : "NO")}'
awk -v p="$s_kb" -v b="$b_kb" 'BEGIN {r = p / b; printf "| peak memory in a session | %.1f MB | %.1f MB | %.2f | ≤ 1.3 | %s |\n", p / 1024, b / 1024, r, (r <= 1.3 ? "yes" : "NO")}'
echo
echo "Where the start-up goes: ponzo's controls built from stock Qt alone, no stimulus or handler"
echo
echo "| where the start-up goes | bare Qt window | the same controls, Qt alone | ponzo | controls ÷ bare | ponzo ÷ controls |"
echo "| --- | ---: | ---: | ---: | ---: | ---: |"
awk -v b="$b_ms" -v c="$c_ms" -v p="$p_ms" 'BEGIN {printf "| start to first complete picture | %.0f ms | %.0f ms | %.0f ms | %.2f | %.2f |\n", b, c, p, c / b, p / c}'
awk -v b="$b_kb" -v c="$c_kb" -v p="$p_kb" 'BEGIN {printf "| peak memory (max RSS) | %.1f MB | %.1f MB | %.1f MB | %.2f | %.2f |\n", b / 1024, c / 1024, p / 1024, c / b, p / c}'
