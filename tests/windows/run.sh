#!/usr/bin/env bash
# Proves the Windows packages under Wine on a virtual X server, as a Windows
# user would get them:
#
#   tests/windows/run.sh INSTALLER.exe PORTABLE.zip ORACLE [OLDER.exe]
#
# ORACLE is the model_oracle of the Linux build (build/tests/e2e/model_oracle).
# OLDER.exe is an installer of an older release with a file that the newer
# one no longer has (scripts/build-windows.sh --older).
# In a fresh Wine prefix in a temporary folder, on its own X server:
#   0. with OLDER.exe: installs it, then the newer over it silently (/S): the
#      program is the newer one, the older one's own file is gone, there is
#      one Start menu entry and one uninstall entry, of the newer version, and
#      the program starts; uninstalls; installs the older one again and the
#      newer over it interactively, every question and page answered with
#      Enter, and checks the same;
#   1. else installs silently (/S); either way the program, its uninstaller
#      and the Start menu entry are there, and its registry keys in the
#      64-bit view;
#   2. runs the end-to-end session (e2e_wine.py) on the installed program;
#   3. uninstalls silently; nothing is left: folder, Start menu entry,
#      registry keys;
#   4. unpacks the portable ZIP into a user folder whose path has spaces and
#      Cyrillic letters and runs the same session from there
#      (WR_WINDOWS_ZIP_MODE=short: only start, grid, help at each topic, close).
# Needs wine (64-bit), Xvfb, xdotool, unzip and /usr/bin/python3 with Xlib.
# Every wait has a time limit; on a failure it says which step failed, saves
# the screen to build-windows/e2e-artifacts (or $WR_E2E_ARTIFACTS) and exits
# non-zero. Its processes, the X server and the prefix go with it on any exit.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ $# -ne 3 ] && [ $# -ne 4 ]; then
    echo "usage: $0 INSTALLER.exe PORTABLE.zip ORACLE [OLDER.exe]" >&2
    exit 2
fi
installer=$(realpath "$1")
portable=$(realpath "$2")
oracle=$(realpath "$3")
older=${4:+$(realpath "$4")}
for f in "$installer" "$portable" ${older:+"$older"}; do
    [ -f "$f" ] || { echo "windows-e2e: no such file: $f" >&2; exit 2; }
done
[ -x "$oracle" ] || { echo "windows-e2e: not an executable: $oracle" >&2; exit 2; }
for c in wine wineboot wineserver winepath Xvfb xdotool unzip; do
    command -v "$c" >/dev/null || { echo "windows-e2e: $c is missing" >&2; exit 2; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "windows-e2e: python3-xlib is missing" >&2; exit 2; }

artifacts=${WR_E2E_ARTIFACTS:-$root/build-windows/e2e-artifacts}
export WR_E2E_ARTIFACTS=$artifacts
started=$SECONDS
current="setting up"

source "$root/scripts/workdir.sh"
workdir_start
source "$root/scripts/xvfb.sh"
xvfb_start 1280x1024

