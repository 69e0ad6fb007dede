#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target wiener-rosenblueth -j "$(nproc)"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/src/app/wiener-rosenblueth
fi
# No screen: start it on a virtual one (for a look, take a screenshot of
# display :99 while it runs).
echo "No display found; starting the program on the virtual display :99 (Xvfb)."
exec xvfb-run -n 99 -s "-screen 0 1280x1024x24" build/src/app/wiener-rosenblueth
