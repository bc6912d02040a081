# Steps, waits, window geometry and texts shared by the scripts that drive the
# real program along a user's road. Sourced with the script's arguments:
#   source road-helpers.sh <staged program> [screenshot folder] [en|ja]
# It sources harness.sh and sets program, shots (emptied of pictures) and
# language; set media (the folder the program starts in) before start_program.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/harness.sh"
source "$here/ui-state.sh"
program=$(realpath "${1:?staged program}")
shots=${2:-$(mktemp -d)}
language=${3:-en}
mkdir -p "$shots"
rm -f "$shots"/*.png

step_number=0
step_name=""
step() { step_number=$((step_number + 1)); step_name=$1; echo "step $step_number: $step_name"; }
shot() { gui_screenshot "$shots/$(printf '%02d' "$step_number")-$1.png"; }
fail() {
  echo "FAIL at step $step_number ($step_name): $*"
  gui_screenshot "$shots/failed-step-$step_number.png" 2>/dev/null
  visible_windows
  [ -n "${GUI_LOG:-}" ] && tail -n 20 "$GUI_LOG"
  if [ -n "${USER_ROAD_HOLD:-}" ]; then echo "holding DISPLAY=$DISPLAY HOME=$HOME"; sleep 100000; fi
  exit 1
}

# visible_windows: what is on the screen for the failure's report, top-level
# windows in stacking order (the window manager's frames, then their clients),
# with whether the window manager still runs.
visible_windows() {
  echo "windows on the screen, bottom first:"
  local frame place names
  for frame in $(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    xwininfo -id "$frame" 2>/dev/null | grep -q "IsViewable" || continue
    place=$(xwininfo -id "$frame" | sed -n 's/.*-geometry //p')
    names=$(xwininfo -id "$frame" -tree | sed -n 's/^ *0x[0-9a-f]* \("[^"]*"\).*/\1/p' | head -n 2 | paste -sd ' ')
    echo "  $frame $place $names"
  done
  kill -0 "${gui_wm_pid:-0}" 2>/dev/null || echo "  (the window manager is not running)"
}

# wait_until <what> <limit in seconds> <command...>: polls the command until it
# succeeds; the limit only guards against a hang.
wait_until() {
  local what=$1 limit=$2; shift 2
  within "$limit" "$@" || fail "$what"
}
# within <limit in seconds> <command...>: the same poll, which fails instead
# of the road once the limit has passed.
within() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}

# --- A paced sound device: PulseAudio with a null sink, reached by ALSA's
# default device, in a runtime folder of our own.
start_sound() {
  export PULSE_RUNTIME_PATH="$HOME/.pulse-runtime"; mkdir -p "$PULSE_RUNTIME_PATH"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=road_null" \
    --load="module-native-protocol-unix" >/dev/null 2>&1 &
  gui_pids+=($!)
  wait_until "PulseAudio did not start" 20 pactl info
}


# --- Geometry: the content sits below the menu bar inside the window.
window=""
content_x=0; content_y=0; content_w=0; content_h=0
menu_bar_height=24
# window_place <id>: X, Y, WIDTH, HEIGHT of the window's inside on the screen
# (xdotool's own figure counts the window manager's frame twice).
window_place() {
  local info; info=$(xwininfo -id "$1")
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
  HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}
measure_window() {
  window_place "$window"
  content_x=$X; content_y=$((Y + menu_bar_height)); content_w=$WIDTH; content_h=$((HEIGHT - menu_bar_height))
}
# click_content <x> <y> [button]: a click at content coordinates; negative
# values count from the right or bottom edge.
click_content() {
  local x=$1 y=$2
  [ "$x" -lt 0 ] && x=$((content_w + x))
  [ "$y" -lt 0 ] && y=$((content_h + y))
  gui_click $((content_x + x)) $((content_y + y)) "${3:-1}"
}
double_click_content() {
  xdotool mousemove $((content_x + $1)) $((content_y + $2)) click --repeat 2 --delay 120 1; sleep 0.3
}
# double_click_until <x> <y> <what> <command...>: a double click on the content
# that is made once more when the command, which tells it was answered, has
# not come true in 15 s. The display stamps each click as it takes it in, and
# a busy machine may take the second in more than the double-click time after
# the first: the program then sees two single clicks, which only select. The
# roads' answers to a double click come in a second or two; one so late that
# the second double click follows it lands on a box that blocks the window
# beneath or on the editor, neither of which answers a double click.
double_click_until() {
  local x=$1 y=$2 what=$3; shift 3
  double_click_content "$x" "$y"
  if ! ui_poll 15 "$@"; then
    echo "  the double click on $what showed nothing in 15 s: made again"
    double_click_content "$x" "$y"
  fi
}

# box_shown <title>: a visible window has exactly that title.
box_shown() { window_titled "$1" >/dev/null; }
# window_titled <title>: the id of a visible window with exactly that title.
window_titled() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do echo "$id"; return 0; done
  return 1
}
wait_window() {  # wait_window <title> <what>: sets found_window
  local deadline=$((SECONDS + 60))
  until found_window=$(window_titled "$1"); do
    [ "$SECONDS" -ge "$deadline" ] && fail "no window titled \"$1\" ($2)"
    sleep 0.2
  done
}
wait_window_gone() {
  local deadline=$((SECONDS + 60))
  while window_titled "$1" >/dev/null; do
    [ "$SECONDS" -ge "$deadline" ] && fail "the window \"$1\" stayed open"
    sleep 0.2
  done
}
# expect_window <title> <what>: waits for the window, then closes it with
# Escape (again, should a busy window manager have given the first one to the
# window behind it).
expect_window() {
  wait_window "$1" "$2"
  local attempt deadline
  for attempt in 1 2 3 4 5 6; do
    gui_focus "$found_window"
    gui_key Escape
    deadline=$((SECONDS + 10))
    while window_titled "$1" >/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
    if ! window_titled "$1" >/dev/null; then
      gui_focus "$window"
      return 0
    fi
  done
  fail "the window \"$1\" stayed open"
}

