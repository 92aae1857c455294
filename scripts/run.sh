#!/usr/bin/env bash
# Builds ponzo and starts the experiment window; any arguments go to ponzo
# (paths relative to the repository root).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ponzo
exec build/src/app/ponzo "$@"
