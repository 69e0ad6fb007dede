#!/usr/bin/env python3
"""The program's Qt tests built for the browser, each run as the program of
a page (qtest.html) served on 127.0.0.1 in Debian's Chromium, headless, on
Qt's own platform there, two at a time: prints each test's report and fails
when a test fails or its program stops.

    qtest_web.py URL TEST...

URL: where the folder holding qtest.html, qtloader.js and the tests' .js and
.wasm is served. WR_QTEST_TIMEOUT: the seconds one test may take (300).
"""

import concurrent.futures
import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

TIMEOUT = float(os.environ.get("WR_QTEST_TIMEOUT", "300"))

url, tests = sys.argv[1].rstrip("/"), sys.argv[2:]


def run(test):
    """Runs one test in a browser of its own; returns its report's lines and
    what failed (None when it passed)."""
    options = Options()
    for a in ["--headless=new", "--no-sandbox", "--window-size=1280,900", "--disable-gpu",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--no-first-run"]:
        options.add_argument(a)
    options.binary_location = "/usr/bin/chromium"
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    started = time.monotonic()
    state = None
    try:
        browser.get(f"{url}/qtest.html?{test}")
        while time.monotonic() - started < TIMEOUT:
            state = browser.execute_script("return globalThis.wrTest ?? null")
            if state and (state["exitCode"] is not None or state["ended"] is not None):
                break
            time.sleep(0.2)
    finally:
        browser.quit()
    seconds = time.monotonic() - started
    lines = list(state["output"]) if state else []
    if not state or (state["exitCode"] is None and state["ended"] is None):
        failure = f"{test}: no end after {TIMEOUT:.0f} s"
    elif state["exitCode"] != 0:
        failure = f"{test}: exit code {state['exitCode']}, {state['ended']}"
    else:
        failure = None
    lines.append(f"-- {test}: {'FAILED' if failure else 'passed'} in {seconds:.1f} s")
    return lines, failure


# Two at a time, each report printed whole when its test ends.
failed = []
with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
    for lines, failure in pool.map(run, tests):
        print("\n".join(lines), flush=True)
        if failure:
            failed.append(failure)
for f in failed:
    print("qtest-web: " + f, file=sys.stderr)
sys.exit(1 if failed else 0)
