#!/usr/bin/env bash
# Takes the README's pictures of the windows under a virtual display:
#   scripts/screenshots.sh BUILDDIR
# writes docs/main-window-empty.png, docs/main-window-laps.png and
# docs/add-laps-dialog.png, the chart views docs/chart-*.png and the SVG chart
# rendered to PNG, and the session report in Chromium (docs/report-*.png).
# Needs xvfb-run, ImageMagick's import and rsvg-convert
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

# The session report of a generated race in headless Chromium: wide and
# light, and at the width of a phone and dark.
generator="$build/bench/quorvel-gen"
if [ -x "$generator" ] && [ -x "$build/quorvel" ] && command -v chromium >/dev/null; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$generator" --quiet --drivers 12 --minutes 20 --seed 7 "$work/Sprint race.vcr"
  "$build/quorvel" -input "$work/Sprint race.vcr" -report "$work/report.html" -log "$work/quorvel.log"
  browser=(chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
           --disable-component-update --disable-sync --hide-scrollbars)
  [ "$(id -u)" -eq 0 ] && browser+=(--no-sandbox)
  "${browser[@]}" --user-data-dir="$work/profile1" --window-size=1280,1700 \
    --screenshot="$PWD/docs/report-wide.png" "file://$work/report.html" 2>/dev/null
  "${browser[@]}" --user-data-dir="$work/profile2" --window-size=390,1500 --force-dark-mode \
    --screenshot="$PWD/docs/report-phone-dark.png" "file://$work/report.html" 2>/dev/null
else
  echo "report pictures skipped: they need $generator, $build/quorvel and chromium" >&2
fi