# --- Texts as the program shows them in the language under test: the
# translation file's mapping, or the text itself where it has none.
translations="$(dirname "$program")/Localize/strings.trans"
tr() {
  local found=""
  [ "$language" = ja ] && found=$(grep -F -m1 "\"$1\" = \"" "$translations" | sed 's/^"[^"]*" = "\(.*\)"$/\1/')
  echo "${found:-$1}"
}

library=""
database=""
thumbnails=""
library_items() {  # prints how many media files the library file lists
  [ -s "$database" ] || { echo 0; return; }
  grep -a -o -E '/[^[:cntrl:]]*\.(mov|m4a|wav)' "$database" | sort -u | wc -l
}
library_holds() { [ "$(library_items)" -eq "$1" ]; }
thumbnails_at_least() { [ "$(thumbnail_count)" -ge "$1" ]; }
thumbnail_count() { find "$thumbnails" -maxdepth 1 -type f -size +0 | wc -l; }

# click_for_menu <x> <y> (screen coordinates): a click that opens a pop-up
# menu; waits until the program says the menu is open (a click that opened
# nothing in 15 s was lost and is made again), then until the screen stands
# still with it.
click_for_menu() {
  xdotool mousemove "$1" "$2" click 1
  if ! menu_opens 15; then
    xdotool click 1
    wait_until "no menu opened" 30 menu_open
  fi
  wait_until "the menu did not stand still" 30 settled gui_screenshot "$shots/.menu-open.png"
}
# in_menu <key>...: keys to the open menu, each waited on (ui-state.sh).
in_menu() { menu_keys "$@" || fail "$menu_failure"; }

# Areas of the screen, each written to a file: the content below the menu bar,
# and the header's left end with the browser's mode box (Back and the mode).
content_area() { gui_screenshot "$1" "${content_w}x${content_h}+${content_x}+${content_y}"; }
header_area() { gui_screenshot "$1" "260x91+${content_x}+${content_y}"; }
settled() {  # settled <area function> <file>: the area stands still (two pictures alike)
  "$1" "$shots/.s1.png"; sleep 0.3; "$1" "$2"; same_picture "$shots/.s1.png" "$2"
}
looks_like() {  # looks_like <area function> <reference>
  settled "$1" "$shots/.now-area.png" && same_picture "$2" "$shots/.now-area.png"
}
changed_from() {  # changed_from <area function> <reference>: standing still, and not as before
  settled "$1" "$shots/.now-area.png" && ! same_picture "$2" "$shots/.now-area.png"
}
# nearly_same <a> <b>: fewer than 500 pixels differ by more than a tenth. A part
# of the screen drawn again may come back a shade off along the edge of what
# was repainted; another screen differs in thousands of pixels.
nearly_same() {
  local differing; differing=$(compare -fuzz 10% -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${differing%.*}" -lt 500 ] 2>/dev/null
}
looks_nearly_like() {  # looks_nearly_like <area function> <reference>
  settled "$1" "$shots/.now-area.png" && nearly_same "$2" "$shots/.now-area.png"
}
# The editor's header starts with Back where the library's shows the mode box:
# a clip has opened once the header, standing still, no longer looks even
# nearly like the library's in "$shots/.all-media-header.png". A busy machine
# shows the library a while after the double click, and its header, partly
# drawn again for the click, may then be a shade off the one taken at start.
editor_open() {
  settled header_area "$shots/.now-area.png" && ! nearly_same "$shots/.all-media-header.png" "$shots/.now-area.png"
}
# colourful_pixels <file>: how many of its pixels are of a strong colour.
colourful_pixels() { convert "$1" -colorspace HSL -channel G -separate +channel -threshold 80% -format "%[fx:mean*w*h]" info:; }
# The library file ($database, set by the road) is replaced as a whole on
# every save: a new inode. A wait reads the stamp anew on every poll.
library_stamp() { stat -c '%i %y' "$database"; }
library_saved_since() { [ "$(library_stamp)" != "$1" ]; }
same_picture() { gui_same_picture "$1" "$2"; }
open_add_menu() { click_for_menu $((content_x + content_w - 61)) $((content_y + 20)); }

# The name field of a question window with an empty message: a click gives
# it the keyboard.
focus_name_field() { window_place "$1"; gui_click $((X + WIDTH / 2)) $((Y + 69)); }

# new_album_from_selection <name>: the Add menu's "New Album..." with tiles
# selected, answered with the name; waits until the library file lists it.
new_album_from_selection() {
  open_add_menu
  in_menu Down Down Right Return          # Add to Album: New Album...
  wait_window "$(tr "New Album Name")" "the Add menu's \"$(tr "New Album...")\""
  focus_name_field "$found_window"
  gui_key ctrl+a
  gui_type "$1"
  gui_key Tab Return
  wait_until "the library did not list the album" 30 grep -q -a "$1" "$database"
}

not_alive() { ! gui_alive; }

start_program() {  # start_program [arguments...]
  # Started from the fixtures' folder, where its file choosers open first.
  pushd "$media" >/dev/null || fail "no fixtures folder"
  gui_launch "$program" "$@"
  popd >/dev/null
  window=$(gui_wait_window "^Corvela$" 60) || fail "no Corvela window"
  gui_focus "$window"
  measure_window
}

quit_program() {
  wmctrl -i -c "$window"
  wait_until "the program did not quit" 60 not_alive
  wait "$gui_app_pid"; local code=$?
  [ "$code" -eq 0 ] || fail "the program quit with code $code"
}

