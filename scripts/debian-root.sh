# A clean Debian system of a given release, made with debootstrap from the
# archive the machine's own apt uses, for one run: source this file (as root),
# then
#
#   debian_root_make RELEASE      # sets root, and the EXIT trap that removes it
#   debian_root_bind DIR [TARGET] # DIR of the machine seen at TARGET (default:
#                                 # the same path) inside the system
#   in_root COMMAND...            # runs a command in it, with a clean environment
#                                 # (the names in root_env pass through)
#
# The system, its mounts and every process in it are gone when the script
# ends, failure or interrupt included (WR_KEEP_ROOT=1 keeps its files to look
# into). What is bound into it stays the machine's: a cache kept there is
# used again by the next run.

root="" root_mounted=() root_env=(CI)

debian_root_mirror() {
  # The first Debian archive the machine's apt is set up with (deb822
  # .sources files or one-line lists), so the system comes from the same place.
  local mirror
  mirror=$( (cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true) |
            awk 'tolower($1) == "uris:" && $2 ~ /\/debian\/?$/ {print $2; exit}')
  if [ -z "$mirror" ]; then
    mirror=$( (cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true) |
              awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { if ($i ~ /\/debian\/?$/) print $i; break } }' |
              head -n 1)
  fi
  [ -n "$mirror" ] || { echo "debian-root: no Debian archive in the machine's apt sources" >&2; return 1; }
  echo "$mirror"
}

_debian_root_cleanup() {
  local status=$?
  [ -n "$root" ] || exit "$status"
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
  for ((i = ${#root_mounted[@]} - 1; i >= 0; i--)); do
    umount "${root_mounted[i]}" 2>/dev/null || umount -l "${root_mounted[i]}" || true
  done
  if [ -n "${WR_KEEP_ROOT:-}" ]; then
    echo "debian-root: kept the system in $root (mounts undone)"
  elif ! findmnt -rn -o TARGET | grep -q "^$root"; then
    rm -rf --one-file-system "$root"
  else
    echo "debian-root: $root still has mounts; left in place" >&2
  fi
  exit "$status"
}

_debian_root_mount() {  # type-or-bind source target-inside
  local target=$root$3
  mkdir -p "$target"
  if [ "$1" = bind ]; then mount --bind "$2" "$target"; else mount -t "$1" "$2" "$target"; fi
  root_mounted+=("$target")
}

debian_root_bind() {  # dir [target inside]
  _debian_root_mount bind "$1" "${2:-$1}"
}

in_root() {
  local pass=() name
  for name in "${root_env[@]}"; do
    [ -n "${!name+set}" ] && pass+=("$name=${!name}")
  done
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" DEBIAN_FRONTEND=noninteractive "${pass[@]}" "$@"
}

debian_root_make() {  # release
  local release=$1 mirror
  if [ "$(id -u)" -ne 0 ]; then
    echo "debian-root: needs root (debootstrap, chroot, mounts)" >&2
    return 1
  fi
  command -v debootstrap >/dev/null || bash "$(dirname "${BASH_SOURCE[0]}")/install-deps.sh"
  mirror=$(debian_root_mirror)
  root=$(mktemp -d /var/tmp/wr-debian-"$release".XXXXXX)
  chmod 755 "$root"  # its /, which apt's own user must be able to pass
  trap _debian_root_cleanup EXIT
  trap 'exit 130' INT TERM
  echo "== Debian $release: a minimal system from $mirror into $root"
  debootstrap --variant=minbase "$release" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
    tail -n 20 "$root.debootstrap.log" >&2
    rm -f "$root.debootstrap.log"
    return 1
  }
  rm -f "$root.debootstrap.log"
  _debian_root_mount proc proc /proc
  _debian_root_mount sysfs sysfs /sys
  _debian_root_mount bind /dev/pts /dev/pts
  _debian_root_mount tmpfs shm /dev/shm
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # A system that lives for one run: dpkg need not sync every file it
  # unpacks, and man-db need not index the manual pages after every install.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/wr-unsafe-io"
  in_root apt-get update -q >/dev/null
  echo "man-db man-db/auto-update boolean false" | in_root debconf-set-selections
  in_root apt-get install -y -q --no-install-recommends git ca-certificates >/dev/null
}

# The cross builds' dependency caches of this machine (scripts/dep-cache.sh),
# made if missing and bound into the system at their own paths, which the
# system's builds are told.
debian_root_bind_caches() {
  source "$(dirname "${BASH_SOURCE[0]}")/dep-cache.sh"
  local name dir var
  for name in windows web webbench; do
    dir=$(cache_root_of "$name")
    mkdir -p "$dir"
    debian_root_bind "$dir"
    var=WR_$(echo "$name" | tr '[:lower:]' '[:upper:]')_CACHE
    printf -v "$var" '%s' "$dir"
    export "${var?}"
    root_env+=("$var")
  done
}
