#!/usr/bin/env python3
"""A run in the browser, measured: the page served on 127.0.0.1 in Debian's
Chromium, headless (tests/web/page.py). Prints

- the time from opening the page to the program's window on it;
- runs of the medium of the defaults with a half-wave: 51 x 51 in the main
  window at its designed size (7-pixel cells), then 501 x 501 in the window
  maximized in a tall page (3-pixel cells); for each, its steps per second,
  and the browser frames per second that showed a new picture.

    web_run.py URL [STEPS51 [STEPS501]]

The page's own clock measures: a script put in the page before the program
loads counts the browser's animation frames and the frames in which the
program drew into a window's canvas. A run's time is from its first drawn
frame to its last: its end draws the grid lines again, and then nothing is
drawn until the next command.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import TITLE, check, wait_for  # noqa: E402

URL = sys.argv[1]
STEPS51 = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
STEPS501 = int(sys.argv[3]) if len(sys.argv) > 3 else 500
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


def stats():
    return page.js("return Object.assign({}, globalThis.wrFrames)")


def reset():
    page.js("Object.assign(globalThis.wrFrames, {frames: 0, drawnFrames: 0, draws: 0, firstDraw: 0, lastDraw: 0})")


def run(points, steps):
    """Sets the medium's size and its steps, puts a half-wave on it, runs it
    and prints what the page measured."""
    page.press("среда")
    dialog = wait_for("the medium dialog", lambda: page.window(pg.MEDIUM))
    for field in (0, 1):
        page.set_field(dialog, pg.MEDIUM_FIELDS[field], str(points - 1))
    page.set_field(dialog, pg.MEDIUM_FIELDS[2], str(steps))
    page.click_in(dialog, pg.MEDIUM_OK)
    wait_for("the medium dialog to close", lambda: not page.window(pg.MEDIUM))
    page.choose_from_menu(0, (1, 2), (3, 4))
    dialog = wait_for("the half-wave dialog", lambda: page.window(pg.HALFWAVE))
    page.click_in(dialog, pg.HALFWAVE_OK)
    wait_for("the half-wave dialog to close", lambda: not page.window(pg.HALFWAVE))
    time.sleep(1.0)

    reset()
    page.press("start")
    wait_for("the run to draw", lambda: stats()["firstDraw"])

    def ended():
        s = stats()
        return s if page.js("return performance.now()") - s["lastDraw"] > QUIET * 1000 else None
    s = wait_for("the run to end (nothing drawn for a while)", ended, timeout=600)
    seconds = (s["lastDraw"] - s["firstDraw"]) / 1000
    check(seconds > 0, "the run drew in one frame only")
    print(f"run {points} x {points}, {steps} steps in {seconds:.2f} s: {steps / seconds:.0f} steps/s; "
          f"{s['drawnFrames'] / seconds:.1f} frames/s showed a new picture "
          f"({s['drawnFrames']} frames, {steps / max(s['drawnFrames'], 1):.1f} steps a frame)", flush=True)


# Tall enough for 501 points of 3 pixels in the maximized window.
page = pg.Page(1, width=1600, height=1760, before_load=FRAMES)
try:
    main = page.open(URL)
    wait_for("the page's clock to see the window", lambda: stats()["windowAt"])
    print(f"page to window: {stats()['windowAt'] / 1000:.2f} s (from opening the page, on 127.0.0.1)", flush=True)
    run(51, STEPS51)

    page.title_button(TITLE, 2)
    wait_for("the main window maximized", lambda: page.window(TITLE)["h"] > 1503 + 60)
    page.main = page.window(TITLE)
    run(501, STEPS501)
except Exception:
    artifacts = os.environ.get("WR_E2E_ARTIFACTS")
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        page.save_screenshot(os.path.join(artifacts, "failure-web-run.png"))
    raise
finally:
    page.quit()
