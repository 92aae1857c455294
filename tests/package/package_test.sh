#!/usr/bin/env bash
# Builds the Debian package from a build tree and tries it without installing
# anything: its control fields and files, both programs run from the unpacked
# tree (the window under Xvfb, started by the desktop entry's Exec line), and
# lintian when it is there.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
# As a desktop session runs it: the window title is set and matched in UTF-8.
export LC_ALL=C.UTF-8

build=$(cd "$1" && pwd)
work=$(mktemp -d)
app_pid=
# shellcheck source=../e2e/x-session.sh
source "$(dirname "$0")/../e2e/x-session.sh"
cleanup() {
  if [[ -n $app_pid ]]; then kill "$app_pid" 2>/dev/null || true; fi
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

echo "== cpack -G DEB"
# -B keeps the package and cpack's staging out of the build tree.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack failed"
fi
debs=("$work"/out/ponzo_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one ponzo_*.deb, found: ${debs[*]}"
deb=${debs[0]}

echo "== control fields"
dpkg-deb -f "$deb" Package Version Section Maintainer Depends
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
depends_names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for pkg in libqt6widgets6 libqt6svg6 fonts-ipafont-gothic qt6-qpa-plugins; do
  grep -qxF "$pkg" <<<"$depends_names" || fail "Depends lacks $pkg: $depends"
done
[[ $(dpkg-deb -f "$deb" Section) == science ]] || fail "Section is not science"
[[ $(dpkg-deb -f "$deb" Maintainer) =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] || fail "Maintainer is not 'Name <address>'"

echo "== files"
dpkg -x "$deb" "$work/root"
usr=$work/root/usr
# Exactly these files: a stray install rule (a library, a test helper) shows up here.
expected=(bin/ponzo bin/ponzo-render bin/ponzo-report lib/ponzo/plugins/ponzo-report-gui.so
  share/applications/ponzo.desktop
  share/metainfo/io.github.ponzo.Ponzo.metainfo.xml
  share/icons/hicolor/scalable/apps/ponzo.svg
  share/man/man1/ponzo.1.gz share/man/man1/ponzo-render.1.gz share/man/man1/ponzo-report.1.gz
  share/doc/ponzo/copyright share/doc/ponzo/changelog.gz share/doc/ponzo/examples/conditions.tsv)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/ponzo.png"); done
actual=$(cd "$work/root" && find . ! -type d | sed 's|^\./usr/||' | sort)
if [[ $actual != "$(printf '%s\n' "${expected[@]}" | sort)" ]]; then
  diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") || true
  fail "the package's files differ from the expected ones (< missing, > extra)"
fi
for size in 16 32 48 64 128 256; do
  png=$usr/share/icons/hicolor/${size}x${size}/apps/ponzo.png
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "${size}x${size} icon is $(file -b "$png")"
done
for bin in bin/ponzo bin/ponzo-render bin/ponzo-report lib/ponzo/plugins/ponzo-report-gui.so; do
  file -b "$usr/$bin" | grep -q ', stripped' || fail "$bin is not stripped"
done
for page in ponzo ponzo-render ponzo-report; do
  zcat "$usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"ponzo $version\"" || fail "$page(1) does not carry version $version"
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$page(1) renders with warnings: $warnings"
  fi
done
zcat "$usr/share/doc/ponzo/changelog.gz" | head -n1 | grep -q "^ponzo ($version) " || fail "changelog does not start at $version"
if command -v appstreamcli >/dev/null; then
  # Checks the metainfo against the desktop entry it names, as installed.
  appstreamcli validate-tree --no-net "$work/root" || fail "appstreamcli validate-tree"
fi

echo "== ponzo-render from the package"
render=$usr/bin/ponzo-render
"$render" --help | grep -q -- '--batch=TABLE' || fail "ponzo-render --help"
[[ $("$render" --version) == "ponzo-render $version" ]] || fail "ponzo-render --version: $("$render" --version)"
"$render" --test "$work/test.bmp"
[[ $(stat -c %s "$work/test.bmp") -eq 480054 ]] || fail "ponzo-render wrote $(stat -c %s "$work/test.bmp") bytes"

echo "== ponzo-report from the package"
report=$usr/bin/ponzo-report
[[ $("$report" --version) == "ponzo-report $version" ]] || fail "ponzo-report --version: $("$report" --version)"
# Without a display: the files need only Qt's offscreen platform from qt6-qpa-plugins.
(unset DISPLAY; "$report" --out "$work/report" "$(dirname "$0")/../report/data/two") >"$work/report.log" 2>&1 ||
  { cat "$work/report.log"; fail "ponzo-report on the test sessions"; }
for f in summary.csv summary.svg summary.png; do [[ -s $work/report/$f ]] || fail "ponzo-report wrote no $f"; done
# Qt is loaded only for --out and --show, from the module beside the program.
if readelf -d "$report" | grep NEEDED | grep -q libQt6; then fail "ponzo-report links Qt"; fi

echo "== ponzo from the desktop entry"
if [[ -z ${DISPLAY:-} ]]; then
  start_xvfb 1280x1024 || fail "Xvfb did not start"
fi
exec_line=$(sed -n 's/^Exec=//p' "$usr/share/applications/ponzo.desktop")
read -r -a argv <<<"${exec_line//%[a-zA-Z]/}"
export PATH="$usr/bin:$PATH"
[[ $(command -v "${argv[0]}") == "$usr/bin/"* ]] || fail "Exec=$exec_line does not start the packaged program"
QT_QPA_PLATFORM=xcb "${argv[@]}" >"$work/ponzo.log" 2>&1 &
app_pid=$!
title="ヴェルモラ・ポンゾ錯視（調整法） ponzo project"
windows=$(timeout 30 xdotool search --sync --name "$title") || { cat "$work/ponzo.log"; fail "no window named '$title'"; }
window=$(head -n1 <<<"$windows")
[[ $(xdotool getwindowpid "$window") == "$app_pid" ]] || fail "the window is not the packaged program's"
echo "window $window on $DISPLAY"
# Alt+C is the close button's key.
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers alt+c
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "ponzo did not close on Alt+C"
status=0
wait "$app_pid" || status=$?
app_pid=
[[ $status -eq 0 ]] || { cat "$work/ponzo.log"; fail "ponzo exited with $status"; }

if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian_status=0
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
  grep -v '^running with root privileges' "$work/lintian.log" || true
  [[ $lintian_status -eq 0 ]] || fail "lintian exited with $lintian_status"
else
  echo "== lintian not installed, skipped"
fi
echo "package test passed: $(basename "$deb")"
