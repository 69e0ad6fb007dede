#!/usr/bin/env bash
# Builds the fuzz target of the number-entry rules with clang, libFuzzer, ASan
# and UBSan (packages clang-14 and libclang-rt-14-dev, which holds the fuzzer
# runtime) into build-fuzz/ and runs it for a bounded time over a scratch
# copy of the seed corpus. Exits non-zero on any crash, sanitizer report or
# reading that disagrees with the target's own reading of the rules.
#   FUZZ_SECONDS  how long to run (default 60)
#   FUZZ_BUILD    where to build and run (default build-fuzz at the top)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=${FUZZ_BUILD:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
    echo "fuzz: clang++ not found (install clang-14 and libclang-rt-14-dev)" >&2
    exit 1
fi

mkdir -p "$out"
"$cxx" -std=c++20 -g -O1 -Wall -Wextra -Werror -ffp-contract=off \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    -I"$top/src/model" "$here/fuzz_entry.cpp" "$top/src/model/Entry.cpp" -o "$out/fuzz_entry"

# libFuzzer adds what it finds to the first corpus folder: give it a copy,
# so the seeds in the repository stay as they are.
rm -rf "$out/corpus" "$out"/crash-* "$out"/leak-* "$out"/timeout-* "$out"/oom-*
mkdir -p "$out/corpus"
cp "$here"/corpus/* "$out/corpus/"

echo "== Fuzzing the entry rules for ${seconds}s"
"$out/fuzz_entry" -max_total_time="$seconds" -max_len=1024 -timeout=10 \
    -dict="$here/entry.dict" -artifact_prefix="$out/" -print_final_stats=1 \
    "$out/corpus"
