#!/usr/bin/env bash
# The library screen in a window under Xvfb: tiles selected with the mouse
# (a click, then a Ctrl-click), the camera mode chosen from the mode box, the
# screen captured after each step. Checks that the selection frames are drawn
# and the camera's clips are shown.
# Usage: browser-look.sh <browser_look program> <screenshot prefix>
set -euo pipefail
program=${1:?browser_look program}
prefix=${2:?screenshot prefix}
source "$(dirname "${BASH_SOURCE[0]}")/ui-state.sh"

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display and tells us which.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 display <&"$displayfd"
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
pids+=($!)
# Windows mapped before the window manager runs are sized by nobody.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

export HOME="$work/home"
export CORVELA_UI_STATE="$work/ui-state"   # the program's report of its menus (ui-state.sh)
mkdir -p "$HOME" "$work/camera/DCIM"
for name in CLIP0001.MOV CLIP0002.MOV DCIM/CLIP0003.MOV voice.m4a .hidden.mov notes.txt; do
  : > "$work/camera/$name"
done

# The program's own end is only a guard: the script closes it when done.
"$program" 600 "$work/camera" >"$work/log" 2>&1 &
pids+=($!)

id=""
for _ in $(seq 200); do
  id=$(xdotool search --onlyvisible --name "Corvela Browser Look" 2>/dev/null | head -n1 || true)
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "no window"; cat "$work/log"; exit 1; }
# Under a busy machine the window manager's first placement can leave the
# window at its default size: ask for the program's size again until it holds.
for _ in $(seq 100); do
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$WIDTH" -ge 1040 ] && [ "$HEIGHT" -ge 559 ] && break
  xdotool windowsize "$id" 1040 559 2>/dev/null || true
  sleep 0.2
done
[ "$WIDTH" -ge 1040 ] || { echo "the window never got its size (${WIDTH}x${HEIGHT})"; exit 1; }

# Each step waits for what it looks for on the screen; the limits only guard
# against a hang, which a busy machine must never reach.
# within <limit in seconds> <command...>: polls the command until it succeeds
# (the poll of ui-state.sh).
within() { ui_poll "$@"; }
same_picture() { [ "$(compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1)" = 0 ]; }
settled() {  # settled <file>: the screen stands still (two pictures alike)
  import -window root "$work/still.png"; sleep 0.3; import -window root "$1"; same_picture "$work/still.png" "$1"
}
orange_pixels() {
  local n
  n=$(convert "$1" -fill black +opaque "#FF8811" -fill white -opaque "#FF8811" -format "%[fx:mean*w*h]" info:)
  echo "${n%.*}"
}
# frames_shown <least> <most> <file>: the settled screen, written to the file,
# has that many pixels of selection frames.
frames_shown() {
  settled "$3" || return 1
  local n; n=$(orange_pixels "$3")
  [ "$n" -ge "$1" ] && [ "$n" -le "$2" ]
}
# One frame of 120 x 86, 2 pixels wide, is about 700 pixels.
one_frame=(400 1000)
two_frames=(1001 2000)

# Positions inside the window: tiles are 120 x 86 from (10, 10) of the
# grid, which starts 50 pixels down.
tile_x() { echo $((10 + $1 * 130 + 60)); }
tile_y() { echo $((50 + 10 + 40)); }

# A click that lands before the grid is filled selects nothing: it is made
# again until the first tile shows its frame.
selected=false
for attempt in 1 2 3; do
  xdotool mousemove --window "$id" "$(tile_x 0)" "$(tile_y)" click 1
  if within 20 frames_shown "${one_frame[@]}" "$work/one.png"; then selected=true; break; fi
done
$selected || { echo "a click did not select the first tile"; exit 1; }
xdotool keydown ctrl mousemove --window "$id" "$(tile_x 2)" "$(tile_y)" click 1 keyup ctrl
if ! within 60 frames_shown "${two_frames[@]}" "$prefix-selection.png"; then
  echo "not two selection frames: $(orange_pixels "$prefix-selection.png") orange pixels"; exit 1
fi
echo "orange pixels: $(orange_pixels "$prefix-selection.png")"

# The mode box: open it and pick "Camera" with the keyboard. The click, and
# each key, waits until the program says its menu opened or moved (ui-state.sh);
# a click that opened nothing in 15 s was lost and is made again.
xdotool mousemove --window "$id" 130 24 click 1
if ! menu_opens 15; then
  xdotool click 1
  menu_opens 30 || { echo "the mode box did not open"; exit 1; }
fi
menu_keys Down Down Down || { echo "the mode box: $menu_failure"; exit 1; }
within 30 settled "$prefix-menu.png" || { echo "the mode box's menu did not stand still"; exit 1; }
menu_keys Return || { echo "the mode box: $menu_failure"; exit 1; }
# The camera's clips replace the library's tiles, and with them the selection.
camera_shown() {
  frames_shown 0 0 "$prefix-camera.png" || return 1
  changed=$(compare -metric AE "$prefix-selection.png" "$prefix-camera.png" null: 2>&1 || true)
  [ "${changed%.*}" -gt 20000 ]
}
if ! within 60 camera_shown; then
  echo "the camera mode was not shown: $(orange_pixels "$prefix-camera.png") orange pixels, ${changed:-?} pixels changed"; exit 1
fi
echo "pixels changed by the switch to the camera: $changed"
echo "screens: $prefix-selection.png $prefix-camera.png"
