#!/usr/bin/env bash
# The menus, keys and library actions of the real, staged program, driven with
# keys and clicks under Xvfb with a paced sound device and a fresh HOME: the
# smallest window; each menu's items, order and greying on each screen (a
# menu's keyboard walk skips greyed items, so "the Nth item the Down key
# reaches" names what is enabled, in order); the command keys; full screen in
# and out; Back in its three cases; the Add menu per browser mode; the
# question before camera files are deleted; a library file gone missing; Exit.
#
# Usage: commands-road.sh <staged program> [screenshot folder] [en|ja]
# Every step prints "step N: name"; a failure names the step, keeps a
# screenshot of the screen as it was and exits 1.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/road-helpers.sh" "$@"
export GUI_SCREEN=1600x1000x24
screen_w=1600; screen_h=1000

media=""; camera=""; opened=""
make_fixtures() {
  media="$HOME/fixtures"; camera="$HOME/card"
  mkdir -p "$media" "$camera"
  local ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
  "${ff[@]}" -f lavfi -i "testsrc2=size=640x360:rate=30:duration=3" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=3" -ac 2 \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$media/Beach walk.mov" || return 1
  "${ff[@]}" -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=3" -ac 2 -c:a pcm_s16le "$media/Interview.wav" || return 1
  cp "$media/Beach walk.mov" "$camera/CLIP0001.MOV"
  cp "$media/Beach walk.mov" "$camera/CLIP0002.MOV"
}

# What the program hands to the desktop's opener (the manual, web pages) is
# written down by a stand-in found first on the PATH.
fake_opener() {
  opened="$HOME/opened.txt"; : > "$opened"
  mkdir -p "$HOME/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$opened" > "$HOME/bin/xdg-open"
  chmod +x "$HOME/bin/xdg-open"
  export PATH="$HOME/bin:$PATH"
}
opened_count() { grep -c . "$opened"; }
opened_at_least() { [ "$(opened_count)" -ge "$1" ]; }

tile_x() { echo $((10 + $1 * 130 + 60)); }
tile_y=$((41 + 50 + 10 + 40))
click_tile() { click_content "$(tile_x "$1")" "$tile_y"; }
# The selection frame: an orange line along the tile's top edge.
selection_shown() {  # selection_shown <index>
  gui_screenshot "$shots/.selection.png" "120x1+$((content_x + 10 + $1 * 130))+$((content_y + 41 + 50 + 10))"
  local n; n=$(convert "$shots/.selection.png" -fill black +opaque "#FF8811" -fill white -opaque "#FF8811" -format "%[fx:mean*w*h]" info:)
  [ "${n%.*}" -gt 100 ]
}
# select_tile <index>: clicks it until its frame shows (a grid that is
# rebuilt just after a mode change drops a selection made on the old tiles).
select_tile() {
  clicked_and_selected() { click_tile "$1"; selection_shown "$1"; }
  wait_until "tile $1 was not selected" 30 clicked_and_selected "$1"
}
# open_tile <index> <command...>: a double click on the tile, made again when
# the command, which tells the tile opened, has not come true in 15 s.
open_tile() { local x; x=$(tile_x "$1"); shift; double_click_until "$x" "$tile_y" "the tile" "$@"; }

# open_file_menu: a click on the menu bar's File until the program says its
# menu is open (on a busy machine a click that lands while the screen is being
# rebuilt may open nothing).
open_file_menu() {
  local attempt
  xdotool mousemove $((content_x + 20)) $((content_y - 12))
  for attempt in 1 2 3; do
    xdotool click 1
    menu_opens 10 && return 0
  done
  fail "the File menu did not open"
}

# menu_walk <menu index: 0 File, 1 Edit, 2 Help> <downs>: opens the menu from
# the menu bar and presses Return on the item that many Down keys reach. A
# walk whose menu closed under its keys is walked again from the start.
menu_walk() {
  local attempt
  for attempt in 1 2 3; do
    menu_walk_keys "$1" "$2" && return 0
    echo "  $walk_failure: the menu is walked again"
    close_menus
  done
  fail "$walk_failure"
}

