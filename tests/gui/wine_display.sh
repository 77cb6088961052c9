#!/usr/bin/env bash
# The virtual display the Windows programs' tests share under Wine.
#
#   wine_display.sh start STATE          start Xvfb on a free display; STATE/display holds its name
#   wine_display.sh stop STATE           stop it
#   wine_display.sh run STATE PROGRAM... run PROGRAM (wine64 ...) on that display
#   wine_display.sh prefix STATE WINE64 PREFIX   make the Wine prefix once, on that display
#
# Wine keeps one desktop per prefix: every Wine process of a test run uses the
# same display, so it lives as long as the run (a ctest fixture) and the
# programs find it in STATE.
set -euo pipefail
command=$1
state=$2
shift 2
mkdir -p "$state"
case "$command" in
  start)
    if [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then exit 0; fi
    rm -f "$state/display"
    # -displayfd: Xvfb picks a free display and writes its number.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display.tmp" \
      </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do
      if [ -s "$state/display.tmp" ]; then
        echo ":$(head -n1 "$state/display.tmp")" >"$state/display"
        exit 0
      fi
      kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    exit 1
    ;;
  stop)
    if [ -f "$state/xvfb.pid" ]; then
      kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
      rm -f "$state/xvfb.pid" "$state/display"
    fi
    ;;
  run)
    [ -s "$state/display" ] || { echo "no virtual display (wine.display did not run)" >&2; exit 1; }
    DISPLAY=$(cat "$state/display")
    export DISPLAY
    exec "$@"
    ;;
  prefix)
    wine64=$1
    prefix=$2
    [ -s "$state/display" ] && DISPLAY=$(cat "$state/display") && export DISPLAY
    export WINEPREFIX=$prefix
    # A Wine left running in this prefix by an earlier run keeps its desktop on
    # that run's display, which may be gone: the windows of this run would fail
    # to open. This run starts its own.
    if [ -d "$prefix" ]; then
      wineserver=$(dirname "$wine64")/wineserver
      "$wineserver" -k 2>/dev/null || true
      "$wineserver" -w 2>/dev/null || true
    fi
    # Wine's helper processes keep their standard streams open, hence the file.
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine64" wineboot --init >"$prefix.log" 2>&1 </dev/null
    fi
    # Without a window manager Wine waits about two seconds on every window
    # that hides or closes, unless it leaves the windows unmanaged.
    if ! grep -q '^"Managed"="N"' "$prefix/user.reg" 2>/dev/null; then
      "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$prefix.log" 2>&1 </dev/null
    fi
    # One Wine for the whole run, its desktop up before the tests start: the
    # first window test would otherwise race the golden runs' programs for
    # the starting Wine and find no desktop to open its windows on (wine.stop
    # ends it).
    wineserver=$(dirname "$wine64")/wineserver
    "$wineserver" -p 2>/dev/null || true
    # A plain wineboot brings the desktop up and returns (an "explorer" with
    # arguments opens a file browser window and waits for it to be closed).
    "$wine64" wineboot >>"$prefix.log" 2>&1 </dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop|run|prefix STATE [ARGS...]" >&2
    exit 2
    ;;
esac
