#!/usr/bin/env python3
"""The program in a browser, as a user meets it: the page served on
127.0.0.1, Debian's Chromium headless, driven through WebDriver (Chromium's
DevTools protocol underneath); pointer clicks, and the page's pixels read back
from its screenshots, every cell of the medium compared with the model
(model_oracle).

    e2e_web.py ORACLE URL DEVICE_PIXEL_RATIO

Qt puts each window in the page as an element of its own with its title
bar; where a window lies comes from those elements, what it shows from the
screenshot. Every wait has a time limit.
"""

import io
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import driving  # noqa: E402
from driving import BLACK, N, RGB_CLASS, TITLE, Failure, check, differences, expected_cells, step, wait_for  # noqa: E402
from PIL import Image  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.options import Options  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.actions.action_builder import ActionBuilder  # noqa: E402

ORACLE, URL, RATIO = sys.argv[1], sys.argv[2], float(sys.argv[3])
driving.TIMEOUT, driving.POLL = 30.0, 0.1
LOAD_TIMEOUT = 120.0

# The designed layout, in the windows' client areas (as in the Windows driver).
TOOLBAR_Y = 31   # the tool bar's middle, under the menu bar
TOOL_BUTTONS = {"среда": (0, 49), "точка": (52, 53), "пейсмекер": (105, 71), "step": (228, 56),
                "start": (284, 49)}
MEDIUM, MEDIUM_OK = "Параметры среды", (184, 144, 75, 25)
POINT, POINT_OK = "параметры точки", (96, 72, 41, 25)
CELL = driving.CELL

options = Options()
for a in ["--headless=new", "--no-sandbox", "--window-size=1280,900", "--disable-gpu",
          f"--force-device-scale-factor={RATIO:g}"]:
    options.add_argument(a)
options.binary_location = "/usr/bin/chromium"
browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
browser.set_script_timeout(30)


def windows():
    """The program's windows in the page: title and client area (CSS pixels)."""
    return browser.execute_script("""
        const host = document.getElementById('qt-shadow-container');
        if (!host || !host.shadowRoot) return [];
        return [...host.shadowRoot.querySelectorAll('.qt-window')].map(w => {
            const c = w.querySelector('canvas.qt-window-content').getBoundingClientRect();
            return {title: w.querySelector('.window-name')?.textContent ?? '',
                    x: c.x, y: c.y, w: c.width, h: c.height};
        });""")


def window(title):
    found = [w for w in windows() if w["title"] == title]
    return found[0] if found else None


def click(x, y):
    actions = ActionBuilder(browser)
    actions.pointer_action.move_to_location(int(x), int(y)).click()
    actions.perform()


def click_in(win, rect):
    x, y, w, h = rect
    click(win["x"] + x + w / 2, win["y"] + y + h / 2)


def press(name):
    x, w = TOOL_BUTTONS[name]
    click(main["x"] + x + w / 2, main["y"] + TOOLBAR_Y)


def screenshot():
    return Image.open(io.BytesIO(browser.get_screenshot_as_png())).convert("RGB")


def locate_grid():
    """The grid's top left corner in device pixels, in the main window: where
    its top line, as long as the grid, meets its first vertical line."""
    image = screenshot()
    cell = int(CELL * RATIO)
    x0, y0 = int(main["x"] * RATIO), int(main["y"] * RATIO)
    x1, y1 = int((main["x"] + main["w"]) * RATIO), int((main["y"] + main["h"]) * RATIO)
    for y in range(y0, y1):
        run = 0
        for x in range(x0, x1):
            run = run + 1 if image.getpixel((x, y)) == BLACK else 0
            if run == N * cell:
                left = x - N * cell + 1
                if all(image.getpixel((left, y + k)) == BLACK for k in range(N * cell)):
                    return left, y
    return None


