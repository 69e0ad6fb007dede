"""The program's page in a browser (engines.py: Chromium, Firefox or
WebKit): what the end-to-end run (e2e_web.py), the soak (soak_web.py), the
touch session (touch_web.py) and the run's benchmark in the page
(bench/web_run.py) share. Qt puts each window in the page as an element of
its own, with its title bar; where a window lies comes from those elements,
what it shows from the page's screenshots, in device pixels.
"""

import io
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import driving  # noqa: E402
from driving import BLACK, CELL, N, TITLE, check, wait_for  # noqa: E402
from engines import ENGINES, Keys  # noqa: E402,F401  (Keys: for the pages' users)
from PIL import Image  # noqa: E402

LOAD_TIMEOUT = 120.0

# The designed layout, in the windows' client areas (as in the Windows driver).
TOOLBAR_Y = 31   # the tool bar's middle, under the menu bar
MENU_Y = 10      # the menu bar's middle
TOOL_BUTTONS = {"среда": (0, 49), "точка": (52, 53), "пейсмекер": (105, 71), "фаза": (176, 49),
                "step": (228, 56), "start": (284, 49), "stop": (333, 52), "resume": (385, 56)}
MEDIUM = "Параметры среды"
MEDIUM_FIELDS = [(160, 8, 65, 21), (160, 40, 65, 21), (160, 72, 65, 21),
                 (376, 8, 57, 21), (376, 40, 57, 21), (376, 72, 57, 21), (376, 104, 57, 21)]
MEDIUM_UNLIMITED = (48, 104, 177, 17)
MEDIUM_OK = (184, 144, 75, 25)
POINT, POINT_OK = "параметры точки", (96, 72, 41, 25)
HALFWAVE, HALFWAVE_OK = "Расположение полуволны", (56, 136, 75, 25)

# Qt's windows in the page (its shadow DOM), those shown, with their titles
# and client areas in CSS pixels.
WINDOWS_SCRIPT = """
    const host = document.getElementById('qt-shadow-container');
    if (!host || !host.shadowRoot) return [];
    return [...host.shadowRoot.querySelectorAll('.qt-window')].map(w => {
        const c = w.querySelector('canvas.qt-window-content') ?? w;
        const r = c.getBoundingClientRect();
        return {title: w.querySelector('.window-name')?.textContent ?? '',
                x: r.x, y: r.y, w: r.width, h: r.height,
                visible: getComputedStyle(w).display !== 'none' && r.width > 0};
    }).filter(w => w.visible);"""


# Milliseconds between two keys typed: as fast as a quick typist. Each key
# still goes to the page only when the one before it has been handled there.
KEY_DELAY = int(os.environ.get("WR_WEB_KEY_DELAY", "20"))


