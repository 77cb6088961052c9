#!/usr/bin/env bash
# A virtual display and a Wine prefix of their own whose desktop runs at DPI
# (Windows' LogPixels), apart from the display and prefix the other tests share:
#   wine_prefix_dpi.sh STATE WINE64 PREFIX DPI
set -euo pipefail
state=$1 wine64=$2 prefix=$3 dpi=$4
display="$(dirname "$0")/wine_display.sh"
bash "$display" start "$state"
bash "$display" prefix "$state" "$wine64" "$prefix"
export WINEPREFIX=$prefix
bash "$display" run "$state" "$wine64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >>"$prefix.log" 2>&1 </dev/null
