#!/usr/bin/env bash
# Captures both screens of the real program, in English and in Japanese: the
# library screen with a camera's clips (started as the camera launcher does)
# and the editor screen after a double-click on the first clip.
# Usage: screens.sh <staged program> <output folder>
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/harness.sh"
source "$here/null-sound.sh"
program=${1:?staged program}
out=${2:?output folder}
mkdir -p "$out"
fail() { echo "FAIL: $*"; exit 1; }

export CORVELA_REGISTRY_FILE=$(mktemp)
gui_start_display
gui_need_sound

capture() {  # capture <language>
  local language=$1
  gui_temp_home
  local camera="$HOME/card"
  mkdir -p "$camera" "$HOME/.config/Corvela"
  ffmpeg -v error -f lavfi -i testsrc2=size=640x360:rate=30 -f lavfi -i sine=frequency=440 -t 3 \
         -c:v libx264 -pix_fmt yuv420p -c:a aac "$camera/CLIP0001.MOV"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="language" val="%s"/>\n</PROPERTIES>\n' \
         "$language" > "$HOME/.config/Corvela/Corvela.settings"

  gui_launch "$program" "-connected:\"$camera\""
  gui_wait_window '^Corvela$' 30 >/dev/null || fail "$language: no window"
  sleep 2   # the camera's thumbnails are made on a worker
  local id; id=$(gui_wait_window '^Corvela$' 5)
  gui_screenshot "$out/library-$language.png"

  # The first tile lies at the same place below the header in every language.
  local x y
  eval "$(xwininfo -id "$id" | sed -n 's/^ *Absolute upper-left X: *\([0-9]*\)/x=\1/p; s/^ *Absolute upper-left Y: *\([0-9]*\)/y=\1/p')"
  xdotool mousemove $((x + 68)) $((y + 151)) click --repeat 2 --delay 80 1
  sleep 2
  gui_screenshot "$out/editor-$language.png"

  wmctrl -i -c "$id"
  wait "$gui_app_pid" || fail "$language: the program did not quit with 0"
}

capture en
capture ja
echo "screens captured in $out"
