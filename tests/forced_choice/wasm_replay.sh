#!/usr/bin/env bash
# The forced-choice replay table as WebAssembly: the procedure's sources, with the
# flags of its library (no fused multiply-adds) and the browser build's target and
# optimisation, as a WASI command, run by Node's WASI and compared byte for byte
# with tests/forced_choice/golden.tsv, which Linux and Windows (under Wine) hold
# their own output to in forced_choice_tests.
#   wasm_replay.sh CLANG++ SOURCE_DIR WORK_DIR
set -euo pipefail
cxx=$1 src=$2 work=$3
mkdir -p "$work"
# No unwinding in WASI: a throw ends the run (and fails the comparison).
cat > "$work/throw.cpp" <<'CPP'
#include <cstdlib>
extern "C" void* __cxa_allocate_exception(unsigned long) { std::abort(); }
extern "C" void __cxa_throw(void*, void*, void (*)(void*)) { std::abort(); }
CPP
"$cxx" --target=wasm32-wasi --sysroot=/usr -std=c++20 -O2 -flto -fexceptions -ffp-contract=off -fno-fast-math \
  -I"$src/src" -I"$src/tests/forced_choice" \
  "$src"/src/forced_choice/{portable_math,psi,run,simulated_observer}.cpp "$src/src/core/split_mix64.cpp" \
  "$src/tests/forced_choice/replay_table.cpp" "$src/tests/tools/forced_choice_replay.cpp" "$work/throw.cpp" \
  -o "$work/forced_choice_replay.wasm"
cat > "$work/run.mjs" <<'JS'
import { readFile } from 'node:fs/promises';
import { WASI } from 'node:wasi';
const wasi = new WASI({ version: 'preview1', args: ['forced_choice_replay'], env: {} });
const module = await WebAssembly.compile(await readFile(process.argv[2]));
wasi.start(await WebAssembly.instantiate(module, wasi.getImportObject()));
JS
node --no-warnings "$work/run.mjs" "$work/forced_choice_replay.wasm" > "$work/replay.tsv"
if ! cmp "$work/replay.tsv" "$src/tests/forced_choice/golden.tsv"; then
  diff "$src/tests/forced_choice/golden.tsv" "$work/replay.tsv" | head -20
  exit 1
fi
echo "wasm_replay.sh: $(wc -l < "$work/replay.tsv") lines, the same bytes as golden.tsv"
