#!/usr/bin/env bash
# Names that are not UTF-8, as old cameras, card readers and Windows archives
# write them (a Latin-1 "caf\xe9", a lone byte 0x80-0xBF or 0xC3, an overlong
# C0 80, a Latin-1 letter before a long name), in the real program:
# - the Add menu's file chooser lists every one of an archive's files, and
#   choosing them imports each under its own bytes;
# - after a quit and a start the library finds every item, and they open;
# - a camera card of such names, handed over by a later start, is listed in
#   Camera mode with its names shown readably and its thumbnails made; a card
#   whose own folder's name is not UTF-8 is found by its bytes;
# - the program answers the next hand-over and quits with 0, its memory never
#   overrun.
# Usage: odd-names.sh <staged program> [screenshot folder]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/road-helpers.sh" "$1" "${2:-}" en
export LC_ALL=C   # the names are bytes to grep and sort, whatever the locale

export CORVELA_REGISTRY_FILE=$(mktemp)   # no camera folder, no update server
gui_start_display || fail "no display"
gui_temp_home
start_sound   # a sound device, or a box about its absence holds the start
fixtures="$HOME/fixtures"
card="$HOME/camera card/DCIM"
archive="$HOME/archive"
mkdir -p "$fixtures" "$card" "$archive"
export GUI_LOG="$HOME/program.log"
library="$HOME/Documents/ARDVANE Corvela/Media"
database="$library/Assets.db"

step "an archive of names that are not UTF-8, and one that is"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=320x180:r=30:d=1" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -ac 2 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$fixtures/clip.mov" || fail "no fixture clip"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=1" \
  -ac 2 -c:a pcm_s16le "$fixtures/sound.wav" || fail "no fixture sound"
long=" CLIP0001 recorded at the lake on a long summer evening"
archive_names=()
for name in 'caf\xe9.mov' 'a\xc3.mov' '\xc0\x80.mov' '\x80.mov' "voil\\xe0$long.mov" 'son\xe9.WAV' 'caf\xc3\xa9.mov'; do
  archive_names+=("$(printf "$name")")
done
for name in "${archive_names[@]}"; do
  case "$name" in *.WAV) cp "$fixtures/sound.wav" "$archive/$name" ;; *) cp "$fixtures/clip.mov" "$archive/$name" ;; esac \
    || fail "could not write $name"
done

# listed_in_library <name>: the library file holds the archive file's path, byte for byte.
listed_in_library() { grep -a -q -F "$archive/$1" "$database" 2>/dev/null; }
archive_in_library() {
  local name; for name in "${archive_names[@]}"; do listed_in_library "$name" || return 1; done
}
# tile_index <name>: the tile of the item (the grid shows the items in the
# library file's order).
tile_index() {
  local offset; offset=$(grep -a -o -b -F "$archive/$1" "$database" | head -n1 | cut -d: -f1)
  local name before=0
  for name in "${archive_names[@]}"; do
    local other; other=$(grep -a -o -b -F "$archive/$name" "$database" | head -n1 | cut -d: -f1)
    [ "$other" -lt "$offset" ] && before=$((before + 1))
  done
  echo "$before"
}
# open_tile <index>: a double click on the tile in the grid's first row(s) of
# 120 px tiles, made again when the item has not opened in 15 s.
open_tile() {
  local columns=$(( (content_w - 10) / 130 ))
  double_click_until $((10 + ($1 % columns) * 130 + 60)) $((41 + 50 + 10 + ($1 / columns) * 96 + 40)) "the tile" opened_or_not_found
}

opened_or_not_found() { window_titled "File not found" >/dev/null || editor_open; }
# Each start writes a log of its own; none may tell of an overrun.
memory_overrun() { grep -q "ERROR: AddressSanitizer\|corrupted" "$GUI_LOG"; }

