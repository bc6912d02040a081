# Sourced by the run and test scripts: gives the process a display and a paced
# sound device when the machine has neither. Everything started here is
# stopped when the sourcing shell exits.

corvela_session_pids=()
corvela_end_session() {
  for pid in "${corvela_session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap corvela_end_session EXIT

# An X display under Xvfb with a window manager, unless one is set. Xvfb picks
# a free display itself and reports it (-displayfd): other sessions on the
# machine may be starting displays at the same moment.
corvela_need_display() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 && return 0
  local number_file; number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  corvela_session_pids+=($!)
  local number=""
  for _ in $(seq 300); do   # a guard against a hang, not a timing
    number=$(head -n1 "$number_file" 2>/dev/null)
    [ -n "$number" ] && break
    kill -0 "${corvela_session_pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$number_file"
  if [ -z "$number" ]; then echo "Xvfb did not start" >&2; return 1; fi
  export DISPLAY=":$number"
  openbox >/dev/null 2>&1 &
  corvela_session_pids+=($!)
}

# A sound device paced in real time: PulseAudio with a null sink, reached by
# ALSA's "default" device through the pulse plug-in. Only when no card exists.
corvela_need_sound() {
  [ -e /proc/asound/cards ] && grep -q '^ *[0-9]' /proc/asound/cards 2>/dev/null && return 0
  export PULSE_RUNTIME_PATH="${PULSE_RUNTIME_PATH:-$(mktemp -d)}"
  if ! pactl info >/dev/null 2>&1; then
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
      --load="module-null-sink sink_name=corvela_null" \
      --load="module-native-protocol-unix" >/dev/null 2>&1 &
    corvela_session_pids+=($!)
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  fi
}
