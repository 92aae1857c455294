# Sourced by the scripts that need a private X display:
#   start_x_session WIDTHxHEIGHT   starts Xvfb on the first free display from :90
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
  local size=$1 n
  for tool in Xvfb openbox xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; return 1; }
  done
  # A server that loses the race for a number exits at once and the next is tried.
  for ((n = 90; n < 190; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 "${size}x24" >/dev/null 2>&1 &
    x_session_xvfb=$!
    for _ in $(seq 50); do
      kill -0 "$x_session_xvfb" 2>/dev/null || break
      DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1 && break
      sleep 0.1
    done
    if kill -0 "$x_session_xvfb" 2>/dev/null && DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      export DISPLAY=":$n"
      break
    fi
    kill "$x_session_xvfb" 2>/dev/null || true
    x_session_xvfb=""
  done
  [[ -n "$x_session_xvfb" ]] || { echo "could not start Xvfb" >&2; return 1; }

  openbox >/dev/null 2>&1 &
  x_session_wm=$!
  # Ready once it has announced itself on the root window.
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
}
