#!/usr/bin/env python3
"""The program's page as a screen reader reads it: the page served on
127.0.0.1 in Debian's Chromium, headless; its accessibility tree read
through the DevTools protocol (Accessibility.getFullAXTree) after the page
starts, after every dialog and message box opens and after the commands
that change what is enabled; names, roles, states (disabled, checked) and
the fields' values compared with what the desktop gives through AT-SPI
(tests/e2e/e2e.py). Some controls are pressed as a screen reader presses
them, through their elements in the page, a dialog's button that opens a
message box among them.

    a11y_web.py URL

Every wait has a time limit.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import TITLE, Failure, check, step, wait_for  # noqa: E402

URL = sys.argv[1]
driving.TIMEOUT, driving.POLL = 30.0, 0.2

BUTTONS = ["среда", "точка", "пейсмекер", "фаза", "step", "start", "stop", "resume"]
MENU_BAR = ["Параметры", "Действия", "Справка"]
MEDIUM_FIELDS = ["Число точек по горизонтали", "Число точек по вертикали", "Время моделирования",
                 "время возбуждения", "время рефрактерности", "порог возбуждения", "распад активатора"]
MEDIUM_DEFAULTS = ["50", "50", "50", "3", "4", " 3.000", " 0.500"]
UNLIMITED = "Неограниченное время счета"
# Roles with no meaning of their own to a screen reader: what they hold is
# read as if it were in their parent.
PLAIN = {"generic", "none", "InlineTextBox", "LineBreak"}


# ------------------------------------------------------- the tree as read

class Node:
    def __init__(self, raw):
        self.raw = raw
        self.id = raw["nodeId"]
        self.ignored = raw.get("ignored", False)
        self.role = raw.get("role", {}).get("value", "")
        self.name = raw.get("name", {}).get("value", "")
        self.value = raw.get("value", {}).get("value")
        self.description = raw.get("description", {}).get("value", "")
        self.props = {p["name"]: p.get("value", {}).get("value") for p in raw.get("properties", [])}
        self.child_ids = raw.get("childIds", [])
        self.dom = raw.get("backendDOMNodeId")
        self.children = []

    @property
    def disabled(self):
        return bool(self.props.get("disabled"))

    @property
    def checked(self):
        return self.props.get("checked") in (True, "true")

    def __repr__(self):
        states = [s for s in ("disabled", "checked") if getattr(self, s)]
        value = f" = {self.value!r}" if self.value is not None else ""
        return f"{self.role} {self.name!r}{value}" + (f" [{', '.join(states)}]" if states else "")


class Tree:
    """The page's accessibility tree as Chromium gives it to assistive tools."""

    def __init__(self, raw_nodes):
        self.nodes = {n["nodeId"]: Node(n) for n in raw_nodes}
        for n in self.nodes.values():
            n.children = [self.nodes[c] for c in n.child_ids if c in self.nodes]
        parents = {c.id for n in self.nodes.values() for c in n.children}
        self.roots = [n for n in self.nodes.values() if n.id not in parents]

    def walk(self, under=None):
        """The nodes a screen reader meets, depth first (ignored ones are
        passed through, not met)."""
        stack = list(reversed([under] if under else self.roots))
        while stack:
            n = stack.pop()
            if not n.ignored:
                yield n
            stack.extend(reversed(n.children))

    def all(self, role=None, name=None, under=None):
        return [n for n in self.walk(under) if n is not under and (role is None or n.role == role)
                and (name is None or n.name == name)]

    def one(self, role, name, under=None):
        found = self.all(role, name, under)
        where = f" in {under!r}" if under else ""
        check(len(found) == 1, f"{len(found)} nodes {role} {name!r}{where}, expected one")
        return found[0]

    def text(self, node):
        """The text a node holds, as a screen reader reads it."""
        return "".join(n.name for n in self.walk(node) if n.role == "StaticText")

    def items(self, node):
        """A container's items: its first nodes below that are not plain."""
        out = []
        for c in node.children:
            if c.ignored or c.role in PLAIN:
                out.extend(self.items(c))
            else:
                out.append(c)
        return out

    def outline(self, node=None, depth=0, out=None):
        """The tree as indented lines, plain nodes left out (for messages and
        the record of a run)."""
        out = [] if out is None else out
        for n in ([node] if node else self.roots):
            shown = not n.ignored and n.role not in PLAIN | {"StaticText"}
            if shown:
                text = self.text(n) if n.role not in ("RootWebArea",) else ""
                out.append("  " * depth + repr(n) + (f" text {text!r}" if text and text != n.name else ""))
            for c in n.children:
                self.outline(c, depth + 1 if shown else depth, out)
        return out


