#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are there.
set -euo pipefail
packages=(cmake make g++ clang pkg-config zlib1g-dev libdeflate-dev libdeflate-tools libisal-dev libgtest-dev nlohmann-json3-dev libexpat1-dev
          libwxgtk3.2-dev xvfb xauth x11-utils
          desktop-file-utils shared-mime-info file
          # the Debian package (make deb: cpack finds the libraries it needs with dpkg-shlibdeps)
          dpkg-dev
          # the Windows cross build (make windows; wxWidgets for Windows is built from
          # Debian's source package by scripts/build-wxmsw.sh), its packages
          # (make windows-package) and their test run under Wine
          g++-mingw-w64-x86-64 libz-mingw-w64-dev nasm wine64 nsis unzip xz-utils
          # pictures of the windows (make screenshots, make windows-screenshots)
          imagemagick librsvg2-bin
          # the session report rendered in a real browser (tests/cli/report_browser_test.cpp)
          chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
