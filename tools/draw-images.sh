#!/usr/bin/env bash
# Redraws every interface picture into app/resources/images (committed files).
# Builds the drawing tool in the release configuration of the build root.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/build.sh" release corvela_imagegen
build="${CORVELA_BUILD_ROOT:-$root/build}/release"
"$build/tools/imagegen/corvela_imagegen" "$root/app/resources/images" \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