class Reader:
    """The page, and its accessibility tree read afresh on each question."""

    def __init__(self):
        self.page = pg.Page(1)
        self.cdp = lambda method, params: self.page.engine.cdp(method, **params)
        self.cdp("Accessibility.enable", {})
        self.cdp("DOM.enable", {})

    def tree(self):
        return Tree(self.cdp("Accessibility.getFullAXTree", {})["nodes"])

    def press(self, node):
        """Clicks a node's element in the page, as a screen reader's user does
        who activates it: no pointer, no key to the canvas."""
        check(node.dom is not None, f"{node!r} has no element in the page")
        obj = self.cdp("DOM.resolveNode", {"backendNodeId": node.dom})["object"]["objectId"]
        self.cdp("Runtime.callFunctionOn", {"objectId": obj, "functionDeclaration": "function() { this.click(); }"})

    def type_into(self, node, text):
        """Replaces a text field's text through its element, as a screen
        reader's user types into the field the reader is on: the element
        focused, its text selected, the new text entered."""
        check(node.dom is not None, f"{node!r} has no element in the page")
        self.cdp("DOM.focus", {"backendNodeId": node.dom})
        obj = self.cdp("DOM.resolveNode", {"backendNodeId": node.dom})["object"]["objectId"]
        self.cdp("Runtime.callFunctionOn", {"objectId": obj, "functionDeclaration": "function() { this.select(); }"})
        self.cdp("Input.insertText", {"text": text})

    def wait(self, what, found):
        """Waits until found(tree) gives something, and returns it."""
        seen = []

        def attempt():
            t = self.tree()
            seen[:] = [t]
            try:
                return found(t)
            except Failure:
                return None
        try:
            return wait_for(what, attempt)
        except Failure as e:
            outline = "\n".join(seen[0].outline()) if seen else ""
            raise Failure(f"{e}; the tree:\n{outline}")

    def window(self, role, name):
        """A dialog or message box of the page with this role and name,
        once it holds controls."""
        def found(t):
            nodes = [n for n in t.all(role, name) if t.all("button", under=n)]
            return (t, nodes[0]) if nodes else None
        return self.wait(f"{role} {name!r} in the tree", found)


def expect_states(reader, enabled_buttons, disabled_menus):
    """The tool buttons enabled as given, the menu bar's titles disabled as
    given, every other one enabled."""
    def wrong(t):
        bar = t.one("toolbar", "Панель инструментов")
        out = [f"button {b.name!r} is {'disabled' if b.disabled else 'enabled'}"
               for b in t.items(bar) if b.disabled == (b.name in enabled_buttons)]
        menu = t.one("menubar", "")
        out += [f"menu {m.name!r} is {'disabled' if m.disabled else 'enabled'}"
                for m in t.items(menu) if m.disabled != (m.name in disabled_menus)]
        return out
    try:
        reader.wait("the command states", lambda t: not wrong(t) or None)
    except Failure:
        raise Failure("wrong command states: " + "; ".join(wrong(reader.tree())))


def expect_panels(reader, texts):
    """The status bar's panels read these texts (None: any)."""
    def read(t):
        return [t.text(p) for p in t.items(t.one("status", "Строка состояния"))]

    def matches(t):
        got = read(t)
        return len(got) == len(texts) and all(e is None or e == g for e, g in zip(texts, got))
    try:
        reader.wait(f"status panels {texts!r}", lambda t: matches(t) or None)
    except Failure:
        raise Failure(f"status panels read {read(reader.tree())!r}, expected {texts!r}")


def fields_of(t, dlg, names):
    """A dialog's text fields by name: [(value, disabled)]."""
    out = []
    for name in names:
        f = t.one("textbox", name, dlg)
        out.append((f.value, f.disabled))
    return out


# ------------------------------------------------------------ the session

