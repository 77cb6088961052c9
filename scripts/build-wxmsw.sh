#!/usr/bin/env bash
# Builds wxWidgets for 64-bit Windows (wxMSW, static, only what the window layer
# uses) with MinGW-w64 from Debian's own source package, and keeps it in a cache
# outside the build tree. Prints the installed prefix on the last line of stdout.
#
#   scripts/build-wxmsw.sh [-j N]        build when missing, print the prefix
#   scripts/build-wxmsw.sh --print-prefix   only print where the prefix goes
#
# The cache folder is keyed by the wxWidgets version, the configure options and
# the compiler version, so a second run on the same machine costs nothing.
# QUORVEL_CACHE_DIR overrides the cache root (default ~/.cache/quorvel).
set -euo pipefail

jobs=2
print_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --print-prefix) print_only=1; shift ;;
    -j) jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    *) echo "usage: $0 [-j N] [--print-prefix]" >&2; exit 2 ;;
  esac
done

die() { echo "build-wxmsw: $*" >&2; exit 1; }

host=x86_64-w64-mingw32
cc=$host-gcc-posix     # the -posix compilers: std::thread and std::mutex need them
cxx=$host-g++-posix
command -v "$cxx" >/dev/null || die "$cxx not found (install g++-mingw-w64-x86-64)"

# The same wxWidgets as the Linux build uses.
wx_version=$(dpkg-query -W -f='${Version}' libwxgtk3.2-dev 2>/dev/null || true)
[ -n "$wx_version" ] || die "libwxgtk3.2-dev is not installed; run scripts/install-deps.sh"
wx_upstream=${wx_version%%+*}      # 3.2.2+dfsg-2 -> 3.2.2
wx_upstream=${wx_upstream#*:}

configure_options=(
  --host=$host --build="$(gcc -dumpmachine)"
  --with-msw --disable-shared --enable-pch
  --with-zlib=sys --without-libpng --without-libjpeg --without-libtiff --without-expat
  --without-liblzma --without-opengl --disable-svg
  --disable-webview --disable-mediactrl --disable-xrc --disable-html --disable-htmlhelp
  --disable-stc --disable-richtext --disable-propgrid --disable-ribbon --disable-aui
  --disable-sockets --disable-webrequest --disable-debugreport
)
compiler_id="$($cxx --version | head -n1) / $($cc --version | head -n1)"
key=$(printf '%s\n' "$wx_version" "${configure_options[@]}" "$compiler_id" | sha256sum | cut -c1-12)

cache_root=${QUORVEL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel}
prefix=$cache_root/wxmsw-$wx_upstream-$key
if [ $print_only = 1 ]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache_root"

if [ -x "$prefix/bin/wx-config" ]; then
  echo "$prefix"
  exit 0
fi

# One build at a time per cache; whoever waits finds the finished prefix.
exec 9>"$cache_root/wxmsw.lock"
if ! flock -n 9; then
  echo "build-wxmsw: another run is building wxMSW; waiting for it" >&2
  flock 9
fi
if [ -x "$prefix/bin/wx-config" ]; then
  echo "$prefix"
  exit 0
fi

# The build folder is kept when a run fails or is stopped: the next run goes
# on where it ended. It goes once the prefix is in place.
work=$prefix.build
mkdir -p "$work"
echo "build-wxmsw: building wxMSW $wx_version into $prefix (takes about 20 minutes of CPU once)" >&2

# --- Fetch Debian's source package with apt's own tools and a private source
# list; the system's apt configuration stays untouched.
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$codename" ] || die "cannot tell the Debian release from /etc/os-release"
archive_uri=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # deb822 stanzas: the URIs of a stanza that carries the release's main suite
  archive_uri=$(awk -v suite="$codename" '
    BEGIN { RS=""; FS="\n" }
    {
      uris=""; ok=0
      for (i = 1; i <= NF; i++) {
        if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uris=u[1] }
        if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == suite) ok=1 }
      }
      if (ok && uris != "") { print uris; exit }
    }' "$f")
  [ -n "$archive_uri" ] && break
done
if [ -z "$archive_uri" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    archive_uri=$(awk -v suite="$codename" '
      $1 == "deb" || $1 == "deb-src" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit }
      }' "$f")
    [ -n "$archive_uri" ] && break
  done
fi
[ -n "$archive_uri" ] || die "no Debian archive for '$codename' found in the apt configuration (/etc/apt)"

if [ ! -f "$work/obj/Makefile" ]; then
rm -rf "$work"/apt "$work"/src "$work"/obj "$work"/*.tar.* "$work"/*.dsc
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat > "$apt_dir/src.sources" <<EOF
Types: deb-src
URIs: $archive_uri
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir"
          -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
          -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
          -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1)
if ! apt-get "${apt_opts[@]}" -q update >"$work/apt.log" 2>&1 ||
   ! (cd "$work" && apt-get "${apt_opts[@]}" -q source --download-only "wxwidgets3.2=$wx_version" >>"$work/apt.log" 2>&1); then
  cat "$work/apt.log" >&2
  die "cannot fetch the source of wxwidgets3.2 $wx_version from $archive_uri (network or archive unreachable?)"
fi
orig=$(ls "$work"/wxwidgets3.2_"$wx_upstream"*.orig.tar.* 2>/dev/null | head -n1)
[ -n "$orig" ] || die "the fetched source package holds no upstream tarball"

mkdir "$work/src"
tar -xf "$orig" -C "$work/src" --strip-components=1

# --- Configure, build, install at the final path (wx-config holds absolute
# paths), staged under DESTDIR and moved into place in one rename.
mkdir "$work/obj"
cd "$work/obj"
../src/configure "${configure_options[@]}" --prefix="$prefix" CC="$cc" CXX="$cxx" >"$work/configure.log" 2>&1 ||
  { tail -n 40 "$work/configure.log" >&2; rm -rf "$work/obj"; die "configure failed (log above)"; }
fi
cd "$work/obj"
make -j"$jobs" >>"$work/make.log" 2>&1 || { tail -n 60 "$work/make.log" >&2; die "the build failed (log above)"; }
rm -rf "$work/stage"
make install DESTDIR="$work/stage" >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; die "install failed"; }
# the licences travel with the programs that link this library
mkdir -p "$work/stage$prefix/share/doc/wxWidgets"
cp ../src/docs/licence.txt ../src/docs/lgpl.txt "$work/stage$prefix/share/doc/wxWidgets/" 2>/dev/null || true
# bin/wx-config links to its final place, so it is looked for where it points
[ -f "$work/stage$prefix/lib/wx/config/$host-msw-unicode-static-${wx_upstream%.*}" ] ||
  die "the install holds no wx-config"
mv -T "$work/stage$prefix" "$prefix"
cd "$cache_root"
rm -rf "$work"
echo "build-wxmsw: done" >&2
echo "$prefix"
