#!/usr/bin/env python3
"""A random session in the page: seeded random user actions through the
toolbar, the menus and the dialogs (texts typed in odd forms, bad ones with
their messages, the dialogs' close boxes), clicks in both modes, steps,
runs to the limit and unlimited ones stopped, actions during a run, resume,
clear, help. After every action the page still answers (the program follows
the pointer in the status bar), nothing went wrong in the page (no uncaught
exception, no console error, no message that the program stopped), the
main window is there and the status bar counts the steps the actions made.
Every few actions, and at the end, every cell on the page is compared with
the model replayed from the same actions (model_oracle).

    soak_web.py ORACLE URL [--engine=NAME]

WR_WEB_SOAK_SEED=n replays a session (the seed is printed at the start);
WR_WEB_SOAK_ACTIONS=n sets the number of actions (250). The status bar and
the dialogs' texts are read from the page's mirror for screen readers (Qt's
accessibility in the page), switched on at the start.
"""

import os
import random
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import HELP_TITLE, N, TITLE, Failure, check, wait_for  # noqa: E402

ORACLE, URL = sys.argv[1], sys.argv[2]
ENGINE = next((a.split("=", 1)[1] for a in sys.argv[3:] if a.startswith("--engine=")), "chromium")
SEED = int(os.environ.get("WR_WEB_SOAK_SEED") or random.SystemRandom().randrange(2 ** 32))
ACTIONS = int(os.environ.get("WR_WEB_SOAK_ACTIONS") or 250)
COMPARE_EVERY = 25
driving.TIMEOUT, driving.POLL = 30.0, 0.05

# The medium dialog's fields: how each is written when the dialog opens,
# texts that read as a value, and bad texts with the message they give.
SIZE_TEXTS = ["50", "  50", "+50", "050", "$32", "0x32", "X32", "$00000032"]
THRESHOLDS = [("3", 3.0), ("2", 2.0), ("2.5", 2.5), ("1", 1.0), (" 3.000", 3.0), (".5e1", 5.0), ("+2", 2.0),
              ("1E0", 1.0), ("4", 4.0)]
DECAYS = [("0.5", 0.5), ("0", 0.0), ("0.25", 0.25), ("-0.5", -0.5), (".75", 0.75), ("5e-1", 0.5), ("-0", 0.0)]
MEDIUM_BAD = [(0, "0", "неверен размер по x"), (0, "-5", "неверен размер по x"), (1, "abc", "неверен размер по y"),
              (1, "1.0", "неверен размер по y"), (2, "0", "неверное время моделирования"),
              (2, "12 ", "неверное время моделирования"), (3, "1.5", "неверно задано время возбуждения"),
              (4, "x", "неверно задано время рефрактерности"), (5, "3,5", "неверно задан порог возбуждения"),
              (5, "-", "неверно задан порог возбуждения"), (6, "", "неверно задан параметр распада активатора"),
              (6, "1e", "неверно задан параметр распада активатора")]
POINT_PHASE, POINT_PERIOD = (40, 16, 33, 21), (128, 40, 81, 21)
HALFWAVE_POS, HALFWAVE_HEIGHT = (48, 16, 121, 21), (48, 48, 121, 21)
# Menus: (title, [(index, count), ...]) for each command reached through them.
MENU = {"medium": (0, [(0, 2)]), "point": (0, [(1, 2), (0, 4)]), "pacemaker": (0, [(1, 2), (1, 4)]),
        "mark": (0, [(1, 2), (2, 4)]), "halfwave": (0, [(1, 2), (3, 4)]), "start": (1, [(0, 6)]),
        "step": (1, [(1, 6)]), "stop": (1, [(2, 6)]), "resume": (1, [(3, 6)]), "redraw": (1, [(4, 6)]),
        "clear": (1, [(5, 6)])}
TOOL = {"medium": "среда", "point": "точка", "pacemaker": "пейсмекер", "mark": "фаза", "start": "start",
        "step": "step", "stop": "stop", "resume": "resume"}


