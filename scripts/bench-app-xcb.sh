#!/usr/bin/env bash
# Runs the view benchmarks at 51 × 51 and 501 × 501 on a real X server (Xvfb,
# xcb platform), where showing the picture costs more than offscreen. Takes
# about 20 s. Usage: scripts/bench-app-xcb.sh [build dir, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

source scripts/xvfb.sh
xvfb_start 1920x1600

"$build/bench/bench_app" --xcb --benchmark_min_time=0.2 2>&1 |
    grep -v 'propagateSizeHints\|XDG_RUNTIME_DIR'
