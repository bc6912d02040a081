#!/usr/bin/env bash
# The library screen in a window under Xvfb: tiles selected with the mouse
# (a click, then a Ctrl-click), the camera mode chosen from the mode box, the
# screen captured after each step. Checks that the selection frames are drawn
# and the camera's clips are shown.
# Usage: browser-look.sh <browser_look program> <screenshot prefix>
set -euo pipefail
program=${1:?browser_look program}
prefix=${2:?screenshot prefix}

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
mkdir -p "$HOME" "$work/camera/DCIM"
for name in CLIP0001.MOV CLIP0002.MOV DCIM/CLIP0003.MOV voice.m4a .hidden.mov notes.txt; do
  : > "$work/camera/$name"
done

"$program" 60 "$work/camera" >"$work/log" 2>&1 &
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
sleep 1

# Positions inside the window: tiles are 120 x 86 from (10, 10) of the
# grid, which starts 50 pixels down.
tile_x() { echo $((10 + $1 * 130 + 60)); }
tile_y() { echo $((50 + 10 + 40)); }

xdotool mousemove --window "$id" "$(tile_x 0)" "$(tile_y)" click 1
sleep 0.3
xdotool keydown ctrl mousemove --window "$id" "$(tile_x 2)" "$(tile_y)" click 1 keyup ctrl
sleep 0.5
import -window root "$prefix-selection.png"

orange_pixels() {
  local n
  n=$(convert "$1" -fill black +opaque "#FF8811" -fill white -opaque "#FF8811" -format "%[fx:mean*w*h]" info:)
  echo "${n%.*}"
}
# Two frames of 120 x 86, 2 pixels wide: about 1,400 pixels.
selected=$(orange_pixels "$prefix-selection.png")
echo "orange pixels: $selected"
[ "$selected" -gt 1000 ] && [ "$selected" -lt 2000 ] || { echo "not two selection frames"; exit 1; }

# The mode box: open it and pick "Camera" with the keyboard.
xdotool mousemove --window "$id" 130 24 click 1
sleep 0.8
import -window root "$prefix-menu.png"
xdotool key Down
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Down
sleep 0.2
xdotool key Return
sleep 1.5
import -window root "$prefix-camera.png"
# The camera's clips replace the library's tiles, and with them the selection.
[ "$(orange_pixels "$prefix-camera.png")" -eq 0 ] || { echo "the grid was not rebuilt for the camera"; exit 1; }
changed=$(compare -metric AE "$prefix-selection.png" "$prefix-camera.png" null: 2>&1 || true)
echo "pixels changed by the switch to the camera: $changed"
[ "${changed%.*}" -gt 20000 ] || { echo "the camera mode was not shown"; exit 1; }
echo "screens: $prefix-selection.png $prefix-camera.png"
