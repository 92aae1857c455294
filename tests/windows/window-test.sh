#!/usr/bin/env bash
# ponzo.exe in a real window under Wine, on a private Xvfb, driven with xdotool as
# a person drives it: the two images on the screen (read from the X framebuffer)
# against ponzo-render.exe's BMPs, pixel for pixel; Up on the focused spinner
# changes the comparison image; Alt+C ends with exit code 0; the error box's
# caption comes from the executable's name; 結果を見る shows both numbers whole; at
# 144 dpi the controls scale and the images stay exact; under a window manager the
# task bar lists the application title, the window's owner; with --language en every
# caption is English and no label runs into another control; the window's own keys
# (C, Enter, the arrows on a kind item) do what the key policy says for the focused
# control; a forced-choice session is answered by Up and Down, its comparison the
# asked bar alone. The window's own dump (PONZO_TEST_DUMP) gives the controls' texts, places
# and the focus, as the offscreen tests read them on Linux.
#   window-test.sh PONZO_EXE PONZO_RENDER_EXE WINE_PREFIX
set -euo pipefail
ponzo=$(realpath "$1")
render=$(realpath "$2")
prefix=$(realpath -m "$3")
here=$(dirname "$(realpath "$0")")
wine_run=("$here/../../cmake/toolchains/wine-run.sh" "$prefix")

work=$(mktemp -d)
xvfb_pid=
wm_pid=
# Ends the prefix's server and waits until it is gone. Wine ends every program of a
# killed server at once, with status 1 and not a byte of output: nothing may start in
# the prefix before the server has gone, or it meets the dying one.
end_server() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
}
cleanup() {
  # The Wine session made on this X server ends with it: a desktop left bound to a
  # closed display would serve the tests that come after.
  end_server
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "window-test: $*" >&2; failures=$((failures + 1)); }

# A new Wine session for this test. Wine makes its desktop, with its size, when a
# session's first window opens: a desktop made by an earlier test without a display
# (the installer's shortcut asks for one) is 1024 x 768, and would clamp the window
# at 144 dpi to it. The test runs alone, so no other test loses its server.
end_server
# The prefix and its server, warm again.
"${wine_run[@]}" cmd /c exit 0 </dev/null >/dev/null 2>&1

# A private X server: its number comes back on fd 3.
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LC_ALL=C.UTF-8

# Japanese fonts as a Japanese Windows has them, from Debian's IPA fonts.
set_dpi() {
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    printf '"MS UI Gothic"="IPAPGothic"\n"ＭＳ Ｐゴシック"="IPAPGothic"\n"MS PGothic"="IPAPGothic"\n'
    printf '"ＭＳ ゴシック"="IPAGothic"\n"MS Gothic"="IPAGothic"\n\n'
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$1"
  } | iconv -f UTF-8 -t UTF-16 >"$work/settings.reg"
  wine regedit /S "$(winepath -w "$work/settings.reg")" </dev/null >/dev/null 2>&1
}

# The reference pictures, from ponzo-render.exe with the same parameters.
(cd "$work" && "${wine_run[@]}" "$render" --test ref1.bmp --comparison ref2.bmp </dev/null >/dev/null 2>&1 &&
  "${wine_run[@]}" "$render" --comparison ref2-up.bmp --upper-comparison 101 </dev/null >/dev/null 2>&1)
for f in ref1 ref2 ref2-up; do convert "$work/$f.bmp" "rgb:$work/$f.rgb"; done

