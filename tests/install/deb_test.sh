#!/usr/bin/env bash
# deb_test.sh BUILDDIR: the Debian package of the three programs, made from
# the build as `make deb` makes it (cpack, prefix /usr): what it holds, what
# lintian says of it (where lintian is there), and that it installs and
# removes cleanly, with dpkg in a root folder of its own (the system's
# packages are left alone; its dependencies are the system's).
set -uo pipefail
build=$1
source "$(dirname "$0")/opens_window.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" \
  -D CPACK_INSTALL_PREFIX=/usr -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/package/quorvel_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no package made"; exit 1; }
echo "package: $(basename "$deb")"

# --- What it holds.
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for file in /usr/bin/quorvel /usr/bin/quorvel-gsc /usr/bin/quorvel-rf2 \
            /usr/share/applications/quorvel.desktop /usr/share/applications/quorvel-gsc.desktop \
            /usr/share/applications/quorvel-rf2.desktop \
            /usr/share/icons/hicolor/48x48/apps/quorvel.png /usr/share/icons/hicolor/128x128/apps/quorvel.png \
            /usr/share/mime/packages/quorvel.xml /usr/share/man/man1/quorvel.1.gz \
            /usr/share/man/man1/quorvel-gsc.1.gz /usr/share/man/man1/quorvel-rf2.1.gz \
            /usr/share/doc/quorvel/copyright /usr/share/doc/quorvel/changelog.gz \
            /usr/lib/quorvel/window/quorvel.so /usr/lib/quorvel/window/quorvel-gsc.so \
            /usr/lib/quorvel/window/quorvel-rf2.so; do
  grep -qx "$file" <<<"$contents" || fail "the package holds no $file"
done
outside=$(grep -v -E '^/usr/(bin|share|lib/quorvel)(/|$)|^/(usr/|usr/lib/)?$' <<<"$contents" || true)
[ -z "$outside" ] || fail "files outside /usr/bin, /usr/lib/quorvel and /usr/share: $outside"
grep -q '^/usr/share/mime/mime.cache$\|^/usr/share/mime/globs' <<<"$contents" &&
  fail "the package holds the desktop's MIME cache (the package manager's to build)"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/quorvel-rf2.desktop | grep -qx 'Exec=/usr/bin/quorvel-rf2 %f' ||
  fail "quorvel-rf2.desktop does not start /usr/bin/quorvel-rf2"
control=$(dpkg-deb -f "$deb")
grep -qx 'Package: quorvel' <<<"$control" || fail "the package is not called quorvel"
grep -q '^Depends:.*libwxgtk3.2' <<<"$control" || fail "the package does not depend on wxWidgets: $control"

# --- lintian: no error and no warning.
if command -v lintian >/dev/null; then
  report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges')
  [ -n "$report" ] && echo "$report"
  grep -q '^[EW]: ' <<<"$report" && fail "lintian finds errors or warnings"
else
  echo "lintian is not there: not checked"
fi

# --- Installed and removed with dpkg, in a root folder of its own.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$root" --force-not-root --log=/dev/null "$@"; }
dpkg_root --force-depends -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i"; }
dpkg_root -s quorvel 2>/dev/null | grep -qx 'Status: install ok installed' || fail "dpkg does not list quorvel as installed"
for program in quorvel quorvel-gsc quorvel-rf2; do
  [ -x "$root/usr/bin/$program" ] || fail "dpkg -i put no /usr/bin/$program"
done
# The installed programs run (the command line needs no display).
for program in quorvel quorvel-gsc quorvel-rf2; do
  rm -f "$work/run.log"
  "$root/usr/bin/$program" -help -log "$work/run.log" >/dev/null 2>&1
  grep -q "Usage:" "$work/run.log" 2>/dev/null || fail "the installed $program did not run"
done
# ... and open their windows, from the modules in /usr/lib/quorvel/window.
for program in quorvel quorvel-gsc quorvel-rf2; do
  opens_window "$root/usr/bin/$program" "${window_title[$program]}" "$work" ||
    fail "the installed $program opened no window \"${window_title[$program]}\""
done
dpkg_root -r quorvel >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o -print | grep -v -x -E '\.|\./var|\./var/lib')
[ -z "$left" ] || fail "left after dpkg -r: $left"
dpkg_root -s quorvel 2>/dev/null | grep -q 'Status: install ok installed' && fail "dpkg still lists quorvel as installed"

[ "$failures" -eq 0 ] && echo "Debian package test passed"
exit $((failures > 0))
