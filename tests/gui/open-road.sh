#!/usr/bin/env bash
# Opening library files, poster frames, snapshots and camera imports as a user
# meets them in the real, staged program under Xvfb, with fixtures made by the
# ffmpeg tool in a fresh HOME. One program start:
# - a damaged ".mov", ".m4a" or ".wav" shows "Error opening file." and leaves
#   the library screen as it was (a video the video player cannot open goes on
#   to the audio player, which refuses its kind too);
# - a missing file asks "File not found"; Locate with the file chosen opens it
#   and writes its new place into the library file;
# - Set Posterframe rewrites the item's thumbnail, shows it on its tile and
#   writes the library file;
# - Export Snapshot over an existing JPEG leaves only the new picture; a target
#   that cannot be written shows "Could not write file." (the "Error" box);
# - a camera folder handed over on the command line shows its clips; importing
#   a selected clip warns first, and "Don't show again" silences the warning;
#   importing with the selection gone (another card came) saves nothing.
#
# Usage: open-road.sh <staged program> [screenshot folder]
# Every step prints "step N: name"; a failure names the step, keeps a
# screenshot of the screen as it was and exits 1.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/road-helpers.sh" "$1" "${2:-}" en

# --- Fixtures. The clips are red for their first second and blue after it,
# so a picture taken later than the first one is told apart by its colour.
ff=(ffmpeg -nostdin -hide_banner -loglevel error -y)
make_clip() {  # make_clip <file.mov> [first colour] [then]
  "${ff[@]}" -f lavfi -i "color=c=${2:-red}:s=640x360:r=30:d=1" -f lavfi -i "color=c=${3:-blue}:s=640x360:r=30:d=3" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=4" \
    -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0[v]" -map "[v]" -map 2:a -ac 2 \
    -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p -c:a aac -shortest "$1"
}
make_media() {
  media="$HOME/fixtures"; card="$HOME/camera card"; second_card="$HOME/second card"; found="$HOME/found"
  mkdir -p "$media" "$card" "$second_card" "$found" "$HOME/Pictures"
  make_clip "$media/1 Harbour.mov" || return 1
  "${ff[@]}" -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=2" -ac 2 -c:a aac "$media/2 Birdsong.m4a" || return 1
  "${ff[@]}" -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=2" -ac 2 -c:a pcm_s16le "$media/3 Interview.wav" || return 1
  cp "$media/1 Harbour.mov" "$media/4 Wandering.mov"
  cp "$media/1 Harbour.mov" "$card/5 Card clip.mov"
  make_clip "$second_card/6 Card clip.mov" blue red || return 1
  # A picture much larger than any snapshot, to be written over.
  convert -size 1500x1500 xc: +noise Random -quality 95 "$HOME/Pictures/old.jpg" || return 1
}

# --- What the screen shows.
# colour_at <screen x> <screen y>: red, blue, black or other.
colour_at() {
  gui_screenshot "$shots/.pixel.png"
  local rgb; rgb=$(convert "$shots/.pixel.png" -crop "1x1+$1+$2" -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:)
  read -r r g b <<<"$rgb"
  if [ "$r" -gt 180 ] && [ "$g" -lt 80 ] && [ "$b" -lt 80 ]; then echo red
  elif [ "$b" -gt 180 ] && [ "$r" -lt 80 ] && [ "$g" -lt 80 ]; then echo blue
  elif [ "$r" -lt 40 ] && [ "$g" -lt 40 ] && [ "$b" -lt 40 ]; then echo black
  else echo other; fi
}
# The middle of the editor's picture, and of the tile pictures of the grid
# (tiles of 120 x 86 with 10 pixels of margin below the header and the
# browser's bar, in the order of the collection).
editor_shows() { [ "$(colour_at $((content_x + content_w / 2)) $((content_y + 41 + (content_h - 91) / 2)))" = "$1" ]; }
tile_left() { echo $((content_x + 10 + $1 * 130)); }
tile_top=$((41 + 50 + 10))
tile_shows() { [ "$(colour_at $(($(tile_left "$1") + 60)) $((content_y + tile_top + 34)))" = "$2" ]; }
tile_picture() {  # tile_picture <index> <file>: the inside of the tile's picture
  gui_screenshot "$2" "100x50+$(($(tile_left "$1") + 10))+$((content_y + tile_top + 10))"
}
click_tile() { gui_click $(($(tile_left "$1") + 60)) $((content_y + tile_top + 40)); }
# double_click_tile <index> <title>: opens the tile, whose answer is the box
# with that title.
double_click_tile() { double_click_until $((10 + $1 * 130 + 60)) $((tile_top + 40)) "tile $1" box_shown "$2"; }
grid_area() { gui_screenshot "$1" "${content_w}x$((content_h - 41))+${content_x}+$((content_y + 41))"; }