# The prefix's own server ends every Windows process of the prefix, and
# only those; then the folder and the X server go.
cleanup() {
    if [ -d "${WINEPREFIX:-/nonexistent}" ]; then
        timeout 20 wineserver -k 2>/dev/null || true
        timeout 20 wineserver -w 2>/dev/null || true
    fi
    _workdir_cleanup
    xvfb_stop
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step() {
    current=$1
    echo "== $1 ($((SECONDS - started)) s)"
}

screenshot() {  # file name
    mkdir -p "$artifacts"
    if WR_E2E_SCREENSHOT="$artifacts/$1" timeout 30 /usr/bin/python3 "$here/e2e_wine.py"; then
        echo "windows-e2e: screen saved to $artifacts/$1" >&2
    fi
}

fail() {
    trap - ERR
    echo "windows-e2e: FAILED in step '$current': $*" >&2
    screenshot failure-windows-run.png
    exit 1
}
trap 'fail "a command failed at line $LINENO"' ERR

# Waits for every process of the prefix to end, the server too (it writes
# the registry to its files when it ends).
settle() {  # what was waited for
    timeout 120 wineserver -w || fail "Wine still busy 120 s after $1"
}

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko prompts; no menu entries or file types written outside the
# prefix for the Start menu entry the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
# (TMPDIR is left as it is: Debian 13's Wine aborts in wineboot with a
# TMPDIR of its own. Its server is the prefix's own wherever its socket lies.)

step "a fresh Wine prefix on display $DISPLAY"
timeout 300 wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot failed"; }
settle "wineboot"
bash "$root/scripts/windows/wine-fonts.sh" "$WINEPREFIX" || fail "could not give the prefix Wine's fonts"
# With no window manager Wine draws the frames itself, close boxes included,
# and the X window then holds the whole frame.
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null \
    || fail "could not set Wine's X11 driver to draw the frames"
settle "the registry change"
user_dir=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[ -n "$user_dir" ] || fail "the prefix has no user folder"

# ---------------------------------------------------------------- install
programs="$WINEPREFIX/drive_c/Program Files"
menus=("$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
       "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
# The version an installer's file name gives.
version_of() { basename "$1" | sed -n 's/^wiener-rosenblueth-\(.*\)-win64\.exe$/\1/p'; }
# A file that the older release has and the newer has not (build-windows.sh).
retired=styles/qwindowsvistastyle.dll

# Keys whose name or values name the program, read from the registry's
# files (the server has written them when it ended), HKLM and HKCU.
registry_keys() {
    /usr/bin/python3 - "$WINEPREFIX/system.reg" HKLM "$WINEPREFIX/user.reg" HKCU <<'EOF'
import sys
hits = []
for path, hive in zip(sys.argv[1::2], sys.argv[2::2]):
    key = None
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("["):
            key = hive + "\\" + line[1:line.index("]")].replace("\\\\", "\\")
            if "wiener" in key.lower():
                hits.append(key)
        elif key and "wiener-rosenblueth" in line.lower() and key not in hits:
            hits.append(key)
print("\n".join(hits))
EOF
}

silent_install() {  # installer
    step "silent install: wine $(basename "$1") /S"
    timeout 180 wine "$1" /S || fail "the installer ended with status $?"
    settle "the installer"
}

# What an install must leave: that version's program in Program Files with
# its uninstaller and help, one Start menu entry that names it, its keys in
# the 64-bit registry view, and one uninstall entry, of that version.
check_installed() {  # version
    local want=$1 found links keys uninstall_keys shown k
    step "installed: version $want"
    exe=$(find "$programs" -maxdepth 3 -iname wiener-rosenblueth.exe -print -quit)
    [ -n "$exe" ] || fail "no wiener-rosenblueth.exe under Program Files"
    install_dir=$(dirname "$exe")
    echo "   installed in ${install_dir#"$WINEPREFIX/"}"
    if [ -d "$WINEPREFIX/drive_c/Program Files (x86)" ] \
        && find "$WINEPREFIX/drive_c/Program Files (x86)" -iname 'wiener-rosenblueth*' | grep -q .; then
        fail "the installer put files into Program Files (x86), as a 32-bit one does"
    fi
    [ -f "$install_dir/Uninstall.exe" ] || fail "no Uninstall.exe beside the program"
    [ -f "$install_dir/help/Tib.hlp" ] || [ -f "$install_dir/Tib.hlp" ] || fail "no help file Tib.hlp in $install_dir"
    found=$(/usr/bin/python3 - "$exe" <<'EOF'
import sys, pefile
pe = pefile.PE(sys.argv[1])
for info in getattr(pe, "FileInfo", []):
    for entry in info:
        for table in getattr(entry, "StringTable", []):
            value = table.entries.get(b"FileVersion")
            if value:
                print(value.decode())
                sys.exit(0)
EOF
    ) || fail "could not read the program's version information"
    [ "$found" = "$want" ] || fail "the installed program is version '$found', not $want"

    mapfile -t links < <(find "${menus[@]}" -name 'Модель Винера-Розенблюта.lnk' 2>/dev/null)
    [ ${#links[@]} -gt 0 ] || fail "no Start menu entry 'Модель Винера-Розенблюта.lnk'; the menus hold: $(find "${menus[@]}" -name '*.lnk' 2>/dev/null | sed "s|$WINEPREFIX/||")"
    [ ${#links[@]} -eq 1 ] || fail "${#links[@]} Start menu entries: ${links[*]}"
    link=${links[0]}
    echo "   ${link#"$WINEPREFIX/"}"
    # The shortcut names the installed program (paths in a .lnk are ANSI or UTF-16).
    /usr/bin/python3 - "$link" <<'EOF' || fail "the Start menu entry does not point at wiener-rosenblueth.exe"
import sys
data = open(sys.argv[1], "rb").read().lower()
name = "wiener-rosenblueth.exe"
sys.exit(0 if name.encode() in data or name.encode("utf-16-le") in data else 1)
EOF

    keys=$(registry_keys)
    echo "$keys" | sed 's/^/   /'
    uninstall_keys=$(echo "$keys" | grep -i '^HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\' || true)
    program_key=$(echo "$keys" | grep -v -i -e '\\Uninstall\\' -e '^HKLM\\Software\\Classes\\' -e 'Wow6432Node' \
        | grep -i -m1 '^HKLM\\Software\\' || true)
    [ -n "$uninstall_keys" ] || fail "no uninstall entry under HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
    [ "$(echo "$uninstall_keys" | wc -l)" -eq 1 ] || fail "more than one uninstall entry: $(echo "$uninstall_keys" | tr '\n' ' ')"
    uninstall_key=$uninstall_keys
    [ -n "$program_key" ] || fail "no key of the program under HKLM\\Software"
    if echo "$keys" | grep -qi 'Wow6432Node'; then
        fail "keys in the 32-bit registry view: $(echo "$keys" | grep -i Wow6432Node)"
    fi
    for k in "$uninstall_key" "$program_key"; do
        timeout 60 wine reg query "$k" >/dev/null 2>&1 || fail "reg query finds no $k"
    done
    shown=$(timeout 60 wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' \
        | awk '$1 == "DisplayVersion" {print $3}')
    settle "reg query"
    [ "$shown" = "$want" ] || fail "the uninstall entry shows version '$shown', not $want"
}

# Uninstalls silently; nothing of the program may stay.
uninstall_all() {
    local left=() k remaining link_dir
    step "silent uninstall: Uninstall.exe /S"
    # The uninstaller copies itself to a temporary folder and returns at once;
    # the copy does the work, so wait for every process of the prefix to end.
    timeout 120 wine "$(timeout 60 winepath -w "$install_dir/Uninstall.exe" 2>/dev/null)" /S || fail "the uninstaller ended with status $?"
    settle "the uninstaller"

    step "nothing left behind"
    [ ! -e "$install_dir" ] || left+=("the folder ${install_dir#"$WINEPREFIX/"}: $(find "$install_dir" | head -n 5 | sed "s|$WINEPREFIX/||" | tr '\n' ' ')")
    [ ! -e "$link" ] || left+=("the Start menu entry")
    link_dir=$(dirname "$link")
    case "$link_dir" in
        */"Start Menu/Programs") ;;
        *) [ ! -e "$link_dir" ] || left+=("the Start menu folder $(basename "$link_dir")") ;;
    esac
    for k in "$uninstall_key" "$program_key"; do
        if timeout 60 wine reg query "$k" >/dev/null 2>&1; then
            left+=("the registry key $k")
        fi
    done
    settle "reg query"
    remaining=$(registry_keys)
    [ -z "$remaining" ] || left+=("registry keys naming the program: $(echo "$remaining" | tr '\n' ' ')")
    if [ ${#left[@]} -gt 0 ]; then
        fail "the uninstall left: $(IFS=';'; echo "${left[*]}")"
    fi
    echo "   no folder, Start menu entry or registry key is left"
}

# The program as installed starts, draws, finds its help and closes.
starts() {
    local status=0
    step "the upgraded program starts"
    WR_E2E_WINDOWS=1 WR_E2E_MODE=short WR_E2E_CWD="$WINEPREFIX/drive_c" \
        timeout 300 /usr/bin/python3 "$here/e2e_wine.py" "$oracle" wine "$(timeout 60 winepath -w "$exe" 2>/dev/null)" \
        || status=$?
    [ "$status" -eq 0 ] || fail "the upgraded program's session failed (status $status)"
    settle "the program"
}

version=$(version_of "$installer")
if [ -n "$older" ]; then
    older_version=$(version_of "$older")
    silent_install "$older"
    check_installed "$older_version"
    [ -f "$install_dir/$retired" ] || fail "the older release has no $retired to retire"

    silent_install "$installer"
    check_installed "$version"
    [ ! -e "$install_dir/$retired" ] || fail "the silent upgrade left the older release's $retired"
    starts
    uninstall_all

    silent_install "$older"
    check_installed "$older_version"
    step "interactive install over it: wine $(basename "$installer")"
    status=0
    WR_E2E_WINDOWS=1 WR_E2E_MODE=install WR_E2E_CWD="$WINEPREFIX/drive_c" \
        timeout 300 /usr/bin/python3 "$here/e2e_wine.py" "$oracle" wine "$installer" || status=$?
    [ "$status" -eq 0 ] || fail "the interactive install failed (status $status)"
    settle "the installer"
    check_installed "$version"
    [ ! -e "$install_dir/$retired" ] || fail "the interactive upgrade left the older release's $retired"
else
    silent_install "$installer"
    check_installed "$version"
fi

# ---------------------------------------------------------------- the session
step "the end-to-end session on the installed program"
windows_exe=$(timeout 60 winepath -w "$exe" 2>/dev/null)
settle "winepath"
echo "   wine '$windows_exe'"
status=0
WR_E2E_WINDOWS=1 WR_E2E_MODE=session WR_E2E_CWD="$WINEPREFIX/drive_c" \
    timeout 300 /usr/bin/python3 "$here/e2e_wine.py" "$oracle" wine "$windows_exe" || status=$?
[ "$status" -ne 124 ] || fail "the session took more than 300 s"
[ "$status" -eq 0 ] || fail "the session failed (status $status)"
settle "the program"

# ---------------------------------------------------------------- uninstall
uninstall_all

# ---------------------------------------------------------------- portable
step "the portable ZIP from a folder with spaces and Cyrillic letters"
downloads="$user_dir/Иван Петров/Загрузки"
mkdir -p "$downloads"
unzip -q "$portable" -d "$downloads" || fail "could not unpack $(basename "$portable")"
zip_exe=$(find "$downloads" -maxdepth 2 -iname wiener-rosenblueth.exe -print -quit)
[ -n "$zip_exe" ] || fail "no wiener-rosenblueth.exe in the ZIP's folder"
windows_zip_exe=$(timeout 60 winepath -w "$zip_exe" 2>/dev/null)
settle "winepath"
echo "   wine '$windows_zip_exe'"
status=0
WR_E2E_WINDOWS=1 WR_E2E_MODE=${WR_WINDOWS_ZIP_MODE:-session} WR_E2E_CWD="$WINEPREFIX/drive_c" \
    timeout 300 /usr/bin/python3 "$here/e2e_wine.py" "$oracle" wine "$windows_zip_exe" || status=$?
[ "$status" -ne 124 ] || fail "the session took more than 300 s"
[ "$status" -eq 0 ] || fail "the session failed (status $status)"
settle "the program"

current="done"
echo "windows-e2e: passed in $((SECONDS - started)) s"