def session(reader):
    page = reader.page
    with step("the page starts: its tree holds the main window's controls, no button to turn it on"):
        page.open(URL)
        t = reader.wait("the tool bar in the tree", lambda t: t.all("toolbar", "Панель инструментов") and t)
        check(not [n for n in t.walk() if "Screen Reader" in n.name], "a button to turn the screen reader on")
        bar = t.one("toolbar", "Панель инструментов")
        names = [(b.role, b.name) for b in t.items(bar)]
        check(names == [("button", b) for b in BUTTONS], f"the tool bar holds {names!r}")
        menu = t.one("menubar", "")
        names = [(m.role, m.name) for m in t.items(menu)]
        check(names == [("menuitem", m) for m in MENU_BAR], f"the menu bar holds {names!r}")
        status = t.one("status", "Строка состояния")
        panels = t.items(status)
        check(len(panels) <= 3, f"the status bar holds {panels!r}")
        grid = t.one("group", "Среда")
        check(not t.all(under=grid), f"the grid holds {t.all(under=grid)!r}")
        print("a11y_web: the tree at start:\n  " + "\n  ".join(t.outline()), flush=True)

    with step("command states at start"):
        expect_states(reader, {"среда", "stop", "resume"}, {"Действия"})

    with step("the medium dialog: its fields named, with their values; the check box named, unticked"):
        page.press("среда")
        t, dlg = reader.window("dialog", pg.MEDIUM)
        got = fields_of(t, dlg, MEDIUM_FIELDS)
        check(got == [(v, False) for v in MEDIUM_DEFAULTS], f"the fields read {got!r}")
        box = t.one("checkbox", UNLIMITED, dlg)
        check(not box.checked and not box.disabled, f"the check box reads {box!r}")
        buttons = sorted(b.name for b in t.all("button", under=dlg))
        check("Подтвердить" in buttons, f"the dialog's buttons are {buttons!r}")
        labels = [t.text(n) for n in t.items(dlg) if n.role not in ("textbox", "checkbox", "button")]
        check(all(name in labels for name in MEDIUM_FIELDS), f"the dialog's labels read {labels!r}")
        print("a11y_web: the medium dialog:\n  " + "\n  ".join(t.outline(dlg)), flush=True)

    with step("the check box ticked: checked, and the model time disabled; unticked again"):
        win = page.window(pg.MEDIUM)
        page.click_in(win, pg.MEDIUM_UNLIMITED)

        def ticked(t):
            dlg = t.one("dialog", pg.MEDIUM)
            return t.one("checkbox", UNLIMITED, dlg).checked and \
                t.one("textbox", "Время моделирования", dlg).disabled
        reader.wait("the check box checked and the model time disabled", lambda t: ticked(t) or None)
        page.click_in(win, pg.MEDIUM_UNLIMITED)
        reader.wait("the check box unchecked and the model time enabled",
                    lambda t: not ticked(t) or None)

    with step("a field's new text is its value; a bad size, confirmed through the page's element, "
              "opens a message box read as an alert with its text"):
        page.set_field(win, pg.MEDIUM_FIELDS[0], "0")
        reader.wait("the first field to read '0'", lambda t: t.one(
            "textbox", MEDIUM_FIELDS[0], t.one("dialog", pg.MEDIUM)).value == "0" or None)
        t = reader.tree()
        reader.press(t.one("button", "Подтвердить", t.one("dialog", pg.MEDIUM)))
        t, box = reader.window("alertdialog", TITLE)
        check("неверен размер по x" in t.text(box), f"the message box reads {t.text(box)!r}")
        ok = t.one("button", "OK", box)
        print("a11y_web: the message box:\n  " + "\n  ".join(t.outline(box)), flush=True)
        reader.press(ok)
        reader.wait("the message box to close", lambda t: not [
            b for b in t.all("alertdialog", TITLE) if t.all("button", under=b)] or None)
        check(page.window(pg.MEDIUM) is not None, "the dialog closed after a bad size")

    with step("good values typed through the field's element and confirmed: the dialog closes; точка, step,"
              " start enabled; the status bar reads"):
        t = reader.tree()
        reader.type_into(t.one("textbox", MEDIUM_FIELDS[0], t.one("dialog", pg.MEDIUM)), "50")
        reader.wait("the first field to read '50'", lambda t: t.one(
            "textbox", MEDIUM_FIELDS[0], t.one("dialog", pg.MEDIUM)).value == "50" or None)
        page.click_in(win, pg.MEDIUM_OK)
        wait_for("the medium dialog to close", lambda: not page.window(pg.MEDIUM))
        expect_states(reader, {"среда", "точка", "step", "start", "stop", "resume"}, set())
        expect_panels(reader, ["time=0", "  0 :   0", "фаза=0"])

    with step("the point dialog, opened through its button's element: its fields and values"):
        reader.press(reader.tree().one("button", "точка"))
        t, dlg = reader.window("dialog", pg.POINT)
        got = fields_of(t, dlg, ["фаза", "период пейсмекера"])
        check(got == [("1", False), ("7", False)], f"the fields read {got!r}")
        t.one("group", "цвет фазы", dlg)
        t.one("group", "фаза: на одну больше или меньше", dlg)
        print("a11y_web: the point dialog:\n  " + "\n  ".join(t.outline(dlg)), flush=True)
        reader.press(t.one("button", "Ok", dlg))
        wait_for("the point dialog to close", lambda: not page.window(pg.POINT))
        expect_states(reader, set(BUTTONS), set())

    with step("a step: the status bar's time"):
        reader.press(reader.tree().one("button", "step"))
        expect_panels(reader, ["time=1", None, None])

    with step("the half-wave dialog through the menu: its fields and values"):
        page.choose_from_menu(0, (1, 2), (3, 4))
        t, dlg = reader.window("dialog", pg.HALFWAVE)
        got = fields_of(t, dlg, ["pos", "height"])
        check(got == [("25", False), ("25", False)], f"the fields read {got!r}")
        picture = t.all(None, "pos и height полуволны", dlg)
        check([n.role for n in picture] == ["image"],
              f"the dialog's picture is read as {[n.role for n in picture]!r}; the dialog:\n  "
              + "\n  ".join(t.outline(dlg)))
        print("a11y_web: the half-wave dialog:\n  " + "\n  ".join(t.outline(dlg)), flush=True)
        page.click_in(page.window(pg.HALFWAVE), pg.HALFWAVE_OK)
        wait_for("the half-wave dialog to close", lambda: not page.window(pg.HALFWAVE))


def main():
    reader = Reader()
    try:
        session(reader)
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"a11y_web: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        return 1
    finally:
        reader.page.quit()
    print("a11y_web: passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