# --- The library file and its thumbnails.
# tile_of <file name>: the tile index of the library item of that file (the
# library file keeps the items in the order the grid shows them).
tile_of() {
  local line; line=$(grep -a -o -E '/[^[:cntrl:]]*\.(mov|m4a|wav)' "$database" | awk '!seen[$0]++' | grep -n -F "/$1" | head -n1 | cut -d: -f1)
  [ -n "$line" ] && echo $((line - 1))
}
library_lists() { grep -a -q -F "$1" "$database"; }
thumbnail_sums() { (cd "$thumbnails" && md5sum -- *.jpg); }
changed_thumbnail() {  # changed_thumbnail <sums before>: the one file whose sum changed
  diff <(echo "$1") <(thumbnail_sums) | sed -n 's/^> [0-9a-f]*  //p' | head -n1
}
picture_colour() {  # the mean colour of a picture file: red, blue or other
  local rgb; rgb=$(convert "$1" -resize 1x1\! -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:)
  read -r r g b <<<"$rgb"
  if [ "$r" -gt 180 ] && [ "$b" -lt 80 ]; then echo red
  elif [ "$b" -gt 180 ] && [ "$r" -lt 80 ]; then echo blue
  else echo other; fi
}

# --- Menus and file choosers.
# menu_bar_item <x>: opens a menu of the window's menu bar (File at 20, Edit
# at 60 pixels from the left).
menu_bar_item() { click_for_menu $((content_x + $1)) $((content_y - menu_bar_height / 2)); }
# choose_path <chooser title> <path>: types the path into the chooser's file
# name box; the first Return goes to its folder, the second takes the file.
choose_path() {
  wait_window "$1" "the file chooser"
  window_place "$found_window"
  gui_click $((X + WIDTH / 2)) $((Y + HEIGHT - 62))   # the file name box
  gui_key ctrl+a
  gui_type "$2"
  gui_key Return
  gui_key Return
}
answer() {  # answer <title> <key>: waits for the box and answers it
  wait_window "$1" "$2"
  shot "${1//[^a-zA-Z]/}"
  gui_focus "$found_window"
  gui_key "$3"
  wait_window_gone "$1"
}
# no_warning_and <command...>: for wait_until; a warning ends the wait at
# once and is noted for check_not_warned.
warned=""
no_warning_and() {
  if window_titled "Warning" >/dev/null; then warned=yes; return 0; fi
  "$@"
}
check_not_warned() { [ -z "$warned" ] || fail "the import warning showed after \"Don't show again\""; }
# The warning's buttons, "OK" and "Don't show again", sit side by side in
# the middle of its bottom edge.
click_dont_show_again() {
  window_place "$found_window"
  gui_click $((X + WIDTH / 2 + 60)) $((Y + HEIGHT - 26))
}

