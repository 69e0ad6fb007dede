#!/usr/bin/env bash
# Runs a command where the Windows program is made: on Debian 13 (trixie),
# whose Qt it carries. On Debian 13 the command runs here; on another release
# (Debian 12) it runs in a clean Debian 13 made for it (scripts/debian-root.sh),
# which sees this checkout and the machine's Windows dependency cache at their
# own paths, so what it builds lands here and the cache outlives it.
#
#   bash scripts/windows/on-debian13.sh COMMAND...
#
# Needs root on a release other than Debian 13.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)

if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
  exec "$@"
fi

cd "$top"
source scripts/debian-root.sh
echo "== The Windows program is made from Debian 13's Qt: in a clean Debian 13"
debian_root_make trixie
cache=$(windows_cache_dir)
debian_root_bind "$cache"
debian_root_bind "$top"
WR_WINDOWS_CACHE=$cache
root_env+=(WR_WINDOWS_CACHE WR_WINDOWS_JOBS WR_E2E_ARTIFACTS)
in_root bash -c 'cd "$1" && shift && exec "$@"' on-debian13 "$top" "$@"
