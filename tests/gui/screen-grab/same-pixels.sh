#!/usr/bin/env bash
# The roads' picture comparison: screen_grab --same answers by pixels, not by
# how a file happens to be written. Usage: same-pixels.sh <screen_grab>
set -u
grab=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
convert -size 40x20 xc:'#336699' -fill '#ff8811' -draw 'rectangle 5,5 15,12' "$work/a.png" || exit 1
convert "$work/a.png" -define png:compression-level=9 -define png:color-type=6 "$work/same-pixels.png"
convert "$work/a.png" -fill '#336698' -draw 'point 30,3' "$work/one-pixel.png"
convert "$work/a.png" -crop 39x20+0+0 +repage "$work/narrower.png"
failures=0
expect() {  # expect <code> <what> <a> <b>
  "$grab" --same "$3" "$4" 2>/dev/null; local code=$?
  if [ "$code" -ne "$1" ]; then echo "FAIL: $2: $code, not $1"; failures=$((failures + 1)); fi
}
cmp -s "$work/a.png" "$work/same-pixels.png" && { echo "FAIL: the fixture is not written differently"; exit 1; }
expect 0 "a file against itself" "$work/a.png" "$work/a.png"
expect 0 "the same pixels written otherwise (RGBA, other compression)" "$work/a.png" "$work/same-pixels.png"
expect 1 "one pixel off by one" "$work/a.png" "$work/one-pixel.png"
expect 1 "one column narrower" "$work/a.png" "$work/narrower.png"
expect 2 "a missing file" "$work/a.png" "$work/missing.png"
[ "$failures" -eq 0 ] && echo "all cases passed"
[ "$failures" -eq 0 ]
