# Sourced by the scripts that build a library for Windows from Debian's own
# source package. debian_source PACKAGE VERSION DIR fetches the source package
# PACKAGE=VERSION into DIR with apt's own tools and a private source list (the
# system's apt configuration stays untouched); the caller's die() reports.

debian_archive_uri() {
  local codename uri="" f
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "cannot tell the Debian release from /etc/os-release"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # deb822 stanzas: the URIs of a stanza that carries the release's main suite
    uri=$(awk -v suite="$codename" '
      BEGIN { RS=""; FS="\n" }
      {
        uris=""; ok=0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { sub(/^URIs:[ \t]*/, "", $i); split($i, u, /[ \t]+/); uris=u[1] }
          if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] == suite) ok=1 }
        }
        if (ok && uris != "") { print uris; exit }
      }' "$f")
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ]; then
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      uri=$(awk -v suite="$codename" '
        $1 == "deb" || $1 == "deb-src" {
          i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
          if ($(i + 1) == suite) { print $i; exit }
        }' "$f")
      [ -n "$uri" ] && break
    done
  fi
  [ -n "$uri" ] || die "no Debian archive for '$codename' found in the apt configuration (/etc/apt)"
  echo "$uri"
}

debian_source() {
  local package=$1 version=$2 dir=$3 uri codename apt_dir
  uri=$(debian_archive_uri)
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  apt_dir=$dir/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/src.sources" <<EOF
Types: deb-src
URIs: $uri
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local apt_opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_dir"
                  -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
                  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
                  -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1)
  if ! apt-get "${apt_opts[@]}" -q update >"$dir/apt.log" 2>&1 ||
     ! (cd "$dir" && apt-get "${apt_opts[@]}" -q source --download-only "$package=$version" >>"$dir/apt.log" 2>&1); then
    cat "$dir/apt.log" >&2
    die "cannot fetch the source of $package $version from $uri (network or archive unreachable?)"
  fi
}

# debian_unpack PACKAGE VERSION DIR fetches the source package as above and
# unpacks its upstream tarball into DIR/src with Debian's own patches applied,
# as its package builds it.
debian_unpack() {
  local package=$1 version=$2 dir=$3 upstream orig debian_tar p
  upstream=${version%%-*}   # 2.30.0-5 -> 2.30.0
  upstream=${upstream#*:}
  debian_source "$package" "$version" "$dir"
  orig=$(ls "$dir"/"$package"_"$upstream".orig.tar.* 2>/dev/null | head -n1)
  [ -n "$orig" ] || die "the fetched source package holds no upstream tarball"
  mkdir "$dir/src"
  tar -xf "$orig" -C "$dir/src" --strip-components=1
  debian_tar=$(ls "$dir"/"$package"_"$version".debian.tar.* 2>/dev/null | head -n1)
  if [ -n "$debian_tar" ]; then
    tar -xf "$debian_tar" -C "$dir/src"
    if [ -f "$dir/src/debian/patches/series" ]; then
      while read -r p _; do
        case "$p" in ''|'#'*) continue ;; esac
        patch -d "$dir/src" -p1 -s <"$dir/src/debian/patches/$p" || die "patch $p does not apply"
      done <"$dir/src/debian/patches/series"
    fi
  fi
}
