"""The browsers the page is driven in, each behind the same few calls, so
that one session (page.py, e2e_web.py) runs in all of them:

- chromium: Debian's Chromium, headless, through chromedriver (WebDriver
  classic), with its DevTools protocol for what WebDriver has not: a script
  run before the page's own, and touch;
- firefox: Firefox ESR, headless, through the WebDriver BiDi it serves
  itself on a websocket (no geckodriver);
- webkit: WebKitGTK's MiniBrowser through WebKitWebDriver (WebDriver
  classic), on the X display in DISPLAY (it has no headless mode).

Every engine takes pointer and key input as WebDriver's actions (the same
JSON in classic and in BiDi), runs scripts in the page, and gives the
page's screenshot in device pixels.
"""

import base64
import glob
import json
import shutil
import subprocess
import tempfile
import threading
import time


class Keys:
    """WebDriver's codes of the keys that are no characters."""
    BACKSPACE = "\ue003"
    ENTER = "\ue007"
    END = "\ue010"


# A script put in the page before its own: what goes wrong in the page is
# kept in wrErrors (uncaught exceptions, rejected promises, console.error).
WATCH = """
(() => {
  if (globalThis.wrErrors) return;
  const errors = globalThis.wrErrors = [];
  addEventListener('error', e => errors.push('uncaught: ' + (e.error?.stack ?? e.message)));
  addEventListener('unhandledrejection', e => errors.push('unhandled rejection: ' + (e.reason?.stack ?? e.reason)));
  const error = console.error;
  console.error = (...args) => { errors.push('console.error: ' + args.join(' ')); return error.apply(console, args); };
})();
"""


def key_actions(keys, delay_ms):
    """Each key pressed and released, delay_ms between two keys."""
    actions = []
    for k in keys:
        if actions and delay_ms:
            actions.append({"type": "pause", "duration": int(delay_ms)})
        actions += [{"type": "keyDown", "value": k}, {"type": "keyUp", "value": k}]
    return [{"type": "key", "id": "keyboard", "actions": actions}]


