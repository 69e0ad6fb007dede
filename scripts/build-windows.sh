#!/usr/bin/env bash
# Makes the program for 64-bit Windows on Debian, from Debian's archive alone:
# installs what is missing (MinGW-w64, NSIS, Wine, ...), builds Qt, Highway
# and GoogleTest for Windows from Debian 13's sources (Qt 6.8, Debian's
# patches applied), once, into a cache on the machine (scripts/windows/deps.sh),
# then builds the program and its tests and packs the program's folder twice:
#
#   build-windows/wiener-rosenblueth-VERSION-win64.exe   the installer (NSIS, 64-bit)
#   build-windows/wiener-rosenblueth-VERSION-win64.zip   the portable folder
#
#   bash scripts/build-windows.sh
#
#   bash scripts/build-windows.sh --older   # the same program as release 0.9.0,
#                                           # the installer the upgrade test starts from
#
# scripts/test-windows.sh then tests both under Wine. On Debian 13 all of it
# runs here; on Debian 12 (as root) in a clean Debian 13 made for it, which
# writes into this checkout and keeps the cache on this machine
# (scripts/on-debian13.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/build-windows.sh "$@"
fi
started=$SECONDS
older=0 older_version=0.9.0
case ${1:-} in
  "") ;;
  --older) older=1 ;;
  *) echo "usage: $0 [--older]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh --windows
deps=$(bash scripts/windows/deps.sh | tail -n 1)
[ -f "$deps/.complete" ] || { echo "build-windows: no dependency cache" >&2; exit 1; }
host_info=$(find /usr/lib -path '*/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake' -print -quit)

build=build-windows
configure=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows-program.cmake" -DWR_WINDOWS_DEPS="$deps"
           -DCMAKE_BUILD_TYPE=Release -DQT_HOST_PATH=/usr
           -DQT_HOST_PATH_CMAKE_DIR="$(dirname "$(dirname "$host_info")")")
if ((older)); then
  # The same program as an older release with a file of its own, for the
  # upgrade test: only the program, its help and the installer.
  build=build-windows-older
  cmake -S . -B "$build" "${configure[@]}" -DWR_PACKAGE_VERSION=$older_version -DWR_PACKAGE_RETIRED_FILE=ON
  cmake --build "$build" -j "$(nproc)" --target wiener-rosenblueth-installed wr_help_data
  (cd "$build" && cpack -G NSIS64)
  packages=("$build/wiener-rosenblueth-$older_version-win64.exe")
else
  cmake -S . -B "$build" "${configure[@]}"
  cmake --build "$build" -j "$(nproc)"
  (cd "$build" && cpack)
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  packages=("$build/wiener-rosenblueth-$version-win64."{exe,zip})
fi

echo "build-windows: the program carries Qt $(sed -n 's/^qt //p' "$deps/.complete")"
for f in "${packages[@]}"; do
  [ -s "$f" ] || { echo "build-windows: $f was not made" >&2; exit 1; }
  echo "build-windows: $f ($(du -h "$f" | cut -f1))"
done
echo "build-windows: done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
