#!/usr/bin/env bash
# The benchmarks of the program in the browser, after scripts/build-web.sh,
# each figure on a line of its own that says what it is:
#
# 1. the step under node, on WASM SIMD128 and on Highway's scalar
#    emulation, beside the step written straight from the rule, built for
#    WebAssembly the same way (bench/bench_model.cpp);
# 2. the download: the .wasm as it is, with gzip and with brotli;
# 3. side by side, the same runs in the page and on the desktop, on a screen
#    of 1600 x 1760 for both: the medium of the defaults with a half-wave,
#    51 x 51 in the main window at its designed size and 501 x 501 in the
#    window maximized, the median of several runs' steps per second of
#    each, and the page's over the desktop's. The page is served on
#    127.0.0.1 in Debian's Chromium, headless (bench/web_run.py), which
#    also times the page to its window, served as it is and, through a
#    network of 20 Mbit/s and 40 ms, with gzip; the desktop is the program
#    built here, on an X server (bench_app's BM_RunAsInThePage).
#
#   bash scripts/bench-web.sh [--brief]
#
# --brief: fewer repetitions, to show that it all works.
# Like the build, on Debian 13, in a clean one made for it elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/bench-web.sh "$@"
fi
brief=0
[ "${1:-}" = --brief ] && brief=1
[ -s build-web/wiener-rosenblueth.wasm ] || { echo "bench-web: no build-web/: run scripts/build-web.sh" >&2; exit 2; }
bash scripts/install-deps.sh --web >/dev/null

echo "== Web benchmarks: the step under node"
# (linked here, not with the program; the build wants the emscripten SDK's shape)
EMSDK=$(bash scripts/web/deps.sh | tail -n 1)/emsdk cmake --build build-web-work/wasm --target bench_model
if ((brief)); then
  node build-web-work/wasm/bench/bench_model.js --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_min_time=0.05 --benchmark_enable_random_interleaving=true | sed 's/\x1b\[[0-9;]*m//g' | grep -E 'faster than|^BM_.*_median'
else
  node build-web-work/wasm/bench/bench_model.js --benchmark_color=false | sed 's/\x1b\[[0-9;]*m//g' | grep -E 'faster than|^BM_.*_median'
fi

echo "== Web benchmarks: the download"
wasm=build-web/wiener-rosenblueth.wasm
size() { numfmt --to=si --suffix=B --format=%.2f "$1"; }
echo "download: $wasm as it is: $(size "$(stat -c %s "$wasm")")"
echo "download: $wasm with gzip -9: $(size "$(gzip -9c "$wasm" | wc -c)")"
echo "download: $wasm with brotli -q 11: $(size "$(brotli -q 11 -c "$wasm" | wc -c)")"

echo "== Web benchmarks: the same runs in the page and on the desktop"
# The desktop's side, built here from the same sources.
cmake -S . -B build-web-work/desktop -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-web-work/desktop --target bench_app >/dev/null
source scripts/workdir.sh
workdir_start
runs=$((brief ? 3 : 7))
HOME=$work timeout 1200 /usr/bin/python3 bench/web_run.py build-web "$runs" 3000 500 | tee "$work/page.txt"
source scripts/xvfb.sh
xvfb_start 1600x1760
build-web-work/desktop/bench/bench_app --xcb --as-in-the-page --benchmark_filter=BM_RunAsInThePage \
  --benchmark_repetitions="$runs" 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | grep '^desktop: ' | tee "$work/desktop.txt"
for points in 51 501; do
  rate() { sed -n "s|^$1: run $points x $points, [^:]*: \([0-9]*\) steps/s.*|\1|p" "$work/$1.txt"; }
  page=$(rate page) desktop=$(rate desktop)
  [ -n "$page" ] && [ -n "$desktop" ] || { echo "bench-web: no rate of the $points x $points run" >&2; exit 1; }
  echo "page / desktop: run $points x $points: $(awk -v p="$page" -v d="$desktop" 'BEGIN { printf "%.2f", p / d }')" \
    "($page against $desktop steps/s)"
done
