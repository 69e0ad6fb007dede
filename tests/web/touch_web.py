#!/usr/bin/env python3
"""The page on a touch screen: Chromium's touch emulation (DevTools), every
click a tap and the text from a touch keyboard, which commits it into the
focused element with no key events; no mouse and no keys at all. The
medium dialog filled and confirmed, the point dialog, a pacemaker, the
half-wave (through the menus), a step and a run to the limit typed, each
compared with the model (model_oracle);
help opened and closed. The fields' texts are read from the page's mirror
for screen readers (Qt's accessibility in the page).

    touch_web.py ORACLE URL
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import HELP_TITLE, Failure, check, step, wait_for  # noqa: E402

ORACLE, URL = sys.argv[1], sys.argv[2]
driving.TIMEOUT, driving.POLL = 30.0, 0.1

page = pg.Page(1, touch=True)

# The element Qt's input for the browser keeps focused for a touch keyboard
# while a text field has the focus: what the keyboard edits. Qt puts the
# field's text into it when the field asks for the keyboard.
KEYBOARD = """
    const e = document.activeElement;
    return e && e.tagName === 'INPUT' && !e.closest('#qt-shadow-container') ? e.value : null;"""


def expect_grid(actions):
    driving.expect_grid(driving.expected_cells(ORACLE, actions)[1], page.screen_cells)


def fill(dialog, index, text):
    """A tap into the medium dialog's field index; its text erased with
    the touch keyboard's delete key and text typed on it. The keyboard's
    delete comes as the browser's input event, with no key event (as
    Android's keyboards send it). The field's text is read from the page's
    mirror for screen readers. Returns what the field held."""
    page.click_in(dialog, pg.MEDIUM_FIELDS[index])
    edit = f"QApplication.Form2.Edit{index + 1}"
    held = page.text_of(edit)
    wait_for(f"the touch keyboard on field {index + 1}, with its text {held!r}", lambda: page.js(KEYBOARD) == held)
    for _ in held:
        page.js("document.execCommand('delete')")
    wait_for(f"field {index + 1} erased", lambda: page.text_of(edit) == "")
    page.engine.insert_text(text)
    wait_for(f"field {index + 1} to read {text!r}", lambda: page.text_of(edit) == text)
    return held


def session():
    with step("the page on a touch screen: the program's window"):
        page.open(URL)
        check(page.js("return navigator.maxTouchPoints") > 0, "the page sees no touch screen")
        page.enable_accessibility()

    with step("medium dialog by touch: the model time and the excitation time typed on a touch keyboard;"
              " confirmed"):
        page.press("среда")
        dialog = wait_for("the medium dialog", lambda: page.window(pg.MEDIUM))
        was = fill(dialog, 2, "20"), fill(dialog, 3, "5")
        check(was == ("50", "3"), f"the fields held {was}, not the defaults")
        page.click_in(dialog, pg.MEDIUM_OK)
        wait_for("the medium dialog to close", lambda: not page.window(pg.MEDIUM))
        page.show_grid()
        actions = ["params 50 50 20 5 4 3 0.5"]
        expect_grid(actions)

    with step("point dialog by touch; a pacemaker placed with a tap; the half-wave through the menus; a step;"
              " a run to the typed limit"):
        page.press("точка")
        dialog = wait_for("the point dialog", lambda: page.window(pg.POINT))
        page.click_in(dialog, pg.POINT_OK)
        wait_for("the point dialog to close", lambda: not page.window(pg.POINT))
        actions.append("point 1 9")   # the period: the excitation and refractory times, 5 + 4
        page.press("пейсмекер")
        page.click_cell(20, 25)
        actions.append("pacemaker 20 25")
        expect_grid(actions)
        page.choose_from_menu(0, (1, 2), (3, 4))
        dialog = wait_for("the half-wave dialog", lambda: page.window(pg.HALFWAVE))
        page.click_in(dialog, pg.HALFWAVE_OK)
        wait_for("the half-wave dialog to close", lambda: not page.window(pg.HALFWAVE))
        actions.append("halfwave 25 25")
        expect_grid(actions)
        page.press("step")
        actions.append("step")
        expect_grid(actions)
        page.press("start")
        actions.append("run")
        expect_grid(actions)

    with step("help by touch: a topic from the menu, the viewer closed with its close box"):
        page.choose_from_menu(2, (0, 3))
        wait_for("the help viewer", lambda: page.window(HELP_TITLE))
        page.close_window(HELP_TITLE)
        wait_for("the help viewer to close", lambda: not page.window(HELP_TITLE))
        errors = page.errors()
        check(not errors, f"the page reported errors: {errors[:5]}")


def main_program():
    started = time.monotonic()
    try:
        session()
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"touch-web: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        page.save_failure("web-touch", "touch-web")
        return 1
    finally:
        page.quit()
    print(f"touch-web: passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main_program())