def real_text(value):
    """A real as the medium dialog shows it: three decimals, right-aligned in six."""
    return f"{value:6.3f}"


class Soak:
    def __init__(self, page, rng):
        self.page = page
        self.rng = rng
        self.actions = []          # for the model, as model_oracle takes them
        self.log = []              # what was done, for the report
        self.params_set = self.point_set = False
        self.runs_enabled = False  # "Действия" and the run buttons, once the medium dialog has been used
        self.time, self.excitation, self.refractory = 50, 3, 4
        self.threshold, self.decay, self.unlimited = 3.0, 0.5, False
        self.period = 7
        self.mode = None
        self.count = 0             # the step count the status bar should show
        self.hovered = None

    # ------------------------------------------------------------ means

    def command(self, name):
        """A command through its tool button or its menu item, at random."""
        if name in TOOL and (name not in MENU or self.rng.random() < 0.6):
            self.page.press(TOOL[name])
            return "tool bar"
        title, picks = MENU[name]
        self.page.choose_from_menu(title, *picks)
        return "menu"

    def open_dialog(self, name, title):
        how = self.command(name)
        return wait_for(f"the dialog {title!r}", lambda: self.page.window(title)), how

    def text(self, path):
        return self.page.text_of("QApplication." + path)

    def type_into(self, dialog, rect, form, index, text):
        self.page.set_field(dialog, rect, text)
        wait_for(f"{form} field {index} to read {text!r}", lambda: self.text(f"{form}.Edit{index}") == text)

    def message_boxes(self):
        main = self.page.main
        return [w for w in self.page.titled(TITLE) if (w["x"], w["y"]) != (main["x"], main["y"])]

    def expect_message(self, text):
        """A message box with this text; Enter closes it."""
        wait_for(f"the message {text!r}", self.message_boxes)
        shown = wait_for("the message's text", lambda: self.text("MessageBox.qt_msgbox_label"))
        check(shown == text, f"the message reads {shown!r}, not {text!r}")
        self.page.keys(pg.Keys.ENTER)
        wait_for("the message box to close", lambda: not self.message_boxes())

    def close(self, dialog, title, ok_rect, by_box):
        if by_box:
            self.page.close_window(title)
        else:
            self.page.click_in(dialog, ok_rect)
        wait_for(f"the dialog {title!r} to close", lambda: not self.page.window(title))

    def cell(self):
        return self.rng.randrange(N), self.rng.randrange(N)

    def sync(self):
        """The program answers: the pointer moved over another cell is shown
        in the status bar (events are handled in order, so everything before
        has been taken). Returns the cell."""
        if not self.params_set:
            return
        while True:
            x, y = self.cell()
            if (x, y) != self.hovered:
                break
        c, (gx, gy), r = self.page.cell, self.page.grid, self.page.ratio
        self.page.move((gx + x * c + c / 2) / r, (gy + y * c + c / 2) / r)
        self.hovered = (x, y)
        wait_for(f"the status bar to show point ({x}, {y})",
                 lambda: self.page.status_panels()[1] == f"{x:3d} : {y:3d}")
        return x, y

    def count_shown(self):
        return self.page.step_count()

    # ------------------------------------------------------------ actions

    def medium(self):
        dialog, how = self.open_dialog("medium", pg.MEDIUM)
        # The texts it opens with; not read back, as Qt's mirror has a
        # field's text only once it has been edited or its cursor has moved.
        expected = ["50", "50", str(self.time), str(self.excitation), str(self.refractory),
                    real_text(self.threshold), real_text(self.decay)]
        texts = dict(enumerate(expected))
        values = dict(time=self.time, excitation=self.excitation, refractory=self.refractory,
                      threshold=self.threshold, decay=self.decay)
        unlimited = self.unlimited
        done = []

        def field(i, text):
            if i == 2 and unlimited:
                toggle()   # the field is disabled while the box is ticked
            self.type_into(dialog, pg.MEDIUM_FIELDS[i], "Form2", i + 1, text)
            texts[i] = text

        def toggle():
            """A click on the box, seen taken before anything else is done:
            a click on a title bar's close box is taken at once, ahead of
            the input still queued for the program."""
            nonlocal unlimited
            self.page.click_in(dialog, pg.MEDIUM_UNLIMITED)
            unlimited = not unlimited
            wait_for(f"the box to be {'ticked' if unlimited else 'clear'}",
                     lambda: self.page.checked("QApplication.Form2.CheckBox1") == unlimited)
            done.append("unlimited " + ("on" if unlimited else "off"))

        bad = self.rng.random() < 0.25
        if bad:
            i, text, message = self.rng.choice(MEDIUM_BAD)
            field(i, text)
            self.page.click_in(dialog, pg.MEDIUM_OK)
            self.expect_message(message)
            done.append(f"{text!r} in field {i + 1}: {message!r}")
            field(i, expected[i])
        for i in (0, 1):
            if self.rng.random() < 0.15:
                field(i, self.rng.choice(SIZE_TEXTS))
        if self.rng.random() < 0.4:
            values["time"] = self.rng.randint(1, 60)
            field(2, self.rng.choice(["{}", " {}", "+{}", "0{}"]).format(values["time"]))
        for i, name in ((3, "excitation"), (4, "refractory")):
            if self.rng.random() < 0.3:
                values[name] = self.rng.randint(0, 6)
                field(i, str(values[name]))
        for i, name, table in ((5, "threshold", THRESHOLDS), (6, "decay", DECAYS)):
            if self.rng.random() < 0.3:
                text, values[name] = self.rng.choice(table)
                field(i, text)
        if self.rng.random() < 0.25:
            toggle()
        # The close box applies what the dialog held when it opened (typed
        # texts are lost), with the box as last ticked; after a failed
        # confirmation it would apply what that one read, so then always Ok.
        by_box = not bad and self.rng.random() < 0.15
        self.close(dialog, pg.MEDIUM, pg.MEDIUM_OK, by_box)
        if not by_box:
            self.time, self.excitation, self.refractory = values["time"], values["excitation"], values["refractory"]
            self.threshold, self.decay = values["threshold"], values["decay"]
        self.unlimited = unlimited
        if not self.params_set:
            self.period = (self.excitation + self.refractory) % 256
            self.page.show_grid()
        self.params_set = self.runs_enabled = True
        self.actions.append(f"params 50 50 {self.time} {self.excitation} {self.refractory} {self.threshold!r}"
                            f" {self.decay!r}")
        return (f"medium dialog ({how}): {', '.join(done + [f'{k} {texts[k]!r}' for k in sorted(texts)])}"
                f", closed by {'its close box' if by_box else 'Подтвердить'}")

    def point(self, in_run=False):
        dialog, how = self.open_dialog("point", pg.POINT)
        phase, period, typed = 1, self.period, []
        cycle = self.excitation + self.refractory
        # The dialog opens at phase 1, which a medium with neither an
        # excitation nor a refractory time does not take: a phase is typed.
        must_type = cycle < 1
        bad = not in_run and self.rng.random() < 0.2
        if bad:
            self.type_into(dialog, POINT_PHASE, "Form3", 1, str(cycle + 1))
            self.page.click_in(dialog, pg.POINT_OK)
            self.expect_message("неверная фаза")
            typed.append(f"phase {cycle + 1}: 'неверная фаза'")
            self.type_into(dialog, POINT_PHASE, "Form3", 1, "1")
        if must_type or (not in_run and self.rng.random() < 0.6):
            phase = self.rng.randint(0, cycle)
            self.type_into(dialog, POINT_PHASE, "Form3", 1, str(phase))
            typed.append(f"phase {phase}")
        new_period = period
        if not in_run and self.rng.random() < 0.4:
            new_period = self.rng.randint(0, 12)
            self.type_into(dialog, POINT_PERIOD, "Form3", 2, str(new_period))
            typed.append(f"period {new_period}")
        # The close box takes the phase as typed and the period as it was
        # handed in (after a failed Ok, as that one read it: then always Ok).
        by_box = not in_run and not bad and self.rng.random() < 0.2
        self.close(dialog, pg.POINT, pg.POINT_OK, by_box)
        self.period = period if by_box else new_period
        self.point_set = True
        self.actions.append(f"point {phase} {self.period}")
        return f"point dialog ({how}): {', '.join(typed) or 'as it opened'}, closed by " + (
            "its close box" if by_box else "Ok")

    def halfwave(self):
        dialog, how = self.open_dialog("halfwave", pg.HALFWAVE)
        pos = height = 25
        typed = False
        if self.rng.random() < 0.6:
            pos, height = self.rng.randint(0, 50), self.rng.randint(0, 50)
            self.type_into(dialog, HALFWAVE_POS, "Form4", 1, str(pos))
            self.type_into(dialog, HALFWAVE_HEIGHT, "Form4", 2, str(height))
            typed = True
        # The close box lays the presets: what was typed is not read.
        by_box = self.rng.random() < 0.15
        self.close(dialog, pg.HALFWAVE, pg.HALFWAVE_OK, by_box)
        if by_box:
            pos = height = 25
        self.actions.append(f"halfwave {pos} {height}")
        return (f"half-wave ({how}): {f'{pos}, {height} typed' if typed else 'the presets'}, closed by "
                + ("its close box" if by_box else "Ok"))

    def choose_mode(self):
        mode = self.rng.choice(["pacemaker", "mark"])
        how = self.command(mode)
        self.mode = mode
        return f"mode {mode} ({how})"

    def click(self):
        x, y = self.cell()
        self.page.click_cell(x, y)
        self.hovered = (x, y)
        self.actions.append(f"{self.mode} {x} {y}")
        return f"click on cell ({x}, {y}) in mode {self.mode}"

    def step(self):
        how = self.command("step")
        self.actions.append("step")
        self.count += 1
        return f"step ({how})"

    def lines_back(self):
        wait_for("the run's end (the grid lines back)", lambda: all(driving.grid_lines(self.page.box_pixels(), True)))

    def run(self, name):
        """Start or resume: one to the limit waits for its end; an unlimited
        one runs a while (with something done during it, at times) and is
        stopped. The status bar's count says how many steps it made."""
        before = 0 if name == "start" else self.count
        how = self.command(name)
        during = []
        if self.unlimited:
            self.sync()   # the press has been taken: the run has begun
            goal = before + self.rng.randint(5, 150)
            wait_for(f"the run to count {goal} steps", lambda: self.count_shown() >= goal)
            for _ in range(self.rng.choice([0, 0, 1, 2])):
                kind = self.rng.choice(["point", "help", "redraw", "hover"])
                if kind == "point":
                    during.append(self.point(in_run=True))
                elif kind == "help":
                    during.append(self.help())
                elif kind == "redraw":
                    during.append("redraw (" + self.command("redraw") + ")")
                else:
                    during.append(f"pointer over {self.sync()}")
            stop_how = self.command("stop")
            during.append(f"stop ({stop_how})")
            self.lines_back()
        else:
            # Every run makes a step at least; then it ends at the limit. The
            # count reaches it in the same turn as the closing picture.
            end = before + 1 if before >= self.time else self.time
            wait_for(f"the run to count {end} steps, its limit", lambda: self.count_shown() == end)
            self.lines_back()
        after = self.count_shown()
        made = after - before
        check(made >= 1, f"the run made {made} steps")
        self.actions += ["step"] * made
        self.count = after
        return f"{name} ({how}){', ' + ', '.join(during) if during else ''}: {made} steps"

    def start(self):
        return self.run("start")

    def resume(self):
        return self.run("resume")

    def stop_idle(self):
        return f"stop with no run ({self.command('stop')})"

    def redraw(self):
        return f"redraw ({self.command('redraw')})"

    def clear(self):
        how = self.command("clear")
        self.actions.append("clear")
        self.runs_enabled = False
        return f"clear ({how})"

    def disabled(self):
        """A greyed button does nothing."""
        name = self.rng.choice(["start", "step", "stop", "resume"])
        self.page.press(TOOL[name])
        return f"{name} greyed, pressed"

    def help(self):
        topic = self.rng.randrange(3)
        self.page.choose_from_menu(2, (topic, 3))
        wait_for("the help viewer", lambda: self.page.window(HELP_TITLE))
        self.page.close_window(HELP_TITLE)
        wait_for("the help viewer to close", lambda: not self.page.window(HELP_TITLE))
        return f"help topic {topic + 1}, closed"

    def hover(self):
        x, y = self.sync()
        status = driving.oracle(ORACLE, self.actions, [f"status {x} {y}"])[-1]
        shown = self.page.status_panels()[2]
        check(shown == status, f"the status bar reads {shown!r} over ({x}, {y}), the model says {status!r}")
        return f"pointer over ({x}, {y}): {shown!r}"

    def choose(self):
        """An action that the program's state allows, by weight."""
        options = [(self.medium, 3 if self.params_set else 10), (self.help, 1)]
        if not self.params_set:
            options.append((self.stop_idle, 1))
        if self.params_set:
            options += [(self.point, 2), (self.halfwave, 1), (self.hover, 2)]
        if self.point_set:
            options.append((self.choose_mode, 2))
        if self.mode and self.params_set:
            options.append((self.click, 5))
        if self.runs_enabled:
            options += [(self.step, 4), (self.start, 3), (self.resume, 1),
                        (self.stop_idle, 1), (self.redraw, 1), (self.clear, 0.5)]
        elif self.params_set:
            options.append((self.disabled, 1))
        actions, weights = zip(*options)
        return self.rng.choices(actions, weights)[0]

    # ------------------------------------------------------------ rules

    def check_page(self):
        errors = self.page.errors()
        check(not errors, f"the page reported errors: {errors[:3]}")
        check(self.page.js("return document.getElementById('status').hidden"),
              "the page shows its message: " + repr(self.page.js(
                  "return document.getElementById('message').textContent")))
        check(self.page.window(TITLE), "the main window is gone from the page")
        if self.params_set:
            wait_for(f"the status bar to count {self.count} steps", lambda: self.count_shown() == self.count)

    def compare(self):
        expected = driving.expected_cells(ORACLE, self.actions)[1]
        driving.expect_grid(expected, self.page.screen_cells, True)


