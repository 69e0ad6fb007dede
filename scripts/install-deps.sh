#!/usr/bin/env bash
# Installs the Debian packages the project needs, if any is missing. The same
# names on Debian 12 and 13: no package here may carry a version one lacks.
#
#   bash scripts/install-deps.sh [--windows] [--web]
set -euo pipefail

packages=(cmake g++ ninja-build qt6-base-dev qt6-qpa-plugins libgtest-dev libbenchmark-dev
          # Qt's own texts (context menus and the like) in Russian
          qt6-translations-l10n
          # the step's SIMD code, chosen at run time
          libhwy-dev
          xvfb xauth fonts-dejavu-core fonts-liberation2
          # the end-to-end run: input, accessibility bus, screenshots
          xdotool at-spi2-core dbus python3-pyatspi python3-xlib
          # ... under a window manager, and on Wayland (headless weston and its screenshots)
          openbox weston qt6-wayland python3-pil
          # fuzzing the number-entry rules: the release's own clang with its fuzzer runtime
          clang libclang-rt-dev
          # checking the install and the Debian package
          desktop-file-utils appstream lintian dpkg-dev file binutils
          # hardening-check, for the packaged program's build flags
          devscripts
          # the tests in a clean system of another Debian release
          debootstrap
          # a locale whose decimal point is a comma, made below, for the
          # number-entry tests
          locales)
# With --windows, also what the Windows build and its tests need: MinGW-w64
# with posix threads, the tools to fetch and unpack Debian's sources, NSIS for
# the installer, Wine to run the tests and the program, and what checks the
# .exe files.
# With --web, what the browser build and its tests need: Debian's emscripten
# (and with it node), the sources' tools, and the three engines the page is
# tested in: Chromium through chromedriver, Firefox ESR through its own
# WebDriver BiDi (a websocket; no geckodriver), and WebKitGTK's MiniBrowser
# through WebKitWebDriver on a virtual X display.
for arg in "$@"; do
  case $arg in
    --windows)
      packages+=(g++-mingw-w64-x86-64-posix dpkg-dev googletest nsis wine wine64 python3-pefile unzip
                 # the faces Windows has that Wine does not bring itself (Tahoma, MS Sans Serif)
                 fonts-wine) ;;
    --web)
      packages+=(emscripten nodejs dpkg-dev googletest chromium chromium-driver python3-selenium unzip
                 firefox-esr python3-websocket webkitgtk-webdriver
                 # the download's size with brotli, for the benchmarks
                 brotli
                 # the page's icons for its installs, drawn at build time
                 python3-pil) ;;
    *) echo "usage: $0 [--windows] [--web]" >&2; exit 2 ;;
  esac
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
# The tests read numbers through the C library under a locale whose decimal
# point is a comma, as on a Russian desktop. Listed in /etc/locale.gen, so
# that the locales package's own runs of locale-gen keep it.
if ! grep -qx 'ru_RU\.utf8' <<<"$(locale -a 2>/dev/null)"; then
  echo "Generating the locale ru_RU.UTF-8"
  if ! grep -qx 'ru_RU\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    if grep -qx '# *ru_RU\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
      $sudo sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)$/\1/' /etc/locale.gen
    else
      echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
  fi
  $sudo locale-gen --keep-existing
fi
