#!/usr/bin/env bash
# Builds what the Windows program links with, for 64-bit Windows with
# MinGW-w64: Qt (Core, Gui, Widgets, Test, the Windows platform and style
# plugins), Highway and GoogleTest, from the Debian sources of the very
# versions this machine has installed (Debian's patches applied), into a
# cache on the machine. Prints the cache's prefix on its last line.
#
#   bash scripts/windows/deps.sh
#
# The cache is keyed by the source versions, the compiler's version, the
# build steps (recipe.sh), the toolchain file and the patches beside it: a change of any
# rebuilds it, nothing else does. A build is made in a folder of its own and
# renamed into place only when whole, so an interrupted build leaves nothing
# that a later run would take for a cache. Nothing comes from outside Debian's
# archive; the deb-src entries are made, in a private apt state, from the
# archives the machine's apt already uses.
#
# WR_WINDOWS_CACHE chooses the cache folder (default: under /var/cache as
# root, else under ~/.cache); WR_WINDOWS_JOBS the build's parallel jobs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
toolchain=$top/cmake/mingw-w64-x86_64.cmake

jobs=${WR_WINDOWS_JOBS:-$(nproc)}
source "$top/scripts/dep-cache.sh"

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"; }
read -r qt_source qt_version < <(source_of qt6-base-dev-tools)
read -r hwy_source hwy_version < <(source_of libhwy-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

cache_begin windows "$( {
  echo "$qt_source $qt_version" "$hwy_source $hwy_version" "googletest $gtest_version" "mingw $gcc_version"
  cat "$here/recipe.sh" "$toolchain"
  if [ -d "$here/patches" ]; then find "$here/patches" -type f -print0 | sort -z | xargs -0r cat; fi
} | cache_key)"
echo "windows deps: building into $prefix (Qt $qt_version, Highway $hwy_version, GoogleTest $gtest_version)" >&2
started=$SECONDS

cache_sources "$qt_source=$qt_version" "$hwy_source=$hwy_version"
qt_src=$(cache_source_dir "$qt_source")
hwy_src=$(cache_source_dir "$hwy_source")
for p in "$here"/patches/qtbase-*.patch; do
  [ -f "$p" ] && patch -d "$qt_src" -p1 < "$p" >&2
done

# The build steps live in recipe.sh, which is part of the cache key.
. "$here/recipe.sh"

cache_finish "$(printf 'qt %s\nhighway %s\ngoogletest %s\nmingw %s' "$qt_version" "$hwy_version" \
  "$gtest_version" "$gcc_version")"
