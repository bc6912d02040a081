#!/usr/bin/env bash
# Start-up as a user meets it: a first start settles the language and the
# library folder; camera launcher starts that are not wanted end at once with
# exit code 1 and show nothing; a later start hands its command line to the
# running program and ends with 0, or with 2 when the program does not answer;
# an update server named in the machine-wide settings announces a newer version.
# Usage: startup.sh <staged program>
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/harness.sh"
source "$here/null-sound.sh"
program=${1:?staged program}
fail() { echo "FAIL: $*"; exit 1; }

# An empty machine-wide key: no camera folder, no update server.
machine_key=$(mktemp)
export CORVELA_REGISTRY_FILE=$machine_key

gui_start_display
gui_need_sound

# quit_program: the close button, then exit code 0. The window is looked up
# again: the one first seen may have been replaced while the window was built.
quit_program() {
  local id; id=$(gui_wait_window '^Corvela$' 30) || fail "no window to close"
  wmctrl -i -c "$id"
  wait "$gui_app_pid" || fail "the program did not quit with 0"
}

# A first start in a fresh home: window, then a clean quit writes the settings.
gui_temp_home
settings="$HOME/.config/Corvela/Corvela.settings"
gui_launch "$program"
id=$(gui_wait_window '^Corvela$' 30) || fail "no window on a plain start"
quit_program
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
  [ -z "$(xdotool search --name '^Corvela$' 2>/dev/null)" ] || fail "$what: a window was shown"
}
expect_early_exit "disconnected" '-disconnected:'
grep -q 'name="language" val="en"' "$settings" || fail "settings lost on an early exit"

sed -i 's|<PROPERTIES>|<PROPERTIES>\n  <VALUE name="autoLaunch" val="0"/>|' "$settings"
expect_early_exit "connected with autoLaunch off" '-connected:"/media/cam"'

# A later start hands its camera folder to the running program, which switches
# to Camera mode (kept in the settings when it quits), and ends with 0.
gui_temp_home
settings="$HOME/.config/Corvela/Corvela.settings"
camera="$HOME/camera card"
mkdir -p "$camera"
gui_launch "$program"
id=$(gui_wait_window '^Corvela$' 30) || fail "no window for the hand-off"
timeout 30 "$program" "-connected:\"$camera\"" || fail "the later start did not end with 0"
[ "$(xdotool search --name '^Corvela$' | wc -l)" -eq 1 ] || fail "the later start opened a window"

# A running program that does not answer (stopped here) makes a later start
# give up after its deadline with exit code 2 and one line saying why.
kill -STOP "$gui_app_pid"
set +e
timeout 60 "$program" -disconnected: >/dev/null 2>"$HOME/later-start.err"
code=$?
set -e
kill -CONT "$gui_app_pid"
[ "$code" -eq 2 ] || fail "a start against a stopped program: exit code $code, expected 2"
[ "$(wc -l < "$HOME/later-start.err")" -eq 1 ] && grep -q 'did not answer' "$HOME/later-start.err" \
  || fail "a start against a stopped program gave no one-line reason: $(cat "$HOME/later-start.err")"
quit_program
grep -q 'name="assetLibMode" val="4"' "$settings" || fail "the running program did not switch to Camera mode"

# Without a sound device the program warns once it is up and answering: a
# later start while the warning waits for the user still hands its camera
# folder over and ends with 0. ALSA without any configuration opens no
# device, whatever cards the machine has.
gui_temp_home
settings="$HOME/.config/Corvela/Corvela.settings"
camera="$HOME/camera card"
mkdir -p "$camera"
no_devices="$HOME/no-alsa-devices.conf"
: > "$no_devices"
gui_launch env ALSA_CONFIG_PATH="$no_devices" PULSE_SERVER="unix:$HOME/no-pulse" "$program"
warning=$(gui_wait_window '^No audio device found$' 30) || fail "no warning without a sound device"
gui_wait_window '^Corvela$' 30 >/dev/null || fail "the warning came before the window"
timeout 30 "$program" "-connected:\"$camera\"" || fail "a start during the no-sound warning did not end with 0"
gui_focus "$warning"
gui_key Return
for _ in $(seq 300); do   # a guard against a hang, not a timing
  xdotool search --onlyvisible --name '^No audio device found$' >/dev/null 2>&1 || break
  sleep 0.1
done
quit_program
grep -q 'name="assetLibMode" val="4"' "$settings" || fail "the start during the warning did not reach the program"

# The update server named in the machine-wide settings (a server on 127.0.0.1
# here) announces a newer version.
gui_temp_home
site=$(mktemp -d)
mkdir -p "$site/archive/corvela"
echo "99.0.0.0" > "$site/archive/corvela/Corvela_Win.txt"
server_log=$(mktemp)
python3 -u -m http.server --bind 127.0.0.1 --directory "$site" 0 >"$server_log" 2>&1 &
gui_pids+=($!)
port=""
for _ in $(seq 200); do   # a guard, not a timing
  port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' "$server_log" | head -n1)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the test's update server did not start"
echo "UpdateServer=http://127.0.0.1:$port" > "$machine_key"
gui_launch "$program"
id=$(gui_wait_window '^Corvela$' 30) || fail "no window with an update server"
gui_wait_window 'New version available' 30 >/dev/null || fail "no update notice"
quit_program
rm -rf "$site" "$server_log" "$machine_key"
echo "startup checks passed"
