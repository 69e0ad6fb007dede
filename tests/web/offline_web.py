#!/usr/bin/env python3
"""The page offline and installed: copies of the browser build served on
127.0.0.1 by a server of this test's own, which it stops to cut the network
and starts again on the same port (the same origin) with another build.

- The icons for installs, drawn from the program's icon (no browser).
- In each engine:
  - the first visit: the service worker keeps exactly the build's files in
    one cache, the bytes the server holds, and the origin keeps nothing
    else; a visit after it asks the server for nothing but the worker;
  - the network cut: the page loads again, its window comes up and a step
    works; what is not the build's is not served;
  - a second build put in place: the next visit runs the first and says
    that a newer one has been fetched, in a note of the page's own beside
    the windows; the visit after runs the second, with only its cache,
    and with the network cut again every file the page is served is the
    second build's;
  - a server caught halfway through copying a third build (its list
    written, one file still the second's): the worker is not taken, and the
    second build stays, whole;
  - (Chromium and Firefox, whose scripts go in before the page's) a newer
    build that takes over while the page still fetches its program: the
    page loads itself again, all of it the newer build's.
- In Chromium only, through its DevTools protocol: the manifest read
  without errors and the page installable; the network cut by Chromium's
  own emulation as well; and the page on an origin that is not secure (a
  host name mapped to 127.0.0.1): it works as without offline use, with
  no worker and no cache, and says nothing.

    offline_web.py BUILD_DIR [ENGINE...]    (default: chromium firefox webkit)

WebKit runs on the X display in DISPLAY. Every wait has a time limit.
"""

import hashlib
import http.server
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import page as pg  # noqa: E402  (first: it finds the shared drivers' module)
import driving  # noqa: E402
from driving import TITLE, Failure, check, step, wait_for  # noqa: E402
from PIL import Image  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
MAKE_OFFLINE = os.path.join(ROOT, "packaging", "web", "make-offline.py")
ICON_16 = os.path.join(ROOT, "data", "icons", "hicolor", "16x16", "apps",
                       "io.github.wiener_rosenblueth.WienerRosenblueth.png")
WORKER = "service-worker.js"
LOST_WATCH = "the page lost its watch on errors"
NOTE = "Загружена новая версия программы. Она запустится, когда вы обновите страницу."
driving.TIMEOUT, driving.POLL = 30.0, 0.2


# ------------------------------------------------------------ the builds

def digests(folder):
    """The build's files (what the worker is to keep) with their SHA-256."""
    out = {}
    for name in sorted(os.listdir(folder)):
        if name != WORKER and not name.endswith(".zip"):
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = hashlib.sha256(f.read()).hexdigest()
    return out


def make_builds(build, work):
    """The builds in work: a, the build as it is; b, a newer one (its
    page and licence changed, its worker made again by the build's own
    step); c, one caught halfway through being copied over b (its worker
    written, its licence still b's); d, another newer than b."""
    a = os.path.join(work, "a")
    shutil.copytree(build, a, ignore=shutil.ignore_patterns("*.zip"))

    made = []

    def derive(name, source):
        folder = os.path.join(work, name)
        shutil.copytree(source, folder)
        with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
            text = f.read()
        check("<head>" in text, "the page has no <head>")
        with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
            f.write(text.replace("<head>", f'<head>\n  <meta name="wr-build" content="{name}">', 1))
        with open(os.path.join(folder, "COPYING.txt"), "a", encoding="utf-8") as f:
            f.write(f"\n(build {name})\n")
        subprocess.run([sys.executable, MAKE_OFFLINE, folder], check=True)
        # The changed files dated seconds apart from every other build's: a
        # server answers a browser's "changed since?" to the second.
        made.append(name)
        later = time.time() + 10 * len(made)
        for changed in ("index.html", "COPYING.txt", WORKER):
            os.utime(os.path.join(folder, changed), (later, later))
        return folder

    b = derive("b", a)
    c = derive("c", b)
    shutil.copyfile(os.path.join(b, "COPYING.txt"), os.path.join(c, "COPYING.txt"))
    check(digests(a) != digests(b), "the two builds have the same files")
    return a, b, c, derive("d", b)


