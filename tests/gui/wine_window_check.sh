#!/usr/bin/env bash
# Starts a Windows program of the build under Wine as a user would (no
# arguments, or one replay file) and checks the windows it shows with
# window_probe.exe, then closes them and expects the program to end with 0.
#
#   wine_window_check.sh STATE WINE64 WINDOWS_DIR PROGRAM TITLE [REPLAY ROWS TEXT...]
#
# PROGRAM is a file of WINDOWS_DIR (the build) or an absolute path (an
# installed copy); the probe is taken from the build.
#
# With REPLAY (copied into a fresh folder as race.vcr and passed as
# "PROGRAM race.vcr"): the add-laps dialog opens over the main window with the
# file, shows each TEXT and lists ROWS laps.
set -euo pipefail
state=$1 wine64=$2 windir=$3 program=$4 title=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
probe=$windir/tests/gui/window_probe.exe
run() { bash "$here/wine_display.sh" run "$state" "$wine64" "$@"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
if [ $# -gt 0 ]; then
  cp "$1" "$work/race.vcr"
  rows=$2
  shift 2
  args=(race.vcr)
fi
cd "$work"
[[ $program == /* ]] || program=$windir/$program
run "$program" "${args[@]}" >"$work/program.log" 2>&1 &
pid=$!

status=0
if [ ${#args[@]} -gt 0 ]; then
  texts=(--text race.vcr)
  for t in "$@"; do texts+=(--text "$t"); done
  run "$probe" "Add Laps" --wait 60 "${texts[@]}" --rows "$rows" --close || status=1
fi
run "$probe" "$title" --wait 60 --close || status=1

# The program ends once its windows are closed.
for _ in $(seq 300); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
if kill -0 $pid 2>/dev/null; then
  echo "$program still runs after its windows were closed"
  kill $pid
  status=1
fi
wait $pid || { echo "$program ended with $?"; status=1; }
cat "$work/program.log"
exit $status
