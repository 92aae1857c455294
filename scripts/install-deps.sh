#!/usr/bin/env bash
# Installs what building, running and testing ponzo needs on Debian 12, only the
# packages that are missing. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libboost-dev libsimdjson-dev nlohmann-json3-dev libmd-dev
  fonts-ipafont-gothic
  libgtest-dev libgmock-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool openbox x11-utils x11-apps imagemagick
  dpkg-dev lintian desktop-file-utils appstream file
  libbenchmark-dev libx11-dev time
  locales  # the de_DE source the tests build a comma-decimal locale from
  zlib1g-dev
  # ponzo-report's fits held against an independent fitter: statsmodels' probit
  # regression and scipy's minimiser, in Debian's Python (pandas reads the data files).
  python3-statsmodels python3-scipy python3-pandas
  # ponzo online: the WebAssembly build (clang-14 for wasm32-wasi, its C and C++
  # runtimes, the wasm linker, LLVM's archiver for the libraries' bitcode) and the
  # browsers its tests drive: Chromium, Firefox ESR, and WebKitGTK through WebKit's
  # WebDriver (with its MiniBrowser, in libwebkit2gtk-4.1-0). xvfb and x11-apps
  # (xwd) above give them a private X screen to be read back from.
  wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 lld-14 llvm-14
  chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
# Node and npm for the plugin's bundles and tests: Debian's, unless some other
# package (NodeSource's nodejs, which carries npm) already gives the commands.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
