#!/usr/bin/env bash
# The whole road of a user through the real, staged program, driven with keys
# and clicks under Xvfb with a paced sound device and a fresh HOME:
# import a ".mov", an ".m4a" and a ".wav"; open the video, play, stop, step;
# trim; choose a reverb and a mastering preset; save a normalised copy into the
# library; rename it, put it in a new album, delete it to the Trash; quit and
# start again with the library as it was left.
#
# Usage: user-road.sh <staged program> [screenshot folder] [en|ja]
# Every step prints "step N: name"; a failure names the step, keeps a
# screenshot of the screen as it was and exits 1.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/road-helpers.sh" "$@"

# --- Fixtures, made with the ffmpeg tool at test time.
# Inside the temporary HOME, which the harness removes at exit.
media=""; originals=""
make_media() {
  media="$HOME/fixtures"; originals="$HOME/.originals"
  mkdir -p "$media" "$originals"
  local ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
  # 6 s of picture and tone, a key picture every 30 pictures (1 s GOP).
  "${ff[@]}" -f lavfi -i "testsrc2=size=640x360:rate=30:duration=6" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=6" -ac 2 \
    -c:v libx264 -preset ultrafast -g 30 -keyint_min 30 -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -shortest "$media/Beach walk.mov" || return 1
  "${ff[@]}" -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=3" -ac 2 -c:a aac "$media/Birdsong.m4a" || return 1
  "${ff[@]}" -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=3" -ac 2 -c:a pcm_s16le "$media/Interview.wav" || return 1
  cp "$media/Beach walk.mov" "$originals/Beach walk.mov"
}

# ============================================================================
step "a display, a sound device, a fresh home and the fixtures"
gui_start_display || fail "no display"
gui_temp_home
mkdir -p "$HOME/Desktop"
export XDG_DATA_HOME="$HOME/.local/share"
export GUI_LOG="$shots/program.log"
start_sound
make_media || fail "ffmpeg could not make the fixtures"
if [ "$language" = ja ]; then
  # A camera installer's machine-wide language choice.
  registry="$HOME/corvela.conf"; printf 'language=ja\n' > "$registry"; chmod 600 "$registry"
  export CORVELA_REGISTRY_FILE="$registry"
  # The windows below are found by their Japanese titles.
  [ "$(tr Warning)" != Warning ] && [ "$(tr Save)" != Save ] || fail "no Japanese texts in $translations"
else
  export CORVELA_REGISTRY_FILE=/nonexistent/corvela.conf
fi

step "start: the library screen"
start_program
library="$HOME/Documents/ARDVANE Corvela/Media"
database="$library/Assets.db"
thumbnails="$library/Thumbnails"
sleep 1
shot library-empty
gui_alive || fail "the program ended"

# A drop from a file manager cannot be made here: xdotool moves the pointer
# but cannot start an XDND drag, and no drag source runs under Xvfb. The three
# files come in through the Add menu and its file chooser.
step "import a .mov, an .m4a and a .wav with the Add menu"
open_add_menu
shot add-menu
# The menu's first item: "Add Media...".
in_menu Down Return
wait_window "$(tr "Select a file")" "the Add menu's \"$(tr "Add Media...")\" item"
chooser=$found_window
shot file-chooser
# The chooser opens in the program's working folder, the fixtures' folder:
# select every file in its list and open them.
window_place "$chooser"
gui_click $((X + 90)) $((Y + 86))   # the first file of the list
gui_key ctrl+a Return
wait_window_gone "$(tr "Select a file")"
wait_window "$(tr "Warning")" "the warning before an import"
shot import-warning
expect_window "$(tr "Warning")" "the warning before an import"
wait_until "the library did not list three files" 120 library_holds 3
wait_until "three thumbnails were not written" 120 thumbnails_at_least 3
wait_until "the library screen did not settle" 30 settled header_area "$shots/.all-media-header.png"
shot library-three-tiles

# Tiles: 120 x 86 with 10 pixels of margin, below the header (41) and the
# browser's bar (50), in the order of import.
tile_x() { echo $((10 + $1 * 130 + 60)); }
tile_y=$((41 + 50 + 10 + 40))

