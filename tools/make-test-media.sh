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
# Frame-index clip: picture n has brightness 16 + 3n, 29.97 fps, a key picture
# every 12, B-frames, with sound.
make frame_index.mov -f lavfi -i "color=c=black:s=160x120:r=30000/1001:d=2,format=yuv420p,geq=lum='16+3*N':cb=128:cr=128" \
     -f lavfi -i "$tone:duration=2" -ac 2 -c:v libx264 -preset veryfast -crf 4 -g 12 -keyint_min 12 \
     -sc_threshold 0 -bf 2 -pix_fmt yuv420p -c:a aac -shortest
# A/V sync: black with one white picture at 1.000 s (picture 30) and a click at the same instant.
make flash_click.mov -f lavfi -i "color=c=black:s=160x120:r=30:d=2,format=yuv420p,geq=lum='if(eq(N,30),235,16)':cb=128:cr=128" \
     -f lavfi -i "aevalsrc='if(between(t,1,1.004),0.9,0)':s=48000:d=2" -ac 2 \
     -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
# A clip with fewer pictures than the player's warm-up, and a sound file under 3 s.
make video_three_frames.mov -f lavfi -i "$picture:duration=0.1" -c:v libx264 -preset ultrafast -pix_fmt yuv420p
make audio_short.m4a -f lavfi -i "$tone:duration=1" -ac 2 -c:a aac
# A clip filmed sideways: the picture carries a display matrix.
make video_rotated.mov -i video_nosound.mov -c copy -metadata:s:v:0 rotate=90
# Video with B-frames and a 12-picture GOP.
make video_bframes.mov -f lavfi -i "$picture:duration=2" -f lavfi -i "$tone:duration=2" \
     -ac 2 -c:v libx264 -preset ultrafast -bf 2 -g 12 -pix_fmt yuv420p -c:a aac -shortest
# Video with mono sound.
make video_mono.mov -f lavfi -i "$picture:duration=2" -f lavfi -i "$tone:duration=2" \
     -ac 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest
# The player bench's clips, for the storm of moves: 1080p H.264 with a key
# picture every 30, and 4K HEVC 10-bit with one every 60, as a camera records.
make bench_1080p_gop30.mov -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=10" -f lavfi -i "$tone:duration=10" \
     -ac 2 -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p -c:a aac -shortest
make bench_2160p_hevc10_gop60.mov -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=8" -f lavfi -i "$tone:duration=8" \
     -ac 2 -c:v libx265 -preset ultrafast -pix_fmt yuv420p10le -x265-params keyint=60:min-keyint=60:log-level=error \
     -tag:v hvc1 -c:a aac -shortest
# Sound files.
make audio_aac.m4a -f lavfi -i "$tone:duration=2" -ac 2 -c:a aac
make audio_16bit.wav -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -ac 2 -c:a pcm_s16le
make audio_48k.wav -f lavfi -i "$tone:duration=2" -ac 2 -c:a pcm_s16le

# One short tone per format the audio player reads (1 s, 44.1 kHz stereo).
short="sine=frequency=440:sample_rate=44100:duration=1"
make audio_tone.aiff -f lavfi -i "$short" -ac 2 -c:a pcm_s16be
make audio_tone.flac -f lavfi -i "$short" -ac 2 -c:a flac
make audio_tone.ogg -f lavfi -i "$short" -ac 2 -c:a libvorbis
make audio_tone.mp3 -f lavfi -i "$short" -ac 2 -c:a libmp3lame

# Sound that outlasts the pictures: 2 s of 160x120 pictures, 30 s of tone
# that sounds to its last sample.
make video_short_pictures_long_tone.mov -f lavfi -i "testsrc2=size=160x120:rate=30:duration=2" \
     -f lavfi -i "$tone:duration=30" -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le
# 30 s of pictures and tone, the sound in packets of 8 s each (FLAC at 8 kHz in
# 65535-sample frames): converted to a device's rate, one packet fills most of
# the sound ring.
make video_long_tone_large_sound_packets.mov -f lavfi -i "testsrc2=size=160x120:rate=10:duration=30" \
     -f lavfi -i "sine=frequency=440:sample_rate=8000:duration=30" -ac 2 -c:v libx264 -preset ultrafast \
     -pix_fmt yuv420p -c:a flac -frame_size 65535 -f mp4 -strict experimental
# Pacing: 6 s of small pictures at 30 fps over a quiet tone with a click every
# half second from 0.25 s (12 clicks), the sound as exact PCM: every block of
# it sounds, and each click tells where in the clip a block came from.
make video_clicks.mov -f lavfi -i "testsrc2=size=160x120:rate=30:duration=6" \
     -f lavfi -i "aevalsrc='0.1*sin(2*PI*440*t)+if(lt(mod(t-0.25,0.5),0.004),0.8,0)':s=48000:d=6" \
     -ac 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le
echo "$stamp" > .stamp
