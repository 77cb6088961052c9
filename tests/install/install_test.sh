#!/usr/bin/env bash
# install_test.sh BUILDDIR PREFIX: installs into a temporary DESTDIR, checks
# what was installed, uninstalls, checks that nothing is left.
set -uo pipefail
build=$1
prefix=$2
source "$(dirname "$0")/opens_window.sh"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR="$stage" cmake --install "$build" >"$stage/install.log" 2>&1 || { cat "$stage/install.log"; fail "cmake --install"; }
root="$stage$prefix"

expected=(
  bin/quorvel
  bin/quorvel-gsc
  bin/quorvel-rf2
  share/applications/quorvel.desktop
  share/applications/quorvel-gsc.desktop
  share/applications/quorvel-rf2.desktop
  share/icons/hicolor/48x48/apps/quorvel.png
  share/icons/hicolor/128x128/apps/quorvel.png
  share/mime/packages/quorvel.xml
  share/man/man1/quorvel.1.gz
  lib/quorvel/window/quorvel.so
  lib/quorvel/window/quorvel-gsc.so
  lib/quorvel/window/quorvel-rf2.so
)
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "not installed: $file"
done
for program in quorvel quorvel-gsc quorvel-rf2; do
  [ -x "$root/bin/$program" ] || fail "not executable: bin/$program"
done

# The menu entries: valid, and starting the installed program with the file.
for entry in quorvel quorvel-gsc quorvel-rf2; do
  desktop="$root/share/applications/$entry.desktop"
  [ -f "$desktop" ] || continue
  report=$(desktop-file-validate "$desktop") || fail "$entry.desktop does not validate: $report"
  grep -v ': hint:' <<<"$report" | grep -q . && fail "$entry.desktop: $report"
  grep -qx "Exec=$prefix/bin/$entry %f" "$desktop" || fail "$entry.desktop: Exec is not $prefix/bin/$entry %f"
  grep -qx "Categories=Game;Utility;" "$desktop" || fail "$entry.desktop: Categories"
  grep -qx "MimeType=application/x-vcr-replay;" "$desktop" || fail "$entry.desktop: MimeType"
  grep -qx "Icon=quorvel" "$desktop" || fail "$entry.desktop: Icon"
done

# The icons are PNGs of their size.
for size in 48 128; do
  file -b "$root/share/icons/hicolor/${size}x${size}/apps/quorvel.png" | grep -q "PNG image data, $size x $size" ||
    fail "icon ${size}x${size} is not a $size px PNG"
done

# The file type: the database built from the package maps *.vcr to it, in any case.
mimedir="$stage/mime"
mkdir -p "$mimedir/packages"
cp "$root/share/mime/packages/quorvel.xml" "$mimedir/packages/"
update-mime-database "$mimedir" >/dev/null 2>&1 || fail "update-mime-database refuses the package"
grep -q "application/x-vcr-replay:\*\.vcr" "$mimedir/globs2" 2>/dev/null || fail "globs2 lacks *.vcr"
grep -q "application/x-vcr-replay:\*\.vcr:cs" "$mimedir/globs2" 2>/dev/null && fail "*.vcr is case-sensitive"

# One manual page for the three programs.
for page in quorvel-gsc quorvel-rf2; do
  [ "$(readlink "$root/share/man/man1/$page.1.gz")" = quorvel.1.gz ] || fail "$page.1.gz does not lead to quorvel.1.gz"
done
zcat "$root/share/man/man1/quorvel.1.gz" | grep -q '^quorvel, quorvel-gsc, quorvel-rf2 ' || fail "quorvel.1 does not name the three programs"

# Each menu entry has a name of its own.
names=$(grep -h '^Name=' "$root"/share/applications/quorvel*.desktop | sort | uniq -d)
[ -z "$names" ] || fail "menu entries share a name: $names"

# The installed programs run (their command-line mode needs no display).
for program in quorvel quorvel-gsc quorvel-rf2; do
  rm -f "$stage/run.log"
  "$root/bin/$program" -help -log "$stage/run.log" >/dev/null 2>&1
  grep -q "Usage:" "$stage/run.log" 2>/dev/null || fail "the installed $program did not run"
done
rm -f "$stage/run.log"

# ... and open their windows, from the modules installed beside them (which are
# read, not run).
for program in quorvel quorvel-gsc quorvel-rf2; do
  [ -x "$root/lib/quorvel/window/$program.so" ] && fail "lib/quorvel/window/$program.so is executable"
  opens_window "$root/bin/$program" "${window_title[$program]}" "$stage" ||
    fail "the installed $program opened no window \"${window_title[$program]}\""
done

# Uninstall removes every installed file.
DESTDIR="$stage" cmake --build "$build" --target uninstall >"$stage/uninstall.log" 2>&1 ||
  { cat "$stage/uninstall.log"; fail "uninstall"; }
left=$(find "$root" -type f 2>/dev/null)
[ -z "$left" ] || fail "left after uninstall: $left"

[ "$failures" -eq 0 ] && echo "install test passed"
exit $((failures > 0))
