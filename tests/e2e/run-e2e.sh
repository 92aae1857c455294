#!/usr/bin/env bash
# Runs the end-to-end tests, or any command, on an X display:
#   run-e2e.sh PATH/TO/e2e_tests [gtest options...]
# Without a DISPLAY it starts a private Xvfb (large enough for the window at
# scale 2) and openbox, so the window is activated and takes the keyboard, and
# stops both at the end.
set -euo pipefail

command=${1:?usage: run-e2e.sh COMMAND [ARGS...]}
shift

for tool in xdotool import; do
  command -v "$tool" >/dev/null || { echo "run-e2e.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$command" "$@"
fi

# shellcheck source=x-session.sh
source "$(dirname "$0")/x-session.sh"
trap stop_x_session EXIT
trap 'exit 130' INT TERM
start_x_session 2400x1600

"$command" "$@"
