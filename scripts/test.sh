#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the unit,
# GUI and soak tests, the end-to-end runs in a real X window (bare and under a
# window manager) and on Wayland, the install and
# package checks, the benchmarks, the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run. Ends with one line
# that says what ran; any failure stops it with a non-zero status.
#
#   bash scripts/test.sh [--no-bench] [--no-fuzz | --brief-fuzz] [--no-windows] [--no-web] [--full] [--deps-only]
#
# Last, the cross builds, both from Debian 13's own sources: the Windows
# program, packed as an installer and a portable ZIP and tested under Wine
# (scripts/build-windows.sh, scripts/test-windows.sh), and the program in the
# browser, tested under node and in headless Chromium (scripts/build-web.sh,
# scripts/test-web.sh). Qt for each is built once into a cache on the
# machine: on Debian 13 in the background while the Linux parts run; on
# Debian 12 both parts run at the end, in a clean Debian 13 made for them
# (as root).
#
# --no-bench, --no-fuzz, --no-windows and --no-web leave out the benchmarks,
# the fuzzing, the Windows part and the browser part; --brief-fuzz builds the fuzz target with the
# release's clang and fuzzes for 10 s (FUZZ_SECONDS, when set, says
# otherwise), enough to show that it builds and runs there (the run in a
# second Debian release does that, and leaves out the rest, since it would
# say nothing new there); --full runs every part, whatever came before it;
# --deps-only installs the packages the others ask for, and stops there.
set -euo pipefail
cd "$(dirname "$0")/.."

bench=1 fuzz=1 fuzz_seconds=${FUZZ_SECONDS:-60} windows=1 web=1 deps_only=0
for arg in "$@"; do
  case $arg in
    --no-bench) bench=0 ;;
    --no-fuzz) fuzz=0 ;;
    --brief-fuzz) fuzz=1 fuzz_seconds=${FUZZ_SECONDS:-10} ;;
    --no-windows) windows=0 ;;
    --no-web) web=0 ;;
    --full) bench=1 fuzz=1 fuzz_seconds=${FUZZ_SECONDS:-60} windows=1 web=1 ;;
    --deps-only) deps_only=1 ;;
    *) echo "usage: $0 [--no-bench] [--no-fuzz | --brief-fuzz] [--no-windows] [--no-web] [--full] [--deps-only]" >&2; exit 2 ;;
  esac
done

started=$SECONDS
ran=()
on_trixie=0
[ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = trixie ] && on_trixie=1
# One shell command that runs the commands given, one after the other, while they succeed.
all_of() { local out="" c; for c in "$@"; do out+="${out:+ && }$c"; done; echo "$out"; }

# (The browser's benchmarks run with the others: --no-bench leaves them out.)

cross=()
((windows)) && cross+=(--windows)
((web)) && cross+=(--web)
if ((deps_only)); then
  ((on_trixie)) || cross=()
  bash scripts/install-deps.sh "${cross[@]}"
  exit 0
