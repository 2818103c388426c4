#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (under AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each of them for a bounded time. Any finding fails the run;
# the input that caused it is kept in build/fuzz/findings/<target>/ and can be replayed with
# build/fuzz/fuzz_<target> <file>.
#   scripts/fuzz.sh          20 seconds per target, as ./test.sh runs it
#   scripts/fuzz.sh 600      ten minutes per target, for a longer search
# The committed seeds in fuzz/corpus/<target>/ are read, never written; what a run learns goes
# to build/fuzz/corpus/<target>/ and helps the next run on the same machine.
# MORVANTEL_FUZZ_BUILD chooses another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${MORVANTEL_FUZZ_BUILD:-build/fuzz}

# Warnings are shown but not fatal here: clang warns about things that GCC, which CI builds
# with warnings as errors, does not, and a fuzzing run should not stop at them.
CC=${CC_FUZZ:-clang-14} CXX=${CXX_FUZZ:-clang++-14} \
    cmake -S fuzz -B "$build" -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null
cmake --build "$build"

status=0
summary=()
while read -r target; do
    [ -n "$target" ] || continue
    mkdir -p "$build/corpus/$target" "$build/findings/$target"
    log="$build/findings/$target/last-run.log"
    echo "fuzzing $target for ${seconds}s"
    if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target/" \
        "$build/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result=FAILED
        status=1
        tail -n 40 "$log"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    summary+=("$(printf '%-20s %-6s %12s executions' "$target" "$result" "${runs:-?}")")
done <"$build/targets.txt"

printf '%s\n' "${summary[@]}"
exit "$status"