class Page:
    def __init__(self, ratio, width=1280, height=900, before_load=None, engine="chromium", touch=False,
                 **options):
        """touch: the page on a touch screen (Chromium's), every click a tap;
        options: the engine's own (engines.py)."""
        self.ratio = ratio
        self.touch = touch
        self.engine = ENGINES[engine](ratio, width, height, before_load, **({"touch": True} if touch else {}),
                                      **options)
        self.main = None
        self.grid = None   # the grid's top left corner, device pixels
        self.cell = int(CELL * ratio)   # a cell in device pixels, as the program fits it

    def quit(self):
        self.engine.quit()

    def js(self, script, *args):
        return self.engine.js(script, *args)

    def title(self):
        return self.js("return document.title")

    def errors(self):
        """What went wrong in the page so far: uncaught exceptions, rejected
        promises, console errors."""
        return self.js("return globalThis.wrErrors ?? ['the page lost its watch on errors']")

    def save_screenshot(self, path):
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        with open(path, "wb") as f:
            f.write(self.engine.png())

    def save_failure(self, name, who):
        """After a failure, the page's screenshot as failure-NAME.png in
        WR_E2E_ARTIFACTS, when that is set, said on stderr as WHO."""
        artifacts = os.environ.get("WR_E2E_ARTIFACTS")
        if artifacts:
            path = os.path.join(artifacts, f"failure-{name}.png")
            self.save_screenshot(path)
            print(f"{who}: page saved to {path}", file=sys.stderr)

    # ------------------------------------------------------------ windows

    def windows(self):
        """The program's windows in the page: title and client area (CSS pixels)."""
        return self.js(WINDOWS_SCRIPT)

    def window(self, title):
        found = [w for w in self.windows() if w["title"] == title]
        return found[0] if found else None

    def titled(self, title):
        return [w for w in self.windows() if w["title"] == title]

    def open(self, url):
        self.engine.navigate(url)
        self.main = wait_for("the main window in the page", lambda: self.window(TITLE), timeout=LOAD_TIMEOUT)
        return self.main

    # ------------------------------------------------------------ input

    def click(self, x, y):
        if self.touch:
            self.engine.tap(x, y)
        else:
            self.engine.click(x, y)

    def move(self, x, y):
        self.engine.move(x, y)

    def click_in(self, win, rect):
        x, y, w, h = rect
        self.click(win["x"] + x + w / 2, win["y"] + y + h / 2)

    def keys(self, *keys):
        """Types keys one at a time, as a person does, KEY_DELAY apart."""
        self.engine.keys([c for k in keys for c in k], KEY_DELAY)

    def set_field(self, win, rect, text):
        """Clicks into a text field, erases what it holds from its end and
        types text."""
        self.click_in(win, rect)
        self.keys(Keys.END, *[Keys.BACKSPACE] * 12, text)

    def press(self, name):
        x, w = TOOL_BUTTONS[name]
        self.click(self.main["x"] + x + w / 2, self.main["y"] + TOOLBAR_Y)

    def click_cell(self, x, y):
        """A click on the middle of cell (x, y)."""
        c = self.cell
        self.click((self.grid[0] + x * c + c / 2) / self.ratio, (self.grid[1] + y * c + c / 2) / self.ratio)

    # ------------------------------------------------------------ pixels

    def screenshot(self):
        return Image.open(io.BytesIO(self.engine.png())).convert("RGB")

    def locate_grid(self):
        """The grid's top left corner in device pixels, in the main window:
        where its top line, as long as the grid, meets its first vertical
        line."""
        image = self.screenshot()
        r, m, length = self.ratio, self.main, N * self.cell
        x0, y0 = int(m["x"] * r), int(m["y"] * r)
        x1, y1 = int((m["x"] + m["w"]) * r), int((m["y"] + m["h"]) * r)
        for y in range(y0, y1):
            run = 0
            for x in range(x0, x1):
                run = run + 1 if image.getpixel((x, y)) == BLACK else 0
                if run == length:
                    left = x - length + 1
                    if all(image.getpixel((left, y + k)) == BLACK for k in range(length)):
                        return left, y
        return None

    def show_grid(self):
        self.grid = wait_for("the grid drawn", self.locate_grid)
        return self.grid

    def box_pixels(self, image=None):
        """The paint box's pixels as the drivers on the desktop see them at
        ratio 1 (driving.cells_of, driving.grid_lines): the pixel at (X, Y)
        of a cell's first column or row is that of its grid line, any other
        one is the cell's middle."""
        image = image or self.screenshot()
        c, (gx, gy) = self.cell, self.grid

        def device(v, origin):
            return origin + (v // CELL) * c + (0 if v % CELL == 0 else c // 2)

        class Row:
            def __init__(self, y):
                self.y = device(y, gy)

            def __getitem__(self, x):
                return image.getpixel((device(x, gx), self.y))

        class Rows:
            def __getitem__(self, y):
                return Row(y)

        return Rows()

    def screen_cells(self):
        """The cells' colour classes as rows, and the paint box's pixels
        (box_pixels): what driving.expect_grid compares."""
        px = self.box_pixels()
        return driving.cells_of(px), px

    def running(self):
        """A run paints over the grid lines; they come back when it ends."""
        return not any(driving.grid_lines(self.box_pixels(), False))

    def cell_classes(self, image=None):
        return driving.cells_of(self.box_pixels(image))

    def check_main_width(self, width):
        """The main window's client area is its designed width (to within
        the browser's layout at a fractional ratio, which lays boxes out on
        device pixels)."""
        check(abs(self.main["w"] - width) < 1,
              f"the main window is {self.main['w']:g} pixels wide, not its designed {width}")

    def window_pixels(self, win):
        """A window's client area as the page shows it, as bytes."""
        r = self.ratio
        box = tuple(int(v * r) for v in (win["x"], win["y"], win["x"] + win["w"], win["y"] + win["h"]))
        return self.screenshot().crop(box).tobytes()

    def title_button(self, title, from_end):
        """Clicks a button in the title bar of the window with this title,
        counted from its right end: 1 is the close box, 2 the one beside it
        (maximize)."""
        box = self.js("""
            const host = document.getElementById('qt-shadow-container').shadowRoot;
            const w = [...host.querySelectorAll('.qt-window')].find(
                w => w.querySelector('.window-name')?.textContent === arguments[0]);
            const buttons = [...w.querySelectorAll('.title-bar .action-button')]
                .filter(b => getComputedStyle(b).display !== 'none');
            const r = buttons[buttons.length - arguments[1]].getBoundingClientRect();
            return [r.x + r.width / 2, r.y + r.height / 2];""", title, from_end)
        self.click(*box)

    def close_window(self, title):
        self.title_button(title, 1)

    # ------------------------------------------------------------ texts

    # Qt's accessibility in the page, on from the start: the program's
    # widgets are mirrored as elements behind the canvases (each with its
    # object's path in data-qt-id), and Qt keeps their texts and values as
    # the widgets change. Nothing of it shows.
    MIRRORED = """
        const host = document.getElementById('qt-shadow-container').shadowRoot;
        return !!host.querySelector('[data-qt-id="QApplication.Form1.QWidget.StatusBar1.Panel1"]');"""

    def enable_accessibility(self):
        """Waits for the mirror of the main window's widgets."""
        wait_for("Qt's accessibility elements in the page", lambda: self.js(self.MIRRORED))

    def text_of(self, path):
        """The text of the program's widget with this object path (a label's
        text, a text field's value), as Qt's accessibility puts it in the
        page; None when there is none."""
        return self.js("""
            const e = document.getElementById('qt-shadow-container').shadowRoot
                .querySelector(`[data-qt-id="${arguments[0]}"]`);
            return !e ? null : e.tagName === 'INPUT' ? e.value : e.textContent;""", path)

    def checked(self, path):
        """Whether the check box with this object path is ticked, as Qt's
        accessibility states it in the page; None when it is not there."""
        return self.js("""
            const e = document.getElementById('qt-shadow-container').shadowRoot
                .querySelector(`[data-qt-id="${arguments[0]}"]`);
            return e ? e.checked : null;""", path)

    def status_panels(self):
        return [self.text_of(f"QApplication.Form1.QWidget.StatusBar1.Panel{i}") for i in (1, 2, 3)]

    def step_count(self):
        """The step count the status bar shows (its first panel, "time=N")."""
        text = self.status_panels()[0] or ""
        check(text.startswith("time="), f"the status bar's first panel reads {text!r}")
        return int(text.removeprefix("time="))

    # ------------------------------------------------------------ menus

    def menu_titles(self):
        """The menu bar's titles as runs of text columns: (left, right) in
        CSS pixels of the page; a greyed title's faint ink counts too."""
        r, m = self.ratio, self.main
        image = self.screenshot()
        y = int((m["y"] + MENU_Y) * r)
        x0, width = int(m["x"] * r), int(m["w"] * r)
        background = image.getpixel((x0 + width - 5, y))
        ink = [i for i in range(width)
               if any(sum(abs(a - b) for a, b in zip(image.getpixel((x0 + i, y + d)), background)) > 60
                      for d in range(-int(4 * r), int(4 * r) + 1))]
        runs = []
        for i in ink:
            if runs and i - runs[-1][1] <= 6 * r:
                runs[-1][1] = i
            else:
                runs.append([i, i])
        return [((x0 + a) / r, (x0 + b) / r) for a, b in runs]

    def choose_from_menu(self, title_index, *picks):
        """Opens the menu bar's menu title_index with a click and then
        clicks, in each menu that opens, item index of count: picks are
        (index, count). The items share a menu's height evenly but for a
        few pixels of margin."""
        seen = []

        def three_titles():
            seen[:] = self.menu_titles()
            return len(seen) == 3

        try:
            wait_for("the menu bar's three titles", three_titles)
        except driving.Failure as e:
            raise driving.Failure(f"{e}; its runs of text: {seen}")
        left, right = seen[title_index]
        known = [(w["x"], w["y"], w["w"], w["h"]) for w in self.windows()]
        before = list(known)

        def new_menu():
            fresh = [w for w in self.windows() if (w["x"], w["y"], w["w"], w["h"]) not in known
                     and w["w"] > 40 and w["h"] > 15]
            return fresh[-1] if fresh else None

        self.click((left + right) / 2, self.main["y"] + MENU_Y)
        menu = wait_for(f"menu {title_index + 1} to open", new_menu)
        for depth, (index, count) in enumerate(picks):
            pitch = menu["h"] / count
            check(14 <= pitch <= 40, f"a menu of {count} items is {menu['h']:g} pixels high")
            where = menu["x"] + menu["w"] / 3, menu["y"] + pitch * (index + 0.5)
            known.append((menu["x"], menu["y"], menu["w"], menu["h"]))
            self.click(*where)
            if depth + 1 < len(picks):
                menu = wait_for("the submenu to open", new_menu)
        opened = [rect for rect in known if rect not in before]

        def menus_closed():
            now = [(w["x"], w["y"], w["w"], w["h"]) for w in self.windows()]
            return not any(rect in now for rect in opened)
        wait_for("the menus to close", menus_closed)
