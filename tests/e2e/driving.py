"""What every end-to-end driver shares, on Linux (e2e.py, wayland.py through
a11y.py) and under Wine (tests/windows/e2e_wine.py): steps, waiting and
failing; input through xdotool; the screen's pixels and the medium's cells
and grid lines on them; the model's expected picture from model_oracle, and
the comparison of the two. Nothing here needs the accessibility bus, which
Wine does not have, nor Xlib at import, which the Wayland driver does
without.
"""

import subprocess
import threading
import time
from contextlib import contextmanager

TITLE = "Модель Винера-Розенблюта"
HELP_TITLE = "Справка — " + TITLE
CELL = 7          # cell size of a 51 x 51 medium in the 676 x 379 paint box
N = 51            # points per axis

RGB_CLASS = {(0, 255, 0): "L", (255, 0, 0): "R", (255, 255, 0): "Y",
             (0, 0, 255): "B", (128, 128, 128): "O"}
CLASS_NAME = {"L": "rest/lime", "R": "excited/red", "Y": "refractory/yellow",
              "B": "pacemaker/blue", "O": "no class/grey", "?": "other"}
BLACK = (0, 0, 0)

# How the helpers below wait and type: as suits the Linux program. The Wine
# driver sets its own.
TIMEOUT = 15.0             # longest wait for anything the program should show
POLL = 0.03                # seconds between two looks
FAILURE_ENDS_WAIT = False  # a Failure from a probe ends the wait; else it is looked at again
KEY_DELAY = 20             # milliseconds between two keys xdotool types
XDOTOOL_TIMEOUT = None     # seconds one xdotool command may take (None: no limit)


# ------------------------------------------------------------ steps, waiting

class Failure(Exception):
    pass


current_step = "start-up"


@contextmanager
def step(name):
    global current_step
    current_step = name
    started = time.monotonic()
    print(f"-- {name}", flush=True)
    yield
    print(f"   ok ({time.monotonic() - started:.1f} s)", flush=True)


def wait_for(what, probe, timeout=None):
    """Polls probe() until it returns something true; returns that value.
    timeout: TIMEOUT unless given."""
    timeout = TIMEOUT if timeout is None else timeout
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = probe()
        except Failure as e:
            if FAILURE_ENDS_WAIT:
                raise
            value, last = None, e
        except Exception as e:  # an object or window that went away while we looked
            value, last = None, e
        if value:
            return value
        if time.monotonic() > deadline:
            detail = f" (last error: {last})" if last else ""
            raise Failure(f"waited {timeout:.0f} s for {what}{detail}")
        time.sleep(POLL)


def check(condition, message):
    if not condition:
        raise Failure(message)


# ------------------------------------------------------------ input (xdotool)

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, timeout=XDOTOOL_TIMEOUT)


def click_at(x, y, button=1):
    xdo("mousemove", x, y, "click", button)


def move_to(x, y):
    xdo("mousemove", x, y)


def key(*names):
    xdo("key", "--delay", KEY_DELAY, *names)


def type_text(text):
    xdo("type", "--delay", KEY_DELAY, text)


# ------------------------------------------------------------ the screen

def grab(window, x, y, w, h):
    """Pixels of a rectangle of an X window (the root: the screen) as rows of
    (r, g, b)."""
    from Xlib import X  # here, not at the top: the Wayland driver has no Xlib
    data = window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
    bpp = len(data) // (w * h)
    return [[(data[o + 2], data[o + 1], data[o]) for o in range(j * w * bpp, (j + 1) * w * bpp, bpp)]
            for j in range(h)]


def cells_of(px):
    """The colour class of every cell of a paint box's pixel rows, read at the
    cell centres."""
    return ["".join(RGB_CLASS.get(px[y * CELL + CELL // 2][x * CELL + CELL // 2], "?") for x in range(N))
            for y in range(N)]


def grid_lines(px, closing):
    """Whether each grid line is drawn, sampled in three rows and columns:
    the lines on the first pixel column and row of the cells and, with
    closing, those just right of and below the grid. A run paints the cells
    over all but the closing ones."""
    last = N if closing else N - 1
    return [px[CELL * j + 3][CELL * i] == BLACK for i in range(last + 1) for j in (0, N // 2, N - 1)] \
        + [px[CELL * j][CELL * i + 3] == BLACK for j in range(last + 1) for i in (0, N // 2, N - 1)]


# --------------------------------------------------------------- the model

def oracle(path, actions, extra=(), timeout=None):
    """The lines model_oracle (the program at path) writes for these actions
    and then the extra commands."""
    out = subprocess.run([path], input="\n".join([*actions, *extra]) + "\n", capture_output=True,
                         text=True, check=True, timeout=timeout).stdout
    return out.splitlines()


def expected_cells(path, actions, timeout=None):
    """The model's time line and its rows of cells after these actions."""
    lines = oracle(path, actions, ["show"], timeout)
    show = max(i for i, line in enumerate(lines) if line.startswith("time="))
    return lines[show], lines[show + 1:show + 1 + N]


def steps_to(path, actions, seen, first, most):
    """The first number of further steps, from first to most, after which
    the model (model_oracle at path) shows the rows seen; None if none
    does. The model is fed one step at a time and stopped at the match."""
    proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def feed():
        try:
            proc.stdin.write("\n".join(actions) + "\n" + "step\n" * (first - 1) + "step\nshow\n" * (most - first + 1))
            proc.stdin.close()
        except (BrokenPipeError, ValueError):
            pass

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        k = first - 1
        while True:
            line = proc.stdout.readline()
            if not line:
                return None
            if line.startswith("time="):
                k += 1
                rows = [proc.stdout.readline().rstrip("\n") for _ in range(N)]
                if [r[:N] for r in rows] == seen:
                    return k
    finally:
        proc.kill()
        proc.wait()


def differences(seen, expected):
    diffs = [(x, y) for y in range(N) for x in range(N) if seen[y][x] != expected[y][x]]
    return diffs, "; ".join(f"({x},{y}) shows {CLASS_NAME[seen[y][x]]}, model says {CLASS_NAME[expected[y][x]]}"
                            for x, y in diffs[:8])


def expect_grid(expected, screen_cells, lines=True):
    """Every cell on screen has the colour of the model's rows expected, and
    the grid lines are drawn (lines True), painted over by the cells (lines
    False) or not looked at (None). screen_cells() gives the cells on screen
    and the paint box's pixel rows."""
    state = {}

    def matches():
        seen, px = screen_cells()
        diffs, text = differences(seen, expected)
        state["text"] = f"{len(diffs)} cells differ: {text}"
        if diffs:
            return False
        if lines is None:
            return True
        drawn = grid_lines(px, closing=lines)
        state["text"] = "the grid lines are " + ("missing" if lines else "still there")
        return all(drawn) if lines else not any(drawn)

    try:
        wait_for("the screen to show the model's cells", matches)
    except Failure as e:
        raise Failure(f"{e}: {state.get('text')}")