# menu_walk_keys <menu index> <downs>: the walk and its Return; fails, with
# the reason in walk_failure, when a key finds no menu to move. Each key waits
# until the program says the menu moved (the next menu open, the highlight
# on another item), so none is handed to a menu a busy machine has not made
# ready yet.
menu_walk_keys() {
  open_file_menu
  local keys=() n
  for n in $(seq "$1"); do keys+=(Right); done
  for n in $(seq "$2"); do keys+=(Down); done
  menu_keys "${keys[@]}" Return || { walk_failure=$menu_failure; return 1; }
}

# close_menus: Escape until no menu is left open.
close_menus() {
  local n
  for n in 1 2 3; do
    menu_open || return 0
    menu_keys Escape || fail "$menu_failure"
  done
  menu_open && fail "Escape left a menu open"
  return 0
}

client_size_is() { window_place "$window"; [ "$WIDTH" -eq "$1" ] && [ "$HEIGHT" -eq "$2" ]; }
client_height_below() { window_place "$window"; [ "$HEIGHT" -lt "$1" ]; }

# ============================================================================
step "a display, a sound device, a fresh home and the fixtures"
gui_start_display || fail "no display"
gui_temp_home
export XDG_DATA_HOME="$HOME/.local/share"
export GUI_LOG="$shots/program.log"
start_sound
make_fixtures || fail "ffmpeg could not make the fixtures"
fake_opener
if [ "$language" = ja ]; then
  registry="$HOME/corvela.conf"; printf 'language=ja\n' > "$registry"; chmod 600 "$registry"
  export CORVELA_REGISTRY_FILE="$registry"
else
  export CORVELA_REGISTRY_FILE=/nonexistent/corvela.conf
fi
library="$HOME/Documents/ARDVANE Corvela/Media"
database="$library/Assets.db"
thumbnails="$library/Thumbnails"

step "start: the window opens at 1040 x 600 of content"
start_program
wait_until "the content is not 1040 x 600" 30 client_size_is 1040 $((600 + menu_bar_height))
wait_until "the library screen did not settle" 30 settled header_area "$shots/.all-media-header.png"
shot library

step "the window cannot be made smaller than 1040 x 400 of content"
xdotool windowsize "$window" 300 200
wait_until "the window did not get smaller" 30 client_height_below $((600 + menu_bar_height))
window_place "$window"
shot smallest
[ "$WIDTH" -eq 1040 ] && [ "$((HEIGHT - menu_bar_height))" -eq 400 ] \
  || fail "the smallest content is ${WIDTH} x $((HEIGHT - menu_bar_height)), expected 1040 x 400"
xdotool windowsize "$window" 1040 $((600 + menu_bar_height))
wait_until "the window did not take its size back" 30 client_size_is 1040 $((600 + menu_bar_height))
measure_window

step "the library screen's menus, nothing selected"
# Edit: Set Posterframe and Rename greyed, Preferences... enabled.
menu_walk 1 1
expect_window "$(tr "Preferences")" "Edit's first enabled item on the library screen"
# Help: the manual, then About.
menu_walk 2 1
wait_until "Help's first item did not open the manual" 30 opened_at_least 1
grep -q "documentation/en/Corvela Operation Manual English.pdf" "$opened" \
  || [ "$language" = ja ] || fail "Help opened $(tail -n1 "$opened")"
menu_walk 2 2
expect_window "$(tr "About")" "Help's second item"

step "the command keys on the library screen"
# ctrl+I is greyed here: the Preferences window of ctrl+/ that follows is the
# only window the two keys open.
gui_key ctrl+i ctrl+slash
wait_window "$(tr "Preferences")" "ctrl+/"
window_titled "$(tr "Info")" >/dev/null && fail "ctrl+I opened the Info window on the library screen"
expect_window "$(tr "Preferences")" "ctrl+/"
gui_key shift+slash
wait_until "shift+/ did not open the manual" 30 opened_at_least 2

step "F11 fills the screen and Escape leaves it"
gui_key F11
wait_until "F11 did not fill the screen" 30 client_size_is "$screen_w" "$screen_h"
shot full-screen
gui_key Escape
wait_until "Escape did not leave full screen" 30 client_size_is 1040 $((600 + menu_bar_height))
gui_key F11
wait_until "F11 did not fill the screen again" 30 client_size_is "$screen_w" "$screen_h"
gui_key F11
wait_until "F11 did not leave full screen" 30 client_size_is 1040 $((600 + menu_bar_height))
measure_window

