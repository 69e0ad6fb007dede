"""Drives the program in a real X window through a typical session.

Input goes in as a user's does: real pointer moves, clicks and key presses
(xdotool, through the X server's XTEST extension). What the user sees is read
back the way a screen reader and the eye read it: names, roles, states and
texts through the accessibility bus (AT-SPI, pyatspi), and the pixels of the
screen (Xlib GetImage). The expected picture of the medium comes from
model_oracle, which applies the same actions to the model library.

Run by run.sh inside its own X server and D-Bus session:
    e2e.py PROGRAM ORACLE
with WR_E2E_WM naming the window manager run.sh started (empty: none) and
WR_E2E_MODE "session" (the whole session) or "fit" (only that every window
lies within the screen; WR_E2E_SKIP_FIT=1 reports misfits without failing).
"""

import os
import sys

import pyatspi
from Xlib import X, display as xdisplay, protocol

import a11y
import driving
from a11y import (CHECK_BOX, DIALOG, FILLER, IMAGE, LABEL, PUSH_BUTTON, STATUS_BAR, TOOL_BAR, role_name,
                  button, dialog, enabled, expect_panels, expected_cells, field, find, help_viewer, main_window,
                  menu_item, message_box, oracle, panels, panel_texts, showing, states, text_of, wait_closed, window)
from driving import (CELL, N, TITLE, HELP_TITLE, Failure, check, step, wait_for, click_at, move_to, key, type_text,
                     cells_of, grid_lines)

PROGRAM, a11y.ORACLE = sys.argv[1], sys.argv[2]
WM = os.environ.get("WR_E2E_WM", "")          # the window manager run.sh started, if any
MODE = os.environ.get("WR_E2E_MODE", "session")


# ------------------------------------------------- where things are on screen

def extents(acc):
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def centre(acc):
    x, y, w, h = extents(acc)
    return x + w // 2, y + h // 2


def click(acc):
    click_at(*centre(acc))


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
    check(window(DIALOG, dlg_name) is not None, f"Enter or Escape closed {dlg_name!r}")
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
    click(find(dlg, PUSH_BUTTON, "Ok"))
    wait_closed(DIALOG, dlg_name)


def expect_message(text, then_click_ok=True):
    """A message box with this text and the program's title is open; by
    default the user then presses its OK button."""
    box = wait_for(f"message box {text!r}", message_box)
    labels = [box[i].name for i in range(box.childCount) if box[i].getRole() == LABEL]
    check(text in labels, f"message box shows {labels!r}, expected {text!r}")
    check(box.name == TITLE, f"message box caption {box.name!r}, expected {TITLE!r}")
    if then_click_ok:
        click(find(box, PUSH_BUTTON, "OK"))
        wait_for("the message box to close", lambda: message_box() is None)
    return box


# --------------------------------------------------------------- the screen

xd = xdisplay.Display()
screen_root = xd.screen().root


def grab(x, y, w, h):
    """Pixels of a screen rectangle as rows of (r, g, b)."""
    return driving.grab(screen_root, x, y, w, h)


def paint_box():
    return find(main_window(), FILLER, "Среда")


def screen_cells():
    """The colour class of every cell, read at the cell centres, and the
    pixel rows for further checks."""
    bx, by, bw, bh = extents(paint_box())
    px = grab(bx, by, bw, bh)
    return cells_of(px), px


def expect_grid(actions, lines=True):
    """The cells and grid lines on screen as the model has them after these
    actions (driving.expect_grid)."""
    driving.expect_grid(expected_cells(actions)[1], screen_cells, lines)


def save_screen(path):
    w, h = xd.screen().width_in_pixels, xd.screen().height_in_pixels
    px = grab(0, 0, w, h)
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(c for row in px for p in row for c in p))


def atom(name):
    return xd.intern_atom(name)


