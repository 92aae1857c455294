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

for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || { echo "run-e2e.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

xvfb_pid=""
wm_pid=""
cleanup() {
  [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The first free display from :90 up; a server that loses the race for a number
# exits at once and the next one is tried.
for ((n = 90; n < 190; n++)); do
  [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
  Xvfb ":$n" -nolisten tcp -screen 0 2400x1600x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[[ -n "$xvfb_pid" ]] || { echo "run-e2e.sh: could not start Xvfb" >&2; exit 1; }

openbox >/dev/null 2>&1 &
wm_pid=$!
# Ready once it has announced itself on the root window.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

"$command" "$@"
