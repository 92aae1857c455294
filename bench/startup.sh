#!/usr/bin/env bash
# Start-up figures: the time from starting ponzo to its first complete picture
# (both stimuli on screen) and its peak memory, beside the same figures for a bare
# Qt window of the same size, on a private Xvfb with openbox. Five runs of each,
# alternating; medians and ratios.
#
#   bench/startup.sh BUILD_DIR [RUNS]
#
# BUILD_DIR holds src/app/ponzo, bench/bare_window and bench/first_picture.
set -euo pipefail

build=${1:?usage: bench/startup.sh BUILD_DIR [RUNS]}
runs=${2:-5}
ponzo=$build/src/app/ponzo
bare=$build/bench/bare_window
probe=$build/bench/first_picture
for f in "$ponzo" "$bare" "$probe"; do
  [[ -x $f ]] || { echo "startup.sh: $f is not built" >&2; exit 1; }
done
for tool in Xvfb openbox xdotool xprop /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
cleanup() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The first free display from :120 up; a server that loses the race for a number
# exits at once and the next one is tried.
for ((n = 120; n < 220; n++)); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 1600x1200x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || { echo "startup.sh: could not start Xvfb" >&2; exit 1; }
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

# Both programs as a user starts them: on the X display, unscaled, own home.
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# One run: prints "<ms> <peak kB>".
measure() {
  local kind=$1 class=$2 program=$3 out
  out=$("$probe" "$kind" "$class" /usr/bin/time -v -o "$work/time.txt" "$program") || {
    echo "startup.sh: $program did not show its picture and close (status $?)" >&2
    exit 1
  }
  local ms kb
  ms=$(awk '/^first_picture_ms/ {print $2}' <<<"$out")
  kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  echo "$ms $kb"
}

# A first start of each, not counted, so both find the libraries and fonts in the
# page cache.
measure ponzo ponzo "$ponzo" >/dev/null
measure bare bare_window "$bare" >/dev/null

: >"$work/ponzo.txt"
: >"$work/bare.txt"
for ((i = 1; i <= runs; i++)); do
  measure ponzo ponzo "$ponzo" >>"$work/ponzo.txt"
  measure bare bare_window "$bare" >>"$work/bare.txt"
done

median() {  # column $1 of file $2
  sort -n -k"$1,$1" "$2" | awk -v c="$1" '{v[NR] = $c} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
p_ms=$(median 1 "$work/ponzo.txt")
b_ms=$(median 1 "$work/bare.txt")
p_kb=$(median 2 "$work/ponzo.txt")
b_kb=$(median 2 "$work/bare.txt")

echo "Start-up on Xvfb + openbox, $runs runs each (ms, peak kB per run):"
paste "$work/ponzo.txt" "$work/bare.txt" | awk '{printf "  ponzo %7.1f ms %7d kB   bare window %7.1f ms %7d kB\n", $1, $2, $3, $4}'
echo "Load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| figure | ponzo (median) | bare Qt window (median) | ratio | target | holds |"
echo "| --- | ---: | ---: | ---: | --- | --- |"
awk -v p="$p_ms" -v b="$b_ms" 'BEGIN {r = p / b; printf "| start to first complete picture | %.0f ms | %.0f ms | %.2f | ≤ 1.3 | %s |\n", p, b, r, (r <= 1.3 ? "yes" : "NO")}'
awk -v p="$p_kb" -v b="$b_kb" 'BEGIN {r = p / b; printf "| peak memory (max RSS) | %.1f MB | %.1f MB | %.2f | ≤ 1.3 | %s |\n", p / 1024, b / 1024, r, (r <= 1.3 ? "yes" : "NO")}'
