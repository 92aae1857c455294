#!/usr/bin/env bash
# The forced-choice procedure's start and answers as WebAssembly: bench/forced_choice_times.cpp
# and the procedure's sources built for wasm32-wasi as the browser's build is (clang-14,
# -O2, -flto, no fused multiply-adds), run by Node's WASI, then the same program built
# natively for comparison.
#   bench/forced_choice_wasm.sh [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
work=${1:-build-bench/forced_choice_wasm}
mkdir -p "$work"
sources=(src/forced_choice/{portable_math,psi,run,simulated_observer}.cpp src/core/split_mix64.cpp
         bench/forced_choice_times.cpp)
flags=(-std=c++20 -O2 -ffp-contract=off -fno-fast-math -Isrc)
# No unwinding in WASI: nothing here throws.
printf '%s\n' '#include <cstdlib>' \
  'extern "C" void* __cxa_allocate_exception(unsigned long) { std::abort(); }' \
  'extern "C" void __cxa_throw(void*, void*, void (*)(void*)) { std::abort(); }' > "$work/throw.cpp"
clang++-14 --target=wasm32-wasi --sysroot=/usr -flto -fexceptions "${flags[@]}" "${sources[@]}" "$work/throw.cpp" \
  -o "$work/forced_choice_times.wasm"
printf '%s\n' "import { readFile } from 'node:fs/promises';" "import { WASI } from 'node:wasi';" \
  "const wasi = new WASI({ version: 'preview1', args: ['t'], env: {} });" \
  "const module = await WebAssembly.compile(await readFile(process.argv[2]));" \
  "wasi.start(await WebAssembly.instantiate(module, wasi.getImportObject()));" > "$work/run.mjs"
echo "WebAssembly (Node $(node --version), V8):"
node --no-warnings "$work/run.mjs" "$work/forced_choice_times.wasm"
g++ "${flags[@]}" "${sources[@]}" -o "$work/forced_choice_times"
echo "native (g++ -O2):"
"$work/forced_choice_times"
