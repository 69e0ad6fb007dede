#!/usr/bin/env bash
# Builds the dependency caches of the cross builds where they are missing,
# one after the other: Qt and the rest for Windows (scripts/windows/deps.sh),
# then for the browser (scripts/web/deps.sh) and the browser's benchmark
# (scripts/web/bench-deps.sh). On Debian 13 here; on another release in a
# clean Debian 13 made for it (scripts/on-debian13.sh), as root.
#
#   bash scripts/cross-deps.sh [--windows] [--web] [--check]
#
# Both by default. --check builds nothing: its status says whether every
# cache asked for holds a complete build, of whatever key, looked at without
# a Debian 13 (a cache whose key has changed since is rebuilt where a build
# asks for it, as ever).
set -euo pipefail
cd "$(dirname "$0")/.."
windows=0 web=0 check=0
for arg in "$@"; do
  case $arg in
    --windows) windows=1 ;;
    --web) web=1 ;;
    --check) check=1 ;;
    *) echo "usage: $0 [--windows] [--web] [--check]" >&2; exit 2 ;;
  esac
done
((windows || web)) || windows=1 web=1
names=()
((windows)) && names+=(windows)
((web)) && names+=(web webbench)

if ((check)); then
  source scripts/dep-cache.sh
  for name in "${names[@]}"; do
    compgen -G "$(cache_root_of "$name")/*/.complete" >/dev/null || exit 1
  done
  exit 0
fi

if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/cross-deps.sh "$@"
fi
flags=()
((windows)) && flags+=(--windows)
((web)) && flags+=(--web)
bash scripts/install-deps.sh "${flags[@]}"
((windows)) && bash scripts/windows/deps.sh >/dev/null
((web)) && bash scripts/web/deps.sh >/dev/null && bash scripts/web/bench-deps.sh >/dev/null
echo "cross-deps: done"
