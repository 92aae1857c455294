#!/usr/bin/env bash
# Builds ponzo online (the WebAssembly and the plugin's bundles) and serves the example
# experiment on this machine only (127.0.0.1), printing its address. Ctrl+C stops it.
#   scripts/run-web.sh [PORT]    (default 8080; 0 takes any free port)
set -euo pipefail
cd "$(dirname "$0")/.."

port="${1:-8080}"
[[ "$port" =~ ^[0-9]+$ ]] || { echo "usage: scripts/run-web.sh [PORT]" >&2; exit 2; }

scripts/install-deps.sh
scripts/build-web.sh
exec node web/server.mjs "$port"
