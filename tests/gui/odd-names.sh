#!/usr/bin/env bash
# A camera card whose file names are not UTF-8, as old cameras and card readers
# write them (a lone byte 0x80-0xBF, or a Latin-1 "À"/"à" byte before ASCII,
# followed by a long name), handed to the real program by a later start: the
# program lists the clips in Camera mode with their names shown readably,
# makes their thumbnails, answers the next hand-over and quits with 0. A card
# whose own folder's name is not UTF-8 is found by its bytes.
# Usage: odd-names.sh <staged program> [screenshot folder]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/road-helpers.sh" "$1" "${2:-}" en

export CORVELA_REGISTRY_FILE=$(mktemp)   # no camera folder, no update server
gui_start_display || fail "no display"
gui_temp_home
start_sound   # a sound device, or a box about its absence holds the start
media="$HOME/fixtures"
card="$HOME/camera card/DCIM"
mkdir -p "$media" "$card"
export GUI_LOG="$HOME/program.log"

step "a card with names that are not UTF-8"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "testsrc2=s=320x180:r=30:d=1" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -ac 2 \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$media/clip.mov" || fail "no fixture clip"
long=" CLIP0001 recorded at the lake on a long summer evening"
names=()
for prefix in '\x80' '\xbf' '\xa9' '\xb0' '\xc0' '\xe0' 'voil\xe0'; do
  name="$(printf "$prefix")$long.MOV"
  cp "$media/clip.mov" "$card/$name" || fail "could not write $prefix"
  names+=("$name")
done

step "the running program takes the card from a later start"
start_program
timeout 30 "$program" "-connected:\"$HOME/camera card\"" || fail "the hand-over of the card was not answered"
thumbs="$HOME/Documents/ARDVANE Corvela/Media/TempThumbs"
temp_thumbnails() { [ "$(find "$thumbs" -maxdepth 1 -name '*.jpg' -size +0 2>/dev/null | wc -l)" -ge "${#names[@]}" ]; }
wait_until "the camera's clips got no thumbnails" 120 temp_thumbnails
gui_alive || fail "the program ended after the card was handed over"
shot camera-odd-names

step "a card whose own folder's name is not UTF-8"
odd_card="$HOME/$(printf '\xe0') card $(printf '\x80')DCIM"
mkdir -p "$odd_card"
cp "$media/clip.mov" "$odd_card/CLIP0002.MOV"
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
grep -q "ERROR: AddressSanitizer\|corrupted" "$GUI_LOG" && fail "the program's memory was overrun"
echo "odd names checks passed"
