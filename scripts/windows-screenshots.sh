#!/usr/bin/env bash
# Takes the README's pictures of the Windows build's windows under Wine:
#   scripts/windows-screenshots.sh WINDOWS_BUILDDIR
# writes docs/windows-main-window-empty.png, docs/windows-main-window-laps.png
# and docs/windows-add-laps-dialog.png. Needs wine64, Xvfb and ImageMagick's
# import. The program asks for each picture with docs/NAME.png.rect (the
# window's place); this script takes it from the virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/windows-screenshots.sh WINDOWS_BUILDDIR}
cmake --build "$build" --target quorvel_screenshots -j"$(nproc)"
program="$build/tests/gui/quorvel_screenshots.exe"
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
for tool in "$wine64" Xvfb import; do
  command -v "$tool" >/dev/null || { echo "screenshots need $tool" >&2; exit 1; }
done
state=$(realpath "$build")/screenshots-display
export WINEPREFIX=$(realpath "$build")/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=
display="tests/gui/wine_display.sh"
bash "$display" start "$state"
trap '"$wineserver" -k 2>/dev/null || true; bash "$display" stop "$state"' EXIT
bash "$display" prefix "$state" "$wine64" "$WINEPREFIX"
DISPLAY=$(cat "$state/display")
export DISPLAY

mkdir -p docs
rm -f docs/*.rect
"$wine64" "$program" docs &
pid=$!
while kill -0 $pid 2>/dev/null; do
  for request in docs/*.png.rect; do
    [ -e "$request" ] || continue
    picture=${request%.rect}
    import -window root -crop "$(cat "$request")" +repage "$picture.tmp.png"
    mv "$picture.tmp.png" "$picture"
    rm "$request"
  done
  sleep 0.2
done
wait $pid
