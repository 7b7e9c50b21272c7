#!/usr/bin/env bash
# CPU the desktop window costs while nothing on screen changes: starts a
# virtual X display, opens the app's window on the landing screen, lets it
# settle, then reads the process's CPU time over a measuring period. Prints
# CPU seconds per minute and the share of one core; with a second binary
# (an older build) it prints both and their ratio from the same run.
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
trap 'kill "$xvfb" 2> /dev/null || true' EXIT
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Prints the CPU seconds per minute of one binary.
measure() {
  local app
  DISPLAY="$display" SDL_AUDIODRIVER=dummy "$1" > /dev/null 2>&1 &
  app=$!
  sleep "$settle"
  if ! kill -0 "$app" 2> /dev/null; then
    echo "the app ended before the measure" >&2
    return 1
  fi
  local before after
  before=$(cpu_ticks "$app")
  sleep "$seconds"
  after=$(cpu_ticks "$app")
  kill "$app" 2> /dev/null || true
  wait "$app" 2> /dev/null || true
  awk -v t="$((after - before))" -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.3f", t / hz * 60 / s }'
}

ours=$(measure "$binary")
printf '%-40s %8.3f CPU s/min  %6.2f %% of a core\n' "$(basename "$binary") (idle landing)" "$ours" \
  "$(awk -v c="$ours" 'BEGIN { print c / 60 * 100 }')"
if [ -n "$other" ]; then
  theirs=$(measure "$other")
  printf '%-40s %8.3f CPU s/min  %6.2f %% of a core\n' "$other (idle landing)" "$theirs" \
    "$(awk -v c="$theirs" 'BEGIN { print c / 60 * 100 }')"
  awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "ratio %.3f\n", a / b }'
fi
