#!/usr/bin/env bash
# Tests what scripts/build-web.sh made:
#
# 1. the model tests of the browser build under node (the step on WASM
#    SIMD128 against the reference);
# 2. the program's Qt tests that hold in a page (tests/CMakeLists.txt names
#    them and says why the others do not), built for the browser, each the
#    program of a page (tests/web/qtest.html) in
#    Debian's Chromium, headless, on Qt's own platform there
#    (tests/web/qtest_web.py);
# 3. the page served on 127.0.0.1 with no special headers
#    (tests/web/e2e_web.py): the whole session in Chromium, Firefox ESR and
#    WebKitGTK at device-pixel ratio 1, and in Chromium and Firefox at
#    ratio 2: the page's title, icon and face, the program's window, the
#    medium dialog (a bad size, then the defaults), the point dialog, a
#    pacemaker, the half-wave, a step, a run to its limit, an unlimited run
#    held by a dialog opened during it and stopped, help at its three
#    topics, the close box; every cell of the medium on the page compared
#    with the model, the step count and the typed texts read from the page's
#    mirror for screen readers. At 1.25 and 1.5, as a browser's zoom gives
#    them, a shorter session in Chromium: the grid even in whole device
#    pixels, a pacemaker and a step;
# 4. a session by touch alone in Chromium's touch emulation
#    (tests/web/touch_web.py);
# 5. a soak in the page (tests/web/soak_web.py): seeded random actions in
#    Chromium, the page checked after each and the cells compared with the
#    model. It prints its seed; WR_WEB_SOAK_SEED=n [WR_WEB_SOAK_ACTIONS=n]
#    replays it.
# 6. the page's accessibility tree, read through Chromium's DevTools protocol
#    as a screen reader gets it (tests/web/a11y_web.py): the controls' names,
#    roles, states and values at start, in the dialogs and a message box, and
#    after the commands that enable others.
# 7. the page offline and installable (tests/web/offline_web.py), on servers
#    of its own on 127.0.0.1, in Chromium, Firefox ESR and WebKitGTK: the
#    service worker keeps exactly the build's files; with the network cut the
#    page starts and a step works; a newer build is taken whole after one
#    visit, which says so, a half-copied one not at all, and a page still
#    loading when one takes over loads again. In Chromium also the manifest
#    and installability, and an origin that is not secure.
#
#   bash scripts/test-web.sh
#
# Like the build, on Debian 13, in a clean one made for it elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != trixie ]; then
  exec bash scripts/on-debian13.sh bash scripts/test-web.sh "$@"
fi
started=$SECONDS
[ -s build-web/wiener-rosenblueth.wasm ] || { echo "test-web: no build-web/: run scripts/build-web.sh" >&2; exit 2; }

echo "== Web: the model tests under node"
ctest --test-dir build-web-work/wasm --output-on-failure

source scripts/workdir.sh
workdir_start server_pid
# A static server of a folder on 127.0.0.1, at a free port: sets port and server_pid.
serve() {
  port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  /usr/bin/python3 -m http.server -b 127.0.0.1 -d "$1" "$port" >"$work/server.log" 2>&1 &
  server_pid=$!
  for ((i = 0; i < 50; i++)); do
    /usr/bin/python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "test-web: the server of $1 did not answer" >&2
  return 1
}
stop_serving() {
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
}

echo "== Web: the Qt tests in headless Chromium, each the program of a page, on Qt's platform there"
serve build-web-work/wasm/tests
mapfile -t suites <build-web-work/wasm/tests/qtests.txt
HOME=$work timeout 1500 /usr/bin/python3 tests/web/qtest_web.py "http://127.0.0.1:$port" "${suites[@]}"
stop_serving

echo "== Web: the page in Chromium, Firefox ESR and WebKitGTK, by touch, and a soak"
cmake --build build-web-work/native --target model_oracle >/dev/null
oracle=build-web-work/native/tests/e2e/model_oracle
serve build-web
export WR_E2E_ARTIFACTS=${WR_E2E_ARTIFACTS:-$PWD/build-web-work/e2e-artifacts}
# WebKit's MiniBrowser has no headless mode: it gets a display of its own.
source scripts/xvfb.sh
xvfb_start 1600x1200
url="http://127.0.0.1:$port/"
# Runs one of the page's tests with a time limit and says how long it took.
page_test() {  # what, then the script and its arguments
  local what=$1 t=$SECONDS
  shift
  HOME=$work timeout 300 /usr/bin/python3 "$@"
  echo "   ($what: $((SECONDS - t)) s)"
}
for engine in chromium firefox webkit; do
  page_test "$engine at 1" tests/web/e2e_web.py "$oracle" "$url" 1 --engine=$engine
done
for engine in chromium firefox; do
  page_test "$engine at 2" tests/web/e2e_web.py "$oracle" "$url" 2 --engine=$engine
done
for ratio in 1.25 1.5; do
  page_test "chromium at $ratio" tests/web/e2e_web.py "$oracle" "$url" "$ratio" --short
done
page_test "touch" tests/web/touch_web.py "$oracle" "$url"
page_test "soak" tests/web/soak_web.py "$oracle" "$url"
page_test "accessibility tree" tests/web/a11y_web.py "$url"
page_test "offline" tests/web/offline_web.py build-web
stop_serving
echo "test-web: passed in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"
