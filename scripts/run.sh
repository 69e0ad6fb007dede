#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it and starts the
# installed copy. As root it goes to /usr/local, otherwise to ~/.local; either
# way the desktop's application menu lists it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
if [ "$(id -u)" -eq 0 ]; then prefix=/usr/local; else prefix=$HOME/.local; fi
# The installed program looks for its help under this prefix.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build build --target wiener-rosenblueth-installed wr_help_data wr_docs -j "$(nproc)"
cmake --install build
program=$prefix/bin/wiener-rosenblueth
echo "Installed into $prefix; the program is $program."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi
# No screen: start it on a virtual one, display :99 if free, that a
# screenshot can read (see README). The virtual screen goes when the program
# ends.
source scripts/xvfb.sh
xvfb_start 1280x1024 99
echo "No display found; starting the program on the virtual display $DISPLAY (Xvfb)."
"$program"
