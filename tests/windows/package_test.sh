#!/usr/bin/env bash
# What a lab gets for Windows, tried as a lab uses it, in the Windows build's own
# Wine prefix and its one Wine server (wine-run.sh, which also keeps Wine's menu
# builder from writing into the host's menus):
#   package_test.sh BUILD PART VERSION SHORTCUT_TARGET
# PART is one of
#   resources   each program's icon and version resource
#   zip         the zip holds the files, and its programs run where it is unpacked
#   installer   ponzo-setup.exe installs silently, into a folder of one's choice and
#               by default into C:\Program Files\ponzo; the programs run from there;
#               uninstall.exe removes all it installed
# BUILD is the Windows build folder (package/files.txt lists the shipped files,
# package/ponzo/ holds them), VERSION the project's version, SHORTCUT_TARGET the
# build's tests/shortcut_target.exe.
set -euo pipefail
build=$(realpath "$1")
part=$2
version=$3
shortcut_target=$(realpath "$4")
here=$(dirname "$(realpath "$0")")
prefix=$build/wine-prefix
wine_run=("$here/../../cmake/toolchains/wine-run.sh" "$prefix")
stage=$build/package/ponzo
mapfile -t files <"$build/package/files.txt"

failures=0
fail() { echo "package_test $part: $*" >&2; failures=$((failures + 1)); }
finish() {
  if ((failures > 0)); then
    echo "package_test $part: $failures check(s) failed" >&2
    exit 1
  fi
  echo "package_test $part: passed"
  exit 0
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=()
for f in "${files[@]}"; do [[ $f == *.exe ]] && programs+=("${f%.exe}"); done
((${#programs[@]} >= 2)) || fail "package/files.txt names ${#programs[@]} programs"

# The strings of a version resource, one a line: its keys and values are UTF-16
# with binary words between them, which become line breaks here.
version_strings() {
  wrestool -x --raw --type=16 "$1" | iconv -f UTF-16LE -t UTF-8 -c | tr -c '[:print:]' '\n' | grep -v '^.\?$'
}
# version_value STRINGS KEY: the value that follows KEY.
version_value() { awk -v key="$2" 'found { print; exit } $0 == key { found = 1 }' <<<"$1"; }

case $part in
resources)
  # icotool's reading of the icon the build made: sizes and colour depths.
  expected_icon=$(icotool --list "$build/windows/ponzo.ico")
  grep -q -- '--width=256' <<<"$expected_icon" || fail "ponzo.ico has no 256-pixel image: $expected_icon"
  for program in "${programs[@]}"; do
    # As shipped: the programs stripped of their symbols.
    exe=$stage/$program.exe
    if [[ ! -f $exe ]]; then
      fail "$program.exe is missing"
    else
      # The program's icon group, taken out again as an .ico file, holds every image.
      if ! wrestool -x --type=14 --name=1 "$exe" >"$work/icon.ico" 2>"$work/err" || [[ ! -s "$work/icon.ico" ]]; then
        fail "$exe has no icon 1: $(cat "$work/err")"
      elif [[ $(icotool --list "$work/icon.ico") != "$expected_icon" ]]; then
        fail "$exe's icon differs from ponzo.ico:"$'\n'"$(icotool --list "$work/icon.ico")"
      fi
      strings=$(version_strings "$exe") || fail "$exe has no version resource"
      for pair in "ProductName=ponzo" "ProductVersion=$version" "FileVersion=$version" \
                  "CompanyName=ponzo project" "OriginalFilename=$program.exe"; do
        got=$(version_value "$strings" "${pair%%=*}")
        [[ $got == "${pair#*=}" ]] || fail "$exe: ${pair%%=*} is '$got', not '${pair#*=}'"
      done
      # Each program says what it is: the description begins with its name.
      got=$(version_value "$strings" FileDescription)
      [[ $got == "$program: "?* ]] || fail "$exe: FileDescription is '$got'"
    fi
  done
  finish
  ;;
zip)
  zip=$build/ponzo-windows.zip
  [[ -s $zip ]] || { fail "$zip is missing"; finish; }
  listed=$(cd "$work" && cmake -E tar tf "$zip" | sort)
  [[ $listed == "$(printf '%s\n' "${files[@]}" | sort)" ]] ||
    fail "the zip holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$(printf '%s\n' "${files[@]}")"
  mkdir "$work/unpacked"
  (cd "$work/unpacked" && cmake -E tar xf "$zip")
  for f in "${files[@]}"; do
    cmp -s "$stage/$f" "$work/unpacked/$f" || fail "$f in the zip differs from the build's"
  done
  # Unpacked anywhere, a program runs in place: it needs no DLL beyond Windows' own.
  (cd "$work/unpacked" && "${wine_run[@]}" ponzo-render.exe --test t.bmp >"$work/out" 2>&1) ||
    fail "ponzo-render.exe from the zip failed: $(cat "$work/out")"
  [[ $(stat -c %s "$work/unpacked/t.bmp" 2>/dev/null) == 480054 ]] || fail "ponzo-render.exe from the zip wrote no BMP"
  finish
  ;;
installer) ;;
*) echo "usage: package_test.sh BUILD resources|zip|installer VERSION SHORTCUT_TARGET" >&2; exit 2 ;;
esac

