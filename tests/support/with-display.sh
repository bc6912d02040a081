#!/usr/bin/env bash
# with-display.sh <command...>: runs a command with a display of its own
# (Xvfb, which picks a free display number itself, plus openbox) and a sound
# device paced in real time (PulseAudio with a null sink, a server of its
# own), both ended when the command ends.
set -uo pipefail
pids=()
runtime=$(mktemp -d)
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$runtime"
}
trap cleanup EXIT

# A window mapped before the window manager runs is framed, placed and
# focused by nobody, and a menu closes at once in a program without the
# focus: the display is ready once the window manager has announced itself
# on the root window. A display whose window manager ends at its start is
# started afresh, a few times at the most; what it said is shown if none
# comes up.
start_display() {
  local fdpipe number server wm
  exec {fdpipe}<> <(:)
  Xvfb -displayfd "$fdpipe" -screen 0 "${CORVELA_TEST_SCREEN:-1600x1000x24}" -nolisten tcp >/dev/null 2>&1 &
  server=$!
  pids+=($server)
  read -r -t 30 number <&"$fdpipe" || { echo "Xvfb did not start" >&2; return 1; }
  exec {fdpipe}<&-
  export DISPLAY=":$number"
  openbox >"$runtime/wm.log" 2>&1 &
  wm=$!
  pids+=($wm)
  for _ in $(seq 600); do   # a guard against a hang, not a timing
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.05
  done
  kill "$wm" "$server" 2>/dev/null
  return 1
}
display_up=no
for attempt in 1 2 3; do
  start_display && { display_up=yes; break; }
done
[ "$display_up" = yes ] || { echo "openbox did not start:" >&2; cat "$runtime/wm.log" >&2 2>/dev/null; exit 1; }

export PULSE_RUNTIME_PATH="$runtime/pulse" PULSE_STATE_PATH="$runtime/pulse-state"
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
  --load="module-null-sink sink_name=corvela_null" \
  --load="module-native-protocol-unix" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done

"$@"