step "open the .mov"
double_click_until "$(tile_x 0)" "$tile_y" "the .mov's tile" editor_open
# The editor screen: the transport bar along the bottom of the content.
play_x=151; transport_y=$((content_h - 25))
video_area() { gui_screenshot "$1" "${content_w}x200+${content_x}+$((content_y + 120))"; }
wait_until "the editor did not open" 60 editor_open
# The clip's first picture, colour bars across the video area, is the
# reference the playing picture must move from: the header shows before it.
video_shown() { video_area "$shots/.v.png"; local n; n=$(colourful_pixels "$shots/.v.png"); [ "${n%.*}" -gt 50000 ]; }
wait_until "the video's first picture did not show" 60 video_shown
wait_until "the editor did not settle" 30 settled video_area "$shots/.a.png"
shot editor-open

step "play"
click_content "$play_x" "$transport_y"
picture_moves() { video_area "$shots/.b.png"; ! same_picture "$shots/.a.png" "$shots/.b.png"; }
wait_until "the picture did not move while playing" 60 picture_moves
shot playing

step "stop"
click_content "$play_x" "$transport_y"
picture_still() { video_area "$shots/.a.png"; sleep 0.5; video_area "$shots/.b.png"; same_picture "$shots/.a.png" "$shots/.b.png"; }
wait_until "the picture did not stand still after stop" 60 picture_still
shot stopped

step "step one picture forward"
# A machine slow enough to let the clip play to its end before the stop
# leaves nothing to step to: the step starts from the first picture.
click_content 105 "$transport_y"   # to the start
wait_until "the picture did not stand still at the start" 60 picture_still
click_content 236 "$transport_y"
wait_until "a step forward did not change the picture" 30 picture_moves
shot stepped

step "trim with Trim Start and Trim End"
wait_until "the editor did not settle" 30 settled content_area "$shots/.before-edit.png"
click_content -21 20   # the Edit toggle
editor_h=$((content_h - 41 - 50))
wait_until "edit mode did not show the trim buttons" 30 changed_from content_area "$shots/.before-edit.png"
shot edit-mode
slider_left=$((content_w / 2 - 185 + 10)); slider_width=351
click_content $((slider_left + slider_width / 4)) $((content_h - 25))
click_content 40 $((41 + editor_h - 35))                    # Trim Start
click_content $((slider_left + slider_width * 3 / 4)) $((content_h - 25))
click_content $((content_w - 40)) $((41 + editor_h - 35))   # Trim End
sleep 1
shot trimmed

step "choose Concert Hall and Maximize"
wait_until "the editor did not settle" 30 settled content_area "$shots/.before-tab.png"
click_content $((content_w / 2)) $((41 + 25))               # the effects tab
wait_until "the effects tab did not show" 30 changed_from content_area "$shots/.before-tab.png"
effect_box() {  # effect_box <index> <downs>: picks an item of an effect box
  click_for_menu $((content_x + content_w / 2 - 320 + 230 * $1 + 90)) $((content_y + 41 + editor_h - 30))
  local keys=() n; for n in $(seq "$2"); do keys+=(Down); done
  in_menu "${keys[@]}" Return
}
effect_box 0 3   # REVERB: Off, Room, Jazz Club, Concert Hall
effect_box 1 1   # MASTERING: Off, Maximize
sleep 0.5
shot effects

step "save with broadcast normalisation and \"Add new file to Library\""
click_content $((content_w - 40)) $((41 + 25))              # the editor's Save
wait_window "$(tr "Save")" "the Save button"
save_dialog=$found_window
window_place "$save_dialog"
click_for_menu $((X + 213)) $((Y + 22))
in_menu Down Down Return                                    # Broadcast (-3 dB)
gui_click $((X + 29)) $((Y + 71))                           # Add new file to Library
shot save-dialog
gui_click $((X + WIDTH - 56)) $((Y + HEIGHT - 22))   # Save, in the bottom right corner
saved="$HOME/Desktop/Beach walk.mov"
deadline=$((SECONDS + 60))
until chooser=$(window_titled "$(tr "Save")") && [ "$chooser" != "$save_dialog" ]; do
  [ "$SECONDS" -ge "$deadline" ] && fail "no file chooser after the save dialog"
  sleep 0.2
