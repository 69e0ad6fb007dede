#!/usr/bin/env bash
# Runs the view benchmarks at 51 × 51 and 501 × 501 on a headless Wayland
# compositor (weston, pixman renderer), where every picture goes to the
# compositor through shared memory. Takes about 20 s.
# Usage: scripts/bench-app-wayland.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

source scripts/workdir.sh
workdir_start weston_pid
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --use-pixman --width=1920 --height=1600 --socket=wayland-bench \
    --no-config --idle-time=0 --log="$work/weston.log" 2>/dev/null &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-bench" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/wayland-bench" ] || { cat "$work/weston.log" >&2; echo "bench: weston did not start" >&2; exit 1; }

WAYLAND_DISPLAY=wayland-bench QT_QPA_PLATFORM=wayland "$build/bench/bench_app" --benchmark_min_time=0.2 2>&1 |
    grep -v 'does not support QWindow::\|Failed to set fd limit'
