#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit,
# GUI and soak tests, the end-to-end runs in a real X window (bare and under a
# window manager) and on Wayland, the install and
# package checks, the benchmarks, the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure

echo "== End-to-end, in a real X window: bare and under openbox"
bash tests/e2e/run.sh build/src/app/wiener-rosenblueth
bash tests/e2e/run.sh --wm openbox build/src/app/wiener-rosenblueth

echo "== On Wayland: headless weston, driven through the accessibility bus"
bash tests/wayland/run.sh build/src/app/wiener-rosenblueth

echo "== Every window within a 1024 × 600 screen, frame included, under openbox"
bash tests/e2e/run.sh --wm openbox --screen 1024x600 --fit build/src/app/wiener-rosenblueth

echo "== Install and package"
bash scripts/check-install.sh build

echo "== Benchmarks"
build/bench/bench_model --benchmark_min_time=0.2
build/bench/bench_app --benchmark_min_time=0.2 2>&1 | grep -v 'propagateSizeHints'
bash scripts/bench-app-xcb.sh build

echo "== Sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWR_SANITIZE=ON -DWR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure

echo "== Fuzzing"
bash tests/fuzz/run.sh
