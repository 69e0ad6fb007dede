#!/usr/bin/env bash
# Builds what the program in the browser links with, for WebAssembly with
# Debian's emscripten: Qt (Core, Gui, Widgets, Test and the wasm platform,
# static, single-threaded), Highway and GoogleTest, from the Debian sources of
# the very versions this machine has installed (Debian's patches applied),
# into a cache on the machine. Prints the cache's prefix on its last line.
#
#   bash scripts/web/deps.sh
#
# Keyed and kept like the Windows cache (scripts/dep-cache.sh): by the source
# versions, emscripten's, the build steps (recipe.sh) and the patches of Qt
# (qt-patches/, applied over Debian's). WR_WEB_CACHE
# chooses the cache folder; WR_WEB_JOBS the build's parallel jobs.
#
# Qt's build looks for an emscripten SDK; the cache holds a folder shaped
# like one around Debian's emscripten (emsdk/), which the program's build
# uses too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
jobs=${WR_WEB_JOBS:-$(nproc)}
source "$top/scripts/dep-cache.sh"

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"; }
read -r qt_source qt_version < <(source_of qt6-base-dev-tools)
read -r hwy_source hwy_version < <(source_of libhwy-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
emscripten_version=$(dpkg-query -W -f='${Version}' emscripten)

cache_begin web "$( {
  echo "$qt_source $qt_version" "$hwy_source $hwy_version" "googletest $gtest_version" "emscripten $emscripten_version"
  cat "$here/recipe.sh" "$here"/qt-patches/*.patch
} | cache_key)"
echo "web deps: building into $prefix (Qt $qt_version, Highway $hwy_version, GoogleTest $gtest_version, emscripten $emscripten_version)" >&2

cache_sources "$qt_source=$qt_version" "$hwy_source=$hwy_version"
qt_src=$(cache_source_dir "$qt_source")
hwy_src=$(cache_source_dir "$hwy_source")

# The build steps live in recipe.sh, which is part of the cache key.
. "$here/recipe.sh"

cache_finish "$(printf 'qt %s\nhighway %s\ngoogletest %s\nemscripten %s' "$qt_version" "$hwy_version" \
  "$gtest_version" "$emscripten_version")"
