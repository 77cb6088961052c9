#!/usr/bin/env bash
# Builds ISA-L for 64-bit Windows (static) with MinGW-w64 and nasm from Debian's
# own source package, the version the Linux build links, and keeps it in a cache
# outside the build tree, so the Windows window inflates a large replay in
# pieces as fast as the Linux one. Prints the installed prefix
# (include/isa-l/, lib/libisal.a) on the last line of stdout.
#
#   scripts/build-isal-mingw.sh                 build when missing, print the prefix
#   scripts/build-isal-mingw.sh --print-prefix  only print where the prefix goes
#
# The library's autotools build insists on yasm for MinGW; its own Makefile.unx
# cross-builds for MinGW (arch=mingw) and takes nasm, the assembler its Windows
# build (Makefile.nmake) uses, so that one builds the library here.
#
# The cache folder is keyed by the version, the compiler's and nasm's versions.
# QUORVEL_CACHE_DIR overrides the cache root (default ~/.cache/quorvel).
set -euo pipefail

print_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --print-prefix) print_only=1; shift ;;
    -j|-j*) [ "$1" = -j ] && shift; shift ;;  # a few seconds of work: one job will do
    *) echo "usage: $0 [--print-prefix]" >&2; exit 2 ;;
  esac
done

die() { echo "build-isal-mingw: $*" >&2; exit 1; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=debian-source.sh
. "$here/debian-source.sh"

host=x86_64-w64-mingw32
cc=$host-gcc-posix
command -v "$cc" >/dev/null || die "$cc not found (install gcc-mingw-w64-x86-64)"
command -v nasm >/dev/null || die "nasm not found (install nasm)"

version=$(dpkg-query -W -f='${Version}' libisal-dev 2>/dev/null || true)
[ -n "$version" ] || die "libisal-dev is not installed; run scripts/install-deps.sh"
# The binary package libisal-dev comes from the source package libisal.
source_package=$(dpkg-query -W -f='${source:Package}' libisal-dev)
upstream=${version%%-*}   # 2.30.0-5 -> 2.30.0
upstream=${upstream#*:}

compiler_id=$($cc --version | head -n1)
nasm_id=$(nasm -v | head -n1)
key=$(printf '%s\n' "$version" "$compiler_id" "$nasm_id" | sha256sum | cut -c1-12)
cache_root=${QUORVEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}
prefix=$cache_root/isal-mingw-$upstream-$key
if [ $print_only = 1 ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache_root"
if [ -f "$prefix/lib/libisal.a" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per cache; whoever waits finds the finished prefix.
exec 9>"$cache_root/isal-mingw.lock"
if ! flock -n 9; then
  echo "build-isal-mingw: another run is building it; waiting" >&2
  flock 9
fi
if [ -f "$prefix/lib/libisal.a" ]; then
  echo "$prefix"
  exit 0
fi

work=$prefix.build
rm -rf "$work"
mkdir -p "$work"
echo "build-isal-mingw: building ISA-L $version into $prefix" >&2
debian_unpack "$source_package" "$version" "$work"
# The static library and the header that includes the others (the program
# itself includes <isa-l/igzip_lib.h>).
make -C "$work/src" -f Makefile.unx arch=mingw CC="$cc" AR="$host-ar" AS=nasm lib isa-l.h \
  >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; die "the build failed (log above)"; }

stage=$work/stage
mkdir -p "$stage/include/isa-l" "$stage/lib" "$stage/share/doc/isa-l"
# The headers Debian's libisal-dev installs: each part's extern_hdrs.
headers=$(sed -n '/^extern_hdrs/,/^$/p' "$work/src"/*/Makefile.am | grep -o 'include/[A-Za-z0-9_]*\.h' | sort -u)
[ -n "$headers" ] || die "no public headers found in the sources"
for h in $headers include/types.h; do
  cp "$work/src/$h" "$stage/include/isa-l/"
done
cp "$work/src/isa-l.h" "$stage/include/"
cp "$work/src/bin/isa-l.a" "$stage/lib/libisal.a"
cp "$work/src/LICENSE" "$stage/share/doc/isa-l/"
mv -T "$stage" "$prefix"
rm -rf "$work"
echo "build-isal-mingw: done" >&2
echo "$prefix"
