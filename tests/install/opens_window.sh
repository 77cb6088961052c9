# Sourced by the install tests. opens_window PROGRAM TITLE FOLDER: PROGRAM,
# started without arguments on a virtual display of its own, shows a window
# titled TITLE within 20 seconds (it is then ended). Its settings and output
# go to FOLDER. Needs xvfb-run and xwininfo (Debian packages xvfb, x11-utils).
opens_window() {
  ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    XDG_CONFIG_HOME="$3" "$1" >"$3/window.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      if xwininfo -root -tree 2>/dev/null | grep -qF "\"$2\""; then
        kill "$pid"; wait "$pid" 2>/dev/null; exit 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1' _ "$1" "$2" "$3" ||
    { cat "$3/window.log" >&2; return 1; }
}

# The window title of each program.
declare -A window_title=([quorvel]="Quorvel - rFactor 1" [quorvel-gsc]="Quorvel - Game Stock Car"
                         [quorvel-rf2]="Quorvel - rFactor 2")