# --- The installer ---------------------------------------------------------------
setup=$build/ponzo-setup.exe
[[ -s $setup ]] || { fail "$setup is missing"; finish; }
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ponzo'
start_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
shortcut="$start_menu/ponzo.lnk"
has_window=false
[[ " ${programs[*]} " == *" ponzo "* ]] && has_window=true
# A folder's place in the prefix: C:\a\b is drive_c/a/b.
unix_path() { local p=${1#[Cc]:\\}; echo "$prefix/drive_c/${p//\\//}"; }
wine_quiet() { "${wine_run[@]}" "$@" </dev/null 2>"$work/wine-err"; }
# The entry as reg exports it (UTF-16: reg query's listing would turn the
# folder's Japanese into question marks).
registry() {
  rm -f "$work/entry.reg"
  wine_quiet reg export "$key" "Z:${work//\//\\}\\entry.reg" /y >/dev/null &&
    iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r'
}
# registry_value TEXT NAME: one value of the export, a string unquoted and
# unescaped, a number as dword:HEX.
registry_value() {
  local line
  line=$(grep -m1 "^\"$2\"=" <<<"$1") || return 0
  line=${line#*\"=}
  if [[ $line == \"*\" ]]; then
    sed -e 's/^"//; s/"$//; s/\\\(.\)/\1/g' <<<"$line"
  else
    echo "$line"
  fi
}
# run_setup ARGS: the installer, started as one types it into a command prompt: /D= must
# reach it unquoted, blanks and all, which only cmd's own command line does.
run_setup() { (cd "$(dirname "$setup")" && wine_quiet cmd /c "$(basename "$setup") $*"); }

# The prefix is shared with the other Windows tests and kept between runs: anything
# a run that failed half-way left behind is cleared first.
clean_prefix() {
  wine_quiet reg delete "$key" /f >/dev/null || true
  rm -rf "$(unix_path 'C:\Program Files\ponzo')" "$(unix_path 'C:\ponzo test')" "$shortcut"
}
clean_prefix
trap 'clean_prefix; rm -rf "$work"' EXIT

# wait_until WHAT TEST...: uninstall.exe copies itself to a temporary folder, starts
# the copy and returns at once; what it does is waited for, with a generous limit.
wait_until() {
  local what=$1 waited=0
  shift
  until "$@"; do
    if ((waited >= 120)); then
      fail "$what had not happened after 120 s"
      return
    fi
    sleep 1
    waited=$((waited + 1))
  done
}
uninstalled() {
  [[ $(ls -A "$1" 2>/dev/null) == "$2" && ! -e $shortcut ]] && ! wine_quiet reg query "$key" >/dev/null
}

# uninstall DIR [LEFT]: runs DIR\uninstall.exe /S and waits until the entry, the
# shortcut and the folder are gone, or the folder holds only LEFT, a file of the
# user's.
uninstall() {
  local dir=$1 left=${2:-} unix
  unix=$(unix_path "$dir")
  wine_quiet "$dir\\uninstall.exe" /S || fail "uninstall.exe /S in $dir failed: $(cat "$work/wine-err")"
  wait_until "uninstall.exe's end in $dir" uninstalled "$unix" "$left"
  for f in "${files[@]}" uninstall.exe; do
    [[ ! -e "$unix/$f" ]] || fail "uninstall.exe left $f"
  done
  if [[ -z $left ]]; then
    [[ ! -e $unix ]] || fail "uninstall.exe left $dir"
  else
    [[ $(ls -A "$unix" 2>/dev/null) == "$left" ]] || fail "the user's $left did not stay alone in $dir"
  fi
  [[ ! -e $shortcut ]] || fail "uninstall.exe left the Start-menu shortcut"
  if wine_quiet reg query "$key" >/dev/null; then fail "uninstall.exe left the registry entry"; fi
}

# check_installed DIR: what an install into DIR must have left.
check_installed() {
  local dir=$1 unix
  unix=$(unix_path "$dir")
  # The files as built, no more and no fewer.
  for f in "${files[@]}"; do
    cmp -s "$stage/$f" "$unix/$f" || fail "$dir\\$f is missing or differs from the build's"
  done
  [[ -s "$unix/uninstall.exe" ]] || fail "$dir\\uninstall.exe is missing"
  local extra
  extra=$(comm -13 <(printf '%s\n' "${files[@]}" uninstall.exe | sort) <(ls -A "$unix" | sort))
  [[ -z $extra ]] || fail "$dir holds files it should not: $extra"

  local listing
  listing=$(registry) || { fail "no registry entry $key: $(cat "$work/wine-err")"; return; }
  local expected=(
    "DisplayName=ponzo"
    "DisplayVersion=$version"
    "Publisher=ponzo project"
    "InstallLocation=$dir"
    "UninstallString=\"$dir\\uninstall.exe\""
    "QuietUninstallString=\"$dir\\uninstall.exe\" /S"
    "NoModify=dword:00000001"
    "NoRepair=dword:00000001"
  )
  if $has_window; then expected+=("DisplayIcon=$dir\\ponzo.exe,0"); fi
  for pair in "${expected[@]}"; do
    got=$(registry_value "$listing" "${pair%%=*}")
    [[ $got == "${pair#*=}" ]] || fail "registry ${pair%%=*} is '$got', not '${pair#*=}'"
  done
  # The icon is one of the installed programs'.
  icon=$(registry_value "$listing" DisplayIcon)
  [[ $icon == "$dir\\"*.exe,0 && -f "$unix/$(basename "${icon//\\//}" ,0)" ]] ||
    fail "registry DisplayIcon '$icon' names no installed program"
  # EstimatedSize in KiB: the files' sizes, give or take a KiB per file.
  local size bytes=0 f
  size=$(registry_value "$listing" EstimatedSize)
  for f in "$unix"/*; do if [[ -f $f ]]; then bytes=$((bytes + $(stat -c %s "$f"))); fi; done
  if [[ $size != dword:* ]] || ((16#${size#dword:} * 1024 < bytes - 1024 * (${#files[@]} + 1))) ||
     ((16#${size#dword:} * 1024 > bytes + 1024 * (${#files[@]} + 1))); then
    fail "registry EstimatedSize is $size, the files hold $bytes bytes"
  fi

  if $has_window; then
    [[ -s $shortcut ]] || fail "no Start-menu shortcut at $shortcut"
    # The shortcut as the shell reads it: it starts the installed ponzo.exe in its
    # folder, with its icon.
    wine_quiet "$shortcut_target" 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\ponzo.lnk' >"$work/link" ||
      fail "the Start-menu shortcut cannot be read: $(cat "$work/wine-err")"
    for pair in "target=$dir\\ponzo.exe" "folder=$dir" "icon=$dir\\ponzo.exe,0"; do
      grep -qxF -- "$pair" <(tr -d '\r' <"$work/link") ||
        fail "the Start-menu shortcut has no $pair: $(tr '\n' ' ' <"$work/link")"
    done
  else
    [[ ! -e $shortcut ]] || fail "a Start-menu shortcut without ponzo.exe"
  fi

  # The installed programs run from their folder.
  for program in "${programs[@]}"; do
    [[ $program == ponzo ]] && continue
    wine_quiet "$dir\\$program.exe" --help >"$work/help" ||
      fail "$dir\\$program.exe --help failed: $(cat "$work/wine-err")"
    grep -q "$program" "$work/help" || fail "$dir\\$program.exe --help printed: $(head -3 "$work/help")"
  done
}

# 1. Into a folder of one's own, with blanks and Japanese in its name; then the
#    same setup again without /D, as an update: it goes where the first one went.
#    Then a second copy elsewhere, and both removed.
dir='C:\ponzo test\実験 1'
run_setup /S "/D=$dir" || fail "ponzo-setup.exe /S /D=$dir failed: $(cat "$work/wine-err")"
check_installed "$dir"
run_setup /S || fail "ponzo-setup.exe /S over an install failed: $(cat "$work/wine-err")"
[[ ! -e "$(unix_path 'C:\Program Files\ponzo')" ]] || fail "the update went to C:\\Program Files\\ponzo, not $dir"
check_installed "$dir"
# A second copy in another folder takes the entry and the shortcut; removing the
# first copy then removes its own files alone.
second='C:\ponzo test\second'
run_setup /S "/D=$second" || fail "ponzo-setup.exe /S /D=$second failed: $(cat "$work/wine-err")"
check_installed "$second"
wine_quiet "$dir\\uninstall.exe" /S || fail "uninstall.exe /S in $dir failed: $(cat "$work/wine-err")"
wait_until "the first copy's removal" test ! -e "$(unix_path "$dir")"
check_installed "$second"
uninstall "$second"
[[ -d "$(unix_path 'C:\ponzo test')" ]] || fail "uninstall.exe removed the folder above $second"

# 2. By default into C:\Program Files\ponzo. A file of the user's in the folder is
#    not the installer's: it stays, and the folder with it.
dir='C:\Program Files\ponzo'
run_setup /S || fail "ponzo-setup.exe /S failed: $(cat "$work/wine-err")"
check_installed "$dir"
echo "notes" >"$(unix_path "$dir")/notes.txt" || fail "could not write notes.txt into $dir"
uninstall "$dir" notes.txt

finish
