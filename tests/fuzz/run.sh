#!/usr/bin/env bash
# Builds the fuzz target of the number-entry rules (the release's clang,
# libFuzzer, ASan and UBSan; packages clang and libclang-rt-dev, which holds
# the fuzzer runtime) through the "fuzz" CMake preset into build-fuzz/ and runs it for a
# bounded time over a scratch copy of the seed corpus. Exits non-zero on any
# crash, sanitizer report or reading that disagrees with the tests' own
# reading of the rules.
#   FUZZ_SECONDS  how long to run (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=$top/build-fuzz
seconds=${FUZZ_SECONDS:-60}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ not found (install clang and libclang-rt-dev)" >&2
    exit 1
fi

cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# libFuzzer adds what it finds to the first corpus folder: give it a copy,
# so the seeds in the repository stay as they are.
rm -rf "$out/corpus" "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*
mkdir -p "$out/corpus"
cp "$here"/corpus/* "$out/corpus/"

echo "== Fuzzing the entry rules for ${seconds}s"
"$out/tests/fuzz/fuzz_entry" -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -dict="$here/entry.dict" -artifact_prefix="$out/" -print_final_stats=1 \
    "$out/corpus"
