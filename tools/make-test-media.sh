#!/usr/bin/env bash
# Makes the media fixtures of the tests with the ffmpeg tool into the folder
# given as $1. Files that exist are kept unless this script changed since.
set -euo pipefail
out=${1:?usage: make-test-media.sh <folder>}
stamp=$(md5sum "${BASH_SOURCE[0]}" | cut -d' ' -f1)
mkdir -p "$out"
cd "$out"
if [ "$(cat .stamp 2>/dev/null)" != "$stamp" ]; then
  rm -f ./*.mov ./*.m4a ./*.wav ./*.mp3 ./*.flac ./*.ogg ./*.aif ./*.aiff ./*.mp4
fi

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
make() {  # make <file> <ffmpeg arguments...>: writes through a temporary name
  local file=$1; shift
  [ -s "$file" ] && return 0
  ff "$@" "tmp.$file" && mv "tmp.$file" "$file"
}

picture="testsrc2=size=320x240:rate=30"
tone="sine=frequency=440:sample_rate=48000"

# Video with H.264 and AAC, 2 s, 30 fps, 48 kHz stereo sound.
make video_h264_aac.mov -f lavfi -i "$picture:duration=2" -f lavfi -i "$tone:duration=2" \
     -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
# Video with 24-bit PCM sound.
make video_pcm24.mov -f lavfi -i "$picture:duration=2" -f lavfi -i "$tone:duration=2" \
     -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s24le -shortest
# Video without sound.
make video_nosound.mov -f lavfi -i "$picture:duration=2" -c:v libx264 -preset ultrafast -pix_fmt yuv420p
# Video with B-frames and a 12-picture GOP.
make video_bframes.mov -f lavfi -i "$picture:duration=2" -f lavfi -i "$tone:duration=2" \
     -ac 2 -c:v libx264 -preset ultrafast -bf 2 -g 12 -pix_fmt yuv420p -c:a aac -shortest
# Video with mono sound.
make video_mono.mov -f lavfi -i "$picture:duration=2" -f lavfi -i "$tone:duration=2" \
     -ac 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
# Sound files.
make audio_aac.m4a -f lavfi -i "$tone:duration=2" -ac 2 -c:a aac
make audio_16bit.wav -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -ac 2 -c:a pcm_s16le
make audio_48k.wav -f lavfi -i "$tone:duration=2" -ac 2 -c:a pcm_s16le

echo "$stamp" > .stamp
