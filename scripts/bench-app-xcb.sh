#!/usr/bin/env bash
# Runs the view benchmarks at 501 × 501 on a real X server (Xvfb, xcb
# platform), where showing the picture costs more than offscreen. Takes
# about 20 s. Usage: scripts/bench-app-xcb.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

fifo=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1600x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT
for _ in $(seq 100); do
    [ -s "$fifo" ] && break
    sleep 0.1
done
display=$(head -n1 "$fifo")
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }

DISPLAY=":$display" "$build/bench/bench_app" --xcb --benchmark_filter='/501' --benchmark_min_time=0.2 2>&1 |
    grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR'
