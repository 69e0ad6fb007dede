#!/usr/bin/env python3
"""The program in a browser, as a user meets it: the page served on
127.0.0.1, in Chromium, Firefox or WebKit (page.py, engines.py); pointer
clicks and keys, and the page's pixels read back from its screenshots,
every cell of the medium compared with the model (model_oracle).

    e2e_web.py ORACLE URL DEVICE_PIXEL_RATIO [--short] [--engine=NAME]

The whole session at ratios 1 and 2; --short (ratios 1.25 and 1.5, as a
browser's zoom gives them): the grid even in whole device pixels, a
pacemaker and a step. NAME: chromium (the default), firefox or webkit
(ratio 1 only; on the X display in DISPLAY). The whole session begins by
switching on the page's mirror for screen readers, as a user with one does
(Qt's accessibility in the page), and reads the status bar's step count and
the text fields' texts from it; the short one goes without. Every wait has
a time limit.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import BLACK, HELP_TITLE, N, TITLE, Failure, check, step, wait_for  # noqa: E402

ORACLE, URL, RATIO = sys.argv[1], sys.argv[2], float(sys.argv[3])
SHORT = "--short" in sys.argv[4:]
ENGINE = next((a.split("=", 1)[1] for a in sys.argv[4:] if a.startswith("--engine=")), "chromium")
driving.TIMEOUT, driving.POLL = 30.0, 0.1
HELP_TOPICS = 3

page = pg.Page(RATIO, engine=ENGINE)


def expect_grid(actions, lines=True):
    """The cells on the page as the model has them after these actions,
    and the grid lines drawn (lines True) or painted over by a run (False)."""
    driving.expect_grid(driving.expected_cells(ORACLE, actions)[1], page.screen_cells, lines)


def message_boxes():
    """Windows with the program's title other than the main window."""
    return [w for w in page.titled(TITLE) if (w["x"], w["y"]) != (page.main["x"], page.main["y"])]


def dismiss_message():
    """A message box with the program's title is open, and has the keys;
    Enter presses its OK."""
    wait_for("a message box", message_boxes)
    page.keys(pg.Keys.ENTER)
    wait_for("the message box to close", lambda: not message_boxes())


