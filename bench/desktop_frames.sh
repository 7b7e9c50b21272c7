#!/usr/bin/env bash
# Frame pacing of the desktop window during an animation: starts a virtual
# X display and runs bench_desktop_frames in it (median and p99 frame
# interval, frames per second, dropped frames).
#
#   bench/desktop_frames.sh [SECONDS] [BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
binary=${2:-build/bench/bench_desktop_frames}

display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null || true' EXIT
sleep 1
DISPLAY="$display" SDL_AUDIODRIVER=dummy "$binary" "$seconds"
