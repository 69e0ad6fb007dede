"""Drives the Windows program under Wine through a typical session.

Wine offers no accessibility bus, so everything goes through the X server,
as a user's hands and eyes would: pointer clicks and keys (xdotool, XTEST)
at places worked out from the windows' X geometry and the designed layout of
their client areas; window titles from _NET_WM_NAME; pixels read back with
GetImage; and the texts the program lets a user copy, read from the X
clipboard (Wine hands the Windows clipboard over to it): a field's text
(Ctrl+A, Ctrl+C), a message box's title and text (Ctrl+C in a Qt message box
on Windows), the first line on view in the help viewer (a triple click
selects it, Ctrl+C). The medium on screen is compared cell by cell with
model_oracle, which applies the same actions to the model library.

    e2e_wine.py ORACLE COMMAND...

COMMAND starts the program: wine with the .exe, or, to work on this driver
without Wine, the Linux program (QT_QPA_PLATFORM=xcb, no window manager).
Environment:
  WR_E2E_MODE       session (default) or short: start, the medium dialog,
                    the grid, help at each topic, the close box.
  WR_E2E_WINDOWS    1 for the Windows program, whose message boxes copy
                    their title and text (Qt does so only on Windows).
  WR_E2E_CWD        the folder the program starts in.
  WR_E2E_ARTIFACTS  where a screenshot goes on a failure.
  WR_E2E_SCREENSHOT with a file name: only save the screen there and exit.

With no window manager, Wine draws the window frames itself when its X11
driver has Decorated=N (run.sh sets it): the X window then holds the frame,
and the close boxes are clicked in it. A window without a frame (the Linux
program here) gets what a window manager sends for a click on its close box.

What is not read: the status bar's texts (no copy of them exists). The
status bar is checked by its pixels instead: its panels are empty before
the medium's parameters are set and written after; the point panel changes
as the pointer moves and reads alike on the same point again; the phase
panel is wider over a pacemaker (it adds the period); the time panel changes
with a step and grows a digit at step 50 and again past step 99. The menus
are found by their pixels and item counts, not by their captions. Whether
a command is enabled or greyed is not checked.
"""

import os
import struct
import subprocess
import sys
import time
import zlib

from Xlib import X, Xatom, display as xdisplay, protocol

# The helpers this driver shares with the Linux ones: driving.py, which needs no accessibility bus.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import driving  # noqa: E402
from driving import (BLACK, CELL, HELP_TITLE, N, TITLE, Failure, cells_of, check, click_at, grid_lines,  # noqa: E402
                     key, move_to, step, steps_to, wait_for, xdo)

HELP_TOPICS = ["Модель Винера-Розенблюта", "Использование программы", "О программе"]
TIMEOUT = 20.0    # longest wait for anything the program should show (Wine is slower than xcb)
START_TIMEOUT = 90.0  # a fresh Wine prefix loads Qt and its fonts the first time

# How driving.py waits and types, for Wine: longer waits, looked at less
# often, keys typed slower, no xdotool command left hanging; and a Failure
# raised while waiting (the program ended) ends the wait at once.
driving.TIMEOUT, driving.POLL, driving.FAILURE_ENDS_WAIT = TIMEOUT, 0.05, True
driving.KEY_DELAY, driving.XDOTOOL_TIMEOUT = 30, 30

# The designed layout: client-area coordinates and sizes.
MAIN_WIDTH, TOOLBAR_HEIGHT, STATUS_HEIGHT, PAINT_HEIGHT = 676, 29, 19, 379
TOOL_BUTTONS = {"среда": (0, 49), "точка": (52, 53), "пейсмекер": (105, 71), "фаза": (176, 49),
                "step": (228, 56), "start": (284, 49), "stop": (333, 52), "resume": (385, 56)}
PANELS = [(0, 50), (50, 100), (100, MAIN_WIDTH)]
# A dialog's client area is its designed outer size less the designed frame (8 x 27).
MEDIUM = "Параметры среды", (449, 188)
MEDIUM_FIELDS = [(160, 8, 65, 21), (160, 40, 65, 21), (160, 72, 65, 21),
                 (376, 8, 57, 21), (376, 40, 57, 21), (376, 72, 57, 21), (376, 104, 57, 21)]
