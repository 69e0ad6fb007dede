#!/usr/bin/env bash
# Runs the project's tests in a clean Debian system of the given release
# (default trixie), made afresh with debootstrap from the package archive the
# machine's own apt uses, as a new user would meet it: nothing installed but
# what `debootstrap --variant=minbase` gives plus git, a fresh clone of this
# repository's committed HEAD, then `bash scripts/test.sh` in it (by default
# without the benchmarks, and with a brief fuzzing run only, enough to show
# that the release's clang builds and runs the fuzz target; the machine's own
# run does the rest). The Windows part runs on Debian 13 (trixie) only, whose
# Qt the Windows program carries; its dependency cache is the machine's,
# bound into the system, so a second run builds nothing of it again.
# Needs root. The system, its mounts and every process in it are gone when
# the script ends, failure or interrupt included.
#
#   sudo bash scripts/test-on-debian.sh [--after FIFO] [RELEASE] [-- TEST.SH-OPTIONS...]
#
# --after FIFO: make the system and install what its tests need first, then
# wait for a line on FIFO (a named pipe) before the tests, which then run at
# the normal priority: `.ci/run` starts this at the lowest priority beside
# the machine's own run, and writes the line when that has passed.
#
#   bash scripts/test-on-debian.sh trixie                  # as CI runs it
#   bash scripts/test-on-debian.sh trixie -- --full        # every part
#   WR_KEEP_ROOT=1 bash scripts/test-on-debian.sh trixie   # keep the system to look into
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

after=""
if [ "${1:-}" = --after ]; then
  after=$2
  shift 2
fi
release=${1:-trixie}
shift $(($# > 0 ? 1 : 0))
[ "${1:-}" = "--" ] && shift
test_options=("$@")
if ((${#test_options[@]} == 0)); then
  # The Windows program is built from Debian 13's Qt: it is tested there.
  test_options=(--no-bench --brief-fuzz)
  [ "$release" = trixie ] || test_options+=(--no-windows)
fi

source scripts/debian-root.sh
started=$SECONDS
debian_root_make "$release"
# The cross builds' dependency caches are the machine's, kept from run to run.
debian_root_bind_caches

echo "== Debian $release: a fresh clone of this repository's HEAD"
git clone -q --no-hardlinks "$top" "$root/root/project"

if [ -n "$after" ]; then
  in_root bash -c 'cd /root/project && exec bash scripts/test.sh --deps-only "$@"' test.sh "${test_options[@]}"
  echo "== Debian $release: ready after $((SECONDS - started)) s; waiting for the go on $after"
  read -r _ <"$after"
  # Back to the normal priority, this process and its scheduling group both.
  renice -n 0 -p $$ >/dev/null
  echo 0 >/proc/self/autogroup 2>/dev/null || true
  started=$SECONDS
fi
echo "== Debian $release: scripts/test.sh ${test_options[*]}"
in_root bash -c 'cd /root/project && exec bash scripts/test.sh "$@"' test.sh "${test_options[@]}"

echo "test-on-debian: Debian $release passed in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
