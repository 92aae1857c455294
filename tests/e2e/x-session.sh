# Sourced by the scripts that need a private X display:
#   start_x_session WIDTHxHEIGHT   starts Xvfb on a free display
#                                  and openbox (so windows are activated and take
#                                  the keyboard), and exports DISPLAY;
#   stop_x_session                 stops both; call it from the caller's exit trap.
x_session_xvfb=""
x_session_wm=""

stop_x_session() {
  [[ -n "$x_session_wm" ]] && kill "$x_session_wm" 2>/dev/null || true
  [[ -n "$x_session_xvfb" ]] && kill "$x_session_xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}

start_x_session() {
  local size=$1 n="" ready
  for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; return 1; }
  done
  # Xvfb takes a free display number itself (its lock files make the choice safe
  # when several test suites start at once) and writes it to ready once it
  # accepts clients. Picking a number here instead let two suites started together
  # both end up on the first one, each typing into the other's windows.
  ready=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" 3>"$ready" >/dev/null 2>&1 &
  x_session_xvfb=$!
  for _ in $(seq 100); do
    n=$(head -n 1 "$ready")
    [[ -n "$n" ]] && break
    kill -0 "$x_session_xvfb" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$ready"
  if [[ -z "$n" ]] || ! DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
    kill "$x_session_xvfb" 2>/dev/null || true
    x_session_xvfb=""
    echo "could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$n"

  openbox >/dev/null 2>&1 &
  x_session_wm=$!
  # Ready once it has announced itself on the root window.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
