"""The program and its accessibility bus, for the Linux end-to-end drivers:
starting them, and reading the program's windows, controls and texts
through AT-SPI (pyatspi) as a screen reader does. Nothing here depends on
the display server. The helpers every driver shares, the Wine one too
(steps, waiting, the model's picture), are in driving.py.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi

import driving
from driving import TIMEOUT, TITLE, Failure, check, wait_for
from driving import CELL, N, RGB_CLASS, differences, step  # noqa: F401 (wayland.py takes them from here)


# Roles are compared as AT-SPI's role constants: their display names differ
# between releases of at-spi2-core ("push button" became "button" in 2.53).
ALERT = pyatspi.ROLE_ALERT
CHECK_BOX = pyatspi.ROLE_CHECK_BOX
DIALOG = pyatspi.ROLE_DIALOG
FILLER = pyatspi.ROLE_FILLER
FRAME = pyatspi.ROLE_FRAME
IMAGE = pyatspi.ROLE_IMAGE
LABEL = pyatspi.ROLE_LABEL
MENU_BAR = pyatspi.ROLE_MENU_BAR
MENU_ITEM = pyatspi.ROLE_MENU_ITEM
PUSH_BUTTON = pyatspi.ROLE_PUSH_BUTTON
STATUS_BAR = pyatspi.ROLE_STATUS_BAR
TEXT = pyatspi.ROLE_TEXT
TOOL_BAR = pyatspi.ROLE_TOOL_BAR


def role_name(role):
    """A role's name for messages, the same on every release."""
    return str(pyatspi.Role(int(role))).removeprefix("ROLE_").lower().replace("_", " ")


# ------------------------------------------------- the program and its bus

app_proc = None
bus_launcher = None


def start_program(program, platform):
    """Starts the accessibility bus in this D-Bus session, then the program
    on the Qt platform given, with its widgets on the bus."""
    global app_proc, bus_launcher
    launcher = next(p for p in ("/usr/libexec/at-spi-bus-launcher",
                                "/usr/lib/at-spi2-core/at-spi-bus-launcher") if os.path.exists(p))
    bus_launcher = subprocess.Popen([launcher, "--launch-immediately"])
    wait_for("the accessibility bus", lambda: "true" in subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"], capture_output=True, text=True).stdout)
    env = dict(os.environ, QT_QPA_PLATFORM=platform, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    app_proc = subprocess.Popen([program], env=env)
    wait_for("the main window on screen", main_window)
    wait_for("the tool bar", lambda: button("resume"))


def expect_exit_zero(after):
    try:
        code = app_proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program is still running {TIMEOUT:.0f} s after {after}")
    check(code == 0, f"the program ended with status {code}")


def run(session, on_failure=None, name="e2e"):
    """Runs a session and reports it; returns the process status. On a failure
    on_failure(artifacts folder) may save what it can."""
    started = time.monotonic()
    try:
        session()
    except (Failure, Exception) as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"{name}: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        artifacts = os.environ.get("WR_E2E_ARTIFACTS")
        if artifacts and on_failure:
            try:
                os.makedirs(artifacts, exist_ok=True)
                on_failure(artifacts)
            except Exception as saving:
                print(f"{name}: could not save the screen: {saving}", file=sys.stderr)
        if app_proc and app_proc.poll() is None:
            app_proc.kill()
        return 1
    finally:
        if bus_launcher:
            bus_launcher.terminate()
    print(f"{name}: passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0


# ----------------------------------------------------- accessibility (AT-SPI)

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
        if (role is None or a.getRole() == role) and (name is None or a.name == name) \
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
        if w is not None and w.getRole() == role and (name is None or w.name == name) and showing(w):
            return w
    return None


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
    return window(FRAME, TITLE)


def control(role, name):
    return find(main_window(), role, name)


def button(name):
    return control(PUSH_BUTTON, name)


def panels():
    bar = find(main_window(), STATUS_BAR)
    return [bar[i] for i in range(bar.childCount)]


def panel_texts():
    return [p.name for p in panels()]


def expect_panels(texts):
    try:
        wait_for(f"status panels {texts!r}", lambda: panel_texts() == texts)
    except Failure as e:
        raise Failure(f"{e}; they read {panel_texts()!r}")


def menu_item(*path):
    """A menu item by its captions from the menu bar down, e.g. ("Параметры", "Полуволна")."""
    item = find(main_window(), MENU_BAR)
    for caption in path:
        item = find(item, MENU_ITEM, caption)
        check(item is not None, f"no menu item {caption!r}")
    return item


def dialog(name):
    return wait_for(f"dialog {name!r}", lambda: window(DIALOG, name))


def wait_closed(role, name):
    wait_for(f"{role_name(role)} {name!r} to close", lambda: window(role, name) is None)


def message_box():
    return window(ALERT)


def field(dlg, name):
    f = find(dlg, TEXT, name)
    check(f is not None, f"no field {name!r} in dialog {dlg.name!r}")
    return f


def press(acc):
    """Activates a button or menu item through its accessible action, as a
    screen reader's user does without a pointer. A menu item runs its command
    before it answers, and a command that opens a modal dialog answers only
    when the dialog closes: so this waits a short while for the answer and
    takes its absence as sent; the caller waits for what the command brings."""
    check(acc is not None, "nothing to press")
    check(enabled(acc), f"{role_name(acc.getRole())} {acc.name!r} is disabled")
    actions = acc.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check("Press" in names, f"{role_name(acc.getRole())} {acc.name!r} has no Press action, only {names!r}")
    Atspi.set_timeout(1000, -1)  # -1: also while the program is young
    try:
        actions.doAction(names.index("Press"))
    except Exception as e:
        if "Did not receive a reply" not in str(e):
            raise
    finally:
        Atspi.set_timeout(800, 15000)  # libatspi's defaults


# --------------------------------------------------------------- the model

ORACLE = None   # model_oracle, set by the driver


def oracle(actions, extra=()):
    return driving.oracle(ORACLE, actions, extra)


def expected_cells(actions):
    return driving.expected_cells(ORACLE, actions)
