#!/usr/bin/env bash
# Tests what scripts/build-windows.sh made, under Wine on a virtual X display:
#
# 1. the program's folder as Windows will see it (64-bit, ASLR, DEP, a window
#    program with its icon and version information, everything it loads);
# 2. the model tests of the Windows build (the step on every instruction set
#    against the reference) and its Qt Test suites on the Windows platform;
# 3. in a fresh Wine prefix: the upgrade from an older release of the same
#    program, silently and interactively; the end-to-end run of the installed
#    program; the silent uninstall; the portable folder from a path with
#    spaces and Cyrillic letters (tests/windows/run.sh).
#
#   bash scripts/test-windows.sh
#
# Like the build, on Debian 13, in a clean one made for it elsewhere.
# WR_E2E_ORACLE names the Linux build's model_oracle, which the end-to-end
# runs compare the screen with; without it one is built here.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/test-windows.sh "$@"
fi
top=$PWD
started=$SECONDS
build=build-windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer=$build/wiener-rosenblueth-$version-win64.exe
portable=$build/wiener-rosenblueth-$version-win64.zip
for f in "$installer" "$portable"; do
  [ -s "$f" ] || { echo "test-windows: $f is missing: run scripts/build-windows.sh" >&2; exit 2; }
done
oracle=${WR_E2E_ORACLE:-}
if [ -z "$oracle" ]; then
  echo "== Windows: the model the end-to-end runs compare the screen with"
  cmake -S . -B build-windows-oracle -G Ninja -DCMAKE_BUILD_TYPE=Release -DWR_BUILD_APP=OFF \
    -DWR_BUILD_BENCH=OFF >/dev/null
  cmake --build build-windows-oracle --target model_oracle
  oracle=build-windows-oracle/tests/e2e/model_oracle
fi
[ -x "$oracle" ] || { echo "test-windows: no model_oracle at $oracle" >&2; exit 2; }
echo "== Windows: an older release of the same program, to upgrade from"
bash scripts/build-windows.sh --older
older=$(find build-windows-older -maxdepth 1 -name 'wiener-rosenblueth-*-win64.exe' -print -quit)

source scripts/workdir.sh
workdir_start
echo "== Windows: the program's folder"
/usr/bin/python3 -m zipfile -e "$portable" "$work/unpacked"
/usr/bin/python3 scripts/windows/check-pe.py "$work/unpacked/wiener-rosenblueth-$version-win64" "$version" \
  "Модель Винера-Розенблюта"

echo "== Windows: the model tests and the Qt Test suites, under Wine"
source scripts/xvfb.sh
xvfb_start 1280x1024
# The build's own Wine prefix, made once and kept with the build.
"$build/wine-run.sh" wineboot -i >/dev/null 2>&1
bash scripts/windows/wine-fonts.sh "$build/wineprefix"
# Wine places the windows itself, as Windows does, instead of waiting up to
# two seconds on each window it hides for a window manager there is none of.
"$build/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null
WINEPREFIX=$top/$build/wineprefix wineserver -w
suites_started=$SECONDS
# The tests run, over all three screens, for the test command's summary.
ran_log() { grep -c '^[0-9]*/[0-9]* Testing:' "$build/Testing/Temporary/LastTest.log" || true; }
# Some suites want screens of their own, below: the ones at a device-pixel
# ratio (test_*_at_<ratio>) room for the main window with its largest view
# at that ratio, as a window reaching past the screen's edge is cut there, in
# its size and in what a screen copy shows of it; test_placement a screen
# narrower than the main window's designed place (as Qt's offscreen one).
# (On a screen as large as the first, Wine here loses the pointer tests'
# unbuttoned moves, so the rest stay on one of everyday size.)
ctest --test-dir "$build" -j1 --output-on-failure -E '^test_placement$|_at_'
tests_run=$(ran_log)
on_screen() {  # size, ctest's -R
  WINEPREFIX=$top/$build/wineprefix wineserver -k 2>/dev/null || true
  xvfb_stop
  xvfb_start "$1"
  ctest --test-dir "$build" -j1 --output-on-failure -R "$2"
  tests_run=$((tests_run + $(ran_log)))
}
on_screen 2048x1536 '_at_'
on_screen 800x600 '^test_placement$'
echo "$tests_run" >"$build/tests-run-under-wine"
WINEPREFIX=$top/$build/wineprefix wineserver -k 2>/dev/null || true
xvfb_stop
echo "   the suites under Wine took $((SECONDS - suites_started)) s"

echo "== Windows: upgraded, installed, uninstalled and portable, in a fresh Wine prefix"
bash tests/windows/run.sh "$installer" "$portable" "$oracle" "$older"
echo "test-windows: passed in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
