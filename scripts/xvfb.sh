# Starts a virtual X server (Xvfb) and waits until it accepts clients.
# Source it, then call
#
#   xvfb_start [WIDTHxHEIGHT [PREFERRED]]
#
# Size defaults to 1280x1024. PREFERRED is a display number to try first
# (e.g. 99); when it is taken the server goes to a free display instead and
# says so. Exports DISPLAY, sets XVFB_PID, and stops the server when the
# script exits, after what the EXIT trap set so far does (so that trap can end
# the server's clients first). A script that sets its EXIT trap later should
# call xvfb_stop from it.

XVFB_PID=""

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    fi
    [ -n "${_xvfb_dir:-}" ] && rm -rf "$_xvfb_dir"
    _xvfb_dir=""
    return 0
}

# Starts one server; display "" lets it pick a free one. Xvfb writes the
# display number to fd 3 once it accepts clients, and closes it if it fails,
# so reading the pipe waits exactly as long as needed.
_xvfb_try() {  # display size
    local number
    rm -f "$_xvfb_dir/fifo"
    mkfifo "$_xvfb_dir/fifo"
    # shellcheck disable=SC2086
    Xvfb $1 -displayfd 3 -screen 0 "${2}x24" -nolisten tcp 3>"$_xvfb_dir/fifo" 2>"$_xvfb_dir/log" &
    XVFB_PID=$!
    if read -r -t 20 number <"$_xvfb_dir/fifo" && [ -n "$number" ]; then
        export DISPLAY=":$number"
        return 0
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 1
}

xvfb_start() {  # [size [preferred display number]]
    local size=${1:-1280x1024} preferred=${2:-} previous
    _xvfb_dir=$(mktemp -d)
    previous=$(trap -p EXIT)
    if [ -n "$previous" ]; then
        previous=${previous#trap -- }
        eval "previous=${previous% EXIT}"
        # shellcheck disable=SC2064
        trap "$previous; xvfb_stop" EXIT
    else
        trap xvfb_stop EXIT
    fi
    if [ -n "$preferred" ]; then
        _xvfb_try ":$preferred" "$size" && return 0
        echo "Display :$preferred is taken; looking for a free one." >&2
    fi
    _xvfb_try "" "$size" && return 0
    cat "$_xvfb_dir/log" >&2
    echo "Xvfb did not start" >&2
    return 1
}
