#!/usr/bin/env bash
# Tests what scripts/build-windows.sh made, under Wine on a virtual X display:
#
# 1. the program's folder as Windows will see it (64-bit, ASLR, DEP, a window
#    program with its icon and version information, everything it loads);
# 2. the model tests of the Windows build (the step on every instruction set
#    against the reference);
# 3. the end-to-end run of the installed program in a fresh Wine prefix, the
#    portable folder from a path with spaces and Cyrillic letters, and the
#    silent uninstall (tests/windows/run.sh).
#
#   bash scripts/test-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
started=$SECONDS
build=build-windows
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
installer=$build/wiener-rosenblueth-$version-win64.exe
portable=$build/wiener-rosenblueth-$version-win64.zip
oracle=${WR_E2E_ORACLE:-build/tests/e2e/model_oracle}
for f in "$installer" "$portable"; do
  [ -s "$f" ] || { echo "test-windows: $f is missing: run scripts/build-windows.sh" >&2; exit 2; }
done
[ -x "$oracle" ] || { echo "test-windows: no model_oracle at $oracle: build the Linux tests first" >&2; exit 2; }

source scripts/workdir.sh
workdir_start
echo "== Windows: the program's folder"
/usr/bin/python3 -m zipfile -e "$portable" "$work/unpacked"
/usr/bin/python3 scripts/windows/check-pe.py "$work/unpacked/wiener-rosenblueth-$version-win64" "$version" \
  "Модель Винера-Розенблюта"

echo "== Windows: the model tests, under Wine"
source scripts/xvfb.sh
xvfb_start 1280x1024
# The build's own Wine prefix, made once and kept with the build.
"$build/wine-run.sh" wineboot -i >/dev/null 2>&1
WINEPREFIX=$top/$build/wineprefix wineserver -w
# The Qt Test suites do not hold under Wine yet (geometry and fonts that Wine
# decides differently, suites slower than their time limit): until they do,
# only the model's tests run here, and the end-to-end run below proves the
# program itself.
ctest --test-dir "$build" --output-on-failure -R '^model_tests$'
WINEPREFIX=$top/$build/wineprefix wineserver -k 2>/dev/null || true
xvfb_stop

echo "== Windows: installed, portable and uninstalled, in a fresh Wine prefix"
bash tests/windows/run.sh "$installer" "$portable" "$oracle"
echo "test-windows: passed in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
