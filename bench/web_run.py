#!/usr/bin/env python3
"""Runs in the browser, measured: the folder of the page served on 127.0.0.1
in Debian's Chromium, headless (tests/web/page.py). Prints, each on a line of
its own that says what it is,

- the time from opening the page to the program's window on it, served as
  it is; then through Chromium's emulation of a network of 20 Mbit/s and
  40 ms, served with gzip, with the browser's cache off;
- runs of the medium of the defaults with a half-wave: 51 x 51 in the main
  window at its designed size (7-pixel cells), then 501 x 501 in the window
  maximized in a tall page (3-pixel cells); for each, the median over the
  runs of the steps per second, and the browser frames per second that
  showed a new picture. bench_app's BM_RunAsInThePage makes the same runs on
  the desktop.

    web_run.py FOLDER [RUNS [STEPS51 [STEPS501]]]

The page's own clock measures: a script put in the page before the program
loads counts the browser's animation frames and the frames in which the
program drew into a window's canvas. A run's time is from its first drawn
frame to its last: the pointer rests on "start" before the click, so that
nothing else is drawn in between, and the run's end draws the grid lines
again, after which nothing is drawn until the next command.
"""

import functools
import gzip
import io
import http.server
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import TITLE, check, wait_for  # noqa: E402

FOLDER = sys.argv[1]
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 7
STEPS51 = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
STEPS501 = int(sys.argv[4]) if len(sys.argv) > 4 else 500
QUIET = 1.5   # seconds with nothing drawn: the run has ended
driving.TIMEOUT, driving.POLL = 60.0, 0.05

FRAMES = """
(() => {
  const s = globalThis.wrFrames = {frames: 0, drawnFrames: 0, draws: 0, firstDraw: 0, lastDraw: 0,
                                   windowAt: 0};
  let drew = false;
  for (const name of ['putImageData', 'drawImage']) {
    const original = CanvasRenderingContext2D.prototype[name];
    CanvasRenderingContext2D.prototype[name] = function (...args) {
      s.draws++;
      drew = true;
      return original.apply(this, args);
    };
  }
  const frame = now => {
    s.frames++;
    if (drew) {
      s.drawnFrames++;
      if (!s.firstDraw) s.firstDraw = now;
      s.lastDraw = now;
    }
    drew = false;
    if (!s.windowAt) {
      const host = document.getElementById('qt-shadow-container');
      const names = host?.shadowRoot?.querySelectorAll('.qt-window .window-name') ?? [];
      if ([...names].some(n => n.textContent === document.title)) s.windowAt = now;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})();
"""


class Handler(http.server.SimpleHTTPRequestHandler):
    """The folder as any static host serves it; with compress set, every file
    gzip-compressed for a browser that accepts it, as a host set up to
    compress does."""
    compress = False
    packed = {}

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (self.compress and accepts and os.path.isfile(path)):
            return super().send_head()
        if path not in self.packed:
            with open(path, "rb") as f:
                self.packed[path] = gzip.compress(f.read(), 9)
        body = self.packed[path]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


def serve(compress):
    handler = type("H", (Handler,), {"compress": compress, "packed": {}})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=FOLDER))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def stats(page):
    return page.js("return Object.assign({}, globalThis.wrFrames)")


def reset(page):
    page.js("Object.assign(globalThis.wrFrames, {frames: 0, drawnFrames: 0, draws: 0, firstDraw: 0, lastDraw: 0})")


def load_time(url, network=None):
    """Seconds from opening the page to the program's window on it."""
    page = pg.Page(1, before_load=FRAMES)
    try:
        if network:
            page.engine.cdp("Network.enable")
            page.engine.cdp("Network.setCacheDisabled", cacheDisabled=True)
            page.engine.cdp("Network.emulateNetworkConditions", **network)
        page.open(url)
        wait_for("the page's clock to see the window", lambda: stats(page)["windowAt"], timeout=120)
        return stats(page)["windowAt"] / 1000
    finally:
        page.quit()


def set_medium(page, points, steps):
    page.press("среда")
    dialog = wait_for("the medium dialog", lambda: page.window(pg.MEDIUM))
    for field in (0, 1):
        page.set_field(dialog, pg.MEDIUM_FIELDS[field], str(points - 1))
    page.set_field(dialog, pg.MEDIUM_FIELDS[2], str(steps))
    page.click_in(dialog, pg.MEDIUM_OK)
    wait_for("the medium dialog to close", lambda: not page.window(pg.MEDIUM))


def run(page, points, steps):
    """Puts a half-wave on the medium, runs it; its steps per second and
    the frames per second that showed a new picture."""
    page.choose_from_menu(0, (1, 2), (3, 4))
    dialog = wait_for("the half-wave dialog", lambda: page.window(pg.HALFWAVE))
    page.click_in(dialog, pg.HALFWAVE_OK)
    wait_for("the half-wave dialog to close", lambda: not page.window(pg.HALFWAVE))
    x, w = pg.TOOL_BUTTONS["start"]
    start = (page.main["x"] + x + w / 2, page.main["y"] + pg.TOOLBAR_Y)
    page.move(*start)
    time.sleep(1.0)

    reset(page)
    page.click(*start)
    wait_for("the run to draw", lambda: stats(page)["firstDraw"])

    def ended():
        s = stats(page)
        return s if page.js("return performance.now()") - s["lastDraw"] > QUIET * 1000 else None
    s = wait_for("the run to end (nothing drawn for a while)", ended, timeout=600)
    seconds = (s["lastDraw"] - s["firstDraw"]) / 1000
    check(seconds > 0, "the run drew in one frame only")
    return steps / seconds, s["drawnFrames"] / seconds


def runs(page, points, steps, how):
    set_medium(page, points, steps)
    results = [run(page, points, steps) for _ in range(RUNS)]
    rates = [r for r, _ in results]
    print(f"page: run {points} x {points}, {steps} steps, {how}: {statistics.median(rates):.0f} steps/s "
          f"(median of {RUNS} runs: {', '.join(f'{r:.0f}' for r in rates)}); "
          f"{statistics.median(f for _, f in results):.1f} frames/s showed a new picture", flush=True)


plain, plain_url = serve(False)
packed, packed_url = serve(True)
try:
    print(f"page: page to window on 127.0.0.1, served as it is: {load_time(plain_url):.2f} s", flush=True)
    slow = {"offline": False, "latency": 40, "downloadThroughput": 20e6 / 8, "uploadThroughput": 20e6 / 8}
    print(f"page: page to window at 20 Mbit/s and 40 ms, served with gzip: {load_time(packed_url, slow):.2f} s",
          flush=True)

    # Tall enough for 501 points of 3 pixels in the maximized window.
    page = pg.Page(1, width=1600, height=1760, before_load=FRAMES)
    try:
        page.open(plain_url)
        runs(page, 51, STEPS51, "main window at its designed size")
        page.title_button(TITLE, 2)
        wait_for("the main window maximized", lambda: page.window(TITLE)["h"] > 1503 + 60)
        page.main = page.window(TITLE)
        runs(page, 501, STEPS501, "main window maximized in a page of 1600 x 1760")
    except Exception:
        page.save_failure("web-run", "web-run")
        raise
    finally:
        page.quit()
finally:
    plain.shutdown()
    packed.shutdown()
