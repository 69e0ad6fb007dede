"""Drives the program in a real X window through a typical session.

Input goes in as a user's does: real pointer moves, clicks and key presses
(xdotool, through the X server's XTEST extension). What the user sees is read
back the way a screen reader and the eye read it: names, roles, states and
texts through the accessibility bus (AT-SPI, pyatspi), and the pixels of the
screen (Xlib GetImage). The expected picture of the medium comes from
model_oracle, which applies the same actions to the model library.

Run by run.sh inside its own X server and D-Bus session:
    e2e.py PROGRAM ORACLE
"""

import os
import subprocess
import sys
import time
from contextlib import contextmanager

import pyatspi
from Xlib import X, display as xdisplay, protocol

PROGRAM, ORACLE = sys.argv[1], sys.argv[2]
TITLE = "Модель Винера-Розенблюта"
HELP_TITLE = "Справка — " + TITLE
CELL = 7          # cell size of a 51 x 51 medium in the 676 x 379 paint box
N = 51            # points per axis
TIMEOUT = 15.0    # longest wait for anything the program should show

RGB_CLASS = {(0, 255, 0): "L", (255, 0, 0): "R", (255, 255, 0): "Y",
             (0, 0, 255): "B", (128, 128, 128): "O"}
CLASS_NAME = {"L": "rest/lime", "R": "excited/red", "Y": "refractory/yellow",
              "B": "pacemaker/blue", "O": "no class/grey", "?": "other"}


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


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it returns something true; returns that value."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = probe()
        except Exception as e:  # an object that went away while we looked
            value, last = None, e
        if value:
            return value
        if time.monotonic() > deadline:
            detail = f" (last error: {last})" if last else ""
            raise Failure(f"waited {timeout:.0f} s for {what}{detail}")
        time.sleep(0.03)


def check(condition, message):
    if not condition:
        raise Failure(message)


# ------------------------------------------------------------ input (xdotool)

def xdo(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True)


def click_at(x, y, button=1):
    xdo("mousemove", x, y, "click", button)


def move_to(x, y):
    xdo("mousemove", x, y)


def key(*names):
    xdo("key", "--delay", 20, *names)


def type_text(text):
    xdo("type", "--delay", 20, text)


# ----------------------------------------------------- accessibility (AT-SPI)

app_proc = None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for a in desktop:
        try:
            if a is not None and a.get_process_id() == app_proc.pid:
                return a
        except Exception:
            pass
    return None


def states(acc):
    return acc.getState()


def enabled(acc):
    return states(acc).contains(pyatspi.STATE_ENABLED)


def showing(acc):
    return states(acc).contains(pyatspi.STATE_SHOWING)


def find(root, role=None, name=None, pred=None):
    """First descendant (depth first) with the role and name given."""
    stack = [root]
    while stack:
        a = stack.pop()
        if a is None:
            continue
        if (role is None or a.getRoleName() == role) and (name is None or a.name == name) \
                and (pred is None or pred(a)):
            if a is not root:
                return a
        stack.extend(reversed([a[i] for i in range(a.childCount)]))
    return None


def window(role, name=None):
    """A top-level window of the program that is on screen."""
    app = application()
    if app is None:
        return None
    for w in app:
        if w is not None and w.getRoleName() == role and (name is None or w.name == name) and showing(w):
            return w
    return None


def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def centre(acc):
    x, y, w, h = extents(acc)
    return x + w // 2, y + h // 2


def click(acc):
    click_at(*centre(acc))


def text_of(acc):
    return acc.queryText().getText(0, -1)


def help_viewer():
    """The help viewer: a top-level window of its own, read-only text."""
    app = application()
    for w in app or []:
        if w is not None and w.name == "Справка" and showing(w):
            return w
    return None


def main_window():
    return window("frame", TITLE)


def control(role, name):
    return find(main_window(), role, name)


def button(name):
    return control("push button", name)


def panels():
    bar = find(main_window(), "status bar")
    return [bar[i] for i in range(bar.childCount)]


def panel_texts():
    return [p.name for p in panels()]


def menu_item(*path):
    """A menu item by its captions from the menu bar down, e.g. ("Параметры", "Полуволна")."""
    item = find(main_window(), "menu bar")
    for caption in path:
        item = find(item, "menu item", caption)
        check(item is not None, f"no menu item {caption!r}")
    return item


def choose_from_menu(*path):
    """Opens the menus one after the other with pointer clicks and picks the item."""
    item = menu_item(path[0])
    click(item)
    for depth in range(1, len(path)):
        caption = path[depth]

        def shown(parent_path=path[:depth + 1]):
            it = menu_item(*parent_path)
            x, y, w, h = extents(it)
            return it if showing(it) and w > 0 and (x, y) != (0, 0) else None

        item = wait_for(f"menu item {' > '.join(path[:depth + 1])!r} on screen", shown)
        click(item)


