#!/usr/bin/env bash
# Builds ponzo for 64-bit Windows with mingw-w64 and runs its tests under Wine.
# Output: build-windows/ (ponzo.exe, ponzo-render.exe, ponzo-report.exe and the test
# programs, each needing no DLL beyond Windows' own), and beside them what a lab
# installs: the installer ponzo-setup.exe and the zip ponzo-windows.zip (the
# package-windows target, part of every build).
#   scripts/build-windows.sh          build, then run the tests under Wine
#   scripts/build-windows.sh --build  build only
# There is no Qt for this build: the window is Win32's own, ponzo-report's PNG and --show are
# left out. Installs whatever is missing with apt-get first (as root, or via sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

case "$*" in
  "") run_tests=true ;;
  --build) run_tests=false ;;
  *) echo "usage: scripts/build-windows.sh [--build]" >&2; exit 2 ;;
esac

packages=(
  cmake make g++-mingw-w64-x86-64-posix
  # Header-only libraries, shared with the Linux build; zlib for the tests'
  # gzipped fixtures, built for mingw.
  nlohmann-json3-dev libboost-dev libz-mingw-w64-dev
  # GoogleTest's sources, compiled here with the cross compiler.
  googletest
  wine wine64
  # The programs' icon (icotool; wrestool reads it back in the tests) and the
  # installer.
  icoutils nsis
  # The window's test: a private X server, xdotool, the screen read with xwd and
  # ImageMagick, the Japanese fonts Wine is given, and for the task bar's part a
  # window manager and xprop.
  xvfb xdotool x11-apps imagemagick fonts-ipafont-gothic openbox x11-utils
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build-windows
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPONZO_BUILD_APP=ON -DPONZO_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j"${PONZO_JOBS:-$(nproc)}"

$run_tests || exit 0

# One Wine server for the whole run, kept alive between the tests (a cold start of
# Wine takes seconds), in the build's own prefix: the first call makes the prefix
# if it is not there yet and starts the server and Wine's services; the server is
# ended with the run, and waited for: what comes next in the prefix (the round trip)
# must not meet a server that is still ending, which ends every program it has with
# status 1 and no output.
export WINEPREFIX=$PWD/$build/wine-prefix
cmake/toolchains/wine-run.sh "$WINEPREFIX" cmd /c exit 0 </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true' EXIT
ctest --test-dir "$build" --output-on-failure -j"${PONZO_JOBS:-$(nproc)}"