step "Add in All Media with nothing selected: \"Add Media...\" and no album sub-menu"
# A second Down would reach a sub-menu if there were one; with none it comes
# back round to "Add Media...".
open_add_menu
in_menu Down Down Return
wait_window "$(tr "Select a file")" "the Add menu's \"$(tr "Add Media...")\""
chooser=$found_window
window_place "$chooser"
gui_click $((X + 90)) $((Y + 86))   # the first file of the list
gui_key ctrl+a Return
wait_window_gone "$(tr "Select a file")"
expect_window "$(tr "Warning")" "the warning before an import"
wait_until "the library did not list both files" 120 library_holds 2
wait_until "two thumbnails were not written" 120 thumbnails_at_least 2
shot imported

step "Edit with a tile selected: Rename is the first enabled item"
select_tile 0
menu_walk 1 1
expect_window "$(tr "Rename File")" "Edit's first enabled item with a tile selected"

step "Add to Album with a selection makes an album"
select_tile 0
new_album_from_selection "Trip"

step "the editor screen with a video: menus and keys"
open_tile 0 editor_open
wait_until "the editor did not open" 60 editor_open
# The clip's first picture, its colour bars over most of the content, makes
# the reference of its opening: the editor's header shows before it does.
video_shown() { content_area "$shots/.video.png"; local n; n=$(colourful_pixels "$shots/.video.png"); [ "${n%.*}" -gt 100000 ]; }
wait_until "the video's first picture did not show" 60 video_shown
wait_until "the editor did not settle" 30 settled content_area "$shots/.video-opened.png"
shot editor-video
# File: Export Snapshot, Properties, Exit; Edit: Set Posterframe, (Rename
# greyed), Preferences.
menu_walk 0 1
expect_window "$(tr "Export current frame as jpeg")" "File's first item with a video open"
menu_walk 0 2
expect_window "$(tr "Info")" "File's second item with a video open"
menu_walk 1 2
expect_window "$(tr "Preferences")" "Edit's second enabled item with a video open"
before=$(library_stamp)
menu_walk 1 1
wait_until "Set Posterframe did not write the library" 30 library_saved_since "$before"
gui_key ctrl+i
expect_window "$(tr "Info")" "ctrl+I on the editor screen"

step "Back in edit mode drops the edits and ends edit mode"
wait_until "the editor did not settle" 30 settled content_area "$shots/.before-edit.png"
click_content -21 20   # the Edit toggle
wait_until "edit mode did not show" 30 changed_from content_area "$shots/.before-edit.png"
editor_h=$((content_h - 41 - 50))
slider_left=$((content_w / 2 - 185 + 10)); slider_width=351
click_content $((slider_left + slider_width / 2)) $((content_h - 25))
click_content 40 $((41 + editor_h - 35))                    # Trim Start
shot edited
click_content 20 20    # Back
wait_until "Back did not return to the library" 30 looks_like header_area "$shots/.all-media-header.png"
open_tile 0 editor_open
# A reopened clip is drawn afresh: a few pixels of a slider's edges may
# differ slightly, edit mode's bars or a trim range would not.
wait_until "the video opened again is not as at its first opening (edit mode or trim left over)" 30 \
  looks_nearly_like content_area "$shots/.video-opened.png"
click_content 20 20

step "the editor screen with a sound: menus"
wait_until "Back did not return to the library" 30 looks_like header_area "$shots/.all-media-header.png"
open_tile 1 editor_open
wait_until "the editor did not open" 60 editor_open
shot editor-sound
# File: Export Snapshot greyed; Edit: Set Posterframe and Rename greyed.
menu_walk 0 1
expect_window "$(tr "Info")" "File's first enabled item with a sound open"
menu_walk 1 1
expect_window "$(tr "Preferences")" "Edit's first enabled item with a sound open"
click_content 20 20

