#!/usr/bin/env bash
# Runs a command where the cross builds are made, Windows' and the browser's:
# on Debian 13 (trixie), whose Qt they carry. On Debian 13 the command runs
# here; on another release (Debian 12) it runs in a clean Debian 13 made for
# it (scripts/debian-root.sh), which sees this checkout and the machine's
# dependency caches at their own paths, so what it builds lands here and the
# caches outlive it.
#
#   bash scripts/windows/on-debian13.sh COMMAND...
#
# Needs root on a release other than Debian 13.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ]; then
  exec "$@"
fi

cd "$top"
source scripts/debian-root.sh
echo "== Made from Debian 13's Qt: in a clean Debian 13"
debian_root_make trixie
debian_root_bind_caches
debian_root_bind "$top"
root_env+=(WR_WINDOWS_JOBS WR_WEB_JOBS WR_E2E_ARTIFACTS WR_WEB_SOAK_SEED WR_WEB_SOAK_ACTIONS WR_WEB_KEY_DELAY)
in_root bash -c 'cd "$1" && shift && exec "$@"' on-debian13 "$top" "$@"
