#!/usr/bin/env bash
# Takes the README's pictures of the windows under a virtual display:
#   scripts/screenshots.sh BUILDDIR
# writes docs/main-window-empty.png, docs/main-window-laps.png and
# docs/add-laps-dialog.png, the chart views docs/chart-*.png and the SVG chart
# rendered to PNG. Needs xvfb-run, ImageMagick's import and rsvg-convert
# (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/screenshots.sh BUILDDIR}
program="$build/tests/gui/quorvel_screenshots"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target quorvel_screenshots -j"$(nproc)"
fi
for tool in xvfb-run import rsvg-convert; do
  command -v "$tool" >/dev/null || { echo "screenshots need $tool" >&2; exit 1; }
done
mkdir -p docs
# GTK leaks by design; a sanitizer build would report it as a failure.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
xvfb-run -a -s "-screen 0 1280x1024x24" "$program" docs
