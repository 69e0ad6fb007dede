#!/usr/bin/env bash
# Runs the program in a real X window and drives it as a user does.
#
#   tests/e2e/run.sh PROGRAM [ORACLE]
#
# PROGRAM is the built or installed wiener-rosenblueth; ORACLE is the
# model_oracle built with the tests (default: build/tests/e2e/model_oracle,
# or $WR_E2E_ORACLE). Needs Xvfb, dbus-run-session, at-spi2-core, xdotool and
# /usr/bin/python3 with pyatspi and Xlib. Starts its own X server on a free
# display, its own D-Bus session and accessibility bus, and stops them all.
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
    [ -x "$f" ] || { echo "e2e: not an executable: $f" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number it chose to fd 3 once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "e2e: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$work/display" ] || { echo "e2e: Xvfb gave no display within 10 s" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
echo "e2e: X display $DISPLAY"

# A private session bus; the driver starts the accessibility bus inside it.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WR_E2E_ARTIFACTS="${WR_E2E_ARTIFACTS:-$root/build/e2e-artifacts}"
status=0
timeout 240 dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$program" "$oracle" 2> >(grep -v -e 'Failed to set fd limit' >&2) || status=$?
if [ "$status" -eq 124 ]; then
    echo "e2e: FAILED: the whole run took more than 240 s" >&2
fi
exit "$status"