fi
if ((${#cross[@]} && on_trixie)); then
  bash scripts/install-deps.sh "${cross[@]}"
  # Qt for Windows and for the browser take long to build the first time:
  # they start now, one after the other, at the lowest priority, and use
  # what the Linux parts leave of the processors.
  mkdir -p build-windows
  # (a process group of its own, so that a failure here ends all of it)
  # A new session is a scheduling group of its own, which would share the
  # processors equally with the tests whatever its nice value: the group is
  # set to the lowest priority too, from inside it, once it exists.
  setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 bash -c "$1"' deps \
    "bash scripts/cross-deps.sh ${cross[*]}" >build-windows/deps.log 2>&1 &
  deps_pid=$!
  trap 'kill -- -$deps_pid 2>/dev/null || true' EXIT
else
  bash scripts/install-deps.sh
fi
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# How many tests ctest ran in the build folder given, from its last log.
ctest_count() { grep -c '^[0-9]*/[0-9]* Testing:' "$1/Testing/Temporary/LastTest.log" || true; }

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure
ran+=("ctest ($(ctest_count build) tests)")
# The soak draws a new seed each run; this is how to replay it.
grep -o 'soak: WR_SOAK_SEED=[0-9]* WR_SOAK_ACTIONS=[0-9]*' build/Testing/Temporary/LastTest.log \
  | sed 's/^soak: /soak seed, to replay: /' || true

echo "== End-to-end, in a real X window: bare and under openbox"
bash tests/e2e/run.sh build/src/app/wiener-rosenblueth
bash tests/e2e/run.sh --wm openbox build/src/app/wiener-rosenblueth
ran+=("end-to-end bare and under openbox")

echo "== On Wayland: headless weston, driven through the accessibility bus"
bash tests/wayland/run.sh build/src/app/wiener-rosenblueth
ran+=("Wayland")

echo "== Every window within a 1024 × 600 screen, frame included, under openbox"
bash tests/e2e/run.sh --wm openbox --screen 1024x600 --fit build/src/app/wiener-rosenblueth
ran+=("1024 × 600 fit")

echo "== Install and package"
bash scripts/check-install.sh build
ran+=("install and package")

if ((bench)); then
  echo "== Benchmarks"
  build/bench/bench_model --benchmark_min_time=0.2
  build/bench/bench_app --benchmark_min_time=0.2 2>&1 | grep -v 'propagateSizeHints'
  bash scripts/bench-app-xcb.sh build
  bash scripts/bench-app-wayland.sh build
  ran+=("benchmarks")
fi

echo "== Sanitizers"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWR_SANITIZE=ON -DWR_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure
ran+=("sanitizer ctest ($(ctest_count build-asan) tests)")

if ((fuzz)); then
  echo "== Fuzzing"
  FUZZ_SECONDS=$fuzz_seconds bash tests/fuzz/run.sh
  ran+=("fuzzing (${fuzz_seconds} s)")
fi

if ((${#cross[@]} && on_trixie)); then
  echo "== Qt and the rest for the cross builds (build-windows/deps.log)"
  if ! wait "$deps_pid"; then
    tail -n 40 build-windows/deps.log >&2
    echo "test: building the cross builds' dependencies failed" >&2
    exit 1
  fi
  trap - EXIT
  grep ' deps: ' build-windows/deps.log | tail -n 6
  web_pid=""
  if ((windows)); then
    echo "== Windows: the installer and the portable ZIP"
    bash scripts/build-windows.sh
    if ((web)); then
      # The Windows tests mostly wait on Wine and its windows: the browser's
      # build uses what they leave of the processors, at the lowest priority
      # (as above), in a process group that a failure here ends.
      echo "== In the browser: built beside the Windows tests (build-web-work/build.log)"
      mkdir -p build-web-work
      setsid bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 bash scripts/build-web.sh' \
        >build-web-work/build.log 2>&1 </dev/null &
      web_pid=$!
      trap 'kill -- -$web_pid 2>/dev/null || true' EXIT
    fi
    WR_E2E_ORACLE=build/tests/e2e/model_oracle bash scripts/test-windows.sh
  fi
  if ((web)); then
    echo "== In the browser"
    if [ -n "$web_pid" ]; then
      if ! wait "$web_pid"; then
        tail -n 60 build-web-work/build.log >&2
        echo "test: the browser's build failed (build-web-work/build.log)" >&2
        exit 1
      fi
      trap - EXIT
      grep '^build-web: ' build-web-work/build.log
    else
      bash scripts/build-web.sh
    fi
    bash scripts/test-web.sh
    if ((bench)); then bash scripts/bench-web.sh; fi
  fi
elif ((${#cross[@]})); then
  echo "== Windows and the browser, from Debian 13's Qt: built and tested in a clean Debian 13"
  parts=()
  ((windows)) && parts+=("bash scripts/build-windows.sh && bash scripts/test-windows.sh")
  web_part="bash scripts/build-web.sh && bash scripts/test-web.sh"
  ((bench)) && web_part+=" && bash scripts/bench-web.sh"
  ((web)) && parts+=("$web_part")
  bash scripts/on-debian13.sh bash -c "$(all_of "${parts[@]}")"
fi
if ((windows)); then
  ran+=("Windows under Wine ($(cat build-windows/tests-run-under-wine) tests; upgrade, installer, ZIP)")
fi
if ((web)); then
  web_ran="in the browser (node; Qt tests in headless Chromium; the page in Chromium, Firefox and WebKit"
  web_ran+=", at ratios 1, 1.25, 1.5 and 2, by touch, a soak, and its accessibility tree"
  ((bench)) && web_ran+="; its benchmarks"
  ran+=("$web_ran)")
fi

release=$(. /etc/os-release && echo "$PRETTY_NAME")
qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/[-+].*//' || true)
summary=$(printf '%s, ' "${ran[@]}")
echo "== All passed on $release, Qt ${qt:-?}, in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s: ${summary%, }"
