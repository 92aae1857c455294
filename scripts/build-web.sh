#!/usr/bin/env bash
# Builds ponzo online (web/): the program's Qt-free C++ compiled to WebAssembly with
# Debian's clang and its WASI packages, then the jsPsych plugin's bundles with the
# npm packages of web/package-lock.json (npm ci). Output: web/build/ponzo.wasm and
# web/dist/.
set -euo pipefail
cd "$(dirname "$0")/.."

out=web/build
mkdir -p "$out/obj"

# The sources are the desktop's own; web/wasm holds only the exported functions.
sources=(
  src/core/convert.cpp src/core/color.cpp src/core/error_text.cpp src/core/parameter_table.cpp
  src/core/utf8_portable.cpp
  src/core/portable_names.cpp
  src/stimulus/canvas.cpp src/stimulus/helpers.cpp src/stimulus/figures.cpp src/stimulus/spans.cpp
  src/cli/pictures.cpp
  src/data/columns.cpp src/data/csv.cpp src/data/record.cpp
  src/session/plan.cpp src/session/conditions.cpp
  web/wasm/ponzo_wasm.cpp web/wasm/throw.cpp web/wasm/utf8.cpp
)
# Exceptions are on in the front end so that every throw reaches web/wasm/throw.cpp;
# the stack is 1 MiB as the painters keep a row table of each figure on it, and
# first in memory, so that running past it traps instead of overwriting data. Bulk
# memory (every browser since 2020) makes each memset of a raster one instruction.
# The warnings are the desktop build's.
cxx=(clang-14 --target=wasm32-wasi --sysroot=/usr -std=c++20 -O2 -flto -mbulk-memory -fexceptions -Isrc
     -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
launcher=()
command -v ccache >/dev/null && launcher=(ccache)

objects=()
jobs=()
for source in "${sources[@]}"; do
  object="$out/obj/$(echo "${source%.cpp}" | tr / _).o"
  objects+=("$object")
  jobs+=("$source" "$object")
done
printf '%s\0' "${jobs[@]}" | xargs -0 -n2 -P"$(nproc)" bash -c 'exec "${@:1:$#-2}" -c "${@:(-2):1}" -o "${@:(-1)}"' _ \
  "${launcher[@]}" "${cxx[@]}" \
  || { echo "build-web.sh: compiling the WebAssembly failed" >&2; exit 1; }
for object in "${objects[@]}"; do [[ -f "$object" ]] || { echo "build-web.sh: $object missing" >&2; exit 1; }; done

clang-14 --target=wasm32-wasi --sysroot=/usr -O2 -flto -mbulk-memory -mexec-model=reactor -nostartfiles \
  /usr/lib/wasm32-wasi/crt1-reactor.o "${objects[@]}" -lc++ -lc++abi \
  -Wl,--no-entry -Wl,--gc-sections -Wl,--strip-all -Wl,-z,stack-size=1048576 -Wl,--stack-first \
  -o "$out/ponzo.wasm"

# npm ci again only when the lockfile changed since the last one.
cd web
stamp=node_modules/.ponzo-lock.sha256
if ! sha256sum --status -c "$stamp" 2>/dev/null; then
  # No package runs scripts of its own: esbuild finds its binary without its install step.
  npm ci --no-audit --no-fund --ignore-scripts
  sha256sum package-lock.json > "$stamp"
fi
node build.mjs