# Starts ponzo (a copy of the exe under the name given) with the dump; waits for its
# first dump with the focus in the upper spinner.
dump=$work/dump.txt
start_ponzo() {
  local name=$1 exe=$work/$1
  shift
  cp "$ponzo" "$exe"
  rm -f "$dump"
  PONZO_TEST_DUMP=$(winepath -w "$dump") wine "$exe" "$@" </dev/null >"$work/stdout" 2>"$work/stderr" &
  ponzo_pid=$!
  for _ in $(seq 300); do
    [[ -s $dump ]] && grep -q $'^focus\tSpinEdit1$' "$dump" && return 0
    sleep 0.1
  done
  fail "$name: no window with the focus in SpinEdit1 (dump: $(cat "$dump" 2>/dev/null | head -3); stderr: $(cat "$work/stderr"))"
  return 1
}
field() {  # field NAME COLUMN: a column of a control's line in the dump
  awk -F'\t' -v n="$1" -v c="$2" '$1 == n { print $c }' "$dump"
}
wait_dump() {  # wait_dump PATTERN: until a dump line matches
  for _ in $(seq 100); do grep -qP "$1" "$dump" 2>/dev/null && return 0; sleep 0.1; done
  fail "the dump never showed /$1/"
  return 1
}
# The pixels of an image view as the X server has them, as RGB into FILE.
view_pixels() {  # view_pixels VIEW FILE
  local origin rect
  origin=$(awk -F'\t' '$1 == "window" { print $4 }' "$dump")
  rect=$(field "$1" 3)
  read -r ox oy <<<"$origin"
  read -r x y w h <<<"$rect"
  [[ $w == 400 && $h == 400 ]] || { fail "$1 is ${w}x$h, not 400x400"; return 1; }
  xwd -root -silent >"$work/screen.xwd"
  convert "$work/screen.xwd" -crop "400x400+$((ox + x))+$((oy + y))" +repage "rgb:$2"
}
# An image view on the screen against a reference.
screen_equals() {  # screen_equals VIEW REFERENCE
  view_pixels "$1" "$work/view.rgb" || return 1
  cmp -s "$work/view.rgb" "$work/$2.rgb" || { fail "$1 on the screen differs from $2"; return 1; }
}
# The windows named NAME that show something: the application window, which the
# task bar lists under the same title as the boxes, has no size (Wine maps it 1 x 1).
shown_named() {  # shown_named NAME
  local id
  for id in $(xdotool search --name "$1" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q '^  Width: 1$' || echo "$id"
  done
}
focus_window() {
  local id
  for _ in $(seq 50); do
    id=$(shown_named "$1" | head -1) && [[ -n $id ]] && break
    sleep 0.1
  done
  [[ -n $id ]] || { fail "no window named $1"; return 1; }
  # Activation can miss while Wine maps a second window: try again.
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$id" 2>/dev/null && return 0
    sleep 0.3
  done
}
dismiss_box() {  # dismiss_box CAPTION WHAT: the box captioned CAPTION (a regex) takes Return
  local box= _
  for _ in $(seq 100); do box=$(shown_named "$1" | head -1) && [[ -n $box ]] && break; sleep 0.1; done
  [[ -n $box ]] || { fail "no $2"; return 0; }
  for _ in 1 2 3; do xdotool windowfocus --sync "$box" 2>/dev/null && break; sleep 0.3; done
  xdotool key Return
}
ended_with() {  # ended_with STATUS: waits for ponzo to end
  local status=0
  for _ in $(seq 100); do kill -0 "$ponzo_pid" 2>/dev/null || break; sleep 0.1; done
  # Still open after 10 s: the key meant to close it did not, and waiting longer
  # would hang the test.
  if kill -0 "$ponzo_pid" 2>/dev/null; then
    fail "ponzo is still running"
    kill "$ponzo_pid" 2>/dev/null || true
  fi
  wait "$ponzo_pid" || status=$?
  [[ $status == "$1" ]] || fail "ponzo ended with $status, not $1"
}

click() {  # click CONTROL: the middle of a control, on the screen
  local origin rect
  origin=$(awk -F'\t' '$1 == "window" { print $4 }' "$dump")
  rect=$(field "$1" 3)
  read -r ox oy <<<"$origin"
  read -r x y w h <<<"$rect"
  xdotool mousemove "$((ox + x + w / 2))" "$((oy + y + h / 2))" click 1
}
# A spinner's text area as the X server shows it (from the inner edge of its sunken
# border to the arrow column, W - 21 wide, as high as its client area), into FILE.
text_area() {  # text_area SPINNER FILE
  local origin rect
  origin=$(awk -F'\t' '$1 == "window" { print $4 }' "$dump")
  rect=$(field "$1" 3)
  read -r ox oy <<<"$origin"
  read -r x y w h <<<"$rect"
  convert "$work/screen.xwd" -crop "$((w - 21))x$((h - 4))+$((ox + x + 2))+$((oy + y + 2))" +repage "gray:$2"
}
# The columns of a text area that hold ink (any pixel darker than the field's grey
# middle), as groups of adjacent columns: "FIRST LAST WIDTH..." for each group, one
# line each.
ink_runs() {  # ink_runs FILE WIDTH
  od -An -v -tu1 -w"$2" "$1" | awk -v w="$2" '
    { for (i = 1; i <= w; ++i) if ($i < 128) ink[i - 1] = 1 }
    END {
      for (i = 0; i <= w; ++i) {
        if (i < w && ink[i] && (i == 0 || !ink[i - 1])) first = i
        if (i > 0 && ink[i - 1] && (i == w || !ink[i])) print first, i - 1, i - first
      }
    }'
}
# Every caption the dump shows, as NAME<TAB>CAPTION: the window's, the controls'
# but the fields' and spinners' (their texts are values), the kind items'.
captions() {
  awk -F'\t' '
    $1 == "window" { print "window\t" $2 }
    $1 ~ /^(Label|Button|BitBtn)[0-9]+$/ || $1 == "RadioGroup1" { print $1 "\t" $4 }
    $1 ~ /^RadioGroup1\.[01]$/ { print $1 "\t" $5 }' "$dump"
}
# The visible labels whose rectangle meets another visible control's, one line each.
overlapping_labels() {
  awk -F'\t' '
    $1 !~ /^(window|owner|focus|Label32\.tip)$/ && $2 == 1 {
      n[++count] = $1; split($3, r, " "); x[count] = r[1]; y[count] = r[2]; w[count] = r[3]; h[count] = r[4]
    }
    END {
      for (i = 1; i <= count; ++i) {
        if (n[i] !~ /^Label/) continue
        for (j = 1; j <= count; ++j)
          if (j != i && x[i] < x[j] + w[j] && x[j] < x[i] + w[i] && y[i] < y[j] + h[j] && y[j] < y[i] + h[i])
            print n[i] " (" x[i] " " y[i] " " w[i] " " h[i] ") meets " n[j] " (" x[j] " " y[j] " " w[j] " " h[j] ")"
      }
    }' "$dump"
}
# ---- 96 dpi: the pictures, a step, Alt+C.
set_dpi 96
if start_ponzo ponzo.exe; then
  [[ $(awk -F'\t' '$1 == "window" { print $3 }' "$dump") == 96 ]] || fail "dpi is not 96"
  [[ $(awk -F'\t' '$1 == "window" { print $5 }' "$dump") == "1007 693" ]] || fail "the client area is not 1007x693"
  [[ $(awk -F'\t' '$1 == "window" { print $6 }' "$dump") == normal ]] || fail "the window did not open normal"
  # Owned by the application window, captioned with the title ponzo.exe gives.
  grep -q $'^owner\tponzo\t1\towned$' "$dump" || fail "the window's owner: $(grep '^owner' "$dump")"
  [[ $(field SpinEdit1 3) == "708 416 21 37" ]] || fail "SpinEdit1 at $(field SpinEdit1 3)"
  # Without --language, the captions are the Japanese ones, as always.
  while IFS=$'\t' read -r name caption; do
    got=$(captions | awk -F'\t' -v n="$name" '$1 == n { print $2 }')
    [[ $got == "$caption" ]] || fail "$name reads $got, not $caption"
  done <<'CAPTIONS'
window	ヴェルモラ・ポンゾ錯視（調整法） ponzo project
Button1	次の試行
Button4	結果を見る
Button5	数値を隠す
BitBtn1	閉じる(&C)
RadioGroup1	テスト刺激の種類
RadioGroup1.0	主観的輪郭
RadioGroup1.1	実線
Label6	比較刺激の上棒の長さ
Label32	データの保存機能はありません
CAPTIONS
  overlaps=$(overlapping_labels)
  [[ -z $overlaps ]] || fail "in the Japanese window: $overlaps"
  cp "$dump" "$work/dump-japanese.txt"
  screen_equals Image1 ref1
  screen_equals Image2 ref2
  focus_window "ヴェルモラ"
  xdotool key Up
  wait_dump $'^SpinEdit1\t.*\t101$' && sleep 0.3 && screen_equals Image2 ref2-up
  screen_equals Image1 ref1
  # A letter typed into the spinner is refused; its number stays.
  xdotool key a
  sleep 0.3
  [[ $(field SpinEdit1 4) == 101 ]] || fail "a typed letter changed SpinEdit1 to $(field SpinEdit1 4)"
  # Tab visits the controls by their tab numbers, the radio group at its selected
  # item; Shift+Tab goes back.
  for next in SpinEdit2 Button3 Edit3 Edit4 Edit13 Button4 Edit2 Button5 Edit7 Edit8 RadioGroup1.0 BitBtn1 \
              Button1 Edit1 Edit5 Edit6 SpinEdit1; do
    xdotool key Tab
    wait_dump "^focus\t${next//./\\.}\$" || break
  done
  for next in Edit6 Edit5; do
    xdotool key shift+Tab
    wait_dump "^focus\t$next\$" || break
  done
  # 結果を見る widens both spinners to show their numbers; 数値を隠す narrows them.
  click Button4
  wait_dump $'^SpinEdit1\t1\t708 416 70 37\t101$' && wait_dump $'^SpinEdit2\t1\t708 460 70 37\t100$'
  click Button5
  wait_dump $'^SpinEdit1\t1\t708 416 21 37\t'
  screen_equals Image2 ref2-up
  # A click on the lower spinner's up arrow gives it the focus and one step, on the
  # release; held, the arrow repeats (after 400 ms, then every 100 ms).
  read -r ox oy <<<"$(awk -F'\t' '$1 == "window" { print $4 }' "$dump")"
  read -r x y w h <<<"$(field SpinEdit2 3)"
  arrow_x=$((ox + x + 2 + w - 20 + 7)) arrow_y=$((oy + y + 2 + 7))
  xdotool mousemove "$arrow_x" "$arrow_y" click 1
  wait_dump $'^SpinEdit2\t1\t.*\t101$' && wait_dump $'^focus\tSpinEdit2$'
  xdotool mousedown 1
  sleep 1.2
  xdotool mouseup 1
  sleep 0.5
  held=$(field SpinEdit2 4)
  ((held >= 104)) || fail "holding the arrow for 1.2 s stepped SpinEdit2 only to $held"
  # The plain C on a push button closes the window.
  click Button4
  wait_dump $'^focus\tButton4$'
  xdotool key c
  ended_with 0
fi

# ---- The English window, at start-up while the spinners are 21 px wide (widened,
# a spinner covers the label beside it, in either language): every caption English
# and whole (none shortened to fit its box), no label running into another control,
# and every control but the labels, whose widths follow their texts, where the
# Japanese window has it.
# The controls' places in a dump but the labels'.
places() { awk -F'\t' '$1 !~ /^(window|owner|focus|Label.*)$/ { print $1 "\t" $2 "\t" $3 }' "$1"; }
if start_ponzo ponzo.exe --language en; then
  japanese=$(captions | grep -P '[\x{3000}-\x{30FF}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]' || true)
  [[ -z $japanese ]] || fail "Japanese in the English window: $(tr '\n' ';' <<<"$japanese")"
  [[ $(field Button1 4) == "Next trial" ]] || fail "the English Button1 reads $(field Button1 4)"
  shortened=$(captions | grep '…' || true)
  [[ -z $shortened ]] || fail "shortened to fit: $(tr '\n' ';' <<<"$shortened")"
  overlaps=$(overlapping_labels)
  [[ -z $overlaps ]] || fail "in the English window: $overlaps"
  [[ $(awk -F'\t' '$1 == "window" { print $5 }' "$dump") == "1007 693" ]] || fail "the English client area is not 1007x693"
  [[ -s $work/dump-japanese.txt ]] && ! diff <(places "$work/dump-japanese.txt") <(places "$dump") >"$work/places.diff" &&
    fail "the English window moves controls: $(grep '^[<>]' "$work/places.diff" | tr '\n' ';')"
  focus_window "Vermola"
  xdotool key alt+c
  ended_with 0
fi

# ---- The window's own keys, by the focused control, sent as a person presses them.
# Each row puts the focus on a control (a click in its middle, or keys from where the
# focus is), waits for the dump to show it there, presses one key and waits for its
# effect: a line of the dump, the dump as it was ("same"), or the window closed with
# exit code 0 ("closes"); the row after a close starts a new window, the focus in
# SpinEdit1. A row whose focus is not reached ends its window, and the rows up to
# the next close, which build on it, are left out. Tab's order both ways, Up and a letter in a spinner, C on a button and
# Alt+C from a spinner are above.
key_rows=(
  # focus by | focused | key | effect
  '-|SpinEdit1|Up|^SpinEdit1\t1\t[^\t]*\t101$'  # a value the next trial would reset
  'click RadioGroup1.0|RadioGroup1.0|Return|same'  # Enter on a kind item: no trial, 101 stays
  '-|RadioGroup1.0|Up|^RadioGroup1\.1\t1\t[^\t]*\tchecked\t'  # the other item, selected
  'click RadioGroup1.1|RadioGroup1.1|Right|^RadioGroup1\.0\t1\t[^\t]*\tchecked\t'
  'click RadioGroup1.0|RadioGroup1.0|shift+c|closes'
  'Tab Tab Tab Tab Tab Tab|Button4|Return|^SpinEdit1\t1\t708 416 70 37\t'  # 結果を見る
  'shift+Tab shift+Tab shift+Tab|Edit3|c|^Edit3\t1\t[^\t]*\tc$'  # Tab selected the path: c replaces it
  '-|Edit3|alt+c|closes'
)
ponzo_pid=
skipping=false
for row in "${key_rows[@]}"; do
  IFS='|' read -r how focused key effect <<<"$row"
  if $skipping; then
    [[ $effect == closes ]] && skipping=false
    continue
  fi
  if [[ -z $ponzo_pid ]]; then
    start_ponzo ponzo.exe && focus_window "ヴェルモラ" || break
  fi
  case $how in
    -) ;;
    click\ *) click "${how#click }" ;;
    *) read -ra keys <<<"$how" && xdotool key "${keys[@]}" ;;
  esac
  if ! wait_dump "^focus\t${focused//./\\.}\$"; then
    fail "$how did not put the focus on $focused"
    kill "$ponzo_pid" 2>/dev/null || true
    wait "$ponzo_pid" 2>/dev/null || true
    ponzo_pid=
    [[ $effect == closes ]] || skipping=true
    continue
  fi
  sleep 0.3
  before=$(cat "$dump")
  xdotool key "$key"
  case $effect in
    closes) ended_with 0; ponzo_pid= ;;
    same)
      sleep 0.8
      [[ $(cat "$dump") == "$before" ]] ||
        fail "$key on $focused changed the window: $(diff <(echo "$before") "$dump" | grep '^[<>]' | tr '\n' ';')"
      ;;
    *) wait_dump "$effect" || fail "$key on $focused: the dump never showed /$effect/" ;;
  esac