MEDIUM_UNLIMITED = (48, 104, 177, 17)
MEDIUM_OK = (184, 144, 75, 25)
POINT = "параметры точки", (239, 107)
POINT_FIELDS = [(40, 16, 33, 21), (128, 40, 81, 21)]
POINT_SAMPLE = (8, 48, 97, 17)
POINT_OK = (96, 72, 41, 25)
HALFWAVE = "Расположение полуволны", (396, 177)
HALFWAVE_FIELDS = [(48, 16, 121, 21), (48, 48, 121, 21)]
HALFWAVE_OK = (56, 136, 75, 25)
HELP_CLIENT = (640, 520)

ORACLE, COMMAND = (sys.argv[1], sys.argv[2:]) if len(sys.argv) > 2 else (None, [])
MODE = os.environ.get("WR_E2E_MODE", "session")
WINDOWS = os.environ.get("WR_E2E_WINDOWS") == "1"

xd = xdisplay.Display()
root = xd.screen().root


# ------------------------------------------------------------ input

def type_text(text):
    # Only ASCII: xdotool types other letters through a remapped key code,
    # which Wine does not see (Cyrillic arrives as nothing).
    check(text.isascii(), f"cannot type {text!r} into Wine")
    driving.type_text(text)


# ------------------------------------------------------------ the screen

def grab(x, y, w, h):
    """Pixels of a screen rectangle as rows of (r, g, b)."""
    return driving.grab(root, x, y, w, h)


def save_screen(path):
    """The whole screen as a PNG file."""
    w, h = xd.screen().width_in_pixels, xd.screen().height_in_pixels
    data = root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    bpp = len(data) // (w * h)
    raw = bytearray()
    for j in range(h):
        raw.append(0)
        row = data[j * w * bpp:(j + 1) * w * bpp]
        rgb = bytearray(3 * w)
        rgb[0::3], rgb[1::3], rgb[2::3] = row[2::bpp], row[1::bpp], row[0::bpp]
        raw += rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))


# ------------------------------------------------------------ windows

def atom(name):
    return xd.intern_atom(name)


def title_of(w):
    prop = w.get_full_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"))
    if prop:
        return prop.value.decode()
    name = w.get_wm_name()
    return name.decode("latin-1") if isinstance(name, bytes) else name


def mapped_windows():
    """The top-level windows on screen. With no window manager every
    program's top-level window, Wine's included, is a child of the root."""
    out = []
    for w in root.query_tree().children:
        try:
            if w.get_attributes().map_state == X.IsViewable:
                out.append(w)
        except Exception:
            pass
    return out


def windows_titled(title):
    out = []
    for w in mapped_windows():
        try:
            if title_of(w) == title:
                out.append(w)
        except Exception:
            pass
    return out


# How far the client area lies from a framed window's top left corner:
# the border and the border plus the caption, learned from the first dialog,
# whose client size is known.
frame_offsets = None


