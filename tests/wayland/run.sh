#!/usr/bin/env bash
# Runs the program on Wayland and drives it through the accessibility bus.
#
#   tests/wayland/run.sh PROGRAM [ORACLE]
#
# PROGRAM is the built or installed wiener-rosenblueth; ORACLE is the
# model_oracle built with the tests (default: build/tests/e2e/model_oracle,
# or $WR_E2E_ORACLE). Needs weston, qt6-wayland, dbus-run-session,
# at-spi2-core and /usr/bin/python3 with pyatspi and PIL. Needs no display:
# starts its own headless weston (pixman renderer, so its screenshooter has
# pixels to give), D-Bus session and accessibility bus, and stops them all.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [ORACLE]" >&2
    exit 2
fi
program=$(realpath "$1")
oracle=$(realpath "${2:-${WR_E2E_ORACLE:-$root/build/tests/e2e/model_oracle}}")
for f in "$program" "$oracle"; do
    [ -x "$f" ] || { echo "wayland: not an executable: $f" >&2; exit 2; }
done

source "$root/scripts/workdir.sh"
workdir_start weston_pid

# Nothing of the caller's display: the compositor and the program see only
# this run's socket.
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/shots"
# --debug lets weston-screenshooter take the output's picture.
weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --socket=wayland-wr \
    --no-config --idle-time=0 --debug --log="$work/weston.log" 2>/dev/null &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-wr" ] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/wayland-wr" ]; then
    cat "$work/weston.log" >&2
    echo "wayland: weston did not start" >&2
    exit 1
fi
export WAYLAND_DISPLAY=wayland-wr
echo "wayland: headless weston on $WAYLAND_DISPLAY"

status=0
timeout 120 dbus-run-session -- /usr/bin/python3 "$here/wayland.py" "$program" "$oracle" "$work/shots" \
    2> >(grep -v -e 'Failed to set fd limit' -e 'does not support QWindow::' >&2) || status=$?
if [ "$status" -eq 124 ]; then
    echo "wayland: FAILED: the whole run took more than 120 s" >&2
fi
if [ "$status" -ne 0 ]; then
    echo "wayland: the end of weston's log:" >&2
    tail -n 15 "$work/weston.log" >&2
fi
exit "$status"
