#!/usr/bin/env bash
# Start-up as a user meets it: a first start settles the language and the
# library folder; camera launcher starts that are not wanted end at once with
# exit code 1 and show nothing.
# Usage: startup.sh <staged program>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=${1:?staged program}
export CORVELA_REGISTRY_FILE=/nonexistent/corvela.conf
fail() { echo "FAIL: $*"; exit 1; }

gui_start_display

# A first start in a fresh home: window, then a clean quit writes the settings.
gui_temp_home
settings="$HOME/.config/Corvela/Corvela.settings"
gui_launch "$program"
id=$(gui_wait_window "Corvela" 30) || fail "no window on a plain start"
wmctrl -i -c "$id"
wait "$gui_app_pid" || fail "plain start did not quit with 0"
grep -q 'name="language" val="en"' "$settings" || fail "language not stored"
grep -q "name=\"libraryPath\" val=\"$HOME/Documents/ARDVANE Corvela/Media/\"" "$settings" || fail "libraryPath not stored"
[ -d "$HOME/Documents/ARDVANE Corvela/Media/Thumbnails" ] || fail "Thumbnails folder missing"

# Launcher starts that end at once, before any window.
expect_early_exit() {  # expect_early_exit <description> <args...>
  local what=$1; shift
  set +e
  timeout 20 "$program" "$@" >/dev/null 2>&1
  local code=$?
  set -e
  [ "$code" -eq 1 ] || fail "$what: exit code $code, expected 1"
}
expect_early_exit "disconnected" '-disconnected:'
grep -q 'name="language" val="en"' "$settings" || fail "settings lost on an early exit"

sed -i 's|<PROPERTIES>|<PROPERTIES>\n  <VALUE name="autoLaunch" val="0"/>|' "$settings"
expect_early_exit "connected with autoLaunch off" '-connected:"/media/cam"'
echo "startup checks passed"