class Frame:
    """A top-level window on screen and where its client area lies in it."""

    def __init__(self, win, client_w, client_h=None):
        global frame_offsets
        self.win = win
        g = win.get_geometry()
        origin = root.translate_coords(win, 0, 0)
        self.x, self.y, self.w, self.h = origin.x, origin.y, g.width, g.height
        self.border = (g.width - client_w) // 2
        check(0 <= self.border <= 16 and (g.width - client_w) % 2 == 0,
              f"window {title_of(win)!r} is {g.width} wide, its client area {client_w}")
        self.client_x = self.x + self.border
        self.client_bottom = self.y + self.h - self.border
        self._top = None
        if client_h is not None:
            self._top = g.height - client_h - self.border
            check(0 <= self._top <= 60, f"window {title_of(win)!r} is {g.height} high, its client area {client_h}")
            if frame_offsets is None:
                frame_offsets = (self.border, self._top)
        elif self.border == 0:
            self._top = 0

    @property
    def top(self):
        """The client area's distance from the window's top edge: for the
        main window, whose menu bar's height is not known, the caption of
        the dialogs, once one was seen."""
        if self._top is None:
            check(frame_offsets is not None, "the frame's caption height is not known yet")
            self._top = frame_offsets[1] - frame_offsets[0] + self.border
        return self._top

    def at(self, cx, cy):
        """Screen position of a client-area point."""
        return self.x + self.border + cx, self.y + self.top + cy

    def centre_of(self, rect):
        x, y, w, h = rect
        return self.at(x + w // 2, y + h // 2)

    def click(self, rect):
        click_at(*self.centre_of(rect))

    def grab(self, rect):
        x, y, w, h = rect
        return grab(*self.at(x, y), w, h)

    def close_box(self):
        """Closes the window as with a click on its close box."""
        if self.border == 0:
            # No frame: what a window manager sends for a click on its close box.
            event = protocol.event.ClientMessage(window=self.win, client_type=atom("WM_PROTOCOLS"),
                                                 data=(32, [atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
            self.win.send_event(event, event_mask=X.NoEventMask)
            xd.flush()
            return
        # Wine's frame: the close box is the last of the caption's buttons,
        # a square a little smaller than the caption, 2 pixels from its end.
        caption = self.top - self.border
        click_at(self.x + self.w - self.border - 2 - caption // 2, self.y + self.border + caption // 2)


def dialog(title, client):
    win = wait_for(f"dialog {title!r}", lambda: (windows_titled(title) or [None])[0])
    return Frame(win, *client)


def wait_closed(title):
    wait_for(f"{title!r} to close", lambda: not windows_titled(title))


# ------------------------------------------------------------ the clipboard

class Clipboard:
    """Reads what the program copies to the clipboard. Before each copy this
    window takes the clipboard with a text of its own, so a text read
    afterwards is surely the new one: the program has taken the clipboard
    over. Wine's clipboard manager reads every new X clipboard into the
    Windows one, and takes it back only when that read was answered."""

    SENTINEL = b"wr-e2e: nothing copied yet"

    def __init__(self):
        self.win = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent)
        self.clipboard = atom("CLIPBOARD")
        self.utf8 = atom("UTF8_STRING")
        self.targets = atom("TARGETS")
        self.property = atom("WR_E2E_CLIPBOARD")

    def answer(self, e):
        """Hands the sentinel text to whoever asks for it."""
        prop = e.property if e.property != X.NONE else e.target
        if e.target == self.targets:
            e.requestor.change_property(prop, Xatom.ATOM, 32, [self.targets, self.utf8, Xatom.STRING])
        elif e.target in (self.utf8, Xatom.STRING):
            e.requestor.change_property(prop, e.target, 8, self.SENTINEL)
        else:
            prop = X.NONE
        reply = protocol.event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                               target=e.target, property=prop)
        e.requestor.send_event(reply)
        xd.flush()

    def pump(self):
        """Handles pending events: answers requests for our clipboard at
        once, returns the others."""
        events = []
        while xd.pending_events():
            e = xd.next_event()
            if e.type == X.SelectionRequest:
                self.answer(e)
            else:
                events.append(e)
        return events

    def copy(self, keys, what):
        self.win.set_selection_owner(self.clipboard, X.CurrentTime)
        xd.flush()
        # Wine reads the new clipboard before the program's copy comes.
        end = time.monotonic() + 0.3
        while time.monotonic() < end:
            self.pump()
            time.sleep(0.02)
        key(*keys)

        def taken():
            self.pump()
            owner = xd.get_selection_owner(self.clipboard)
            return owner != X.NONE and owner.id != self.win.id

        wait_for(f"the program to copy {what}", taken)
        self.win.convert_selection(self.clipboard, self.utf8, self.property, X.CurrentTime)
        xd.flush()
        result = {}

        def answered():
            for e in self.pump():
                if e.type == X.SelectionNotify and e.requestor.id == self.win.id:
                    prop = self.win.get_full_property(self.property, X.AnyPropertyType) \
                        if e.property != X.NONE else None
                    result["text"] = prop.value.decode() if prop else None
            return "text" in result

        wait_for(f"the copied text of {what}", answered)
        check(result["text"] is not None, f"the program copied no text for {what}")
        return result["text"].replace("\r\n", "\n")


clipboard = None


def text_of(frame, rect, what):
    """A field's text, as the user copies it."""
    frame.click(rect)
    return clipboard.copy(["ctrl+a", "ctrl+c"], what)


def keys_do_not_close(frame, title, rect, what):
    """Enter and Escape in a dialog leave it open: a key typed after them
    shows in the field, the dialog is still there and no message box came."""
    before = text_of(frame, rect, what)
    key("End", "Return", "Escape", "Return", "Escape", "9")
    seen = text_of(frame, rect, what)
    check(seen == before + "9", f"{what} reads {seen!r} after Enter, Escape and 9 typed after {before!r}")
    check(windows_titled(title), f"Enter or Escape closed {title!r}")
    check(not message_boxes(), f"Enter or Escape in {title!r} opened a message box")
    key("End", "BackSpace")
    seen = text_of(frame, rect, what)
    check(seen == before, f"{what} reads {seen!r}, not {before!r} again")


def set_field(frame, rect, value, what):
    frame.click(rect)
    key("ctrl+a")
    type_text(value)
    seen = text_of(frame, rect, what)
    check(seen == value, f"{what} reads {seen!r} after typing {value!r}")


# ------------------------------------------------------------ the program

app = None
main = None          # the main window's Frame
paint_box = None     # the paint box's top left corner on screen, once the grid is drawn


def start_program():
    global app, main
    app = subprocess.Popen(COMMAND, cwd=os.environ.get("WR_E2E_CWD") or None)

    def main_window():
        check(app.poll() is None, f"the program ended with status {app.returncode} before showing its window")
        wins = [w for w in windows_titled(TITLE) if w.get_geometry().width >= MAIN_WIDTH]
        return wins[0] if wins else None

    win = wait_for("the main window", main_window, timeout=START_TIMEOUT)
    main = Frame(win, MAIN_WIDTH)
    # Drawn: the tool bar's buttons stand out from the window's colour.
    wait_for("the main window drawn", lambda: len(set(grab(main.client_x, estimated_button("среда")[1],
                                                              MAIN_WIDTH, 1)[0])) >= 3)
    # Where it stays: the program may still move it onto the screen.
    seen = [None]

    def settled():
        now = Frame(win, MAIN_WIDTH)
        same = seen[0] is not None and (now.x, now.y, now.w, now.h) == (seen[0].x, seen[0].y, seen[0].w, seen[0].h)
        seen[0] = now
        time.sleep(0.2)
        return same

    wait_for("the main window to keep its place", settled)
    main = seen[0]


def expect_exit_zero(after):
    try:
        code = app.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program is still running {TIMEOUT:.0f} s after {after}")
    check(code == 0, f"the program ended with status {code} after {after}")


def message_boxes():
    """Windows with the program's title other than the main window."""
    return [w for w in windows_titled(TITLE) if w.id != main.win.id]


def expect_message(text):
    """A message box with the program's title is open (with this text, where
    the Windows program lets it be copied); the user presses Enter, which
    presses its OK button."""
    box = wait_for(f"message box {text!r}", lambda: (message_boxes() or [None])[0])
    g = box.get_geometry()
    origin = root.translate_coords(box, 0, 0)
    # Into the box, above its button, so that the keys go to it.
    click_at(origin.x + g.width // 2, origin.y + g.height * 3 // 10)
    if WINDOWS:
        copied = clipboard.copy(["ctrl+c"], "the message box")
        parts = [p for p in copied.split("\n") if p and not p.startswith("---")]
        check(parts[:2] == [TITLE, text], f"the message box copies as {parts!r}, expected {[TITLE, text]!r}")
    key("Return")
    wait_for("the message box to close", lambda: not message_boxes())


# ------------------------------------------------------------ the main window

def estimated_button(name):
    """Where a tool bar button is before the grid is drawn: counted up from
    the client area's bottom edge, past the status bar and the paint box,
    whose height may differ by a pixel or two where the menu bar does."""
    left, width = TOOL_BUTTONS[name]
    x, bottom = main.client_x, main.client_bottom
    return x + left + width // 2, bottom - STATUS_HEIGHT - PAINT_HEIGHT - TOOLBAR_HEIGHT + 13


def button_at(name):
    left, width = TOOL_BUTTONS[name]
    return paint_box[0] + left + width // 2, paint_box[1] - TOOLBAR_HEIGHT + 13


def press(name):
    click_at(*(button_at(name) if paint_box else estimated_button(name)))


def locate_grid():
    """The grid's top left corner on screen: the start of its top line, 358
    black pixels (the line and the last vertical line at its end), with the
    first vertical line as long running down from it."""
    x0 = main.client_x
    px = grab(x0, main.y, MAIN_WIDTH, main.h)
    for j, row in enumerate(px):
        run = 0
        for i, p in enumerate(row):
            run = run + 1 if p == BLACK else 0
            if run == N * CELL + 1:
                left = i - N * CELL
                if j + N * CELL < len(px) and all(px[j + k][left] == BLACK for k in range(N * CELL + 1)):
                    return x0 + left, main.y + j
    return None


def paint_height():
    return main.client_bottom - STATUS_HEIGHT - paint_box[1]


def panel_image(i):
    left, right = PANELS[i]
    return grab(main.client_x + left, main.client_bottom - STATUS_HEIGHT, right - left, STATUS_HEIGHT)


def ink_columns(image):
    """The columns of a panel with text in them (dark pixels, away from the
    panel's edges)."""
    w = len(image[0])
    return [i for i in range(3, w - 3) if any(sum(image[j][i]) < 240 for j in range(3, len(image) - 3))]


def ink_width(i, image=None):
    """How wide the text of status panel i is, in pixels."""
    cols = ink_columns(image or panel_image(i))
    return cols[-1] - cols[0] + 1 if cols else 0


def cell_on_screen(x, y):
    return paint_box[0] + x * CELL + CELL // 2, paint_box[1] + y * CELL + CELL // 2


def screen_cells():
    px = grab(paint_box[0], paint_box[1], N * CELL + 1, N * CELL + 1)
    return cells_of(px), px


def running():
    """A run paints over the grid lines; they come back when it ends."""
    return not any(grid_lines(screen_cells()[1], False))


# ------------------------------------------------------------ the model

def expect_grid(actions, lines=True):
    """The cells and grid lines on screen as the model has them after these
    actions (driving.expect_grid)."""
    driving.expect_grid(driving.expected_cells(ORACLE, actions, timeout=60)[1], screen_cells, lines)


# ------------------------------------------------------------ menus

def menu_titles():
    """The menu bar's titles as runs of text columns: (left, right, y)."""
    top = main.at(0, 0)[1]
    bottom = paint_box[1] - TOOLBAR_HEIGHT
    check(12 <= bottom - top <= 40, f"the menu bar would be {bottom - top} pixels high")
    mid = (top + bottom) // 2
    px = grab(main.client_x, mid - 4, MAIN_WIDTH, 9)
    background = px[4][MAIN_WIDTH - 5]
    text = [i for i in range(MAIN_WIDTH)
            if any(sum(abs(a - b) for a, b in zip(row[i], background)) > 120 for row in px)]
    runs = []
    for i in text:
        if runs and i - runs[-1][1] <= 6:
            runs[-1][1] = i
        else:
            runs.append([i, i])
    return [(main.client_x + a, main.client_x + b, mid) for a, b in runs]


def popup_after(action, what, known):
    """Does action and returns the new window it opens (a menu)."""
    action()

    def new():
        for w in mapped_windows():
            g = w.get_geometry()
            if w.id not in known and g.width > 40 and g.height > 15:
                return w
        return None

    return wait_for(what, new)


def choose_from_menu(title_index, *picks):
    """Opens the menu bar's menu title_index with a click and then clicks,
    in each menu that opens, item index of count: picks are (index, count).
    The items share a menu's height evenly but for a few pixels of margin."""
    # A window just closed over the menu bar leaves its pixels there until
    # the main window has drawn the uncovered part again.
    seen = []

    def three_titles():
        seen[:] = menu_titles()
        return len(seen) == 3

    try:
        wait_for("the menu bar's three titles", three_titles)
    except Failure as e:
        raise Failure(f"{e}; its runs of text: {[(a - main.client_x, b - main.client_x) for a, b, _ in seen]}")
    titles = seen
    left, right, y = titles[title_index]
    known = {w.id for w in mapped_windows()}
    menu = popup_after(lambda: click_at((left + right) // 2, y), f"menu {title_index + 1} to open", known)
    for depth, (index, count) in enumerate(picks):
        g = menu.get_geometry()
        origin = root.translate_coords(menu, 0, 0)
        pitch = g.height / count
        check(14 <= pitch <= 40, f"a menu of {count} items is {g.height} pixels high")
        where = origin.x + g.width // 3, origin.y + int(pitch * (index + 0.5))
        known.add(menu.id)
        if depth + 1 < len(picks):
            menu = popup_after(lambda: click_at(*where), "the submenu to open", known)
        else:
            click_at(*where)
    wait_for("the menus to close", lambda: menu.id not in {w.id for w in mapped_windows()})


# ------------------------------------------------------------ the session

def medium_dialog_defaults():
    press("среда")
    dlg = dialog(*MEDIUM)
    names = ["x size", "y size", "model time", "excitation time", "refractory time", "threshold", "decay"]
    texts = [text_of(dlg, r, n) for r, n in zip(MEDIUM_FIELDS, names)]
    check(texts == ["50", "50", "50", "3", "4", " 3.000", " 0.500"], f"the fields read {texts!r}")
    return dlg


def confirm_medium(dlg):
    dlg.click(MEDIUM_OK)
    wait_closed(MEDIUM[0])


def show_grid_first(actions):
    """After the first medium dialog: the grid, where the tool bar was
    thought to be, and status panels now written."""
    global paint_box
    paint_box = wait_for("the grid drawn", locate_grid)
    estimate = estimated_button("среда")
    actual = button_at("среда")
    check(abs(estimate[1] - actual[1]) <= 4,
          f"the tool bar lies at {actual}, {abs(estimate[1] - actual[1])} pixels from where it was looked for")
    print(f"   the paint box starts at {paint_box}, {paint_height()} pixels high", flush=True)
    expect_grid(actions)


def help_topics():
    """Each help topic opens in the viewer with its heading as the first
    line on view; the viewer's close box closes it."""
    for i, topic in enumerate(HELP_TOPICS):
        choose_from_menu(2, (i, len(HELP_TOPICS)))
        viewer = wait_for("the help viewer", lambda: (windows_titled(HELP_TITLE) or [None])[0])
        check(not message_boxes(), f"help topic {topic!r} showed a message box")
        frame = Frame(viewer, *HELP_CLIENT)
        first = None
        # The first line of text from the top of the view: a triple click
        # selects a whole paragraph, and Ctrl+C copies it.
        for y in range(8, 80, 6):
            xdo("mousemove", *frame.at(40, y), "click", "--repeat", 3, "--delay", 60, 1)
            first = clipboard.copy(["ctrl+c"], f"the help's line at {y}").strip()
            if first:
                break
        check(first == topic, f"help topic {topic!r} opens with {first!r} at the top")
        frame.close_box()
        wait_closed(HELP_TITLE)


def session():
    actions = []
    with step("start the program; its window has the program's title"):
        start_program()
        print(f"   main window {main.w}x{main.h} at ({main.x}, {main.y})", flush=True)
        widths = [ink_width(i) for i in range(3)]
        check(widths == [0, 0, 0], f"the status panels are not empty: text {widths} pixels wide")

    with step("medium dialog: first opening shows the defaults"):
        dlg = medium_dialog_defaults()
        print(f"   dialog frame: border {dlg.border}, client area {dlg.top} below the top", flush=True)
        unticked = dlg.grab(MEDIUM_UNLIMITED)
        time_field = dlg.grab(MEDIUM_FIELDS[2])

    with step("medium dialog: Enter and Escape do not close it"):
        keys_do_not_close(dlg, MEDIUM[0], MEDIUM_FIELDS[0], "x size")

    with step("medium dialog: a bad size shows its message and the dialog stays"):
        set_field(dlg, MEDIUM_FIELDS[0], "0", "x size")
        dlg.click(MEDIUM_OK)
        expect_message("неверен размер по x")
        check(windows_titled(MEDIUM[0]), "the dialog closed after a bad size")

    with step("medium dialog: good values close it"):
        set_field(dlg, MEDIUM_FIELDS[0], "50", "x size")
        confirm_medium(dlg)
        actions.append("params 50 50 50 3 4 3 0.5")

    with step("after the medium dialog: a lime grid with its lines, the status panels written"):
        show_grid_first(actions)
        widths = [ink_width(i) for i in range(3)]
        check(all(widths), f"a status panel is still empty: text {widths} pixels wide")

    with step("point dialog: opens with phase 1 (a red sample) and period 7, keys do not close it, Ok does"):
        press("точка")
        dlg = dialog(*POINT)
        texts = [text_of(dlg, r, n) for r, n in zip(POINT_FIELDS, ["phase", "period"])]
        check(texts == ["1", "7"], f"the fields read {texts!r}")
        sample = dlg.grab(POINT_SAMPLE)
        check(sample[8][48] == (255, 0, 0), f"the sample of phase 1 is {sample[8][48]}, not red")
        keys_do_not_close(dlg, POINT[0], POINT_FIELDS[0], "phase")
        dlg.click(POINT_OK)
        wait_closed(POINT[0])
        actions.append("point 1 7")

    with step("pacemaker clicks and a marked point"):
        press("пейсмекер")
        for x, y in [(10, 10), (11, 10), (10, 11), (11, 11)]:
            click_at(*cell_on_screen(x, y))
            actions.append(f"pacemaker {x} {y}")
        press("фаза")
        click_at(*cell_on_screen(40, 5))
        actions.append("mark 40 5")
        expect_grid(actions)

    with step("the status bar follows the pointer; over a pacemaker it adds the period"):
        move_to(*cell_on_screen(40, 5))
        wait_for("the point panel", lambda: ink_width(1) > 0)
        time.sleep(0.3)
        plain = [panel_image(i) for i in range(3)]
        move_to(*cell_on_screen(10, 10))
        wait_for("the point panel to change", lambda: panel_image(1) != plain[1])
        wait_for("the phase panel to widen over a pacemaker",
                 lambda: ink_width(2) > ink_width(2, plain[2]) + 20)
        move_to(*cell_on_screen(40, 5))
        wait_for("the panels as they were on the same point", lambda: [panel_image(i) for i in range(3)] == plain)
        move_to(*cell_on_screen(10, 10))

    with step("half-wave through Параметры > Начальные условия > Полуволна"):
        choose_from_menu(0, (1, 2), (3, 4))
        dlg = dialog(*HALFWAVE)
        texts = [text_of(dlg, r, n) for r, n in zip(HALFWAVE_FIELDS, ["pos", "height"])]
        check(texts == ["25", "25"], f"the fields read {texts!r}")
        keys_do_not_close(dlg, HALFWAVE[0], HALFWAVE_FIELDS[0], "pos")
        dlg.click(HALFWAVE_OK)
        wait_closed(HALFWAVE[0])
        actions.append("halfwave 25 25")
        expect_grid(actions)

    with step("step: one step, drawn with the grid lines; the time panel changes"):
        before = panel_image(0)
        press("step")
        actions.append("step")
        expect_grid(actions)
        wait_for("the time panel to change", lambda: panel_image(0) != before)
        one_digit = ink_width(0)

    with step("start: a run to the step limit"):
        press("start")
        actions.append("run")
        expect_grid(actions)
        wait_for("the time panel to grow a digit (time=50)", lambda: ink_width(0) > one_digit)
        two_digits = ink_width(0)

    with step("stop during an unlimited run: the run passes the limit, stops, and shows the model's cells"):
        press("среда")
        dlg = dialog(*MEDIUM)
        dlg.click(MEDIUM_UNLIMITED)
        # Away from the box, which looks different while the pointer is over it.
        move_to(*dlg.at(440, 180))
        wait_for("the box ticked", lambda: dlg.grab(MEDIUM_UNLIMITED) != unticked)
        wait_for("the model time disabled", lambda: dlg.grab(MEDIUM_FIELDS[2]) != time_field)
        confirm_medium(dlg)
        expect_grid(actions)
        press("start")
        wait_for("the run to start (the grid lines painted over)", running)
        # Time grows a third digit past step 99: the 50-step limit is gone.
        wait_for("the run past step 99", lambda: ink_width(0) > two_digits, timeout=60)
        press("stop")
        wait_for("the run to stop (the grid lines back)", lambda: all(grid_lines(screen_cells()[1], True)))
        seen = screen_cells()[0]
        steps = steps_to(ORACLE, actions, seen, 100, 20000)
        check(steps is not None, "the stopped run shows no picture the model makes within 20000 steps")
        print(f"   the screen shows the model after {steps} steps of the run", flush=True)
        actions += ["step"] * steps
        expect_grid(actions)

    with step("help: each topic opens in the help viewer at its heading"):
        help_topics()

    with step("closing the main window during an unlimited run ends the program with status 0"):
        press("start")
        wait_for("the run to start (the grid lines painted over)", running)
        main.close_box()
        expect_exit_zero("its close box was clicked during a run")


def short_session():
    """The program from another folder: it starts, draws, finds its help,
    and closes."""
    with step("start the program; its window has the program's title"):
        start_program()

    with step("medium dialog with the defaults, confirmed: the lime grid"):
        dlg = medium_dialog_defaults()
        confirm_medium(dlg)
        show_grid_first(["params 50 50 50 3 4 3 0.5"])

    with step("help: each topic opens in the help viewer at its heading"):
        help_topics()

    with step("the close box ends the program with status 0"):
        main.close_box()
        expect_exit_zero("its close box was clicked")


def interactive_install():
    """The installer run as a user runs it: every question and page taken
    with its default button (Enter), as a user who reads and agrees: the
    question whether to remove the installed version first (yes), then the
    wizard's pages to the end. Which pages came is for the caller to judge
    by what is installed."""
    with step("the installer, every window answered with Enter"):
        installer = subprocess.Popen(COMMAND, cwd=os.environ.get("WR_E2E_CWD") or None)
        seen = []
        deadline = time.monotonic() + 180
        while installer.poll() is None:
            check(time.monotonic() < deadline, f"the installer still runs after 180 s; windows seen: {seen}")
            wins = mapped_windows()
            if wins:
                top = wins[-1]
                g = top.get_geometry()
                seen_now = f"{title_of(top)!r} {g.width}x{g.height}"
                if not seen or seen[-1] != seen_now:
                    seen.append(seen_now)
                # The window last mapped is the one that asks (a question
                # stands over the wizard).
                xdo("windowfocus", str(top.id))
                time.sleep(0.3)
                key("Return")
            time.sleep(1.0)
        print("e2e-wine: the installer's windows: " + "; ".join(seen), flush=True)
        check(installer.returncode == 0, f"the installer ended with status {installer.returncode}")


def main_program():
    global clipboard
    if os.environ.get("WR_E2E_SCREENSHOT"):
        save_screen(os.environ["WR_E2E_SCREENSHOT"])
        return 0
    if not COMMAND:
        print("usage: e2e_wine.py ORACLE COMMAND...", file=sys.stderr)
        return 2
    clipboard = Clipboard()
    started = time.monotonic()
    try:
        {"short": short_session, "install": interactive_install}.get(MODE, session)()
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"e2e-wine: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        try:
            for w in mapped_windows():
                g = w.get_geometry()
                print(f"e2e-wine: window {title_of(w)!r} {g.width}x{g.height} at ({g.x}, {g.y})", file=sys.stderr)
        except Exception:
            pass
        artifacts = os.environ.get("WR_E2E_ARTIFACTS")
        if artifacts:
            try:
                os.makedirs(artifacts, exist_ok=True)
                path = os.path.join(artifacts, f"failure-wine-{MODE}.png")
                save_screen(path)
                print(f"e2e-wine: screen saved to {path}", file=sys.stderr)
            except Exception as saving:
                print(f"e2e-wine: could not save the screen: {saving}", file=sys.stderr)
        if app and app.poll() is None:
            app.kill()
            app.wait()
        return 1
    print(f"e2e-wine: passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main_program())
