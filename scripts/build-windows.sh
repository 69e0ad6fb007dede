#!/usr/bin/env bash
# Makes the program for 64-bit Windows on Debian, from Debian's archive alone:
# installs what is missing (MinGW-w64, NSIS, Wine, ...), builds Qt, Highway
# and GoogleTest for Windows from Debian's sources of the versions this
# machine has, once, into a cache (scripts/windows/deps.sh), then builds the
# program and its tests and packs the program's folder twice:
#
#   build-windows/wiener-rosenblueth-VERSION-win64.exe   the installer (NSIS, 64-bit)
#   build-windows/wiener-rosenblueth-VERSION-win64.zip   the portable folder
#
#   bash scripts/build-windows.sh
#
# scripts/test-windows.sh then tests both under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

bash scripts/install-deps.sh --windows
deps=$(bash scripts/windows/deps.sh | tail -n 1)
[ -f "$deps/.complete" ] || { echo "build-windows: no dependency cache" >&2; exit 1; }
host_info=$(find /usr/lib -path '*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake' -print -quit)

cmake -S . -B build-windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows-program.cmake" -DWR_WINDOWS_DEPS="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$host_info")")"
cmake --build build-windows -j "$(nproc)"
(cd build-windows && cpack)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
for f in build-windows/wiener-rosenblueth-"$version"-win64.{exe,zip}; do
  [ -s "$f" ] || { echo "build-windows: $f was not made" >&2; exit 1; }
  echo "build-windows: $f ($(du -h "$f" | cut -f1))"
done
echo "build-windows: done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