def dialog(name):
    return wait_for(f"dialog {name!r}", lambda: window("dialog", name))


def wait_closed(role, name):
    wait_for(f"{role} {name!r} to close", lambda: window(role, name) is None)


def message_box():
    return window("alert")


def field(dlg, name):
    f = find(dlg, "text", name)
    check(f is not None, f"no field {name!r} in dialog {dlg.name!r}")
    return f


def set_field(dlg, name, value):
    f = field(dlg, name)
    click(f)
    key("ctrl+a")
    type_text(value)
    wait_for(f"field {name!r} to read {value!r}", lambda: text_of(f) == value)


def keys_do_not_close(dlg_name, field_name):
    """Enter and Escape in a dialog leave it open. A key typed after them shows
    in the field once they have been handled, so no fixed wait is needed."""
    dlg = dialog(dlg_name)
    f = field(dlg, field_name)
    before = text_of(f)
    click(f)
    key("End", "Return", "Escape", "Return", "Escape", "9")
    wait_for(f"the key typed after Enter/Escape in {field_name!r}", lambda: text_of(f) == before + "9")
    check(window("dialog", dlg_name) is not None, f"Enter or Escape closed {dlg_name!r}")
    check(message_box() is None, f"Enter or Escape in {dlg_name!r} opened a message box")
    key("BackSpace")
    wait_for(f"{field_name!r} back to {before!r}", lambda: text_of(f) == before)


def confirm_as_opened(dlg_name, fields, expected):
    """The dialog opens with these field texts, Enter and Escape leave it open,
    and its Ok button closes it."""
    dlg = dialog(dlg_name)
    texts = [text_of(field(dlg, f)) for f in fields]
    check(texts == expected, f"fields read {texts!r}")
    keys_do_not_close(dlg_name, fields[0])
    click(find(dlg, "push button", "Ok"))
    wait_closed("dialog", dlg_name)


def expect_message(text, then_click_ok=True):
    """A message box with this text and the program's title is open; by
    default the user then presses its OK button."""
    box = wait_for(f"message box {text!r}", message_box)
    labels = [box[i].name for i in range(box.childCount) if box[i].getRoleName() == "label"]
    check(text in labels, f"message box shows {labels!r}, expected {text!r}")
    check(box.name == TITLE, f"message box caption {box.name!r}, expected {TITLE!r}")
    if then_click_ok:
        click(find(box, "push button", "OK"))
        wait_for("the message box to close", lambda: message_box() is None)
    return box


# --------------------------------------------------------------- the screen

xd = xdisplay.Display()
screen_root = xd.screen().root


def grab(x, y, w, h):
    """Pixels of a screen rectangle as rows of (r, g, b)."""
    img = screen_root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
    data = img.data
    bpp = len(data) // (w * h)
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            o = (j * w + i) * bpp
            row.append((data[o + 2], data[o + 1], data[o]))
        rows.append(row)
    return rows


def paint_box():
    return find(main_window(), "filler", "Среда")