def even_grid():
    """Every grid line on a whole device pixel, a cell's width apart, and
    nothing but the cells' colour between two lines, across a middle row
    and a middle column of the grid."""
    image = page.screenshot()
    c, (gx, gy) = page.cell, page.grid
    mid_x, mid_y = gx + (N // 2) * c + c // 2, gy + (N // 2) * c + c // 2
    for i in range(N + 1):
        for where in [(gx + i * c, mid_y), (mid_x, gy + i * c)]:
            check(image.getpixel(where) == BLACK, f"no grid line at device pixel {where} (line {i})")
    for i in range(N):
        for k in range(1, c):
            for where in [(gx + i * c + k, mid_y), (mid_x, gy + i * c + k)]:
                check(image.getpixel(where) != BLACK, f"a line inside cell {i} at device pixel {where}")


def set_field(dialog, index, text):
    """Types text into the medium dialog's field index (page.set_field)
    and reads it back from the page's mirror: no key lost, none out of
    order."""
    page.set_field(dialog, pg.MEDIUM_FIELDS[index], text)
    edit = f"QApplication.Form2.Edit{index + 1}"
    wait_for(f"the field to read {text!r} (keys {pg.KEY_DELAY} ms apart)", lambda: page.text_of(edit) == text)


def open_dialog(command, title):
    page.press(command)
    return wait_for(f"the dialog {title!r}", lambda: page.window(title))


def close_dialog(dialog, ok, title):
    page.click_in(dialog, ok)
    wait_for(f"the dialog {title!r} to close", lambda: not page.window(title))


def place_pacemaker(actions):
    """The point dialog confirmed with its defaults, then a pacemaker placed
    with a click on cell (20, 25); the page compared with the model."""
    close_dialog(open_dialog("точка", pg.POINT), pg.POINT_OK, pg.POINT)
    actions.append("point 1 7")
    page.press("пейсмекер")
    page.click_cell(20, 25)
    actions.append("pacemaker 20 25")
    expect_grid(actions)


def pictures_stand_still(seconds):
    """Two looks at the cells, seconds apart, see the same picture."""
    first = page.cell_classes()
    time.sleep(seconds)
    return page.cell_classes() == first


def start_page(accessible):
    with step(f"the page in {ENGINE} at device-pixel ratio {RATIO:g}: its title, icon and face,"
              " then the program's window"):
        started = time.monotonic()
        main = page.open(URL)
        print(f"   the window after {time.monotonic() - started:.1f} s, client area {main['w']:g} x {main['h']:g}",
              flush=True)
        title = page.title()
        check(title == TITLE, f"the page's title is {title!r}")
        icons = page.js("return [...document.querySelectorAll('link[rel=icon]')].map(l => l.href)")
        check(icons, "the page names no icon")
        page.check_main_width(676)
        check(page.js("return document.getElementById('status').hidden"),
              "the loading message still stands over the page")
        # The title bar asks for its face by a name the page gives the
        # program's face, loaded from the page's folder.
        face = wait_for("the title bar's face loaded", lambda: page.js("""
            const host = document.getElementById('qt-shadow-container').shadowRoot;
            const family = getComputedStyle(host.querySelector('.qt-window .window-name')).fontFamily;
            const first = family.split(',')[0].trim().replace(/^["']|["']$/g, '');
            return [...document.fonts].some(f => f.family.replace(/^["']|["']$/g, '') === first
                                                 && f.status === 'loaded') ? first : null;"""))
        print(f"   the title bar's face, {face!r}, is the program's", flush=True)
        if accessible:
            # The mirror of the widgets for screen readers, which the
            # session reads the status bar and the typed texts from.
            page.enable_accessibility()


def short_session():
    start_page(False)
    with step("medium dialog with the defaults, confirmed: an even grid in whole device pixels"):
        dialog = open_dialog("среда", pg.MEDIUM)
        close_dialog(dialog, pg.MEDIUM_OK, pg.MEDIUM)
        page.show_grid()
        even_grid()
        actions = ["params 50 50 50 3 4 3 0.5"]
        expect_grid(actions)

    with step("a pacemaker placed with a click, then a step"):
        place_pacemaker(actions)
        page.press("step")
        actions.append("step")
        expect_grid(actions)
        errors = page.errors()
        check(not errors, f"the page reported errors: {errors[:5]}")


def session():
    start_page(True)
    with step("medium dialog: a bad size shows its message and the dialog stays; the defaults confirmed"):
        dialog = open_dialog("среда", pg.MEDIUM)
        set_field(dialog, 0, "0")
        page.click_in(dialog, pg.MEDIUM_OK)
        dismiss_message()
        check(page.window(pg.MEDIUM), "the medium dialog closed after a bad size")
        set_field(dialog, 0, "50")
        close_dialog(dialog, pg.MEDIUM_OK, pg.MEDIUM)
        page.show_grid()
        actions = ["params 50 50 50 3 4 3 0.5"]
        expect_grid(actions)

    with step("point dialog confirmed; a pacemaker placed with a click"):
        place_pacemaker(actions)

    with step("half-wave through Параметры > Начальные условия > Полуволна"):
        page.choose_from_menu(0, (1, 2), (3, 4))
        dialog = wait_for("the half-wave dialog", lambda: page.window(pg.HALFWAVE))
        close_dialog(dialog, pg.HALFWAVE_OK, pg.HALFWAVE)
        actions.append("halfwave 25 25")
        expect_grid(actions)

    with step("step, then a run to its step limit; the status bar's count after each"):
        page.press("step")
        actions.append("step")
        expect_grid(actions)
        wait_for("the status bar to count 1 step", lambda: page.step_count() == 1)
        page.press("start")
        actions.append("run")
        expect_grid(actions)
        wait_for("the status bar to count the 50 steps of the run", lambda: page.step_count() == 50)

    with step("an unlimited run; a dialog opened during it holds it, and it goes on after; stop: the"
              " picture is the model's after the steps the status bar counts"):
        dialog = open_dialog("среда", pg.MEDIUM)
        # Read as the same 50 steps: a longer text for the keys' check.
        set_field(dialog, 2, "   +0000000050")
        page.click_in(dialog, pg.MEDIUM_UNLIMITED)
        close_dialog(dialog, pg.MEDIUM_OK, pg.MEDIUM)
        expect_grid(actions)
        page.press("start")
        wait_for("the run to start and pass its old limit", lambda: page.step_count() > 50 and page.running())
        dialog = open_dialog("точка", pg.POINT)
        # The dialog holds the run: the picture is the model's after the
        # steps counted so far (its last one may reach the page after the
        # dialog has opened), and stays so.
        held = page.step_count()
        expect_grid(actions + ["step"] * held, lines=None)
        still = pictures_stand_still(1.0)
        now = page.step_count()
        check(still and now == held, f"the run went on while the point dialog was open: the status bar counted"
              f" {held}, then {now} steps; the picture {'stood still' if still else 'changed'}")
        close_dialog(dialog, pg.POINT_OK, pg.POINT)
        wait_for("the run to go on after the dialog", lambda: page.step_count() > held + 20)
        page.press("stop")
        wait_for("the run to stop (the grid lines back)",
                 lambda: all(driving.grid_lines(page.box_pixels(), True)))
        steps = page.step_count()
        print(f"   the status bar counts {steps} steps of the run (held at {held} by the dialog)", flush=True)
        actions += ["step"] * steps
        expect_grid(actions)

    with step("help: each topic opens in the help viewer; the viewer's close box closes it"):
        seen = []
        for topic in range(HELP_TOPICS):
            page.choose_from_menu(2, (topic, HELP_TOPICS))
            viewer = wait_for("the help viewer", lambda: page.window(HELP_TITLE))
            check(not message_boxes(), f"help topic {topic} showed a message box")
            time.sleep(0.5)
            seen.append(page.window_pixels(viewer))
            page.close_window(HELP_TITLE)
            wait_for("the help viewer to close", lambda: not page.window(HELP_TITLE))
        check(len({s for s in seen}) == HELP_TOPICS, "two help topics open at the same place")

    with step("the close box ends the program, and the page says so"):
        page.close_window(TITLE)
        wait_for("the page to say the program has ended", lambda: page.js(
            "return !document.getElementById('status').hidden"
            " && document.getElementById('message').textContent.startsWith('Программа завершена')"))
        check(not page.window(TITLE), "the main window is still in the page")
        errors = page.errors()
        check(not errors, f"the page reported errors: {errors[:5]}")


def main_program():
    started = time.monotonic()
    try:
        short_session() if SHORT else session()
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"e2e-web: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        page.save_failure(f"web-{ENGINE}-{RATIO:g}", "e2e-web")
        return 1
    finally:
        page.quit()
    print(f"e2e-web: passed in {ENGINE} at ratio {RATIO:g}{' (short)' if SHORT else ''}"
          f" in {time.monotonic() - started:.1f} s",
          flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main_program())
