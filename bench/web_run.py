#!/usr/bin/env python3
"""A run in the browser, measured: the page served on 127.0.0.1 in Debian's
Chromium, headless (tests/web/page.py). Prints

- the time from opening the page to the program's window on it;
- a run of STEPS steps of the 51 x 51 medium of the defaults with a
  half-wave, in the main window at its designed size (7-pixel cells): its
  steps per second, and the browser frames per second that showed a new
  picture.

    web_run.py URL [STEPS]

The page's own clock measures: a script put in the page before the program
loads counts the browser's animation frames and the frames in which the
program drew into a window's canvas. The run's time is from its first
drawn frame to the moment its end is seen on the page (its grid lines
drawn again), looked for every tenth of a second or so: a long run keeps
that error small.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import TITLE, check, wait_for  # noqa: E402

URL = sys.argv[1]
STEPS = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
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


page = pg.Page(1, before_load=FRAMES)
try:
    main = page.open(URL)
    wait_for("the page's clock to see the window", lambda: stats()["windowAt"])
    print(f"page to window: {stats()['windowAt'] / 1000:.2f} s (from opening the page, on 127.0.0.1)", flush=True)

    page.press("среда")
    dialog = wait_for("the medium dialog", lambda: page.window(pg.MEDIUM))
    page.set_field(dialog, pg.MEDIUM_FIELDS[2], str(STEPS))
    page.click_in(dialog, pg.MEDIUM_OK)
    wait_for("the medium dialog to close", lambda: not page.window(pg.MEDIUM))
    page.show_grid()
    page.choose_from_menu(0, (1, 2), (3, 4))
    dialog = wait_for("the half-wave dialog", lambda: page.window(pg.HALFWAVE))
    page.click_in(dialog, pg.HALFWAVE_OK)
    wait_for("the half-wave dialog to close", lambda: not page.window(pg.HALFWAVE))
    time.sleep(1.0)

    reset()
    page.press("start")
    wait_for("the run to draw", lambda: stats()["firstDraw"])

    # The run's end: the grid lines drawn again, looked for on the page.
    wait_for("the run to paint over the grid lines", page.running)
    wait_for("the run to end (the grid lines back)", lambda: not page.running(), timeout=300)
    s = stats()
    s["lastDraw"] = page.js("return performance.now()")
    seconds = (s["lastDraw"] - s["firstDraw"]) / 1000
    check(seconds > 0, "the run drew in one frame only")
    print(f"run 51 x 51, {STEPS} steps in {seconds:.2f} s: {STEPS / seconds:.0f} steps/s; "
          f"{s['drawnFrames'] / seconds:.1f} frames/s showed a new picture "
          f"({s['drawnFrames']} frames, {STEPS / max(s['drawnFrames'], 1):.1f} steps a frame)", flush=True)
except Exception:
    artifacts = os.environ.get("WR_E2E_ARTIFACTS")
    if artifacts:
        os.makedirs(artifacts, exist_ok=True)
        page.browser.save_screenshot(os.path.join(artifacts, "failure-web-run.png"))
    raise
finally:
    page.quit()
