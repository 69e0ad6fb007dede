#!/usr/bin/env bash
# Compares the frame (draw and show) and the whole run-loop iteration at
# 501 × 501, 3-pixel cells, between this tree and a base commit, side by side
# on one Xvfb: builds bench_app of both (the base from a temporary git
# worktree, with this tree's benchmark source, so both are measured alike),
# runs them alternately and prints the medians of each.
# Usage: scripts/compare-frame.sh [base commit, default ac23df1] [rounds, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD
base=${1:-ac23df1}
rounds=${2:-5}
work=$(mktemp -d)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

source scripts/xvfb.sh
cleanup() {
    xvfb_stop
    git -C "$here" worktree remove --force "$work/base" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

build() {  # source dir, build dir
    cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    nice cmake --build "$2" --target bench_app -j "$(nproc)" >/dev/null
}
echo "== Building bench_app of $base and of this tree"
git worktree add --detach "$work/base" "$base" >/dev/null 2>&1
cp bench/bench_app.cpp bench/BusyMedium.h "$work/base/bench/"
build "$work/base" "$work/build-base"
build "$here" "$work/build-this"

xvfb_start 1920x1600

filter='(StepMedium|DrawMedium|ShowSurface|RunIteration)/501'
for platform in offscreen xcb; do
    for round in $(seq "$rounds"); do
        for side in base this; do
            QT_QPA_PLATFORM=$platform "$work/build-$side/bench/bench_app" --benchmark_filter="$filter" \
                --benchmark_min_time=0.2 --benchmark_out="$work/$platform-$side-$round.json" \
                --benchmark_out_format=json >/dev/null 2>&1
        done
    done
done

/usr/bin/python3 - "$work" "$rounds" "$base" <<'PY'
import json, statistics, sys
work, rounds, base = sys.argv[1], int(sys.argv[2]), sys.argv[3]
names = [("BM_StepMedium/501", "step"), ("BM_DrawMedium/501", "draw + show"),
         ("BM_ShowSurface/501", "show alone"), ("BM_RunIteration/501/iterations:30/manual_time", "run iteration")]
for platform in ("offscreen", "xcb"):
    print(f"== {platform}: milliseconds, median of {rounds} alternating runs [min..max]")
    print(f"{'':16}{base:>26}{'this tree':>26}{'this/base':>11}")
    for name, label in names:
        side = {}
        for s in ("base", "this"):
            vals = []
            for r in range(1, rounds + 1):
                with open(f"{work}/{platform}-{s}-{r}.json") as f:
                    for b in json.load(f)["benchmarks"]:
                        if b["name"] == name and b.get("run_type") == "iteration":
                            vals.append(b["real_time"])
            side[s] = vals
        cell = lambda v: f"{statistics.median(v):8.3f} [{min(v):6.3f}..{max(v):6.3f}]"
        ratio = statistics.median(side["this"]) / statistics.median(side["base"])
        print(f"{label:16}{cell(side['base']):>26}{cell(side['this']):>26}{ratio:>11.2f}")
PY