def screen_cells():
    """The colour class of every cell, read at the cell centres, and the
    pixel rows for further checks."""
    bx, by, bw, bh = extents(paint_box())
    px = grab(bx, by, bw, bh)
    cells = ["".join(RGB_CLASS.get(px[y * CELL + CELL // 2][x * CELL + CELL // 2], "?") for x in range(N))
             for y in range(N)]
    return cells, px


def oracle(actions, extra=()):
    out = subprocess.run([ORACLE], input="\n".join([*actions, *extra]) + "\n", capture_output=True,
                         text=True, check=True).stdout
    return out.splitlines()


def expected_cells(actions):
    lines = oracle(actions, ["show"])
    show = max(i for i, l in enumerate(lines) if l.startswith("time="))
    return lines[show], lines[show + 1:show + 1 + N]


def differences(seen, expected):
    diffs = [(x, y) for y in range(N) for x in range(N) if seen[y][x] != expected[y][x]]
    return diffs, "; ".join(f"({x},{y}) shows {CLASS_NAME[seen[y][x]]}, model says {CLASS_NAME[expected[y][x]]}"
                            for x, y in diffs[:8])


def grid_lines(px, closing):
    """Whether each grid line is drawn, sampled in three rows and columns:
    the lines on the first pixel column and row of the cells and, with
    closing, those just right of and below the grid. A run paints the cells
    over all but the closing ones."""
    black = (0, 0, 0)
    last = N if closing else N - 1
    return [px[CELL * j + 3][CELL * i] == black for i in range(last + 1) for j in (0, N // 2, N - 1)] \
        + [px[CELL * j][CELL * i + 3] == black for j in range(last + 1) for i in (0, N // 2, N - 1)]


def expect_grid(actions, lines=True):
    """Every cell on screen has the colour the model gives it for the same
    actions, and the grid lines are drawn (lines True), painted over by the
    cells (lines False) or not looked at (None)."""
    _, expected = expected_cells(actions)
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
        wait_for("the screen to show the model's cells", matches, timeout=TIMEOUT)
    except Failure as e:
        raise Failure(f"{e}: {state.get('text')}")


def save_screen(path):
    w, h = xd.screen().width_in_pixels, xd.screen().height_in_pixels
    px = grab(0, 0, w, h)
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(c for row in px for p in row for c in p))


def x_window_of(title, size):
    """The mapped top-level X window with this title and size."""
    name_atom = xd.intern_atom("_NET_WM_NAME")
    utf8 = xd.intern_atom("UTF8_STRING")
    for w in screen_root.query_tree().children:
        try:
            if w.get_attributes().map_state != X.IsViewable:
                continue
            prop = w.get_full_property(name_atom, utf8)
            g = w.get_geometry()
            if prop and prop.value.decode() == title and (g.width, g.height) == size:
                return w
        except Exception:
            pass
    return None


def send_close_box(win):
    """What a window manager sends when the user clicks the close box."""
    protocols = xd.intern_atom("WM_PROTOCOLS")
    delete = xd.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=win, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    win.send_event(event, event_mask=X.NoEventMask)
    xd.flush()


# ------------------------------------------------------- the command states

BUTTONS = ["среда", "точка", "пейсмекер", "фаза", "step", "start", "stop", "resume"]
MENUS = [("Параметры",), ("Параметры", "Параметры модели"), ("Параметры", "Начальные условия"),
         ("Параметры", "Начальные условия", "Параметры точки"),
         ("Параметры", "Начальные условия", "Пейсмекер"),
         ("Параметры", "Начальные условия", "Отметить точки"),
         ("Параметры", "Начальные условия", "Полуволна"),
         ("Действия",), ("Справка",), ("Справка", "Модель Винера-Розенблюта"),
         ("Справка", "Использование программы"), ("Справка", "О программе")]


def expect_states(enabled_buttons, disabled_menus):
    def wrong():
        out = []
        for b in BUTTONS:
            if enabled(button(b)) != (b in enabled_buttons):
                out.append(f"button {b!r} is {'enabled' if enabled(button(b)) else 'disabled'}")
        for m in MENUS:
            if enabled(menu_item(*m)) == (m in disabled_menus):
                out.append(f"menu item {' > '.join(m)!r} is {'enabled' if enabled(menu_item(*m)) else 'disabled'}")
        return out

    # States change on the program's side in the handler that just ran; poll
    # briefly in case its events are still on the way.
    try:
        wait_for("the command states", lambda: not wrong(), timeout=5)
    except Failure:
        raise Failure("wrong command states: " + "; ".join(wrong()))


def expect_panels(texts):
    try:
        wait_for(f"status panels {texts!r}", lambda: panel_texts() == texts)
    except Failure as e:
        raise Failure(f"{e}; they read {panel_texts()!r}")


def cell_on_screen(x, y):
    bx, by, _, _ = extents(paint_box())
    return bx + x * CELL + CELL // 2, by + y * CELL + CELL // 2


# ---------------------------------------------------------------- the session

bus_launcher = None


def session():
    global app_proc, bus_launcher
    actions = []

    with step("start the accessibility bus and the program"):
        launcher = next(p for p in ("/usr/libexec/at-spi-bus-launcher",
                                    "/usr/lib/at-spi2-core/at-spi-bus-launcher") if os.path.exists(p))
        bus_launcher = subprocess.Popen([launcher, "--launch-immediately"])
        wait_for("the accessibility bus", lambda: "true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"], capture_output=True, text=True).stdout)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        app_proc = subprocess.Popen([PROGRAM], env=env)
        wait_for("the main window on screen", main_window)
        wait_for("the tool bar", lambda: button("resume"))

    with step("tool bar, status bar and panels as an assistive tool reads them"):
        bars = [(a.getRoleName(), a.name) for a in
                (find(main_window(), "tool bar"), find(main_window(), "status bar")) if a]
        check(bars == [("tool bar", "Панель инструментов"), ("status bar", "Строка состояния")],
              f"bars read as {bars!r}")
        check([p.getRoleName() for p in panels()] == ["label"] * 3, "status panels are not three labels")
        expect_panels(["", "", ""])

    with step("command states at start; the view is blank"):
        expect_states({"среда", "stop", "resume"},
                      {("Параметры", "Начальные условия"), ("Параметры", "Начальные условия", "Пейсмекер"),
                       ("Параметры", "Начальные условия", "Отметить точки"), ("Действия",)})
        seen, px = screen_cells()
        background = px[-1][-1]
        check(all(px[y][x] == background for y in range(0, N * CELL, 5) for x in range(0, N * CELL, 5)),
              "the view is not blank before the medium's parameters are set")

    with step("medium dialog: first opening shows the defaults"):
        click(button("среда"))
        dlg = dialog("Параметры среды")
        fields = ["Число точек по горизонтали", "Число точек по вертикали", "Время моделирования",
                  "время возбуждения", "время рефрактерности", "порог возбуждения", "распад активатора"]
        texts = [text_of(field(dlg, f)) for f in fields]
        check(texts == ["50", "50", "50", "3", "4", " 3.000", " 0.500"], f"fields read {texts!r}")
        box = find(dlg, "check box", "Неограниченное время счета")
        check(box is not None and not states(box).contains(pyatspi.STATE_CHECKED), "unlimited time is ticked")

    with step("medium dialog: Enter and Escape do not close it"):
        keys_do_not_close("Параметры среды", "Число точек по горизонтали")

    with step("medium dialog: a bad size shows its message and the dialog stays"):
        set_field(dlg, "Число точек по горизонтали", "0")
        click(find(dlg, "push button", "Подтвердить"))
        expect_message("неверен размер по x")
        check(window("dialog", "Параметры среды") is not None, "the dialog closed after a bad size")

    with step("medium dialog: good values close it"):
        set_field(dlg, "Число точек по горизонтали", "50")
        click(find(dlg, "push button", "Подтвердить"))
        wait_closed("dialog", "Параметры среды")
        actions.append("params 50 50 50 3 4 3 0.5")

    with step("after the medium dialog: command states, a lime grid, the status bar"):
        expect_states({"среда", "точка", "step", "start", "stop", "resume"},
                      {("Параметры", "Начальные условия", "Пейсмекер"),
                       ("Параметры", "Начальные условия", "Отметить точки")})
        expect_grid(actions)
        expect_panels(["time=0", "  0 :   0", "фаза=0"])

    with step("point dialog: opens with phase 1 and period 7, keys do not close it, Ok does"):
        click(button("точка"))
        confirm_as_opened("параметры точки", ("фаза", "период пейсмекера"), ["1", "7"])
        actions.append("point 1 7")
        expect_states(set(BUTTONS), set())

    with step("pacemaker clicks and a marked point"):
        click(button("пейсмекер"))
        for x, y in [(10, 10), (11, 10), (10, 11), (11, 11)]:
            click_at(*cell_on_screen(x, y))
            actions.append(f"pacemaker {x} {y}")
        click(button("фаза"))
        click_at(*cell_on_screen(40, 5))
        actions.append("mark 40 5")
        expect_grid(actions)

    with step("the pointer over a pacemaker shows it in the status bar"):
        move_to(*cell_on_screen(10, 10))
        expect_panels(["time=0", " 10 :  10", "период=7 ; фаза=0"])

    with step("half-wave through Параметры > Начальные условия > Полуволна"):
        choose_from_menu("Параметры", "Начальные условия", "Полуволна")
        confirm_as_opened("Расположение полуволны", ("pos", "height"), ["25", "25"])
        actions.append("halfwave 25 25")
        expect_grid(actions)

    with step("start: a run to the step limit"):
        move_to(*cell_on_screen(10, 10))
        click(button("start"))
        actions.append("run")
        status = oracle(actions, ["status 10 10"])[-1]
        expect_panels(["time=50", " 10 :  10", status])
        expect_grid(actions)
        expect_states(set(BUTTONS), set())
        for bar in (find(main_window(), "tool bar"), find(main_window(), "status bar"), *panels()):
            print(f"   an assistive tool reads: {bar.getRoleName()} {bar.name!r}"
                  + (f" ({bar.description})" if bar.description else ""))

    with step("an overflowing run shows its error once and the program carries on"):
        click(button("среда"))
        dlg = dialog("Параметры среды")
        set_field(dlg, "распад активатора", "1e300")
        click(find(dlg, "push button", "Подтвердить"))
        wait_closed("dialog", "Параметры среды")
        actions.append("params 50 50 50 3 4 3 1e300")
        click(button("start"))
        actions.append("run")
        out = oracle(actions)
        check(out == ["error Переполнение при операции с плавающей точкой"], f"the model says {out!r}")
        box = expect_message("Переполнение при операции с плавающей точкой", then_click_ok=False)
        icon = find(box, "image")
        check(icon is not None, "the error box has no icon")
        ix, iy, iw, ih = extents(icon)
        pixels = [p for row in grab(ix, iy, iw, ih) for p in row]
        reddish = sum(1 for r, g, b in pixels if r > 150 and g < 100 and b < 100)
        check(reddish > len(pixels) // 10, "the error box does not show the critical (red) icon")
        click(find(box, "push button", "OK"))
        wait_for("the error box to close", lambda: message_box() is None)
        # The program handles the pointer again; had the error come twice, the
        # second box would be open before this move is handled.
        move_to(*cell_on_screen(12, 12))
        time_text, _ = expected_cells(actions)
        expect_panels([time_text, " 12 :  12", oracle(actions, ["status 12 12"])[-1]])
        check(message_box() is None, "the error was shown more than once")
        # Closing the box activates the main window again, which redraws it
        # whole, grid lines included; so only the cells tell here.
        expect_grid(actions, lines=None)

    with step("help: each topic opens in the help viewer"):
        headings = ["Модель Винера-Розенблюта", "Использование программы", "О программе"]
        for topic in headings:
            choose_from_menu("Справка", topic)
            viewer = wait_for("the help viewer", help_viewer)
            check(message_box() is None, f"help topic {topic!r}: {message_box() and message_box().name}")

            def visible_headings(v=viewer):
                vx, vy, vw, vh = extents(v)
                t = v.queryText()
                full = t.getText(0, -1)
                seen = []
                for h in headings:
                    start = 0
                    while (i := full.find(h, start)) >= 0:
                        start = i + 1
                        before = full[i - 1] if i > 0 else "\n"
                        rest = full[i + len(h):i + len(h) + 2]
                        if before not in "\n\u2029" or rest.lstrip(" ")[:1] not in ("", "\n", "\u2029"):
                            continue  # the words inside a sentence, not the heading line
                        e = t.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)
                        if vy <= e[1] and e[1] + e[3] <= vy + vh:
                            seen.append(h)
                return seen

            try:
                wait_for(f"topic {topic!r} on view", lambda: visible_headings() == [topic])
            except Failure as e:
                raise Failure(f"{e}; the headings on view are {visible_headings()!r}")
            # With no window manager the viewer opens over the menu bar; its
            # close box takes it away for the next topic.
            send_close_box(wait_for("the help window", lambda: x_window_of(HELP_TITLE, (640, 520))))
            wait_for("the help viewer to close", lambda: help_viewer() is None)

    with step("closing the main window during an unlimited run ends the program with status 0"):
        click(button("среда"))
        dlg = dialog("Параметры среды")
        box = find(dlg, "check box", "Неограниченное время счета")
        click(box)
        wait_for("unlimited time ticked", lambda: states(box).contains(pyatspi.STATE_CHECKED))
        check(not enabled(field(dlg, "Время моделирования")), "the model time stays enabled when unlimited")
        set_field(dlg, "распад активатора", "0.5")
        click(find(dlg, "push button", "Подтвердить"))
        wait_closed("dialog", "Параметры среды")
        click(button("start"))
        wait_for("the run to pass the step limit",
                 lambda: int(panel_texts()[0].removeprefix("time=") or 0) > 60)
        wait_for("the running view without grid lines", lambda: not any(grid_lines(screen_cells()[1], False)))
        main = x_window_of(TITLE, (676, extents(main_window())[3]))
        check(main is not None, "no X window for the main window")
        send_close_box(main)
        try:
            code = app_proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("the program is still running 15 s after its main window was closed")
        check(code == 0, f"the program ended with status {code}")


def main():
    started = time.monotonic()
    try:
        session()
    except (Failure, Exception) as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"e2e: FAILED in step '{current_step}': {kind}{e}", file=sys.stderr, flush=True)
        artifacts = os.environ.get("WR_E2E_ARTIFACTS")
        if artifacts:
            try:
                os.makedirs(artifacts, exist_ok=True)
                save_screen(os.path.join(artifacts, "failure.ppm"))
                print(f"e2e: screen saved to {artifacts}/failure.ppm", file=sys.stderr)
            except Exception:
                pass
        if app_proc and app_proc.poll() is None:
            app_proc.kill()
        return 1
    finally:
        if bus_launcher:
            bus_launcher.terminate()
    print(f"e2e: passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
