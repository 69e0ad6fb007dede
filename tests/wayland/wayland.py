"""A short session of the program on a Wayland compositor (weston, headless).

A headless compositor has no pointer or keyboard, so everything goes through
the accessibility bus as a screen reader's user does it: buttons and menu
items by their accessible actions, texts read back. The picture comes from
the compositor's screenshooter and its cells are compared with the model
(model_oracle).

Run by run.sh inside its own weston and D-Bus session:
    wayland.py PROGRAM ORACLE SCREENSHOT_DIR
"""

import glob
import os
import subprocess
import sys

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import a11y  # noqa: E402
from a11y import (DIALOG, PUSH_BUTTON, CELL, N, RGB_CLASS, Failure, button, check, dialog, differences, expect_panels,  # noqa: E402
                  expected_cells, field, find, menu_item, oracle, press, step, text_of,
                  wait_closed, wait_for)

PROGRAM, a11y.ORACLE, SHOTS = sys.argv[1], sys.argv[2], sys.argv[3]
CELL_COLOURS = {rgb for rgb, c in RGB_CLASS.items() if c in "LRYB"}  # colours no other pixel has


def screenshot():
    """The whole output as an RGB image, through weston-screenshooter, which
    writes wayland-screenshot-<time>.png into its working folder."""
    for old in glob.glob(os.path.join(SHOTS, "wayland-screenshot-*.png")):
        os.remove(old)
    subprocess.run(["weston-screenshooter"], cwd=SHOTS, check=True, timeout=30)
    shots = glob.glob(os.path.join(SHOTS, "wayland-screenshot-*.png"))
    check(len(shots) == 1, f"weston-screenshooter left {shots!r}")
    return Image.open(shots[0]).convert("RGB")


def cells_on_screen(img, expected):
    """The cells read from a screenshot. Where the window is on the output is
    the compositor's business, so the paint box is found from the first
    pixel, row by row, that starts a block of 5 × 5 pixels in one of the
    cells' own colours (the window's icon has these colours too, but not in
    such blocks): it lies in the first cell the model has in such a colour.
    Each cell is read at its centre, inside its coloured part whether or not
    grid lines are drawn."""
    w, h = img.size
    px = img.load()
    block = CELL - 2

    def starts_block(x, y):
        c = px[x, y]
        return c in CELL_COLOURS and x + block <= w and y + block <= h and \
            all(px[x + i, y + j] == c for j in range(block) for i in range(block))

    first = next(((x, y) for y in range(h) for x in range(w) if starts_block(x, y)), None)
    check(first is not None, "no cell colours anywhere on the screen")
    cx, cy = next((x, y) for y in range(N) for x in range(N) if expected[y][x] in "LRYB")
    ox, oy = first[0] - cx * CELL, first[1] - cy * CELL
    check(ox >= 0 and oy >= 0 and ox + N * CELL <= w and oy + N * CELL <= h,
          f"the cells found at ({ox}, {oy}) do not lie on the {w}×{h} screen")
    return ["".join(RGB_CLASS.get(px[ox + x * CELL + CELL // 2, oy + y * CELL + CELL // 2], "?")
                    for x in range(N)) for y in range(N)], (ox, oy)


def session():
    actions = []

    with step("start the accessibility bus and the program on Wayland"):
        a11y.start_program(PROGRAM, "wayland")
        expect_panels(["", "", ""])

    with step("medium dialog by the 'среда' button, confirmed with 'Подтвердить'"):
        press(button("среда"))
        dlg = dialog("Параметры среды")
        texts = [text_of(field(dlg, f)) for f in ("Число точек по горизонтали", "Число точек по вертикали",
                                                  "Время моделирования")]
        check(texts == ["50", "50", "50"], f"the medium dialog's fields read {texts!r}")
        press(find(dlg, PUSH_BUTTON, "Подтвердить"))
        wait_closed(DIALOG, "Параметры среды")
        actions.append("params 50 50 50 3 4 3 0.5")
        expect_panels(["time=0", "  0 :   0", "фаза=0"])

    with step("half-wave through Параметры > Начальные условия > Полуволна"):
        press(menu_item("Параметры", "Начальные условия", "Полуволна"))
        dlg = dialog("Расположение полуволны")
        texts = [text_of(field(dlg, f)) for f in ("pos", "height")]
        check(texts == ["25", "25"], f"the half-wave dialog's fields read {texts!r}")
        press(find(dlg, PUSH_BUTTON, "Ok"))
        wait_closed(DIALOG, "Расположение полуволны")
        actions.append("halfwave 25 25")

    with step("start: a run to the step limit, read back from the status bar"):
        press(button("start"))
        actions.append("run")
        time_text, expected = expected_cells(actions)
        check(time_text == "time=50", f"the model ends at {time_text!r}")
        expect_panels([time_text, "  0 :   0", oracle(actions, ["status 0 0"])[-1]])
        print(f"   the status bar reads {a11y.panel_texts()!r}")

    with step("a screenshot shows every cell as the model has it"):
        state = {}

        def matches():
            seen, origin = cells_on_screen(screenshot(), expected)
            diffs, text = differences(seen, expected)
            state["text"] = f"cells at {origin}: {len(diffs)} differ: {text}"
            return not diffs

        try:
            wait_for("the screenshot to show the model's cells", matches, timeout=10)
        except Failure as e:
            raise Failure(f"{e}: {state.get('text')}")
        print(f"   {state['text']}")

    # Closing the window is not tried: only the compositor can ask a Wayland
    # window to close, and a headless weston has no pointer or keys to click
    # a close box with, nor a command for it; the window offers no accessible
    # action that closes it either.
    with step("the program is still running; ended from outside"):
        check(a11y.app_proc.poll() is None, f"the program ended with status {a11y.app_proc.poll()}")
        a11y.app_proc.terminate()
        a11y.app_proc.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(a11y.run(session, name="wayland"))