def main_program():
    rng = random.Random(SEED)
    print(f"soak-web: in {ENGINE}, WR_WEB_SOAK_SEED={SEED} WR_WEB_SOAK_ACTIONS={ACTIONS}", flush=True)
    page = pg.Page(1, engine=ENGINE)
    soak = Soak(page, rng)
    started = time.monotonic()
    index = 0
    kinds = {}
    try:
        page.open(URL)
        page.enable_accessibility()
        for index in range(1, ACTIONS + 1):
            action = soak.choose()
            kinds[action.__name__] = kinds.get(action.__name__, 0) + 1
            soak.log.append(f"{index}: {action.__name__} ...")
            soak.log[-1] = f"{index}: {action()}"
            soak.sync()
            soak.check_page()
            if index % COMPARE_EVERY == 0 or index == ACTIONS:
                if soak.params_set:
                    soak.compare()
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print("soak-web: the last actions:\n  " + "\n  ".join(soak.log[-12:]), file=sys.stderr)
        print(f"soak-web: FAILED at action {index}: {kind}{e}\n"
              f"soak-web: replay with WR_WEB_SOAK_SEED={SEED} WR_WEB_SOAK_ACTIONS={index}", file=sys.stderr, flush=True)
        page.save_failure(f"web-soak-{ENGINE}", "soak-web")
        return 1
    finally:
        page.quit()
    print(f"soak-web: passed, {ACTIONS} actions in {time.monotonic() - started:.1f} s ("
          + ", ".join(f"{n} {kind}" for kind, n in sorted(kinds.items(), key=lambda kv: -kv[1]))
          + f"); {soak.actions.count('step')} steps made in all", flush=True)
    if os.environ.get("WR_WEB_SOAK_VERBOSE"):
        print("\n".join(soak.log))
    return 0


if __name__ == "__main__":
    sys.exit(main_program())
