#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Corvela needs.
# Idempotent: when everything is already there it prints nothing and exits 0.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source juce-tools fst-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev
  libusb-1.0-0-dev libcurl4-gnutls-dev libflac-dev libvorbis-dev libogg-dev
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
  libxcursor-dev libxcomposite-dev libgl-dev libjpeg-dev libpng-dev
  googletest libgtest-dev libgmock-dev
  clang libclang-rt-14-dev   # libFuzzer target of the library file reader
  # run
  ffmpeg fonts-liberation2 fonts-ipafont-gothic fonts-dejavu-core xdg-utils
  # test: display, window manager, input, screenshots, paced null audio, fake USB, sox
  xvfb openbox xdotool wmctrl imagemagick x11-utils
  pulseaudio pulseaudio-utils libasound2-plugins alsa-utils umockdev sox
  python3
  # benchmarks: the free LADSPA reverbs the reverb bench runs beside ours
  ladspa-sdk swh-plugins tap-plugins caps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
