#!/usr/bin/env bash
# The Windows packages under Wine: the zip holds what it should, the programs
# need no DLL beside them and each has a version resource of its own, a silent
# install (for the user, then for all users) puts the three programs, the
# Start menu entries, the "Apps" entry and the file type (an "Open with" entry
# per program, the double-click's program as chosen) where it says, the
# installed programs start, and the silent uninstall leaves nothing behind but
# the user's window settings.
#
#   windows_package_test.sh STATE WINE64 WINDOWS_DIR VERSION REPLAY [LICENCE...]
# (WINEPREFIX set; STATE is the shared virtual display, REPLAY a replay with 4 laps,
# each LICENCE a further file the packages' licences/ must hold)
set -euo pipefail
state=$1 wine64=$2 windir=$3 version=$4 replay=$5
shift 5
licences=("$@")
here=$(cd "$(dirname "$0")" && pwd)
display="$here/../gui/wine_display.sh"
check="$here/../gui/wine_window_check.sh"
setup=$windir/Quorvel-$version-setup.exe
zip=$windir/Quorvel-$version-windows-x64.zip
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { bash "$display" run "$state" "$wine64" "$@"; }
# What reg query prints of a key (or one value), nothing when it is missing
# (Wine's reg says so on standard output, and ends with 1).
reg_has() {
  local out
  out=$(run reg query "$1" ${2:+/v "$2"} 2>/dev/null) || return 0
  printf '%s\n' "$out" | tr -d '\r'
}

[ -f "$setup" ] || { echo "no $setup"; exit 1; }
[ -f "$zip" ] || { echo "no $zip"; exit 1; }

# --- The zip, and what the programs need at run time.
listing=$(unzip -Z1 "$zip")
for f in quorvel.exe quorvel-gsc.exe quorvel-rf2.exe README.txt licences/wxWidgets.txt licences/zlib.txt \
         "${licences[@]/#/licences/}"; do
  grep -qx "Quorvel/$f" <<<"$listing" || fail "the zip holds no Quorvel/$f"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
declare -A games=([quorvel]="rFactor and ARCA" [quorvel-gsc]="Game Stock Car" [quorvel-rf2]="rFactor 2")
for exe in quorvel.exe quorvel-gsc.exe quorvel-rf2.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$work/zip/Quorvel/$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  # Only the system's own DLLs
  extra=$(grep -v -x -E '(kernel32|user32|gdi32|comdlg32|winmm|shell32|shlwapi|comctl32|ole32|oleaut32|uuid|rpcrt4|advapi32|version|ws2_32|wininet|winhttp|oleacc|uxtheme|msvcrt|imm32|dwmapi|api-ms-win-[a-z0-9-]+)\.dll|winspool\.drv' <<<"$dlls" || true)
  [ -z "$extra" ] || fail "$exe needs DLLs beside it: $extra"
  texts=$(strings -el -n 3 "$work/zip/Quorvel/$exe")
  grep -qx "$version" <<<"$texts" || fail "$exe has no version resource with $version"
  # Each program tells Explorer which it is.
  name=${exe%.exe}
  for pair in "FileDescription|Quorvel for ${games[$name]}" "InternalName|$name" "OriginalFilename|$exe"; do
    grep -A1 -x "${pair%%|*}" <<<"$texts" | tail -n 1 | grep -qx "${pair#*|}" ||
      fail "$exe: ${pair%%|*} is not \"${pair#*|}\""
  done
done

