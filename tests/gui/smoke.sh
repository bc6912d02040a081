#!/usr/bin/env bash
# Starts the staged program under Xvfb in a fresh HOME, checks that its window
# appears and that it quits cleanly when the window is closed.
# Usage: smoke.sh <staged program> [screenshot.png]
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/harness.sh"
source "$here/null-sound.sh"
program=${1:?staged program}
shot=${2:-}

gui_start_display
gui_need_sound
gui_temp_home
gui_launch "$program"
id=$(gui_wait_window '^Corvela$' 30) || { echo "no Corvela window"; exit 1; }
sleep 1
[ -n "$shot" ] && gui_screenshot "$shot"
gui_alive || { echo "program ended early"; exit 1; }

# Looked up again: the window first seen may have been replaced while it was built.
id=$(gui_wait_window '^Corvela$' 30) || { echo "no Corvela window"; exit 1; }
wmctrl -i -c "$id"
for _ in $(seq 100); do gui_alive || break; sleep 0.1; done
if gui_alive; then echo "program did not quit"; exit 1; fi
wait "$gui_app_pid"; code=$?
echo "exit code $code"
[ "$code" -eq 0 ]
