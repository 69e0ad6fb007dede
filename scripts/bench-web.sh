#!/usr/bin/env bash
# The benchmarks of the program in the browser, after scripts/build-web.sh:
#
# 1. the step under node, on WASM SIMD128 and on Highway's scalar
#    emulation, beside the step written straight from the rule, built for
#    WebAssembly the same way (bench/bench_model.cpp);
# 2. the page served on 127.0.0.1 in Debian's Chromium, headless
#    (bench/web_run.py): the time from opening the page to the window, and
#    runs of the 51 x 51 medium in the window of its designed size and of
#    the 501 x 501 one in the window maximized, their steps and the frames
#    that showed a new picture per second;
# 3. beside it, when the desktop build's benchmarks are there (build/), the
#    same runs' iterations on the desktop, on an X server.
#
#   bash scripts/bench-web.sh [--brief]
#
# --brief: fewer repetitions and a shorter run, to show that it all works.
# Like the build, on Debian 13, in a clean one made for it elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/bench-web.sh "$@"
fi
brief=0
[ "${1:-}" = --brief ] && brief=1
[ -s build-web/wiener-rosenblueth.wasm ] || { echo "bench-web: no build-web/: run scripts/build-web.sh" >&2; exit 2; }

echo "== Web benchmarks: the step under node"
# (linked here, not with the program; the build wants the emscripten SDK's shape)
EMSDK=$(bash scripts/web/deps.sh | tail -n 1)/emsdk cmake --build build-web-work/wasm --target bench_model
if ((brief)); then
  node build-web-work/wasm/bench/bench_model.js --benchmark_color=false --benchmark_repetitions=3 \
    --benchmark_min_time=0.05 --benchmark_enable_random_interleaving=true
else
  node build-web-work/wasm/bench/bench_model.js --benchmark_color=false
fi

echo "== Web benchmarks: the page in headless Chromium"
source scripts/workdir.sh
workdir_start server_pid
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m http.server -b 127.0.0.1 -d build-web "$port" >"$work/server.log" 2>&1 &
server_pid=$!
for ((i = 0; i < 50; i++)); do
  /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.1
done
HOME=$work timeout 600 /usr/bin/python3 bench/web_run.py "http://127.0.0.1:$port/" \
  $((brief ? 1000 : 5000)) $((brief ? 300 : 1000))
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=""

if [ -x build/bench/bench_app ]; then
  echo "== Beside it: the runs on the desktop (an X server)"
  source scripts/xvfb.sh
  xvfb_start 1920x1600
  # (its own report: a run of 100 steps per iteration, timed per step)
  build/bench/bench_app --xcb --benchmark_filter='BM_RunIteration/(51|501)/' --benchmark_color=false 2>/dev/null |
    grep -E 'BM_RunIteration/(51|501)/'
fi