def screen_cells():
    image = screenshot()
    cell = int(CELL * RATIO)
    return ["".join(RGB_CLASS.get(image.getpixel((grid[0] + x * cell + cell // 2, grid[1] + y * cell + cell // 2)), "?")
                    for x in range(N)) for y in range(N)]


def expect_cells(actions, what):
    time_line, expected = expected_cells(ORACLE, actions)
    state = {}

    def matches():
        diffs, text = differences(screen_cells(), expected)
        state["text"] = f"{len(diffs)} cells differ: {text}"
        return not diffs
    try:
        wait_for(f"the page to show the model's cells ({what}, {time_line})", matches)
    except Failure as e:
        raise Failure(f"{e}: {state.get('text')}")


main = grid = None


def session():
    global main, grid
    with step(f"the page at device-pixel ratio {RATIO:g}: its title and icon, then the program's window"):
        started = time.monotonic()
        browser.get(URL)
        check(browser.title == TITLE, f"the page's title is {browser.title!r}")
        icons = browser.execute_script("return [...document.querySelectorAll('link[rel=icon]')].map(l => l.href)")
        check(icons, "the page names no icon")
        main = wait_for("the main window in the page", lambda: window(TITLE), timeout=LOAD_TIMEOUT)
        print(f"   the window after {time.monotonic() - started:.1f} s, client area {main['w']:g} x {main['h']:g}",
              flush=True)
        check(main["w"] == 676, f"the main window is {main['w']:g} pixels wide, not its designed 676")
        check(browser.execute_script("return document.getElementById('status').hidden"),
              "the loading message still stands over the page")

    with step("medium dialog with the defaults, confirmed: a lime grid with its lines"):
        press("среда")
        dialog = wait_for("the medium dialog", lambda: window(MEDIUM))
        click_in(dialog, MEDIUM_OK)
        wait_for("the medium dialog to close", lambda: not window(MEDIUM))
        grid = wait_for("the grid drawn", locate_grid)
        actions = ["params 50 50 50 3 4 3 0.5"]
        expect_cells(actions, "the medium set")

    with step("point dialog confirmed; a pacemaker placed with a click"):
        press("точка")
        dialog = wait_for("the point dialog", lambda: window(POINT))
        click_in(dialog, POINT_OK)
        wait_for("the point dialog to close", lambda: not window(POINT))
        actions.append("point 1 7")
        press("пейсмекер")
        cell = CELL
        click(grid[0] / RATIO + 20 * cell + cell / 2, grid[1] / RATIO + 25 * cell + cell / 2)
        actions.append("pacemaker 20 25")
        expect_cells(actions, "a pacemaker")

    with step("step, then a run to its step limit, every step drawn"):
        press("step")
        actions.append("step")
        expect_cells(actions, "one step")
        press("start")
        actions.append("run")
        expect_cells(actions, "the run's end")

    with step("the close box ends the program, and the page says so"):
        box = browser.execute_script("""
            const host = document.getElementById('qt-shadow-container').shadowRoot;
            const w = [...host.querySelectorAll('.qt-window')].find(
                w => w.querySelector('.window-name')?.textContent === arguments[0]);
            const buttons = [...w.querySelectorAll('.title-bar .action-button')]
                .filter(b => getComputedStyle(b).display !== 'none');
            const r = buttons[buttons.length - 1].getBoundingClientRect();
            return [r.x + r.width / 2, r.y + r.height / 2];""", TITLE)
        click(*box)
        wait_for("the page to say the program has ended", lambda: browser.execute_script(
            "return !document.getElementById('status').hidden"
            " && document.getElementById('message').textContent.startsWith('Программа завершена')"))
        check(not window(TITLE), "the main window is still in the page")


def main_program():
    started = time.monotonic()
    try:
        session()
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"e2e-web: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        artifacts = os.environ.get("WR_E2E_ARTIFACTS")
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            path = os.path.join(artifacts, f"failure-web-{RATIO:g}.png")
            browser.save_screenshot(path)
            print(f"e2e-web: page saved to {path}", file=sys.stderr)
        return 1
    finally:
        browser.quit()
    print(f"e2e-web: passed at ratio {RATIO:g} in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main_program())
