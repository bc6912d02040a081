# Harness for tests of the real program as a user sees it. Source it from a
# bash script:
#
#   source tests/gui/harness.sh
#   gui_start_display                 # Xvfb on a display it picks + openbox
#   gui_temp_home                     # HOME in a fresh temporary folder
#   gui_launch build/release/Corvela/Corvela [args...]
#   gui_wait_window "Corvela"         # prints the window id
#   gui_key ctrl+comma; gui_click 100 200; gui_type "text"
#   gui_screenshot /tmp/shot.png      # or a part: gui_screenshot /tmp/part.png 200x100+10+20
#   gui_same_picture a.png b.png      # the same pixels
#   gui_stop                          # also runs at exit
set -u

gui_pids=()
gui_old_homes=()
gui_stop() {
  for pid in "${gui_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${gui_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  gui_pids=()
  for home in "${gui_old_homes[@]}" "${gui_home:-}"; do [ -n "$home" ] && rm -rf "$home"; done
  gui_old_homes=()
  gui_home=""
}
trap gui_stop EXIT

# Xvfb picks a free display itself and reports its number through a file
# descriptor once it accepts clients (-displayfd), so several displays started
# at once on one machine never race for a number. A display whose window
# manager ends at its start (what it said is shown) is started afresh.
gui_start_display() {
  local attempt
  for attempt in 1 2 3; do
    gui_start_one_display && return 0
  done
  return 1
}
gui_start_one_display() {
  local number_file; number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${GUI_SCREEN:-1600x1000x24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  local server=$!
  gui_pids+=($server)
  local number=""
  for _ in $(seq 300); do   # a guard against a hang, not a timing
    number=$(head -n1 "$number_file" 2>/dev/null)
    [ -n "$number" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then echo "Xvfb did not start" >&2; return 1; fi
  export DISPLAY=":$number"
  local wm_log; wm_log=$(mktemp)
  openbox >"$wm_log" 2>&1 &
  local wm=$!
  gui_wm_pid=$wm
  gui_pids+=($wm)
  # Windows mapped before the window manager runs are framed, placed and
  # focused by nobody: wait until it has announced itself on the root window.
  for _ in $(seq 600); do   # a guard against a hang, not a timing
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
      rm -f "$wm_log"
      return 0
    fi
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  echo "openbox did not start on $DISPLAY:" >&2
  cat "$wm_log" >&2
  rm -f "$wm_log"
  kill "$wm" "$server" 2>/dev/null
  return 1
}

# A fresh HOME with every per-user folder inside it, the runtime folder too
# (where a desktop session's one is shared by all the programs of the user):
# tests run side by side never see each other's settings, library, lock or
# hand-off socket.
gui_temp_home() {
  [ -n "${gui_home:-}" ] && gui_old_homes+=("$gui_home")
  gui_home=$(mktemp -d)
  export HOME="$gui_home"
  export XDG_CONFIG_HOME="$gui_home/.config" XDG_DATA_HOME="$gui_home/.local/share"
  export XDG_CACHE_HOME="$gui_home/.cache" XDG_STATE_HOME="$gui_home/.local/state"
  export XDG_RUNTIME_DIR="$gui_home/.runtime"
  export CORVELA_UI_STATE="$gui_home/.ui-state"   # the program's report of its menus (ui-state.sh)
  mkdir -p "$HOME/Documents"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

gui_launch() {
  "$@" >"${GUI_LOG:-/dev/null}" 2>&1 &
  gui_pids+=($!)
  gui_app_pid=$!
}

# gui_wait_window <name> [seconds]: waits for a visible window whose title
# matches, prints its id; fails after the time-out.
gui_wait_window() {
  local name=$1 limit=${2:-20} id
  for _ in $(seq $((limit * 10))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# The --sync wait of windowactivate has no end of its own: a guard bounds it.
gui_focus()      { timeout 10 xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus "$1" 2>/dev/null; }
gui_key()        { xdotool key --delay 50 "$@"; sleep 0.2; }
gui_type()       { xdotool type --delay 30 "$1"; sleep 0.2; }
gui_click()      { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep 0.3; }
gui_move()       { xdotool mousemove "$1" "$2"; sleep 0.2; }

# gui_screenshot <file.png> [WxH+X+Y]: the screen, or a part of it.
# gui_same_picture <a.png> <b.png>: both hold the same pixels.
# A road takes hundreds of both while it waits; the tests' own screen_grab
# (CORVELA_SCREEN_GRAB, set by ctest) costs a few hundredths of a second each
# where ImageMagick's import and compare take a third of a second of the
# processor the program under test needs. Run by hand, ImageMagick does them.
gui_screenshot() {
  if [ -n "${CORVELA_SCREEN_GRAB:-}" ]; then "$CORVELA_SCREEN_GRAB" "$@"; return; fi
  import -window root "$1" || return
  if [ -n "${2:-}" ]; then convert "$1" -crop "$2" +repage "$1"; fi
}
gui_same_picture() {
  if [ -n "${CORVELA_SCREEN_GRAB:-}" ]; then "$CORVELA_SCREEN_GRAB" --same "$1" "$2"; return; fi
  [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" = 0 ]
}

# gui_alive: the launched program still runs.
gui_alive()      { kill -0 "$gui_app_pid" 2>/dev/null; }