step "Albums: the Add menu, an open album and Back"
wait_until "Back did not return to the library" 30 looks_like header_area "$shots/.all-media-header.png"
click_for_menu $((content_x + 130)) $((content_y + 65))     # the mode box
in_menu Down Down Return                                    # Albums
# With the album selected: "Add Media..." is greyed, so Down reaches the
# sub-menu, which holds "New Album..." alone.
select_tile 0
shot albums
open_add_menu
in_menu Down Right Down Return
expect_window "$(tr "New Album Name")" "the Albums mode's Add menu"
# The album list shows the album's own picture; an open album shows the
# clip's colour bars.
grid_area() { gui_screenshot "$1" "${content_w}x$((content_h - 91))+${content_x}+$((content_y + 91))"; }
clip_shown() { grid_area "$shots/.grid.png"; local n; n=$(colourful_pixels "$shots/.grid.png"); [ "${n%.*}" -gt 4000 ]; }
album_list_shown() { ! clip_shown; }
clip_shown && fail "the album list shows a clip"
open_tile 0 clip_shown
wait_until "the album did not open" 30 clip_shown
shot album-open
click_content 20 20
wait_until "Back did not close the album" 30 album_list_shown
looks_like header_area "$shots/.all-media-header.png" && fail "Back left Albums with the album open"
click_content 20 20
# The mode box, used since the picture was taken, may keep the keyboard focus
# and draw a mark of it: the header is compared allowing for that.
wait_until "Back in the album list did not return to All Media" 30 looks_nearly_like header_area "$shots/.all-media-header.png"

step "a library file gone missing: \"File not found\" with Locate"
mv "$media/Interview.wav" "$HOME/Interview.wav"
open_tile 1 box_shown "$(tr "File not found")"
wait_window "$(tr "File not found")" "a double-click on a file that is gone"
shot file-not-found
gui_focus "$found_window"
gui_key Return                          # Locate
expect_window "$(tr "Find missing file")" "Locate"

step "the camera's clips: the Add menu imports and the editor greys Set Posterframe"
"$program" "-connected:\"$camera\"" >/dev/null 2>&1 || fail "the second start did not hand over the camera"
camera_shown() { ! looks_like header_area "$shots/.all-media-header.png"; }
wait_until "the camera's clips were not shown" 60 camera_shown
wait_until "the camera's clips did not settle" 30 settled header_area "$shots/.camera-list-header.png"
shot camera
# The newest clip comes first: CLIP0001 is the second tile.
select_tile 1
open_add_menu
in_menu Down Return                     # Import Media...
expect_window "$(tr "Warning")" "the warning before an import"
wait_until "the camera clip was not imported" 120 grep -q -a "CLIP0001" "$database"
open_tile 1 changed_from header_area "$shots/.camera-list-header.png"
wait_until "the camera's clip did not open" 60 changed_from header_area "$shots/.camera-list-header.png"
menu_walk 1 1
expect_window "$(tr "Preferences")" "Edit's first enabled item with a camera clip open"
click_content 20 20

step "the camera delete question: Return does nothing, Escape and No keep the file, Yes deletes it"
wait_until "Back did not return to the camera's clips" 30 settled header_area "$shots/.camera-header.png"
# delete_question: selects CLIP0002, the first tile, presses Delete and waits
# for the question.
delete_question() {
  select_tile 0
  gui_key Delete
  wait_window "$(tr "Delete File")" "the Delete key on a camera clip"
  question=$found_window
  window_place "$question"
}
delete_question
gui_key Return
shot delete-question
gui_key Escape
wait_window_gone "$(tr "Delete File")"
test -e "$camera/CLIP0002.MOV" || fail "Return or Escape deleted the camera file"
delete_question
gui_click $((X + WIDTH / 2 + 45)) $((Y + HEIGHT * 95 / 100 - 12))   # No, right of the middle
wait_window_gone "$(tr "Delete File")"
test -e "$camera/CLIP0002.MOV" || fail "No deleted the camera file"
delete_question
gui_click $((X + WIDTH / 2 - 45)) $((Y + HEIGHT * 95 / 100 - 12))   # Yes, left of the middle
wait_window_gone "$(tr "Delete File")"
wait_until "Yes did not delete the camera file" 30 test ! -e "$camera/CLIP0002.MOV"
test -e "$camera/CLIP0001.MOV" || fail "Yes deleted another file as well"

step "File's Exit on the library screen quits with 0"
# Export Snapshot and Properties are greyed here: the first item Down reaches is Exit.
menu_walk 0 1
wait_until "Exit did not quit" 60 not_alive
wait "$gui_app_pid"; code=$?
[ "$code" -eq 0 ] || fail "Exit quit with code $code"
rm -f "$shots"/.*.png
echo "the commands road passed ($language)"