done
if [[ -n $ponzo_pid ]]; then
  kill "$ponzo_pid" 2>/dev/null || true
  wait "$ponzo_pid" 2>/dev/null || true
fi

# ---- 結果を見る shows both numbers whole: widened from 21 to 70 pixels, each spinner
# shows its 100 from the text area's left edge, no digit scrolled out or cut at the
# arrows, and the two look alike, pixel for pixel.
if start_ponzo ponzo.exe; then
  focus_window "ヴェルモラ"
  click Button4
  if wait_dump $'^SpinEdit1\t1\t708 416 70 37\t100$' && wait_dump $'^SpinEdit2\t1\t708 460 70 37\t100$'; then
    sleep 0.5
    xwd -root -silent >"$work/screen.xwd"
    text_area SpinEdit1 "$work/spin1.gray"
    text_area SpinEdit2 "$work/spin2.gray"
    cmp -s "$work/spin1.gray" "$work/spin2.gray" || fail "the two revealed spinners holding 100 look different"
    for spin in SpinEdit1 SpinEdit2; do
      mapfile -t runs < <(ink_runs "$work/${spin/SpinEdit/spin}.gray" 49)
      # Three digits, three groups of ink: the first near the left edge, the two
      # zeros equally wide (a digit cut at the arrows is narrower), the last clear of
      # the right edge.
      if ((${#runs[@]} != 3)); then
        fail "$spin shows ${#runs[@]} groups of ink, not the three digits of 100"
        continue
      fi
      read -r first _ _ <<<"${runs[0]}"
      read -r _ _ zero <<<"${runs[1]}"
      read -r _ last last_zero <<<"${runs[2]}"
      ((first <= 2)) || fail "$spin's first ink is at column $first, not at the text area's left edge"
      ((last_zero == zero && last <= 47)) ||
        fail "$spin's last digit is cut: ${last_zero} columns wide to column $last, the other zero $zero"
    done
  fi
  xdotool key alt+c
  ended_with 0
fi

# ---- Started with a request to show the window maximised, it opens maximised.
cp "$ponzo" "$work/ponzo.exe"
rm -f "$dump"
PONZO_TEST_DUMP=$(winepath -w "$dump") wine start /wait /max "$(winepath -w "$work/ponzo.exe")" \
  </dev/null >/dev/null 2>&1 &
ponzo_pid=$!
if wait_dump $'^window\t.*\tmaximized$'; then
  focus_window "ヴェルモラ"
  xdotool key alt+c
  ended_with 0
else
  kill "$ponzo_pid" 2>/dev/null || true
fi

# ---- The error box: captioned with the title from the exe's name (TRIAL.EXE gives
# Trial). Emptying the background field makes the next trial fail.
if start_ponzo TRIAL.EXE; then
  focus_window "ヴェルモラ"
  # Tab from SpinEdit1 goes on to SpinEdit2; Shift+Tab twice from there reaches Edit6.
  xdotool key Tab
  wait_dump $'^focus\tSpinEdit2$'
  xdotool key shift+Tab shift+Tab
  wait_dump $'^focus\tEdit6$'
  xdotool key BackSpace BackSpace BackSpace BackSpace
  dismiss_box '^Trial$' "error box captioned Trial"
  sleep 0.5
  focus_window "ヴェルモラ"
  xdotool key alt+c
  ended_with 0
fi

# ---- A recorded session: a trial's row is on disk once the next trial shows; a
# second ponzo on the same data file is refused after its box; a session killed
# hard keeps its ended trial and resumes after it.
data=$work/data
mkdir -p "$data"
if start_ponzo ponzo.exe --record --participant P1 --data "$(winepath -w "$data")"; then
  first_pid=$ponzo_pid
  focus_window "ヴェルモラ"
  xdotool key Up Up
  click Button1
  csv=
  for _ in $(seq 50); do
    csv=$(ls "$data"/P1_s1_*.csv 2>/dev/null | head -1)
    [[ -n $csv && $(wc -l <"$csv") -ge 2 ]] && break
    sleep 0.1
  done
  if [[ -z $csv || $(wc -l <"$csv") -lt 2 ]]; then
    fail "no row in the data file after the first trial"
  else
    [[ $(field Label32 4) == "$(basename "$csv")" ]] || fail "Label32 reads $(field Label32 4), not the data file's name"
    # Raised into the client area, so the underscores' row shows; the tooltip holds
    # the whole path.
    read -r lx ly lw lh <<<"$(field Label32 3)"
    ((ly + lh <= 693 && lx + lw <= 1007)) || fail "Label32 at $(field Label32 3) leaves the client area"
    [[ $(winepath -u "$(field Label32.tip 2)" 2>/dev/null) == "$csv" ]] ||
      fail "Label32's tooltip reads $(field Label32.tip 2), not the data file's path"
    # Written as Windows writes paths, not with a '/' before the file's name.
    [[ $(field Label32.tip 2) != */* ]] || fail "Label32's tooltip $(field Label32.tip 2) mixes separators"
    # The second ponzo: refused, with a box, and a status that is not 0.
    dump_first=$dump
    dump=$work/dump2.txt
    wine "$work/ponzo.exe" --resume "$(winepath -w "$csv")" </dev/null >/dev/null 2>"$work/stderr2" &
    second_pid=$!
    dismiss_box '^Ponzo$' "box refusing the second ponzo"
    # Bounded: a box that never took the Return fails here, not at ctest's timeout.
    for _ in $(seq 100); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$second_pid" 2>/dev/null; then
      fail "the second ponzo did not end after its box (stderr: $(head -3 "$work/stderr2"))"
      kill "$second_pid" 2>/dev/null || true
    fi
    status=0
    wait "$second_pid" || status=$?
    [[ $status != 0 ]] || fail "the second ponzo on a data file in use ended with 0"
    dump=$dump_first
    # Killed hard mid-trial: the ended trial stays, and resume goes on after it.
    kill -9 "$first_pid"
    wait "$first_pid" 2>/dev/null || true
    sleep 1
    rows_before=$(wc -l <"$csv")
    if start_ponzo ponzo.exe --resume "$(winepath -w "$csv")"; then
      grep -q "試行 2" "$dump" || fail "the resumed session is not at trial 2: $(head -1 "$dump")"
      focus_window "ヴェルモラ"
      xdotool key alt+c
      ended_with 0
      # Closing mid-trial records that trial as closed: one row more.
      (($(wc -l <"$csv") == rows_before + 1)) || fail "closing the resumed session left $(wc -l <"$csv") lines"
    fi
  fi
fi

# ---- A forced-choice session: the comparison view shows the asked bar alone, as
# ponzo-render paints it; Up and Down answer, whatever has the focus; after the last
# answer the end box and the window close, and the file holds one row per answer.
data_fc=$work/data-fc
mkdir -p "$data_fc"
printf 'name\tlength\na\t90\n' >"$work/fc.tsv"
rm -f "$dump"
PONZO_TEST_DUMP=$(winepath -w "$dump") wine "$work/ponzo.exe" --conditions "$(winepath -w "$work/fc.tsv")" \
  --participant P4 --procedure forced-choice --trials 1 --seed 5 --data "$(winepath -w "$data_fc")" \
  </dev/null >/dev/null 2>"$work/stderr-fc" &
ponzo_pid=$!
if wait_dump '^window\t.*（強制選択法）.*試行 1/2'; then
  focus_window "ヴェルモラ"
  sleep 0.5
  view_pixels Image2 "$work/fc-view.rgb" || true
  xdotool key Up
  wait_dump '^window\t.*試行 2/2'
  xdotool key Down
  dismiss_box '^Ponzo$' "end box after the forced-choice session's last answer"
  ended_with 0
  csv=$(ls "$data_fc"/P4_s1_*.csv 2>/dev/null | head -1)
  if [[ -z $csv ]]; then
    fail "the forced-choice session left no data file (stderr: $(head -3 "$work/stderr-fc"))"
  else
    (($(wc -l <"$csv") == 3)) || fail "the forced-choice data file has $(wc -l <"$csv") lines, not a header and 2 rows"
    column() { awk -F, -v name="$1" -v row="$2" 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == name) c = i } NR == row + 1 { print $c }' "$csv"; }
    [[ $(column answer 1) == longer && $(column answer 2) == shorter ]] ||
      fail "the answers recorded are $(column answer 1), $(column answer 2), not longer, shorter"
    # The first trial's comparison: its bar at the shown length, the other none.
    if [[ $(column bar 1) == upper ]]; then lengths=(--upper-comparison "$(column comparison_length 1)" --lower-comparison 0)
    else lengths=(--upper-comparison 0 --lower-comparison "$(column comparison_length 1)"); fi
    (cd "$work" && "${wine_run[@]}" "$render" --comparison fc-ref.bmp "${lengths[@]}" </dev/null >/dev/null 2>&1)
    convert "$work/fc-ref.bmp" "rgb:$work/fc-ref.rgb"
    cmp -s "$work/fc-view.rgb" "$work/fc-ref.rgb" || fail "the first forced-choice comparison on the screen differs from ponzo-render's (${lengths[*]})"
  fi
else
  fail "no forced-choice window (stderr: $(head -3 "$work/stderr-fc"))"
  kill "$ponzo_pid" 2>/dev/null || true
fi

# ---- Without --participant the participant dialog asks. A participant no file name
# can hold is refused: the dialog stays and says why in its dark red line; Enter
# takes the mended answer.
data2=$work/data2
mkdir -p "$data2"
rm -f "$dump"
PONZO_TEST_DUMP=$(winepath -w "$dump") wine "$work/ponzo.exe" --record --data "$(winepath -w "$data2")" \
  </dev/null >/dev/null 2>&1 &
ponzo_pid=$!
if focus_window '^Ponzo$'; then
  xdotool type --delay 50 ../x
  xdotool key Return
  sleep 1
  dialog=$(shown_named '^Ponzo$' | head -1)
  if [[ -z $dialog ]]; then
    fail "the dialog closed on the participant ../x"
  else
    xwd -id "$dialog" -silent | convert xwd:- -format %c histogram:info:- | grep -i '#B00000' >/dev/null ||
      fail "the dialog shows no problem line for ../x"
  fi
  compgen -G "$data2/*.csv" >/dev/null && fail "the refused participant ../x made a data file"
  xdotool key BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 50 P2
  xdotool key Return
  if wait_dump $'^focus\tSpinEdit1$'; then
    ls "$data2"/P2_s1_*.csv >/dev/null 2>&1 || fail "the dialog's participant P2 names no data file"
    grep -q "P2 試行 1" "$dump" || fail "the caption does not name P2: $(head -1 "$dump")"
    focus_window "ヴェルモラ"
    xdotool key alt+c
    ended_with 0
  fi
else
  kill "$ponzo_pid" 2>/dev/null || true
fi

# ---- A data file's name too long for the room to the window's right edge is
# shortened in the middle; the tooltip still holds the whole path.
data3=$work/data3
mkdir -p "$data3"
long=$(printf 'W%.0s' {1..60})
if start_ponzo ponzo.exe --record --participant "$long" --data "$(winepath -w "$data3")"; then
  read -r lx ly lw lh <<<"$(field Label32 3)"
  [[ $(field Label32 4) == WWW*…*.csv ]] || fail "the long data file's name reads $(field Label32 4)"
  ((lx + lw <= 1007)) || fail "the long data file's name at $(field Label32 3) reaches past the client area"
  long_csv=$(ls "$data3"/"$long"_s1_*.csv 2>/dev/null | head -1)
  [[ -n $long_csv && $(winepath -u "$(field Label32.tip 2)" 2>/dev/null) == "$long_csv" ]] ||
    fail "the long name's tooltip reads $(field Label32.tip 2)"
  focus_window "ヴェルモラ"
  xdotool key alt+c
  ended_with 0
fi

# ---- 144 dpi: the controls scale by 29/19, the images stay 400 x 400 and exact.
set_dpi 144
if start_ponzo ponzo.exe; then
  [[ $(awk -F'\t' '$1 == "window" { print $3 }' "$dump") == 144 ]] || fail "dpi is not 144"
  [[ $(awk -F'\t' '$1 == "window" { print $5 }' "$dump") == "1537 1058" ]] || fail "the scaled client area is not 1537x1058"
  [[ $(field Button1 3) == "1221 653 234 81" ]] || fail "Button1 at $(field Button1 3) at 144 dpi"
  screen_equals Image1 ref1
  screen_equals Image2 ref2
  focus_window "ヴェルモラ"
  xdotool key alt+c
  ended_with 0
fi
set_dpi 96

# ---- The task bar lists the application title. Under a window manager (openbox,
# whose client list a task bar reads): the one window listed without
# _NET_WM_STATE_SKIP_TASKBAR is the application window, named Trial for TRIAL.EXE,
# and the window with the caption is its transient. Started minimised, nothing of
# the window shows until the application window is activated, as a click on its
# task-bar entry does; minimised again, it goes with the application window.
openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
# The windows a task bar lists, as ID=NAME: the window manager's clients that do not
# ask to be left out of it.
task_bar() {
  local id name
  for id in $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*'); do
    xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR && continue
    name=$(xprop -id "$id" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p')
    echo "$id=$name"
  done
}
task_bar_is() {  # task_bar_is NAME WHEN: the task bar lists NAME alone
  local listed
  for _ in $(seq 50); do
    listed=$(task_bar)
    [[ $listed == *=$1 && $(wc -l <<<"$listed") == 1 ]] && return 0
    sleep 0.1
  done
  fail "$2 the task bar would list: ${listed:-nothing}, not $1 alone"
  return 1
}
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
cp "$ponzo" "$work/TRIAL.EXE"
rm -f "$dump"
PONZO_TEST_DUMP=$(winepath -w "$dump") wine start /wait /min "$(winepath -w "$work/TRIAL.EXE")" \
  </dev/null >/dev/null 2>&1 &
ponzo_pid=$!
if wait_dump $'^window\t.*\tminimized$' && wait_dump $'^owner\tTrial\t1\towned$'; then
  caption_window=$(xdotool search --name ヴェルモラ 2>/dev/null | head -1)
  [[ -n $caption_window ]] || fail "no window with the caption"
  if task_bar_is Trial "started minimised," && [[ -n $caption_window ]]; then
    application=$(task_bar | cut -d= -f1)
    ! mapped "$caption_window" || fail "the window shows while started minimised"
    xdotool windowactivate "$application" 2>/dev/null
    wait_dump $'^window\t.*\tnormal$' && wait_dump $'^focus\tSpinEdit1$'
    mapped "$caption_window" || fail "the window does not show once its task-bar entry is chosen"
    task_bar_is Trial "shown,"
    xprop -id "$caption_window" WM_TRANSIENT_FOR | grep -q "# $application\$" ||
      fail "the captioned window is not the transient of the application window"
    xdotool windowminimize "$caption_window"
    wait_dump $'^window\t.*\tminimized$'
    xprop -id "$application" WM_STATE | grep -q Iconic || fail "minimising the window left the application window as it was"
    xdotool windowactivate "$application" 2>/dev/null
    wait_dump $'^window\t.*\tnormal$'
  fi
  focus_window "ヴェルモラ"
  xdotool key alt+c
  ended_with 0
else
  kill "$ponzo_pid" 2>/dev/null || true
fi

if ((failures > 0)); then
  echo "window-test: $failures failure(s)" >&2
  exit 1
fi
echo "window-test: all passed"
