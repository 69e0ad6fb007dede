#!/usr/bin/env bash
# Runs the project's tests in a clean Debian system of the given release
# (default trixie), made afresh with debootstrap from the package archive the
# machine's own apt uses, as a new user would meet it: nothing installed but
# what `debootstrap --variant=minbase` gives plus git, a fresh clone of this
# repository's committed HEAD, then `bash scripts/test.sh` in it (by default
# without the benchmarks and the Windows part, and with a brief fuzzing run
# only, enough to show that the release's clang builds and runs the fuzz
# target; the machine's own run does the rest).
# Needs root. The system, its mounts and every process in it are gone when
# the script ends, failure or interrupt included.
#
#   sudo bash scripts/test-on-debian.sh [RELEASE] [-- TEST.SH-OPTIONS...]
#
#   bash scripts/test-on-debian.sh trixie                  # as CI runs it
#   bash scripts/test-on-debian.sh trixie -- --full        # every part
#   WR_KEEP_ROOT=1 bash scripts/test-on-debian.sh trixie   # keep the system to look into
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

release=${1:-trixie}
shift $(($# > 0 ? 1 : 0))
[ "${1:-}" = "--" ] && shift
test_options=("$@")
((${#test_options[@]})) || test_options=(--no-bench --brief-fuzz --no-windows)

if [ "$(id -u)" -ne 0 ]; then
  echo "test-on-debian: needs root (debootstrap, chroot, mounts)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || bash scripts/install-deps.sh

# The first Debian archive the machine's apt is set up with (deb822 .sources
# files or one-line lists), so the system comes from the same place.
mirror=$( (cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true) |
          awk 'tolower($1) == "uris:" && $2 ~ /\/debian\/?$/ {print $2; exit}')
if [ -z "$mirror" ]; then
  mirror=$( (cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true) |
            awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { if ($i ~ /\/debian\/?$/) print $i; break } }' |
            head -n 1)
fi
if [ -z "$mirror" ]; then
  echo "test-on-debian: no Debian archive in the machine's apt sources" >&2
  exit 1
fi

root=$(mktemp -d /var/tmp/wr-debian-"$release".XXXXXX)
chmod 755 "$root"  # its /, which apt's own user must be able to pass
mounted=()

cleanup() {
  local status=$?
  # Nothing may outlive the system: end every process whose root is in it.
  local pids=() p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && pids+=("${p#/proc/}")
  done
  if ((${#pids[@]})); then
    kill -TERM "${pids[@]}" 2>/dev/null || true
    sleep 1
    kill -KILL "${pids[@]}" 2>/dev/null || true
  fi
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  if [ -n "${WR_KEEP_ROOT:-}" ]; then
    echo "test-on-debian: kept the system in $root (mounts undone)"
  elif ! findmnt -rn -o TARGET | grep -q "^$root"; then
    rm -rf --one-file-system "$root"
  else
    echo "test-on-debian: $root still has mounts; left in place" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'echo "test-on-debian: failed at line $LINENO: $BASH_COMMAND" >&2' ERR
trap 'exit 130' INT TERM

started=$SECONDS
echo "== Debian $release: a minimal system from $mirror into $root"
debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -n 20 "$root.debootstrap.log" >&2
  rm -f "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"

mount_in() {  # type-or-bind source target
  local target=$root$3
  mkdir -p "$target"
  if [ "$1" = bind ]; then mount --bind "$2" "$target"; else mount -t "$1" "$2" "$target"; fi
  mounted+=("$target")
}
mount_in proc proc /proc
mount_in sysfs sysfs /sys
mount_in bind /dev/pts /dev/pts
mount_in tmpfs shm /dev/shm
cp /etc/resolv.conf "$root/etc/resolv.conf"
# A system that lives for one run: dpkg need not sync every file it unpacks,
# and man-db need not index the manual pages after every install.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/wr-unsafe-io"

in_root() {
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" DEBIAN_FRONTEND=noninteractive "$@"
}

echo "== Debian $release: git, and a fresh clone of this repository's HEAD"
in_root apt-get update -q >/dev/null
echo "man-db man-db/auto-update boolean false" | in_root debconf-set-selections
in_root apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null
git clone -q --no-hardlinks "$top" "$root/root/project"

echo "== Debian $release: scripts/test.sh ${test_options[*]}"
in_root bash -c 'cd /root/project && exec bash scripts/test.sh "$@"' test.sh "${test_options[@]}"

echo "test-on-debian: Debian $release passed in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
