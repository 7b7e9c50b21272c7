#!/usr/bin/env bash
# CPU the desktop window costs while nothing on screen changes: starts a
# virtual X display, opens the app's window on the landing screen, lets it
# settle, then reads the process's CPU time over a measuring period; then
# the same on a swipe pad, with the app connected to the console emulator
# (bench/swipe_pad_idle.json shows the pad and keeps the session open).
# Prints CPU seconds per minute and the share of one core; with a second
# binary (an older build) it prints both and their ratio from the same run,
# and always the same binary woken every frame time, for the idle sleep's
# own share. Each run also prints its frames per second and, when it does
# not sleep, what asks for frames (KX_FRAME_DEMANDS).
#
#   bench/desktop_idle_cpu.sh [SECONDS] [BINARY] [OTHER_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
binary=${2:-build/src/app/shell/kinexa-controller}
other=${3:-}
settle=5

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

emulator=${EMULATOR:-build/tools/console-emulator/kx-console-emulator}
workdir=$(mktemp -d)
trap 'kill "$xvfb" 2> /dev/null || true; rm -rf "$workdir"' EXIT

# The pairing URL of the console emulator started last (its log names the
# port the system chose).
console_url() {
  local port=""
  for _ in $(seq 50); do
    port=$(sed -n 's|^listen ws://127.0.0.1:\([0-9]*\)/.*|\1|p' "$workdir/console.log")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "the console emulator did not start" >&2; return 1; }
  echo "http://127.0.0.1:$port"
}

# Frames per second between the first and the last "frame demands" line of
# an app's log after line $2 (the app logs one every 5 s or so with
# KX_FRAME_DEMANDS=1), and what asked for the last frame.
wakeups() {
  tail -n +"$(($2 + 1))" "$1" | grep 'frame demands' | awk '
    { split($1, t, ":"); s = t[1] * 3600 + t[2] * 60 + t[3]; f = $7 + 0
      if (n++ == 0) { s0 = s; f0 = f } s1 = s; f1 = f }
    END { if (n > 1 && s1 > s0) printf "%.1f", (f1 - f0) / (s1 - s0); else printf "?" }'
}
still_awake() {
  grep 'frame demands' "$1" | tail -n 1 | sed 's/^[^;]*;//' | tr ';' '\n' | sed "s/ on '.*//; s/^ *//" |
    { grep -v '^$' || true; } | sort | uniq -c | sort -rn | awk '{ printf "%s%s x%s", (NR > 1 ? ", " : ""), $2, $1 }'
}

# Prints the CPU seconds per minute of one binary (and its arguments); its
# log goes to $workdir/app.log.
measure() {
  local app
  DISPLAY="$display" SDL_AUDIODRIVER=dummy KX_FRAME_DEMANDS=1 "$@" > "$workdir/app.log" 2>&1 &
  app=$!
  sleep "$settle"
  if ! kill -0 "$app" 2> /dev/null; then
    echo "the app ended before the measure" >&2
    return 1
  fi
  local before after mark
  mark=$(wc -l < "$workdir/app.log")
  echo "$mark" > "$workdir/mark"
  before=$(cpu_ticks "$app")
  sleep "$seconds"
  after=$(cpu_ticks "$app")
  kill "$app" 2> /dev/null || true
  wait "$app" 2> /dev/null || true
  awk -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.3f", t / hz * 60 / s }'
}

report() {
  printf '%-58s %8.3f CPU s/min  %6.2f %% of a core\n' "$1" "$2" "$(awk -v c="$2" 'BEGIN { print c / 60 * 100 }')"
}

# One screen, three ways: the binary as it runs (sleeping while nothing is
# due), the same binary woken every frame time (--idle-wake-seconds 0), and
# the other binary if given; each run's figures, then the ratios to the first.
# On the swipe pad each run gets a console of its own.
measure_screen() {
  local screen=$1
  local figures=() labels=()
  local runs=("$binary" "$binary --idle-wake-seconds 0")
  [ -n "$other" ] && runs+=("$other")
  for run in "${runs[@]}"; do
    local cpu label
    read -r -a command <<< "$run"
    label="$(basename "${command[0]}")${command[1]:+ ${command[*]:1}}"
    if [ "$screen" = "swipe pad" ]; then
      "$emulator" --port 0 --no-discovery --scenario bench/swipe_pad_idle.json > "$workdir/console.log" 2>&1 &
      local console=$!
      local url
      url=$(console_url)
      cpu=$(measure "${command[@]}" --connect "$url" --protocol v1.kx.controller.discovery)
      kill "$console" 2> /dev/null || true
      wait "$console" 2> /dev/null || true
    else
      cpu=$(measure "${command[@]}")
    fi
    report "$label (idle $screen)" "$cpu"
    printf '%-58s %8s frames/s' "" "$(wakeups "$workdir/app.log" "$(cat "$workdir/mark")")"
    local awake
    awake=$(still_awake "$workdir/app.log")
    [ -n "$awake" ] && printf '  (asking for frames: %s)' "$awake"
    printf '\n'
    figures+=("$cpu")
    labels+=("$label")
  done
  for i in $(seq 1 $((${#figures[@]} - 1))); do
    awk -v a="${figures[0]}" -v b="${figures[$i]}" -v l="${labels[$i]}" \
      'BEGIN { if (b > 0) printf "ratio to %s: %.3f\n", l, a / b }'
  done
}

measure_screen landing
measure_screen "swipe pad"