def mouse_actions(x, y, click):
    actions = [{"type": "pointerMove", "x": int(x), "y": int(y), "duration": 0, "origin": "viewport"}]
    if click:
        actions += [{"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]
    return [{"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions}]


class Engine:
    """What every engine gives; name and ratio (device pixels per CSS pixel)."""
    name = ""
    ratio = 1.0

    def navigate(self, url): raise NotImplementedError

    def js(self, body, *args):
        """Runs body as a function's (arguments[i] are args) in the page and
        returns what it returns, as JSON gives it."""
        raise NotImplementedError

    def png(self): raise NotImplementedError

    def perform(self, actions): raise NotImplementedError

    def quit(self): raise NotImplementedError

    def click(self, x, y):
        self.perform(mouse_actions(x, y, True))

    def move(self, x, y):
        self.perform(mouse_actions(x, y, False))

    def keys(self, keys, delay_ms):
        self.perform(key_actions(keys, delay_ms))


class Classic(Engine):
    """An engine behind a WebDriver (classic) server, through selenium."""

    def __init__(self, driver, before_load):
        self.driver = driver
        self.driver.set_script_timeout(30)
        self.before_load = before_load

    def navigate(self, url):
        self.driver.get(url)

    def js(self, body, *args):
        return self.driver.execute_script(body, *args)

    def png(self):
        return self.driver.get_screenshot_as_png()

    def perform(self, actions):
        from selenium.webdriver.remote.command import Command
        self.driver.execute(Command.W3C_ACTIONS, {"actions": actions})

    def quit(self):
        self.driver.quit()


class Chromium(Classic):
    name = "chromium"

    def __init__(self, ratio, width, height, before_load, touch=False, args=()):
        """args: more of Chromium's own command-line switches."""
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
        self.ratio = ratio
        options = Options()
        for a in ["--headless=new", "--no-sandbox", f"--window-size={width},{height}", "--disable-gpu",
                  f"--force-device-scale-factor={ratio:g}", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run", *args]:
            options.add_argument(a)
        options.binary_location = "/usr/bin/chromium"
        super().__init__(webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options), before_load)
        for source in [WATCH, *([before_load] if before_load else [])]:
            self.cdp("Page.addScriptToEvaluateOnNewDocument", source=source)
        if touch:
            # Before the page loads: the program asks the browser for its
            # touch points once, when it starts.
            self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def cdp(self, method, **params):
        return self.driver.execute_cdp_cmd(method, params)

    # Touch, as a phone's screen and keyboard give it.

    def tap(self, x, y, hold=0.0):
        point = [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 0}]
        self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
        if hold:
            time.sleep(hold)
        self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def insert_text(self, text):
        """Text as a touch keyboard commits it: no key events, the text
        inserted into the focused element."""
        self.cdp("Input.insertText", text=text)


class WebKit(Classic):
    name = "webkit"

    def __init__(self, ratio, width, height, before_load):
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service
        if ratio != 1:
            raise ValueError("webkit: ratio 1 only (the X display has one scale)")
        found = sorted(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser"))
        if not found:
            raise RuntimeError("webkit: no MiniBrowser (Debian's libwebkit2gtk-4.1-0)")
        options = Options()
        options.binary_location = found[0]
        options.add_argument("--automation")
        super().__init__(webdriver.WebKitGTK(service=Service("/usr/bin/WebKitWebDriver"), options=options),
                         before_load)
        # The window is sized so that its page is width x height, under
        # the browser's own tool bar.
        self.driver.set_window_rect(0, 0, width, height)
        inner = self.driver.execute_script("return [innerWidth, innerHeight]")
        self.driver.set_window_rect(0, 0, 2 * width - inner[0], 2 * height - inner[1])

    def navigate(self, url):
        # WebDriver classic has no script to run before the page's: these
        # go in once the page has loaded, before the program (which loads
        # its .wasm after that) has started.
        super().navigate(url)
        for source in [WATCH, *([self.before_load] if self.before_load else [])]:
            self.driver.execute_script(source)


class BiDiError(Exception):
    pass


class Firefox(Engine):
    """Firefox ESR, headless, driven through its own WebDriver BiDi."""
    name = "firefox"

    def __init__(self, ratio, width, height, before_load, timeout=60.0):
        import websocket
        self.ratio = ratio
        self.profile = tempfile.mkdtemp(prefix="wr-firefox-")
        self.log = []
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--profile", self.profile,
             "--remote-debugging-port", "0", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        address = self._address(timeout)
        self.ws = websocket.create_connection(address + "/session", suppress_origin=True, timeout=timeout)
        self.next_id = 0
        self.command("session.new", capabilities={})
        self.context = self.command("browsingContext.getTree")["contexts"][0]["context"]
        self.command("browsingContext.setViewport", context=self.context,
                     viewport={"width": width, "height": height}, devicePixelRatio=ratio)
        for source in [WATCH, *([before_load] if before_load else [])]:
            self.command("script.addPreloadScript", functionDeclaration=f"() => {{ {source} }}")

    def _address(self, timeout):
        """The websocket's address, from the line Firefox writes when it
        listens; its other lines are kept for a failure's report."""
        found = {}
        ready = threading.Event()

        def read():
            for line in self.process.stderr:
                self.log = (self.log + [line.rstrip()])[-200:]
                if "WebDriver BiDi listening on " in line and not ready.is_set():
                    found["address"] = line.split("listening on ", 1)[1].strip()
                    ready.set()
            ready.set()
        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(timeout) or "address" not in found:
            self.process.kill()
            raise BiDiError("firefox did not start its WebDriver BiDi:\n" + "\n".join(self.log[-20:]))
        return found["address"]

    def command(self, method, **params):
        """Sends a command and waits for its answer; events met on the way
        are not asked for, and so are none."""
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") != self.next_id:
                continue
            if message.get("type") == "error":
                raise BiDiError(f"{method}: {message.get('error')}: {message.get('message')}")
            return message["result"]

    def navigate(self, url):
        self.command("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def js(self, body, *args):
        wrapper = ("function (args) { const r = (function () {" + body + "\n}).apply(this, JSON.parse(args));"
                   " return r === undefined ? 'null' : JSON.stringify(r); }")
        result = self.command("script.callFunction", functionDeclaration=wrapper, awaitPromise=False,
                              target={"context": self.context},
                              arguments=[{"type": "string", "value": json.dumps(args)}])
        if result["type"] == "exception":
            details = result["exceptionDetails"]
            raise BiDiError(f"script: {details.get('text')}")
        return json.loads(result["result"]["value"])

    def png(self):
        shot = self.command("browsingContext.captureScreenshot", context=self.context, origin="viewport")
        return base64.b64decode(shot["data"])

    def perform(self, actions):
        self.command("input.performActions", context=self.context, actions=actions)

    def quit(self):
        try:
            self.command("browser.close")
        except Exception:
            pass
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}

