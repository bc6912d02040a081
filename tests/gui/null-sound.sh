# Gives the program under test a sound device paced in real time when the
# machine has no card: PulseAudio with a null sink in a private runtime folder,
# reached through ALSA's "default" device. Source after tests/gui/harness.sh;
# the server is stopped with the other processes of the harness.
gui_need_sound() {
  [ -e /proc/asound/cards ] && grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null && return 0
  PULSE_RUNTIME_PATH=$(mktemp -d)
  export PULSE_RUNTIME_PATH
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-null-sink sink_name=corvela_null" \
    --load="module-native-protocol-unix" >/dev/null 2>&1 &
  gui_pids+=($!)
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && return 0; sleep 0.05; done   # a guard, not a timing
  echo "PulseAudio did not start" >&2
  return 1
}