# --- Install, look, start, uninstall, look again; for the user, then for all users.
# The programs' settings start empty, so that each program's key is seen to come from it.
run reg delete 'HKCU\Software\Quorvel' /f >/dev/null 2>&1 || true
user_dir=$WINEPREFIX/drive_c/users/$(id -un)
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path '*/Temp' -prune -o -print | sort) >"$1"
}
for mode in user machine; do
  echo "--- install for the $mode"
  if [ $mode = user ]; then
    # The double-click's program chosen on the setup's command line.
    options=(/S /DoubleClick=quorvel-rf2)
    default=Quorvel.Replay.RF2
    instdir=$user_dir/AppData/Local/Programs/Quorvel
    menu=$user_dir/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Quorvel
    hive=HKCU
  else
    options=(/S /AllUsers)
    default=Quorvel.Replay
    instdir=$WINEPREFIX/drive_c/Program\ Files/Quorvel
    menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Quorvel
    hive=HKLM
  fi
  snapshot "$work/before"
  run "$setup" "${options[@]}" || fail "the setup ended with $?"
  # NSIS of the wrong word size fails under Wine yet ends with 0: look at what it wrote.
  for f in quorvel.exe quorvel-gsc.exe quorvel-rf2.exe README.txt uninstall.exe licences/wxWidgets.txt \
           "${licences[@]/#/licences/}"; do
    [ -f "$instdir/$f" ] || fail "no $instdir/$f"
  done
  for f in "Quorvel.lnk" "Quorvel (Game Stock Car).lnk" "Quorvel (rFactor 2).lnk"; do
    [ -f "$menu/$f" ] || fail "no Start menu entry $menu/$f"
  done
  key="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quorvel"
  reg_has "$key" DisplayVersion | grep -q "REG_SZ\s*$version\$" || fail "no \"Apps\" entry with version $version ($key)"
  reg_has "$key" QuietUninstallString | grep -q 'uninstall.exe" /S' || fail "no silent uninstall in $key"
  reg_has "$hive\\Software\\Classes\\.vcr" "" | grep -q "REG_SZ\s*$default\$" || fail ".vcr is not $default in $hive"
  for progid in Quorvel.Replay:quorvel.exe Quorvel.Replay.GSC:quorvel-gsc.exe Quorvel.Replay.RF2:quorvel-rf2.exe; do
    reg_has "$hive\\Software\\Classes\\${progid%%:*}\\shell\\open\\command" | grep -q "${progid#*:}\" \"%1\"" ||
      fail "no open command for replays with ${progid#*:} in $hive"
    reg_has "$hive\\Software\\Classes\\.vcr\\OpenWithProgids" "${progid%%:*}" | grep -q "${progid%%:*}" ||
      fail "${progid%%:*} is not among the \"Open with\" entries of .vcr in $hive"
  done

  # The installed programs start with their windows.
  bash "$check" "$state" "$wine64" "$windir" "$instdir/quorvel.exe" "Quorvel - rFactor 1" ||
    fail "the installed quorvel.exe did not show its window"
  bash "$check" "$state" "$wine64" "$windir" "$instdir/quorvel-gsc.exe" "Quorvel - Game Stock Car" ||
    fail "the installed quorvel-gsc.exe did not show its window"
  bash "$check" "$state" "$wine64" "$windir" "$instdir/quorvel-rf2.exe" "Quorvel - rFactor 2" ||
    fail "the installed quorvel-rf2.exe did not show its window"
  if [ $mode = user ]; then
    # A replay opened in quorvel.exe goes into its recent files, in a settings
    # key of its own: the other programs' keys stay untouched (a program that
    # only opens and closes its window stores nothing).
    bash "$check" "$state" "$wine64" "$windir" "$instdir/quorvel.exe" "Quorvel - rFactor 1" "$replay" 4 ||
      fail "the installed quorvel.exe did not show race.vcr in the add-laps dialog"
    [ -n "$(reg_has 'HKCU\Software\Quorvel\Quorvel')" ] || fail "no settings key HKCU\Software\Quorvel\Quorvel"
    for name in quorvel-gsc quorvel-rf2; do
      [ -z "$(reg_has "HKCU\\Software\\Quorvel\\$name")" ] || fail "quorvel.exe wrote into the settings of $name"
    done
  fi
  if [ $mode = machine ]; then
    # Wine reads the machine's file types (not the user's): a replay opened the
    # way a double-click opens it starts quorvel.exe with its add-laps dialog.
    mkdir -p "$work/open"
    cp "$replay" "$work/open/race.vcr"
    run start /unix "$work/open/race.vcr" || fail "start race.vcr ended with $?"
    run "$windir/tests/gui/window_probe.exe" "Add Laps" --wait 60 --text race.vcr --rows 4 --close ||
      fail "opening race.vcr did not show it in the add-laps dialog"
    run "$windir/tests/gui/window_probe.exe" "Quorvel - rFactor 1" --wait 30 --close ||
      fail "opening race.vcr did not show the main window"
    sleep 2
  fi

  echo "--- uninstall for the $mode"
  # The window settings are the user's: a silent uninstall keeps them (one
  # with a window asks).
  settings='HKCU\Software\Quorvel\Quorvel'
  run reg add "$settings" /v PackageTest /t REG_SZ /d kept /f >/dev/null 2>&1 || fail "cannot write $settings"
  # The uninstaller copies itself away and returns at once: wait for its work,
  # the files first, the keys last.
  run "$instdir/uninstall.exe" /S || fail "the uninstaller ended with $?"
  for _ in $(seq 120); do
    [ -e "$instdir" ] || [ -n "$(reg_has "$key")" ] || break
    sleep 0.5
  done
  sleep 1
  [ ! -e "$instdir" ] || fail "$instdir is left: $(find "$instdir" | head)"
  [ ! -e "$menu" ] || fail "the Start menu folder is left"
  [ -z "$(reg_has "$key")" ] || fail "the \"Apps\" entry is left"
  for progid in Quorvel.Replay Quorvel.Replay.GSC Quorvel.Replay.RF2; do
    [ -z "$(reg_has "$hive\\Software\\Classes\\$progid")" ] || fail "$progid is left in $hive"
  done
  [ -z "$(reg_has "$hive\\Software\\Classes\\.vcr")" ] || fail ".vcr is left in $hive"
  reg_has "$settings" PackageTest | grep -q kept || fail "the silent uninstall took the settings"
  run reg delete 'HKCU\Software\Quorvel' /f >/dev/null 2>&1 || true
  snapshot "$work/after"
  left=$(comm -13 "$work/before" "$work/after")
  [ -z "$left" ] || fail "files left behind: $left"
done

[ $failures -eq 0 ] && echo "all package checks passed"
exit $((failures > 0))
