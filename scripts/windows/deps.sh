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

if [ "$(id -u)" -eq 0 ]; then
  cache_root=${WR_WINDOWS_CACHE:-/var/cache/wiener-rosenblueth-windows}
else
  cache_root=${WR_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wiener-rosenblueth-windows}
fi
jobs=${WR_WINDOWS_JOBS:-$(nproc)}

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$1"; }
read -r qt_source qt_version < <(source_of qt6-base-dev-tools)
read -r hwy_source hwy_version < <(source_of libhwy-dev)
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

key=$( {
  echo "$qt_source $qt_version" "$hwy_source $hwy_version" "googletest $gtest_version" "mingw $gcc_version"
  cat "$here/recipe.sh" "$toolchain"
  if [ -d "$here/patches" ]; then find "$here/patches" -type f -print0 | sort -z | xargs -0r cat; fi
} | sha256sum | cut -c1-16)
prefix=$cache_root/$key
if [ -f "$prefix/.complete" ]; then
  echo "windows deps: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
# One build at a time; a build folder left by one that was killed is removed.
exec 9>"$cache_root/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "windows deps: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi
rm -rf "$cache_root"/.build-*
work=$(mktemp -d "$cache_root/.build-$key.XXXXXX")
trap 'status=$?; rm -rf "$work"; ((status == 0)) || echo "windows deps: failed (status $status)" >&2' EXIT
trap 'echo "windows deps: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
trap 'exit 130' INT TERM
stage=$work/stage   # installed with DESTDIR, so the final prefix is baked in
started=$SECONDS
echo "windows deps: building into $prefix (Qt $qt_version, Highway $hwy_version, GoogleTest $gtest_version)" >&2

# --- Sources, from the machine's own Debian archives -----------------------
# Every Debian archive the machine's apt uses (deb822 .sources files and
# one-line lists), turned into deb-src lines for a private apt state.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
         { types = uris = suites = comps = signed = ""
           for (i = 1; i <= NF; i++) {
             split($i, kv, ":[ \t]*"); k = tolower(kv[1]); v = substr($i, length(kv[1]) + 2)
             sub(/^[ \t]+/, "", v)
             if (k == "types") types = v; else if (k == "uris") uris = v
             else if (k == "suites") suites = v; else if (k == "components") comps = v
             else if (k == "signed-by") signed = v
           }
           if (types !~ /(^| )deb( |$)/) next
           n = split(uris, u, " "); m = split(suites, s, " ")
           for (a = 1; a <= n; a++) {
             if (u[a] !~ /\/debian(-security)?\/?$/) continue
             for (b = 1; b <= m; b++)
               printf "deb-src %s%s %s %s\n", (signed ? "[signed-by=" signed "] " : ""), u[a], s[b], comps
           } }' "$f"
  done
  (cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true) |
    awk '$1 == "deb" { line = $0; sub(/^deb/, "deb-src", line)
                       for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { if ($i ~ /\/debian(-security)?\/?$/) print line; break } }'
} | sort -u > "$apt_dir/sources.list"
if [ ! -s "$apt_dir/sources.list" ]; then
  echo "windows deps: no Debian archive in the machine's apt sources" >&2
  exit 1
fi
apt_private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o Dir::State::status=/var/lib/dpkg/status -o APT::Sandbox::User=root)
apt-get "${apt_private[@]}" -q update >&2
mkdir -p "$work/src"
(cd "$work/src" &&
 apt-get "${apt_private[@]}" -q source --download-only "$qt_source=$qt_version" "$hwy_source=$hwy_version" >&2 &&
 for dsc in *.dsc; do dpkg-source --no-check -x "$dsc" >&2; done)
qt_src=$(find "$work/src" -maxdepth 1 -type d -name "$qt_source-*" | head -n 1)
hwy_src=$(find "$work/src" -maxdepth 1 -type d -name "$hwy_source-*" | head -n 1)
for p in "$here"/patches/qtbase-*.patch; do
  [ -f "$p" ] && patch -d "$qt_src" -p1 < "$p" >&2
done

# The build steps live in recipe.sh, which is part of the cache key.
. "$here/recipe.sh"

# --- Into place ------------------------------------------------------------------
printf 'qt %s\nhighway %s\ngoogletest %s\nmingw %s\n' "$qt_version" "$hwy_version" "$gtest_version" \
  "$gcc_version" > "$stage$prefix/.complete"
rm -rf "$prefix"
mv "$stage$prefix" "$prefix"
# Caches of other keys are outdated: only one is kept.
find "$cache_root" -mindepth 1 -maxdepth 1 -not -name "$key" -not -name ".build-*" -not -name .lock -exec rm -rf {} +
echo "windows deps: built in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s, $(du -sh "$prefix" | cut -f1)" >&2
echo "$prefix"
