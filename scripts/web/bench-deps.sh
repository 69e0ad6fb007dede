#!/usr/bin/env bash
# Builds Google Benchmark for WebAssembly with Debian's emscripten, from the
# Debian source of the version this machine has installed (Debian's patches
# applied), into a small cache of its own beside the web one: the step's
# benchmark then runs under node as it does on the desktop. Prints the
# cache's prefix on its last line.
#
#   bash scripts/web/bench-deps.sh
#
# Kept apart from the web cache so that a change here never rebuilds Qt.
# Keyed and kept like the other caches (scripts/dep-cache.sh); WR_WEBBENCH_CACHE
# chooses the cache folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$top/scripts/dep-cache.sh"

read -r bench_source bench_version < <(dpkg-query -W -f='${source:Package} ${source:Version}\n' libbenchmark-dev)
emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)

cache_begin webbench "$( {
  echo "$bench_source $bench_version" "emscripten $emscripten_version"
  cat "$here/bench-deps.sh"
} | cache_key)"
echo "webbench deps: building into $prefix (Google Benchmark $bench_version, emscripten $emscripten_version)" >&2

cache_sources "$bench_source=$bench_version"
src=$(cache_source_dir "$bench_source")
# (Debian's patches have it take its version from GIT_VERSION, as Debian's
# own build gives it.)
cmake -S "$src" -B "$work/benchmark" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
  -DBENCHMARK_ENABLE_LIBPFM=OFF -DBENCHMARK_USE_BUNDLED_GTEST=OFF -DBENCHMARK_ENABLE_LTO=OFF \
  -DGIT_VERSION="${bench_version%%-*}" >&2
cmake --build "$work/benchmark" -j "$(nproc)" >&2
DESTDIR=$stage cmake --install "$work/benchmark" >&2

cache_finish "$(printf 'benchmark %s\nemscripten %s' "$bench_version" "$emscripten_version")"
