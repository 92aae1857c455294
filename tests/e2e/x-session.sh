# Sourced by the scripts that need a private X display:
#   start_xvfb WIDTHxHEIGHT        starts Xvfb on a free display, returns once it
#                                  accepts clients, and exports DISPLAY;
#   start_x_session WIDTHxHEIGHT   the same plus openbox (so windows are activated
#                                  and take the keyboard), returning once openbox
#                                  manages the display;
#   stop_x_session                 stops both; call it from the caller's exit trap.
x_session_xvfb=""
x_session_wm=""
x_session_wm_log=""

stop_x_session() {
  # A window manager gone during the tests explains their failures: say so.
  if [[ -n "$x_session_wm" ]] && ! kill -0 "$x_session_wm" 2>/dev/null; then
    echo "openbox on $DISPLAY ended during the tests:" >&2
    cat "$x_session_wm_log" >&2
  fi
  [[ -n "$x_session_wm" ]] && kill "$x_session_wm" 2>/dev/null || true
  [[ -n "$x_session_xvfb" ]] && kill "$x_session_xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  [[ -n "$x_session_wm_log" ]] && rm -f "$x_session_wm_log"
  x_session_wm="" x_session_xvfb="" x_session_wm_log=""
}

start_xvfb() {
  local size=$1 n="" ready
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; return 1; }
  done
  # Xvfb takes a free display number itself (it skips any number whose socket is
  # taken, so suites starting at once each get their own) and writes it to ready
  # once it accepts clients. -noreset: by default the server resets whenever its
  # last client has gone, and drops the connections that arrive meanwhile; the
  # probe below is such a client, and the window manager started right after it
  # was then refused now and again ("Failed to open the display").
  ready=$(mktemp)
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" 3>"$ready" >/dev/null 2>&1 &
  x_session_xvfb=$!
  for _ in $(seq 300); do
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
}

# Whether a window manager runs on DISPLAY that can activate windows, as xdotool
# asks of it.
x_session_wm_ready() {
  xprop -root _NET_SUPPORTED 2>/dev/null | grep -q '_NET_ACTIVE_WINDOW'
}

start_x_session() {
  local size=$1 attempt status
  for tool in openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh)" >&2; return 1; }
  done
  start_xvfb "$size" || return 1

  # Without a window manager no window is ever active and every test of the suite
  # fails on that alone; so openbox is started again should it end before it
  # manages the display, and what it said is shown if it never does.
  x_session_wm_log=$(mktemp)
  for attempt in 1 2 3; do
    openbox --sm-disable >>"$x_session_wm_log" 2>&1 &
    x_session_wm=$!
    for _ in $(seq 200); do
      x_session_wm_ready && return 0
      kill -0 "$x_session_wm" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$x_session_wm" 2>/dev/null; then
      echo "openbox did not manage $DISPLAY within 20 s (attempt $attempt)" >>"$x_session_wm_log"
      kill "$x_session_wm" 2>/dev/null || true
    else
      wait "$x_session_wm" && status=0 || status=$?
      echo "openbox ended with status $status (attempt $attempt)" >>"$x_session_wm_log"
    fi
    x_session_wm=""
  done
  echo "could not start openbox on $DISPLAY:" >&2
  cat "$x_session_wm_log" >&2
  return 1
}
