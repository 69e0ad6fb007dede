# A temporary folder for a run, removed when the script exits, together with
# a helper process the run starts (a window manager, a compositor). Source
# it, then call
#
#   workdir_start [PID_VARIABLE]
#
# Sets work to a fresh folder and sets the EXIT trap: it stops the process
# whose id the named variable holds by then (emptied here; the caller sets
# it when it starts the helper), then removes the folder. Call it before
# xvfb_start, which runs this trap before it stops the X server.

workdir_start() {  # [name of the variable for the helper's process id]
    work=$(mktemp -d)
    _workdir_pid_variable=${1:-}
    [ -n "$_workdir_pid_variable" ] && printf -v "$_workdir_pid_variable" '%s' ""
    trap _workdir_cleanup EXIT
}

_workdir_cleanup() {
    local pid=""
    [ -n "$_workdir_pid_variable" ] && pid=${!_workdir_pid_variable}
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
