#!/usr/bin/env bash
# Runs the program in a real X window and drives it as a user does.
#
#   tests/e2e/run.sh [--wm openbox] [--screen WIDTHxHEIGHT] [--fit] PROGRAM [ORACLE]
#
# PROGRAM is the built or installed wiener-rosenblueth; ORACLE is the
# model_oracle built with the tests (default: build/tests/e2e/model_oracle,
# or $WR_E2E_ORACLE). Needs Xvfb, dbus-run-session, at-spi2-core, xdotool and
# /usr/bin/python3 with pyatspi and Xlib, and openbox for --wm openbox.
# Starts its own X server on a free display (1280x1024 unless --screen says
# otherwise), with the window manager if one is given, its own D-Bus session
# and accessibility bus, and stops them all.
#
# Without --fit it runs the whole session; with --fit only the check that
# the main window and each dialog, frame included, lie within the screen.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
usage() {
    echo "usage: $0 [--wm openbox] [--screen WIDTHxHEIGHT] [--fit] PROGRAM [ORACLE]" >&2
    exit 2
}
wm="" screen=1280x1024 mode=session
while [ $# -gt 0 ]; do
    case $1 in
        --wm) [ $# -ge 2 ] || usage; wm=$2; shift 2 ;;
        --screen) [[ ${2:-} =~ ^[0-9]+x[0-9]+$ ]] || usage; screen=$2; shift 2 ;;
        --fit) mode=fit; shift ;;
        -*) usage ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || usage
program=$(realpath "$1")
oracle=$(realpath "${2:-${WR_E2E_ORACLE:-$root/build/tests/e2e/model_oracle}}")
for f in "$program" "$oracle"; do
    [ -x "$f" ] || { echo "e2e: not an executable: $f" >&2; exit 2; }
done
if [ -n "$wm" ] && ! command -v "$wm" >/dev/null; then
    echo "e2e: no window manager $wm" >&2
    exit 2
fi

source "$root/scripts/workdir.sh"
workdir_start wm_pid
source "$root/scripts/xvfb.sh"
xvfb_start "$screen"
echo "e2e: X display $DISPLAY, screen $screen, ${wm:-no} window manager"
if [ -n "$wm" ]; then
    # The driver waits until the manager has taken the screen.
    wm_args=()
    [ "$wm" = openbox ] && wm_args=(--sm-disable)
    "$wm" "${wm_args[@]}" >"$work/wm.log" 2>&1 &
    wm_pid=$!
fi

# A private session bus; the driver starts the accessibility bus inside it.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WR_E2E_ARTIFACTS="${WR_E2E_ARTIFACTS:-$root/build/e2e-artifacts}"
status=0
WR_E2E_WM="$wm" WR_E2E_MODE="$mode" \
    timeout 240 dbus-run-session -- /usr/bin/python3 "$here/e2e.py" "$program" "$oracle" 2> >(grep -v -e 'Failed to set fd limit' >&2) || status=$?
if [ "$status" -eq 124 ]; then
    echo "e2e: FAILED: the whole run took more than 240 s" >&2
fi
if [ "$status" -ne 0 ] && [ -s "$work/wm.log" ]; then
    echo "e2e: $wm said:" >&2
    cat "$work/wm.log" >&2
fi
exit "$status"