done
shot save-chooser
gui_key Return
wait_until "the saved file did not appear on the desktop" 180 test -s "$saved"
wait_until "the saved file was not added to the library" 180 library_holds 4
sleep 1
shot library-four-tiles

step "the saved file: trimmed, normalised, the source untouched"
cmp -s "$media/Beach walk.mov" "$originals/Beach walk.mov" || fail "the source file changed"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$saved")
# The trim thumbs sit near a quarter and four fifths of the 6 s clip; the cut
# starts at a key picture (one a second) before the trim start.
awk -v d="$duration" 'BEGIN { exit !(d >= 2.0 && d <= 5.0) }' \
  || fail "saved duration $duration s, expected the trimmed range (about 3.5 s) within one GOP (1 s)"
peak=$(ffmpeg -nostdin -hide_banner -i "$saved" -vn -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB.*/\1/p')
awk -v p="$peak" 'BEGIN { exit !(p != "" && p >= -3.6 && p <= -2.4) }' \
  || fail "saved sound peak ${peak:-unknown} dB, expected about -3 dB"
echo "saved: $duration s, peak $peak dB"

step "rename the new file"
click_content "$(tile_x 3)" "$tile_y"
click_for_menu $((content_x + 20)) $((content_y - 12))   # the File menu, then Edit next to it
in_menu Right Down Return               # Edit: Rename (the first enabled item)
wait_window "$(tr "Rename File")" "the Edit menu's Rename"
focus_name_field "$found_window"
gui_key ctrl+a
gui_type "Beach walk short"
shot rename
gui_key Tab Return
renamed="$HOME/Desktop/Beach walk short.mov"
wait_until "the file was not renamed on disk" 30 test -s "$renamed"
wait_until "the library did not take the new name" 30 grep -q -a "Beach walk short" "$database"
shot renamed

step "make an album and add the file to it"
click_content "$(tile_x 3)" "$tile_y"
new_album_from_selection "Holidays"
shot album

step "delete the file to the Trash"
click_content "$(tile_x 3)" "$tile_y"
gui_key Delete
wait_window "$(tr "Delete file")" "the Delete key on a tile"
window_place "$found_window"
gui_click $((X + 33)) $((Y + 57))       # Move original file to the Recycle Bin
shot delete-dialog
gui_click $((X + WIDTH - 120)) $((Y + HEIGHT - 22))   # Yes
wait_until "no .trashinfo under $XDG_DATA_HOME/Trash/info" 30 compgen -G "$XDG_DATA_HOME/Trash/info/*.trashinfo"
[ -e "$renamed" ] && fail "the deleted file is still on the desktop"
test -s "$XDG_DATA_HOME/Trash/files/Beach walk short.mov" || fail "the file is not in the Trash's files folder"
wait_until "the library still lists the deleted file" 30 library_holds 3
sleep 1
shot after-delete

step "quit and start again: the library as it was left"
grid_area() { gui_screenshot "$1" "${content_w}x$((content_h - 41))+${content_x}+$((content_y + 41))"; }
grid_area "$shots/.before.png"
strings -n 3 "$database" | sort > "$shots/.before.txt"
quit_program
start_program
sleep 2
strings -n 3 "$database" | sort > "$shots/.after.txt"
cmp -s "$shots/.before.txt" "$shots/.after.txt" || fail "the library file changed across a restart"
# The same tiles, names and thumbnails: thumbnails read back from their files
# are scaled afresh, so a few pixels of their edges may differ slightly.
grid_is_as_left() {
  grid_area "$shots/.after.png"
  local differing; differing=$(compare -fuzz 10% -metric AE "$shots/.before.png" "$shots/.after.png" null: 2>&1 | cut -d' ' -f1)
  [ "${differing%.*}" -lt $((content_w * content_h / 200)) ] 2>/dev/null
}
wait_until "the library screen differs from the one left" 60 grid_is_as_left
shot restarted
quit_program
rm -f "$shots"/.*.png "$shots"/.*.txt
echo "the road passed ($language)"