def wm_running():
    """Whether a window manager that follows the EWMH has taken the screen:
    the root names a check window that names itself."""
    prop = screen_root.get_full_property(atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
    if not prop or not prop.value:
        return False
    check_window = xd.create_resource_object("window", prop.value[0])
    own = check_window.get_full_property(atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType)
    return bool(own and own.value and own.value[0] == prop.value[0])


def top_level_x_windows():
    """The programs' top-level windows: those the window manager lists when
    one runs (the root's children are then its frames), else the root's
    children."""
    if WM:
        prop = screen_root.get_full_property(atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
        return [xd.create_resource_object("window", w) for w in (prop.value if prop else [])]
    return screen_root.query_tree().children


def x_window_of(title, size=None):
    """The mapped top-level X window with this title (and size, if given)."""
    for w in top_level_x_windows():
        try:
            if w.get_attributes().map_state != X.IsViewable:
                continue
            prop = w.get_full_property(atom("_NET_WM_NAME"), atom("UTF8_STRING"))
            g = w.get_geometry()
            if prop and prop.value.decode() == title and (size is None or (g.width, g.height) == size):
                return w
        except Exception:
            pass
    return None


def frame_rect(win):
    """The window on the screen with its manager's frame: x, y, width, height.
    The frame's widths come from _NET_FRAME_EXTENTS (left, right, top,
    bottom)."""
    g = win.get_geometry()
    origin = screen_root.translate_coords(win, 0, 0)
    prop = win.get_full_property(atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType)
    left, right, top, bottom = prop.value if prop else (0, 0, 0, 0)
    return origin.x - left, origin.y - top, g.width + left + right, g.height + top + bottom


def outside_screen(rect):
    """How far a rectangle reaches past each edge of the screen, as text, or ''."""
    x, y, w, h = rect
    sw, sh = xd.screen().width_in_pixels, xd.screen().height_in_pixels
    past = [(edge, d) for edge, d in (("left", -x), ("top", -y), ("right", x + w - sw), ("bottom", y + h - sh))
            if d > 0]
    return ", ".join(f"{d} px past the {edge} edge" for edge, d in past)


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


def cell_on_screen(x, y):
    bx, by, _, _ = extents(paint_box())
    return bx + x * CELL + CELL // 2, by + y * CELL + CELL // 2


# ------------------------------------------ under a window manager: cover, fit

COVER = (255, 0, 255)


def cover_and_uncover(actions):
    """Lays a window of another colour over the whole main window, as another
    program's window would be, takes it away, and expects every cell drawn
    again as the model has it."""
    x, y, w, h = extents(main_window())
    box = extents(paint_box())
    cover = screen_root.create_window(x - 30, y - 40, w + 60, h + 80, 0, xd.screen().root_depth, X.InputOutput,
                                      X.CopyFromParent, background_pixel=0xFF00FF, override_redirect=True)
    cover.map()
    xd.sync()
    try:
        wait_for("the covering window over the cells",
                 lambda: all(p == COVER for row in grab(*box)[CELL // 2::CELL] for p in row[CELL // 2::CELL]))
    finally:
        cover.destroy()
        xd.sync()
    expect_grid(actions, lines=None)


def fit_session():
    """Opens the main window, the three dialogs and the help viewer with
    accessible actions (a window that reaches past the screen may have its
    buttons out of reach of the pointer) and expects each, frame included,
    wholly within the screen. Reports every window that is not."""
    start()
    sw, sh = xd.screen().width_in_pixels, xd.screen().height_in_pixels
    misplaced = []

    def expect_fits(what, probe):
        win = wait_for(f"the X window of {what}", probe)
        if WM:
            wait_for(f"the frame of {what}",
                     lambda: win.get_full_property(atom("_NET_FRAME_EXTENTS"), X.AnyPropertyType))
        rect = [frame_rect(win)]

        def fits():
            rect[0] = frame_rect(win)
            return not outside_screen(rect[0])

        # The program may still move the window just after showing it.
        try:
            wait_for(f"{what} within the screen", fits, timeout=3)
            print(f"   {what}: frame {rect[0][2]}×{rect[0][3]} at ({rect[0][0]}, {rect[0][1]}), within the screen")
        except Failure:
            x, y, w, h = rect[0]
            misplaced.append(f"{what}: its frame {w}×{h} at ({x}, {y}) reaches {outside_screen(rect[0])}")
            print(f"   NOT WITHIN THE SCREEN: {misplaced[-1]}")

    with step("the main window"):
        expect_fits("the main window", lambda: x_window_of(TITLE, (676, extents(main_window())[3])))

    dialogs = [("Параметры среды", lambda: button("среда"), "Подтвердить"),
               ("параметры точки", lambda: button("точка"), "Ok"),
               ("Расположение полуволны", lambda: menu_item("Параметры", "Начальные условия", "Полуволна"), "Ok")]
    for title, opener, ok in dialogs:
        with step(f"dialog {title!r}"):
            a11y.press(opener())
            dlg = dialog(title)
            expect_fits(f"dialog {title!r}", lambda t=title: x_window_of(t))
            a11y.press(find(dlg, PUSH_BUTTON, ok))
            wait_closed(DIALOG, title)

    with step("the help viewer"):
        a11y.press(menu_item("Справка", "Модель Винера-Розенблюта"))
        wait_for("the help viewer", help_viewer)
        viewer = wait_for("the help window", lambda: x_window_of(HELP_TITLE, (640, 520)))
        expect_fits("the help viewer", lambda: viewer)
        send_close_box(viewer)
        wait_for("the help viewer to close", lambda: help_viewer() is None)

    with step("closing the main window ends the program with status 0"):
        send_close_box(x_window_of(TITLE, (676, extents(main_window())[3])))
        a11y.expect_exit_zero("its main window was closed")

    with step(f"every window within the {sw}×{sh} screen"):
        if misplaced:
            text = f"{len(misplaced)} windows reach past the screen: " + "; ".join(misplaced)
            if os.environ.get("WR_E2E_SKIP_FIT") == "1":
                print(f"   WR_E2E_SKIP_FIT=1, so not failing on: {text}", flush=True)
            else:
                raise Failure(text)


# ---------------------------------------------------------------- the session

def start():
    with step(f"start the accessibility bus and the program{' under ' + WM if WM else ''}"):
        if WM:
            wait_for(f"{WM} to take the screen", wm_running)
        a11y.start_program(PROGRAM, "xcb")


def session():
    actions = []
    start()

    with step("tool bar, status bar and panels as an assistive tool reads them"):
        bars = [(a.getRole(), a.name) for a in
                (find(main_window(), TOOL_BAR), find(main_window(), STATUS_BAR)) if a]
        check(bars == [(TOOL_BAR, "Панель инструментов"), (STATUS_BAR, "Строка состояния")],
              f"bars read as {bars!r}")
        check([p.getRole() for p in panels()] == [LABEL] * 3, "status panels are not three labels")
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
        box = find(dlg, CHECK_BOX, "Неограниченное время счета")
        check(box is not None and not states(box).contains(pyatspi.STATE_CHECKED), "unlimited time is ticked")

    with step("medium dialog: Enter and Escape do not close it"):
        keys_do_not_close("Параметры среды", "Число точек по горизонтали")

    with step("medium dialog: a bad size shows its message and the dialog stays"):
        set_field(dlg, "Число точек по горизонтали", "0")
        click(find(dlg, PUSH_BUTTON, "Подтвердить"))
        expect_message("неверен размер по x")
        check(window(DIALOG, "Параметры среды") is not None, "the dialog closed after a bad size")

    with step("medium dialog: good values close it"):
        set_field(dlg, "Число точек по горизонтали", "50")
        click(find(dlg, PUSH_BUTTON, "Подтвердить"))
        wait_closed(DIALOG, "Параметры среды")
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
        for bar in (find(main_window(), TOOL_BAR), find(main_window(), STATUS_BAR), *panels()):
            print(f"   an assistive tool reads: {role_name(bar.getRole())} {bar.name!r}"
                  + (f" ({bar.description})" if bar.description else ""))

    with step("a window laid over the main window and taken away again: every cell is drawn again"):
        cover_and_uncover(actions)

    with step("an overflowing run shows its error once and the program carries on"):
        click(button("среда"))
        dlg = dialog("Параметры среды")
        set_field(dlg, "распад активатора", "1e300")
        click(find(dlg, PUSH_BUTTON, "Подтвердить"))
        wait_closed(DIALOG, "Параметры среды")
        actions.append("params 50 50 50 3 4 3 1e300")
        click(button("start"))
        actions.append("run")
        out = oracle(actions)
        check(out == ["error Переполнение при операции с плавающей точкой"], f"the model says {out!r}")
        box = expect_message("Переполнение при операции с плавающей точкой", then_click_ok=False)
        icon = find(box, IMAGE)
        check(icon is not None, "the error box has no icon")
        ix, iy, iw, ih = extents(icon)
        pixels = [p for row in grab(ix, iy, iw, ih) for p in row]
        reddish = sum(1 for r, g, b in pixels if r > 150 and g < 100 and b < 100)
        check(reddish > len(pixels) // 10, "the error box does not show the critical (red) icon")
        click(find(box, PUSH_BUTTON, "OK"))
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
        box = find(dlg, CHECK_BOX, "Неограниченное время счета")
        click(box)
        wait_for("unlimited time ticked", lambda: states(box).contains(pyatspi.STATE_CHECKED))
        check(not enabled(field(dlg, "Время моделирования")), "the model time stays enabled when unlimited")
        set_field(dlg, "распад активатора", "0.5")
        click(find(dlg, PUSH_BUTTON, "Подтвердить"))
        wait_closed(DIALOG, "Параметры среды")
        click(button("start"))
        wait_for("the run to pass the step limit",
                 lambda: int(panel_texts()[0].removeprefix("time=") or 0) > 60)
        wait_for("the running view without grid lines", lambda: not any(grid_lines(screen_cells()[1], False)))
        main = x_window_of(TITLE, (676, extents(main_window())[3]))
        check(main is not None, "no X window for the main window")
        send_close_box(main)
        a11y.expect_exit_zero("its main window was closed")


def main():
    def save(artifacts):
        path = os.path.join(artifacts, f"failure-{WM or 'bare'}-{MODE}.ppm")
        save_screen(path)
        print(f"e2e: screen saved to {path}", file=sys.stderr)

    return a11y.run(fit_session if MODE == "fit" else session, save)


if __name__ == "__main__":
    sys.exit(main())
