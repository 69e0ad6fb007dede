#!/usr/bin/env bash
# Makes the program for the browser (WebAssembly), from Debian's archive
# alone: installs what is missing (Debian's emscripten, ...), builds Qt,
# Highway and GoogleTest for WebAssembly from Debian 13's sources (Debian's
# patches applied), once, into a cache on the machine (scripts/web/deps.sh),
# then the program, into a folder that any web server can host as it is:
#
#   build-web/                                   the page, the program, Qt's loader
#   build-web/wiener-rosenblueth-VERSION-web.zip that folder, packed
#
#   bash scripts/build-web.sh
#
# On Debian 13 all of it runs here; on Debian 12 (as root) in a clean
# Debian 13 made for it, which writes into this checkout and keeps the cache
# on this machine (scripts/on-debian13.sh). The build's own trees are in
# build-web-work/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/build-web.sh "$@"
fi
started=$SECONDS

bash scripts/install-deps.sh --web
deps=$(bash scripts/web/deps.sh | tail -n 1)
[ -f "$deps/.complete" ] || { echo "build-web: no dependency cache" >&2; exit 1; }
# Google Benchmark, for the step's benchmark under node (scripts/bench-web.sh).
bench_deps=$(bash scripts/web/bench-deps.sh | tail -n 1)

# The help's pictures, drawn by a native build of their tool: a program for
# the browser does not run at build time.
cmake -S . -B build-web-work/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DWR_BUILD_BENCH=OFF >/dev/null
cmake --build build-web-work/native --target wr_help_pictures

export EMSDK=$deps/emsdk
# A build tree made with another cache (the recipe changed, or another
# cache folder) keeps that cache's Qt: it is made afresh.
if [ -f build-web-work/wasm/CMakeCache.txt ] &&
   ! grep -qx "CMAKE_TOOLCHAIN_FILE:[A-Z]*=$deps/lib/cmake/Qt6/qt.toolchain.cmake" build-web-work/wasm/CMakeCache.txt; then
  rm -rf build-web-work/wasm
fi
# Debian's Qt leaves its static plugins out of a program unless asked; the
# browser's platform plugin must be in it.
cmake -S . -B build-web-work/wasm -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$deps/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DQT_SKIP_AUTO_PLUGIN_INCLUSION=OFF \
  -DWR_BUILD_BENCH=ON -Dbenchmark_DIR="$bench_deps/lib/cmake/benchmark" \
  -DWR_HELP_PICTURES_DIR="$PWD/build-web-work/native/share/wiener-rosenblueth" \
  -DWR_SITE_DIR="$PWD/build-web"
cmake --build build-web-work/wasm -j "$(nproc)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-web-work/wasm/CMakeCache.txt)
echo "build-web: the program carries Qt $(sed -n 's/^qt //p' "$deps/.complete")"
for f in build-web/index.html build-web/wiener-rosenblueth.wasm build-web/wiener-rosenblueth-"$version"-web.zip; do
  [ -s "$f" ] || { echo "build-web: $f was not made" >&2; exit 1; }
done
wasm=build-web/wiener-rosenblueth.wasm
echo "build-web: $wasm: $(du -h "$wasm" | cut -f1), $(gzip -9c "$wasm" | wc -c | numfmt --to=iec) with gzip"
echo "build-web: build-web/wiener-rosenblueth-$version-web.zip ($(du -h build-web/wiener-rosenblueth-"$version"-web.zip | cut -f1))"
echo "build-web: done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s; try it with"
echo "  python3 -m http.server -d build-web 8000    # then open http://127.0.0.1:8000/"