# ============================================================================
step "a display, a sound device, a fresh home and the fixtures"
gui_start_display || fail "no display"
gui_temp_home
export XDG_DATA_HOME="$HOME/.local/share"
export GUI_LOG="$shots/program.log"
export CORVELA_REGISTRY_FILE=/nonexistent/corvela.conf
start_sound
make_media || fail "ffmpeg could not make the fixtures"
library="$HOME/Documents/ARDVANE Corvela/Media"
database="$library/Assets.db"
thumbnails="$library/Thumbnails"
settings="$HOME/.config/Corvela/Corvela.settings"

step "start and import four files with the Add menu"
start_program
open_add_menu
in_menu Down Return
wait_window "Select a file" "the Add menu's \"Add Media...\" item"
window_place "$found_window"
gui_click $((X + 90)) $((Y + 86))   # the first file of the list
gui_key ctrl+a Return
wait_window_gone "Select a file"
answer "Warning" "the warning before an import" Escape
wait_until "the library did not list four files" 120 library_holds 4
wait_until "four thumbnails were not written" 120 thumbnails_at_least 4
for name in "1 Harbour.mov" "2 Birdsong.m4a" "3 Interview.wav" "4 Wandering.mov"; do
  [ -n "$(tile_of "$name")" ] || fail "the library does not list $name"
done
wait_until "the tiles do not show the clips' first pictures" 60 tile_shows "$(tile_of "4 Wandering.mov")" red
shot library

# Rows: file | what happens to it on disk | the box that opening it shows
open_cases=(
  "1 Harbour.mov|damaged|Error opening file."
  "2 Birdsong.m4a|damaged|Error opening file."
  "3 Interview.wav|damaged|Error opening file."
  "4 Wandering.mov|moved|File not found"
)
grid_as_before() { grid_area "$shots/.after.png"; same_picture "$shots/.before.png" "$shots/.after.png"; }
for row in "${open_cases[@]}"; do
  IFS='|' read -r name spoil title <<<"$row"
  step "open $name, $spoil: \"$title\""
  tile=$(tile_of "$name")
  case $spoil in
    damaged) head -c 65536 /dev/zero > "$media/$name" ;;   # its sectors wiped
    moved)   mv "$media/$name" "$found/$name" ;;
  esac
  click_tile "$tile"
  grid_area "$shots/.before.png"
  double_click_tile "$tile" "$title"
  if [ "$spoil" = damaged ]; then
    answer "$title" "a double click on the damaged file" Return
    # The box's place is drawn again by the main window once it has gone,
    # which a busy machine does late: a changed screen stays changed.
    wait_until "the library screen changed after the error" 30 grid_as_before
  fi
done

step "Locate the missing file: the editor opens it and the library file keeps its new place"
answer "File not found" "a double click on the missing file" Return
choose_path "Find missing file" "$found/4 Wandering.mov"
wait_window_gone "Find missing file"
wait_until "the editor did not show the located file" 60 editor_shows red
wait_until "the library file did not name the located file" 30 library_lists "$found/4 Wandering.mov"
library_lists "$media/4 Wandering.mov" && fail "the library file still names the missing place"
library_holds 4 || fail "the library does not list four files after Locate"
shot located

step "play past the first second and stop on a blue picture"
transport_y=$((content_h - 25))
click_content 151 "$transport_y"   # play
wait_until "the picture did not turn blue while playing" 60 editor_shows blue
click_content 151 "$transport_y"   # stop
picture_still() { gui_screenshot "$shots/.a.png"; sleep 0.5; gui_screenshot "$shots/.b.png"; same_picture "$shots/.a.png" "$shots/.b.png"; }
wait_until "the picture did not stand still after stop" 60 picture_still

step "Set Posterframe in the Edit menu: the thumbnail, the library file and the tile"
sums_before=$(thumbnail_sums)
stamp_before=$(library_stamp)
menu_bar_item 60
in_menu Down Return                # Set Posterframe, the Edit menu's first item
poster_written() { [ -n "$(changed_thumbnail "$sums_before")" ]; }
wait_until "no thumbnail was written" 30 poster_written
poster="$thumbnails/$(changed_thumbnail "$sums_before")"
[ "$(picture_colour "$poster")" = blue ] || fail "the new thumbnail $poster is not the blue picture on screen"
wait_until "the library file was not written" 30 library_saved_since "$stamp_before"
shot poster-frame

