#!/usr/bin/env bash
# Builds libdeflate for 64-bit Windows (static) with MinGW-w64 from Debian's own
# source package, the version the Linux build links, and keeps it in a cache
# outside the build tree, so the Windows programs compress and inflate with the
# same library as the Linux ones (and write the same bytes). Prints the
# installed prefix (include/, lib/libdeflate.a) on the last line of stdout.
#
#   scripts/build-libdeflate-mingw.sh           build when missing, print the prefix
#   scripts/build-libdeflate-mingw.sh --print-prefix   only print where the prefix goes
#
# The cache folder is keyed by the version, the flags and the compiler version.
# QUORVEL_CACHE_DIR overrides the cache root (default ~/.cache/quorvel).
set -euo pipefail

print_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --print-prefix) print_only=1; shift ;;
    -j|-j*) [ "$1" = -j ] && shift; shift ;;  # one small library: make's default will do
    *) echo "usage: $0 [--print-prefix]" >&2; exit 2 ;;
  esac
done

die() { echo "build-libdeflate-mingw: $*" >&2; exit 1; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=debian-source.sh
. "$here/debian-source.sh"

host=x86_64-w64-mingw32
cc=$host-gcc-posix
command -v "$cc" >/dev/null || die "$cc not found (install gcc-mingw-w64-x86-64)"

version=$(dpkg-query -W -f='${Version}' libdeflate-dev 2>/dev/null || true)
[ -n "$version" ] || die "libdeflate-dev is not installed; run scripts/install-deps.sh"
upstream=${version%%-*}   # 1.14-1 -> 1.14
upstream=${upstream#*:}

cflags="-O2"
compiler_id=$($cc --version | head -n1)
key=$(printf '%s\n' "$version" "$cflags" "$compiler_id" | sha256sum | cut -c1-12)
cache_root=${QUORVEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}
prefix=$cache_root/libdeflate-mingw-$upstream-$key
if [ $print_only = 1 ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache_root"
if [ -f "$prefix/lib/libdeflate.a" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per cache; whoever waits finds the finished prefix.
exec 9>"$cache_root/libdeflate-mingw.lock"
if ! flock -n 9; then
  echo "build-libdeflate-mingw: another run is building it; waiting" >&2
  flock 9
fi
if [ -f "$prefix/lib/libdeflate.a" ]; then
  echo "$prefix"
  exit 0
fi

work=$prefix.build
rm -rf "$work"
mkdir -p "$work"
echo "build-libdeflate-mingw: building libdeflate $version into $prefix" >&2
debian_unpack libdeflate "$version" "$work"
make -C "$work/src" CC="$cc" AR="$host-ar" CFLAGS="$cflags" libdeflatestatic.lib >"$work/make.log" 2>&1 ||
  { tail -n 40 "$work/make.log" >&2; die "the build failed (log above)"; }

stage=$work/stage
mkdir -p "$stage/include" "$stage/lib" "$stage/share/doc/libdeflate"
cp "$work/src/libdeflate.h" "$stage/include/"
cp "$work/src/libdeflatestatic.lib" "$stage/lib/libdeflate.a"
cp "$work/src/COPYING" "$stage/share/doc/libdeflate/"
mv -T "$stage" "$prefix"
rm -rf "$work"
echo "build-libdeflate-mingw: done" >&2
echo "$prefix"
