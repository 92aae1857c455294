#!/usr/bin/env bash
# Runs one Windows program of the mingw-w64 build under Wine: CTest's emulator.
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# PREFIX is the build's own Wine prefix, made on first use; nothing of the user's
# ~/.wine is read or written. Console programs need no display, so none is given:
# Wine then never opens a window on the user's screen.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No menu entries or file associations for the host's desktop.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
# Wine reads the command line in the locale's encoding: UTF-8, so Japanese file
# names reach the program intact.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

if [[ ! -f $prefix/system.reg ]]; then
  mkdir -p "$(dirname "$prefix")"
  # Tests run in parallel: one of them makes the prefix, the others wait for it.
  exec 9>"$prefix.lock"
  flock 9
  if [[ ! -f $prefix/system.reg ]]; then
    # Wine's services outlive wineboot: they must not inherit the lock.
    wineboot -i >/dev/null 2>&1 9>&-
    wineserver -w
  fi
  exec 9>&-
fi

# A cold start of Wine's services takes seconds: keep the server (and with it the
# services) for a while after the last program, so that the next test starts warm.
# A server that already runs keeps its own setting (and says so with status 2).
# The services of a new server are started here, by a program whose output goes
# nowhere: started by the test they would hold its output pipes open after it ends,
# and CTest would wait for them until its timeout.
exec 8>"$prefix.server.lock"
flock 8
if wineserver -p30 </dev/null >/dev/null 2>&1 8>&-; then
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1 8>&- || true
fi
exec 8>&-

# Rarely (twice in about a dozen full test runs here, never in thousands of starts in
# loops, with or without a server being ended; the cause is not found yet) a program
# ends at once with status 1 and without a byte of output, as Wine ends the programs
# of a server that goes away under them: Wine did not run it. Such a start is said on
# the error stream, with its status and time, and made once more; any other failure,
# and any that comes again, is the program's own. The output goes through files, not
# straight into CTest's pipes: a program that has to start a server itself starts
# Wine's services too, and they would hold the pipes open after it ends, so that
# CTest waited for them until its timeout.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
started=$(date +%s%N)
status=0
wine "$@" >"$out" 2>"$err" || status=$?
elapsed=$((($(date +%s%N) - started) / 1000000))
if ((status != 0 && elapsed < 1000)) && [[ ! -s $out && ! -s $err ]]; then
  echo "wine-run: $(basename "$1") ended with status $status after $elapsed ms without any output:" \
    "Wine did not run it; starting it once more" >&2
  status=0
  wine "$@" || status=$?
  exit "$status"
fi
cat "$out"
cat "$err" >&2
exit "$status"
