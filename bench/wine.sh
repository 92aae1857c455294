#!/usr/bin/env bash
# ponzo.exe's figures under Wine, on a private Xvfb with openbox, in the Windows
# build's own prefix (Japanese fonts from Debian's IPA fonts, as the window test
# gives them; no menu entries for the host), with one Wine server kept for the run:
#  - start to the first complete picture (both stimuli on the X server) of the
#    ponzo.exe that the installer and the zip ship (stripped, package/ponzo/) beside
#    two references, stripped alike: a bare Win32 window of the same size
#    (bench/win/bare_window.cpp) and the window's controls as stock Win32 controls
#    with nothing of ponzo behind them (bench/win/controls_window.cpp). RUNS runs
#    each, in turn, timed by bench/first_picture from outside, the Wine loader
#    included for all; the ratios of the medians;
#  - a spinner step and a trial's end with recording, in the window's own process
#    (bench/win/window_bench.cpp), the data file on the disk.
#
#   bench/wine.sh WINDOWS_BUILD PROBE [RUNS]
#
# WINDOWS_BUILD holds package/ponzo/ponzo.exe (target package-windows) and
# bench/win/{bare_window,controls_window,window_bench}.exe; PROBE is
# bench/first_picture of a Linux build.
set -euo pipefail

build=$(realpath "${1:?usage: bench/wine.sh WINDOWS_BUILD PROBE [RUNS]}")
probe=$(realpath "${2:?usage: bench/wine.sh WINDOWS_BUILD PROBE [RUNS]}")
runs=${3:-9}
here=$(cd "$(dirname "$0")" && pwd)
ponzo=$build/package/ponzo/ponzo.exe
bare=$build/bench/win/bare_window.exe
controls=$build/bench/win/controls_window.exe
window_bench=$build/bench/win/window_bench.exe
for f in "$ponzo" "$bare" "$controls" "$window_bench" "$probe"; do
  [[ -f $f ]] || { echo "wine.sh: $f is not built" >&2; exit 1; }
done

prefix=$build/wine-prefix
# The prefix (made on first use) and its server, warm: a cold Wine start takes seconds
# and would fall on the first program measured.
"$here/../cmake/toolchains/wine-run.sh" "$prefix" cmd /c exit 0 </dev/null >/dev/null 2>&1

# shellcheck source=../tests/e2e/x-session.sh
source "$here/../tests/e2e/x-session.sh"
work=$(mktemp -d)
cleanup() {
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_x_session 1600x1200
# The references stripped as the package strips ponzo.exe: a program's debug
# sections are read in at its start under Wine, some 50 ms for ponzo.exe's.
strip=$(grep -m1 '^CMAKE_STRIP:' "$build/CMakeCache.txt" | cut -d= -f2-)
"$strip" --strip-all -o "$work/bare_window.exe" "$bare"
"$strip" --strip-all -o "$work/controls_window.exe" "$controls"
bare=$work/bare_window.exe
controls=$work/controls_window.exe
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LC_ALL=C.UTF-8

{
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
  printf '"MS UI Gothic"="IPAPGothic"\n"ＭＳ Ｐゴシック"="IPAPGothic"\n"MS PGothic"="IPAPGothic"\n'
  printf '"ＭＳ ゴシック"="IPAGothic"\n"MS Gothic"="IPAGothic"\n\n'
  printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' 96
} | iconv -f UTF-8 -t UTF-16 >"$work/settings.reg"
wine regedit /S "$(winepath -w "$work/settings.reg")" </dev/null >/dev/null 2>&1

# Wine names a program's X window (WM_CLASS) after its executable, in lower case.
measure() {  # measure ponzo|bare EXE: prints the milliseconds to the first complete picture
  local out
  out=$("$probe" "$1" "$(basename "${2,,}")" wine "$2") || {
    echo "wine.sh: $2 did not show its picture and close (status $?)" >&2
    exit 1
  }
  awk '/^first_picture_ms/ {print $2}' <<<"$out"
}
median() {
  sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

echo "Load average (1, 5, 15 min) before: $(cut -d' ' -f1-3 /proc/loadavg)"
# A first start of each, not counted, so all find Wine's libraries and the fonts
# in the page cache.
measure ponzo "$ponzo" >/dev/null
measure bare "$controls" >/dev/null
measure bare "$bare" >/dev/null
: >"$work/ponzo.txt"
: >"$work/controls.txt"
: >"$work/bare.txt"
for ((i = 1; i <= runs; i++)); do
  measure ponzo "$ponzo" >>"$work/ponzo.txt"
  measure bare "$controls" >>"$work/controls.txt"
  measure bare "$bare" >>"$work/bare.txt"
done
p_ms=$(median "$work/ponzo.txt")
c_ms=$(median "$work/controls.txt")
b_ms=$(median "$work/bare.txt")
echo "Start-up under Wine on Xvfb + openbox, $runs runs each (ms):"
paste "$work/ponzo.txt" "$work/controls.txt" "$work/bare.txt" |
  awk '{printf "  ponzo.exe %7.1f   stock controls %7.1f   bare Win32 window %7.1f\n", $1, $2, $3}'
echo
echo "| figure | ponzo.exe (median) | reference (median) | ratio | target | holds |"
echo "| --- | ---: | ---: | ---: | --- | --- |"
awk -v p="$p_ms" -v c="$c_ms" -v b="$b_ms" 'BEGIN {
  r = p / b
  printf "| start to first complete picture, to a bare Win32 window | %.0f ms | %.0f ms | %.2f | ≤ 1.3 | %s |\n", p, b, r, (r <= 1.3 ? "yes" : "NO")
  printf "| the same, to the stock controls window | %.0f ms | %.0f ms | %.2f |  |  |\n", p, c, p / c
  printf "| the stock controls window to the bare window | %.0f ms | %.0f ms | %.2f |  |  |\n", c, b, c / b
}'
echo

# The data file goes beside the build, on the disk: a flush on a tmpfs costs nothing.
data=$build/bench-window-data
mkdir -p "$data"
wine "$window_bench" "$(winepath -w "$data")" 400 200 </dev/null
rm -rf "$data"
echo "Load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