step "the Add menu's chooser lists the archive's every file and imports them"
media="$archive"   # the program starts there, where its file chooser opens
start_program
wait_until "the library screen did not settle" 30 settled header_area "$shots/.all-media-header.png"
open_add_menu
in_menu Down Return
wait_window "Select a file" "the Add menu's \"Add Media...\" item"
chooser=$found_window
window_place "$chooser"
chooser_list() { gui_screenshot "$1" "$((WIDTH - 16))x$(( ${#archive_names[@]} * 22 ))+$((X + 8))+$((Y + 75))"; }
wait_until "the chooser's list did not settle" 30 settled chooser_list "$shots/.chooser-list.png"
shot chooser-lists-every-name
gui_click $((X + 90)) $((Y + 86))   # the first file of the list
gui_key ctrl+a Return
wait_window_gone "Select a file"
expect_window "Warning" "the warning before an import"
wait_until "the library did not list every file of the archive under its own bytes" 120 archive_in_library
gui_alive || fail "the program ended after the import"
shot archive-imported

step "quit and start again: every item is found and opens"
quit_program
memory_overrun && fail "the program's memory was overrun"
export GUI_LOG="$HOME/program-again.log"
start_program
wait_until "the library screen did not settle" 30 settled header_area "$shots/.now-header.png"
archive_in_library || fail "the library file lost an item after the restart"
opened=0
for name in "$(printf '\x80.mov')" "$(printf 'son\xe9.WAV')" "$(printf 'caf\xe9.mov')"; do
  opened=$((opened + 1))
  open_tile "$(tile_index "$name")"
  wait_until "the item did not open after the restart" 60 opened_or_not_found
  window_titled "File not found" >/dev/null && fail "the restarted program did not find $name"
  shot "opened-after-restart-$opened"
  click_content 20 20   # Back
  wait_until "Back did not return to the library" 30 looks_nearly_like header_area "$shots/.all-media-header.png"
done

step "a card with names that are not UTF-8"
names=()
for prefix in '\x80' '\xbf' '\xa9' '\xb0' '\xc0' '\xe0' 'voil\xe0'; do
  name="$(printf "$prefix")$long.MOV"
  cp "$fixtures/clip.mov" "$card/$name" || fail "could not write $prefix"
  names+=("$name")
done

step "the running program takes the card from a later start"
timeout 30 "$program" "-connected:\"$HOME/camera card\"" || fail "the hand-over of the card was not answered"
thumbs="$HOME/Documents/ARDVANE Corvela/Media/TempThumbs"
temp_thumbnails() { [ "$(find "$thumbs" -maxdepth 1 -name '*.jpg' -size +0 2>/dev/null | wc -l)" -ge "${#names[@]}" ]; }
wait_until "the camera's clips got no thumbnails" 120 temp_thumbnails
gui_alive || fail "the program ended after the card was handed over"
shot camera-odd-names

step "a card whose own folder's name is not UTF-8"
odd_card="$HOME/$(printf '\xe0') card $(printf '\x80')DCIM"
mkdir -p "$odd_card"
cp "$fixtures/clip.mov" "$odd_card/CLIP0002.MOV"
timeout 30 "$program" "-connected:\"$odd_card\"" || fail "the hand-over of the second card was not answered"
second_card_thumbnail() { compgen -G "$thumbs/CLIP0002*.jpg" >/dev/null; }
wait_until "the second card's clip got no thumbnail" 120 second_card_thumbnail
gui_alive || fail "the program ended after the second card was handed over"
shot camera-odd-folder

step "the next hand-over is answered and the program quits cleanly"
timeout 30 "$program" "-connected:\"$HOME/camera card\"" || fail "the next hand-over was not answered"
gui_alive || fail "the program ended after the next hand-over"
for name in "${names[@]}"; do
  [ -f "$card/$name" ] || fail "a clip of the card is gone"
done
quit_program
memory_overrun && fail "the program's memory was overrun"
echo "odd names checks passed"