step "Export Snapshot over an existing JPEG: only the new picture is left"
old_size=$(stat -c %s "$HOME/Pictures/old.jpg")
menu_bar_item 20
in_menu Down Return                # Export Snapshot, the File menu's first item
choose_path "Export current frame as jpeg" "$HOME/Pictures/old.jpg"
answer "File already exists" "the chooser's question before overwriting" Return
snapshot_written() { [ "$(stat -c %s "$HOME/Pictures/old.jpg")" != "$old_size" ]; }
wait_until "the snapshot was not written" 30 snapshot_written
[ "$(identify -format '%wx%h' "$HOME/Pictures/old.jpg" 2>/dev/null)" = 640x360 ] || fail "the snapshot is not one picture of 640 x 360"
[ "$(stat -c %s "$HOME/Pictures/old.jpg")" -lt "$old_size" ] || fail "the old picture's bytes are left in the snapshot"
[ "$(picture_colour "$HOME/Pictures/old.jpg")" = blue ] || fail "the snapshot is not the picture on screen"

step "Export Snapshot where nothing can be written: \"Could not write file.\""
menu_bar_item 20
in_menu Down Return
choose_path "Export current frame as jpeg" "/proc/snapshot.jpg"
answer "Error" "a snapshot that cannot be written" Return

step "back to the library: the tile shows the new poster frame"
click_content 20 20                # Back
tile=$(tile_of "4 Wandering.mov")
wait_until "the tile did not show the new poster frame" 30 tile_shows "$tile" blue
shot library-poster-frame

step "a camera folder on the command line: camera mode with its clip"
timeout 30 "$program" "-connected:\"$card\"" || fail "the start with a camera folder did not hand it over"
# The library's fourth tile shows the blue poster frame; the camera has one clip.
camera_listed() { tile_shows 0 red && ! tile_shows 3 blue; }
wait_until "the grid did not show the camera's one clip" 60 camera_listed
shot camera

step "import the selected clip: the warning, \"Don't show again\""
click_tile 0
open_add_menu
in_menu Down Return                # Import Media...
wait_window "Warning" "the warning before a camera import"
shot import-warning
click_dont_show_again
wait_window_gone "Warning"
wait_until "the library did not list the camera's clip" 120 library_holds 5
library_lists "5 Card clip.mov" || fail "the library does not name the camera's clip"

step "another card comes while a clip is selected: importing nothing saves nothing"
click_tile 0
timeout 30 "$program" "-connected:\"$second_card\"" || fail "the start with the second card did not hand it over"
wait_until "the second card's clip did not show" 60 tile_shows 0 blue
stamp_before=$(library_stamp)
open_add_menu
in_menu Down Return                # Import Media..., with no tile selected now
# The File menu opens once the import has come back: no modal box stands in
# its way.
xdotool mousemove $((content_x + 20)) $((content_y - menu_bar_height / 2)) click 1
if ! within 15 no_warning_and menu_open; then
  xdotool click 1   # lost on the way: the program says no menu opened
  wait_until "the File menu did not open after the import" 30 no_warning_and menu_open
fi
check_not_warned
in_menu Escape
[ "$(library_stamp)" = "$stamp_before" ] || fail "the library file was written by an import of nothing"
library_holds 5 || fail "an import of nothing changed the library"

step "import the second card's clip: no warning"
click_tile 0
open_add_menu
in_menu Down Return
wait_until "the library did not list the second card's clip" 120 no_warning_and library_holds 6
check_not_warned
quit_program
grep -q 'name="showWarningOnImport" val=""' "$settings" || fail "\"Don't show again\" was not kept in the settings"

rm -f "$shots"/.*.png
echo "the open road passed"
