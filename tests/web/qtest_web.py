#!/usr/bin/env python3
"""The program's Qt tests built for the browser, each run as the program of
a page (qtest.html) served on 127.0.0.1 in Debian's Chromium, headless, on
Qt's own platform there: prints each test's report and fails when a test
fails or its program stops.

    qtest_web.py URL TEST...

URL: where the folder holding qtest.html, qtloader.js and the tests' .js and
.wasm is served. WR_QTEST_TIMEOUT: the seconds one test may take (300).
"""

import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

TIMEOUT = float(os.environ.get("WR_QTEST_TIMEOUT", "300"))

url, tests = sys.argv[1].rstrip("/"), sys.argv[2:]
failed = []
for test in tests:
    options = Options()
    for a in ["--headless=new", "--no-sandbox", "--window-size=1280,900", "--disable-gpu",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              "--no-first-run"]:
        options.add_argument(a)
    options.binary_location = "/usr/bin/chromium"
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    started = time.monotonic()
    shown = 0
    result = None
    try:
        browser.get(f"{url}/qtest.html?{test}")
        while time.monotonic() - started < TIMEOUT:
            state = browser.execute_script("return globalThis.wrTest ?? null")
            if state:
                for line in state["output"][shown:]:
                    print(line, flush=True)
                shown = len(state["output"])
                if state["exitCode"] is not None or state["ended"] is not None:
                    result = state
                    break
            time.sleep(0.2)
    finally:
        browser.quit()
    seconds = time.monotonic() - started
    if result is None:
        failed.append(f"{test}: no end after {TIMEOUT:.0f} s")
    elif result["exitCode"] != 0:
        failed.append(f"{test}: exit code {result['exitCode']}, {result['ended']}")
    print(f"-- {test}: {'passed' if result and result['exitCode'] == 0 else 'FAILED'} in {seconds:.1f} s",
          flush=True)
for f in failed:
    print("qtest-web: " + f, file=sys.stderr)
sys.exit(1 if failed else 0)
