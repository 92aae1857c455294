#!/usr/bin/env bash
# Builds ponzo online (web/): the program's Qt-free C++ compiled to WebAssembly with
# Debian's clang and its WASI packages, by the same CMake tree as the desktop's with
# cmake/toolchains/wasm32-wasi.cmake, then the jsPsych plugin's bundles with the npm
# packages of web/package-lock.json (npm ci). Output: web/build/ponzo.wasm (and
# ponzo-adjustment.wasm, the same without forced choice) and web/dist/.
set -euo pipefail
cd "$(dirname "$0")/.."

out=web/build
build=$out/cmake
# Configured once; after that the build itself configures again when a CMakeLists
# changes. A configuration that failed leaves no cache, so the next run tries anew.
if [[ ! -f $build/CMakeCache.txt ]]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/wasm32-wasi.cmake" "${launcher[@]}" \
    || { rm -f "$build/CMakeCache.txt"; echo "build-web.sh: configuring the WebAssembly build failed" >&2; exit 1; }
fi
cmake --build "$build" -j"$(nproc)" || { echo "build-web.sh: building the WebAssembly failed" >&2; exit 1; }
cp "$build/web/wasm/ponzo.wasm" "$out/ponzo.wasm"
cp "$build/web/wasm/ponzo-adjustment.wasm" "$out/ponzo-adjustment.wasm"

# npm ci again only when the lockfile changed since the last one.
cd web
stamp=node_modules/.ponzo-lock.sha256
if ! sha256sum --status -c "$stamp" 2>/dev/null; then
  # No package runs scripts of its own: esbuild finds its binary without its install step.
  npm ci --no-audit --no-fund --ignore-scripts
  sha256sum package-lock.json > "$stamp"
fi
node build.mjs