class Listener(http.server.ThreadingHTTPServer):
    """Keeps its connections, so that stopping ends them too: a browser
    opens connections ahead of its requests, and one left open would still
    be answered from the folder served before."""

    def __init__(self, *args):
        self.connections = set()
        super().__init__(*args)

    def get_request(self):
        connection, address = super().get_request()
        self.connections.add(connection)
        return connection, address

    def shutdown_request(self, request):
        self.connections.discard(request)
        super().shutdown_request(request)

    def stop(self):
        self.shutdown()
        self.server_close()
        for connection in list(self.connections):
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            connection.close()


class Server:
    """A static server of one folder on 127.0.0.1 at a port of its own, kept
    while it is stopped and started again; it notes the paths asked for."""

    def __init__(self):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        self.port = s.getsockname()[1]
        s.close()
        self.root, self.httpd, self.asked = None, None, []

    def start(self, root):
        self.root = root
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=server.root, **kwargs)

            def send_head(self):
                server.asked.append(urllib.parse.urlsplit(self.path).path)
                return super().send_head()

            def log_message(self, *args):
                pass

        self.httpd = Listener(("127.0.0.1", self.port), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        if self.httpd:
            self.httpd.stop()
            self.httpd = None


# ------------------------------------------------------------ in the page

ASYNC = """
const key = arguments[0];
const store = globalThis.wrAsync ??= {};
store[key] = null;
(async () => { %s })().then(value => { store[key] = { value }; },
                            e => { store[key] = { error: String(e?.stack ?? e) }; });
"""
calls = [0]


def run_async(page, body, what, *args, timeout=60.0):
    """body run as an async function's in the page, arguments[1:] its args
    (every engine's script call here returns at once: the result is waited
    for)."""
    calls[0] += 1
    key = str(calls[0])
    page.js(ASYNC % body, key, *args)
    result = wait_for(what, lambda: page.js("return globalThis.wrAsync?.[arguments[0]] ?? null", key),
                      timeout=timeout)
    if "error" in result:
        raise Failure(f"{what}: {result['error']}")
    return result.get("value")


HEX = "const hex = b => Array.from(new Uint8Array(b), x => x.toString(16).padStart(2, '0')).join('');"

# What the origin keeps: every cache with its files' SHA-256, and any other
# storage the page could use.
KEPT = HEX + """
const out = { caches: {}, local: localStorage.length, session: sessionStorage.length,
              databases: (await indexedDB.databases?.() ?? []).map(d => d.name) };
for (const name of await caches.keys()) {
  const cache = await caches.open(name), files = {};
  for (const request of await cache.keys()) {
    const body = await (await cache.match(request)).arrayBuffer();
    files[request.url] = hex(await crypto.subtle.digest('SHA-256', body));
  }
  out.caches[name] = files;
}
return out;
"""

# Every file of the build as the page is served it now.
SERVED = HEX + """
const out = {};
for (const name of arguments[1]) {
  const response = await fetch(name);
  out[name] = response.ok ? hex(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()))
                          : String(response.status);
}
return out;
"""

# The service worker taking the page's files: its registration's state.
WORKERS = """
const r = await navigator.serviceWorker.getRegistration();
return r ? { active: r.active?.state ?? null, waiting: !!r.waiting, installing: !!r.installing,
             controlled: !!navigator.serviceWorker.controller } : null;
"""

# A check for a newer worker, waited for to its end: installed or not.
UPDATE = """
const r = await navigator.serviceWorker.getRegistration();
await r.update();
const w = r.installing;
if (w)
  await new Promise(done => {
    const ended = () => { if (w.state !== 'installing') done(); };
    w.addEventListener('statechange', ended);
    ended();
  });
return { installed: w?.state ?? null, waiting: !!r.waiting, active: r.active?.state ?? null };
"""


# The status bar's first panel, as Qt mirrors it in the page for a screen
# reader: the step count after the medium's first step.
FIRST_PANEL = """
const host = document.getElementById('qt-shadow-container').shadowRoot;
const bar = host.querySelector('[role=status][aria-label="Строка состояния"]');
const panel = bar && host.getElementById((bar.getAttribute('aria-owns') ?? '').split(' ')[0]);
return panel ? panel.textContent : null;"""


def a_step_works(p):
    """The medium dialog confirmed with its defaults, then a step: the
    status bar counts it."""
    p.press("среда")
    dialog = wait_for("the medium dialog", lambda: p.window(pg.MEDIUM))
    p.click_in(dialog, pg.MEDIUM_OK)
    wait_for("the medium dialog to close", lambda: not p.window(pg.MEDIUM))
    p.press("step")
    wait_for("the status bar to count 1 step", lambda: p.js(FIRST_PANEL) == "time=1")


# With "hold-program" in its address, build b's page holds its program's
# fetch until another worker takes over: a newer build that comes while the
# page is still loading.
HOLD = """
(() => {
  if (!location.search.includes('hold-program'))
    return;
  const fetchFromPage = globalThis.fetch;
  globalThis.fetch = function (resource, ...rest) {
    if (String(resource).endsWith('.wasm') && document.querySelector('meta[name=wr-build]')?.content === 'b')
      return new Promise(taken => navigator.serviceWorker.addEventListener('controllerchange', taken, { once: true }))
        .then(() => fetchFromPage.call(this, resource, ...rest));
    return fetchFromPage.call(this, resource, ...rest);
  };
})();
"""


class Session:
    def __init__(self, engine, builds):
        self.engine_name = engine
        self.a, self.b, self.c, self.d = builds
        self.server = Server()
        self.url = f"http://127.0.0.1:{self.server.port}/"
        # WebKit's scripts go in only after a load (engines.py): too late to hold.
        self.holds = engine != "webkit"
        self.page = pg.Page(1, engine=engine, before_load=HOLD if self.holds else None)
        self.chromium = engine == "chromium"

    def quit(self):
        self.server.stop()
        self.page.quit()

    def js(self, script, *args):
        return self.page.js(script, *args)

    def build(self):
        """Which build the page is: the mark of the derived ones, "a" for none."""
        return self.js("return document.querySelector('meta[name=wr-build]')?.content ?? 'a'")

    def open(self):
        """The page loaded, its window up, and no errors reported."""
        self.page.open(self.url)
        errors = self.page.errors()
        if self.engine_name == "webkit" and errors == [LOST_WATCH]:
            # WebKit's scripts go in after a load (engines.py): a page that
            # loaded itself again has none.
            print("   (webkit: the page loaded itself again, its errors unwatched)", flush=True)
            return
        check(not errors, f"the page reported errors: {errors[:5]}")

    def expect_kept(self, folder, what):
        """The origin keeps one cache, holding exactly folder's build, and
        nothing else; returns the cache's name."""
        kept = run_async(self.page, KEPT, "what the origin keeps")
        check(kept["local"] == 0 and kept["session"] == 0 and not kept["databases"],
              f"the origin keeps more than the cache: {kept!r}")
        caches = kept["caches"]
        check(len(caches) == 1, f"{what}: the origin holds the caches {sorted(caches)}")
        (name, files), = caches.items()
        expected = {self.url + n: d for n, d in digests(folder).items()}
        missing = sorted(set(expected) - set(files))
        extra = sorted(set(files) - set(expected))
        wrong = sorted(u for u in set(files) & set(expected) if files[u] != expected[u])
        check(not missing and not extra and not wrong,
              f"{what}: the cache {name!r} lacks {missing}, has more {extra}, other bytes in {wrong}")
        return name

    def cut(self):
        """The network cut: the server stopped, and in Chromium its own
        emulation of no network too."""
        self.server.stop()
        if self.chromium:
            self.page.engine.cdp("Network.enable")
            self.page.engine.cdp("Network.emulateNetworkConditions", offline=True, latency=0,
                                 downloadThroughput=-1, uploadThroughput=-1)

    def restore(self, folder):
        if self.chromium:
            self.page.engine.cdp("Network.emulateNetworkConditions", offline=False, latency=0,
                                 downloadThroughput=-1, uploadThroughput=-1)
        self.server.start(folder)

    def note(self):
        """The page's note of a newer build, and whether it lies clear of
        every one of the program's windows."""
        return self.js("""
            const note = document.getElementById('update');
            const r = note.getBoundingClientRect();
            const host = document.getElementById('qt-shadow-container').shadowRoot;
            const clear = [...host.querySelectorAll('.qt-window')].every(w => {
                const q = w.getBoundingClientRect();
                return q.width === 0 || r.right <= q.left || q.right <= r.left
                       || r.bottom <= q.top || q.bottom <= r.top;
            });
            return { text: note.querySelector('span')?.textContent ?? note.textContent,
                     shown: r.width > 0 && r.bottom <= innerHeight && r.right <= innerWidth, clear };""")

    def run(self):
        name = self.engine_name
        with step(f"{name}: the first visit; the worker keeps the build's files, and only those"):
            self.server.start(self.a)
            self.open()
            check(self.js("return isSecureContext"), "127.0.0.1 is no secure origin to the page")
            wait_for("the worker active", lambda: (run_async(self.page, WORKERS, "the worker") or {})
                     .get("active") == "activated")
            first = self.expect_kept(self.a, "after the first visit")

        with step(f"{name}: a visit with the network: the page's files come from the cache"):
            self.server.asked.clear()
            self.open()
            workers = run_async(self.page, WORKERS, "the worker")
            check(workers["controlled"], f"the page is not served by its worker: {workers!r}")
            asked = set(self.server.asked)
            check(asked <= {"/" + WORKER}, f"the server was asked for {sorted(asked)}")
            if self.chromium:
                errors = self.page.engine.cdp("Page.getInstallabilityErrors")["installabilityErrors"]
                check(not errors, f"not installable: {errors}")
                manifest = self.page.engine.cdp("Page.getAppManifest")
                check(not manifest.get("errors"), f"the manifest's errors: {manifest.get('errors')}")
                # As Chromium took it, and as the page's folder has it.
                parsed = manifest.get("manifest", {})
                check(parsed.get("name") == TITLE and parsed.get("display") in ("standalone", "kStandalone"),
                      f"the manifest as read: {parsed!r}")
                with open(os.path.join(self.a, "manifest.webmanifest"), encoding="utf-8") as f:
                    check(json.loads(manifest["data"]) == json.load(f), "the manifest read is not the build's")

        with step(f"{name}: the network cut: the page loads, its window comes up, a step works"):
            self.cut()
            self.open()
            a_step_works(self.page)
            check(self.build() == "a", f"the page is build {self.build()}")
            other = run_async(self.page, """
                try { const r = await fetch('not-of-the-build.txt'); return 'served: ' + r.status; }
                catch (e) { return 'failed'; }""", "a file not of the build")
            check(other == "failed", f"a file not of the build was {other}")

        with step(f"{name}: a newer build put in place: the next visit runs the old one and says so"):
            self.restore(self.b)
            self.open()
            check(self.build() == "a", f"the page is build {self.build()}, not the one in use")
            try:
                note = wait_for("the note of a newer build", lambda: (lambda n: n["text"] and n)(self.note()),
                                timeout=60)
            except Failure as e:
                raise Failure(f"{e}; the worker: {run_async(self.page, WORKERS, 'the worker')!r}, "
                              f"the server was asked for {sorted(set(self.server.asked))}")
            check(note["text"] == NOTE and note["shown"], f"the note reads {note!r}")
            check(note["clear"], "the note covers a window of the program")

        with step(f"{name}: the visit after runs the newer build, which alone is kept"):
            self.open()
            check(self.build() == "b", f"the page is build {self.build()}")
            second = self.expect_kept(self.b, "after the newer build")
            check(second != first, f"both builds' caches are named {first!r}")
            a_step_works(self.page)

        with step(f"{name}: the network cut again: every file the page is served is the newer build's"):
            self.cut()
            self.open()
            check(self.build() == "b", f"the page is build {self.build()}")
            expected = digests(self.b)
            served = run_async(self.page, SERVED, "the build's files", sorted(expected), timeout=120)
            wrong = sorted(n for n in expected if served[n] != expected[n])
            check(not wrong, f"not the newer build's: {wrong}")

        with step(f"{name}: a server halfway through a copy: that build is not taken"):
            self.restore(self.c)
            self.open()
            update = run_async(self.page, UPDATE, "a check for a newer worker", timeout=120)
            check(update["installed"] in ("redundant", None) and not update["waiting"]
                  and update["active"] == "activated", f"the worker of the mixed files: {update!r}")
            check(not self.note()["text"], "the page says a newer build is ready")
            self.open()
            check(self.build() == "b", f"the page is build {self.build()}")
            self.expect_kept(self.b, "after the mixed build")

        if not self.holds:
            return
        with step(f"{name}: a newer build taking over while the page fetches its program: the page loads again"):
            self.server.stop()
            self.server.start(self.d)
            self.page.open(self.url + "?hold-program")
            errors = self.page.errors()
            check(not errors, f"the page reported errors: {errors[:5]}")
            how = self.js("return performance.getEntriesByType('navigation')[0].type")
            check(self.build() == "d" and how == "reload", f"the page is build {self.build()}, by {how}")
            self.expect_kept(self.d, "after the newer build took over")


def check_icons(build):
    """The icons the manifest names are its declared sizes, and each is the
    program's own: every one of the icon's 16 x 16 cells, sampled at its
    middle, has the colour of the 16-pixel icon's pixel (a maskable one has
    two more cells of the spiral on each side)."""
    with open(os.path.join(build, "manifest.webmanifest"), encoding="utf-8") as f:
        manifest = json.load(f)
    check(manifest.get("display") == "standalone" and manifest.get("name") == TITLE
          and manifest.get("short_name"), f"the manifest: {manifest!r}")
    source = Image.open(ICON_16).convert("RGB")
    purposes = set()
    for icon in manifest["icons"]:
        size = int(icon["sizes"].split("x")[0])
        image = Image.open(os.path.join(build, icon["src"])).convert("RGB")
        check(image.size == (size, size), f"{icon['src']} is {image.size}, not {icon['sizes']}")
        margin = 2 if icon.get("purpose") == "maskable" else 0
        cell = size / (16 + 2 * margin)
        for y in range(16):
            for x in range(16):
                at = (int((x + margin + 0.5) * cell), int((y + margin + 0.5) * cell))
                check(image.getpixel(at) == source.getpixel((x, y)),
                      f"{icon['src']}: cell ({x}, {y}) is {image.getpixel(at)}, the icon's {source.getpixel((x, y))}")
        purposes |= {(size, icon.get("purpose", "any"))}
    check({(192, "any"), (512, "any"), (512, "maskable")} <= purposes, f"the manifest's icons: {purposes}")


def insecure_origin(build):
    """Chromium on http://offline.test (mapped to 127.0.0.1): not a secure
    origin, so no worker and no cache; the page works and says nothing."""
    server = Server()
    server.start(build)
    page = pg.Page(1, args=[f"--host-resolver-rules=MAP offline.test 127.0.0.1:{server.port}"])
    try:
        page.open(f"http://offline.test:{server.port}/")
        state = page.js("""return { secure: isSecureContext, workers: 'serviceWorker' in navigator,
                                    caches: typeof caches, note: document.getElementById('update').textContent,
                                    status: document.getElementById('status').hidden };""")
        check(state == {"secure": False, "workers": False, "caches": "undefined", "note": "", "status": True},
              f"the page on an origin that is not secure: {state!r}")
        errors = page.errors()
        check(not errors, f"the page reported errors: {errors[:5]}")
        a_step_works(page)
        check(page.window(TITLE), "the main window went away")
    finally:
        page.quit()
        server.stop()


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: offline_web.py BUILD_DIR [ENGINE...]")
    build, engines = sys.argv[1], sys.argv[2:] or ["chromium", "firefox", "webkit"]
    started = time.monotonic()
    work = tempfile.mkdtemp(prefix="wr-offline-")
    session = None
    try:
        with step("the icons for installs: their sizes, drawn from the program's icon"):
            check_icons(build)
        builds = make_builds(build, work)
        for engine in engines:
            session = Session(engine, builds)
            session.run()
            session.quit()
            session = None
        if "chromium" in engines:
            with step("chromium: an origin that is not secure: the page as without offline use, silent"):
                insecure_origin(builds[0])
    except Exception as e:
        kind = "" if isinstance(e, Failure) else f"{type(e).__name__}: "
        print(f"offline-web: FAILED in step '{driving.current_step}': {kind}{e}", file=sys.stderr, flush=True)
        if session:
            try:
                session.page.save_failure(f"web-offline-{session.engine_name}", "offline-web")
            except Exception:
                pass   # the page itself may be what failed
        return 1
    finally:
        if session:
            session.quit()
        shutil.rmtree(work, ignore_errors=True)
    print(f"offline-web: passed in {time.monotonic() - started:.1f} s", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
