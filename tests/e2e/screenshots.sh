#!/usr/bin/env bash
# Takes the window pictures in docs/: at start-up, after Up x 30 and 「結果を見る」,
# the English window (--language en) after the same, and a forced-choice session's
# first trial. Run by hand after a build:
#   tests/e2e/screenshots.sh [PATH/TO/ponzo]      (default: build/src/app/ponzo)
# Without a DISPLAY it runs itself on a private one through run-e2e.sh.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
ponzo=$(realpath "${1:-$root/build/src/app/ponzo}")
[[ -x "$ponzo" ]] || { echo "screenshots.sh: no ponzo at $ponzo" >&2; exit 1; }

if [[ -z "${DISPLAY:-}" ]]; then
  exec "$here/run-e2e.sh" "$0" "$ponzo"
fi

home=$(mktemp -d)
pid=
trap 'kill $pid 2>/dev/null || true; rm -rf "$home"' EXIT
start() {
  HOME=$home "$ponzo" "$@" >/dev/null 2>&1 &
  pid=$!
  win=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$pid" --name 'ponzo project' | head -n 1)
  timeout 5 xdotool windowactivate --sync "$win" || true
  sleep 1
}
reveal() {
  xdotool key --delay 25 $(printf 'Up %.0s' $(seq 30))
  xdotool mousemove --window "$win" 714 520 click 1
  xdotool mousemove --window "$win" 1000 5   # off the button, so it is drawn unhovered
  sleep 1
}

shot() {
  # Without time stamps, so an unchanged window gives an unchanged file.
  import -silent -window "$win" -define png:exclude-chunks=date,time "png:$root/docs/$1"
}

start
shot window-startup.png
reveal
shot window-revealed.png
kill "$pid"
start --language en
reveal
shot window-english.png
kill "$pid"
start --conditions "$root/examples/conditions.tsv" --participant P01 --procedure forced-choice --seed 7 \
  --data "$home/data"
xdotool mousemove --window "$win" 1000 5
sleep 1
shot window-forced-choice.png
echo "wrote docs/window-startup.png, docs/window-revealed.png, docs/window-english.png and docs/window-forced-choice.png"
