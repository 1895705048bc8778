#!/bin/sh
# Builds the fuzz targets with the `fuzz` preset and runs each one briefly
# (FUZZ_SECONDS, default 20) from the seeds in fuzz/seeds/<name>. A crash
# leaves its input in build/fuzz/artifacts/ and fails the script.
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-20}
JOBS=${FUZZ_BUILD_JOBS:-6}
TARGETS="envelope reply game_request rtdb_message rtdb_path store_load"

cmake --preset fuzz > /dev/null
for t in $TARGETS; do set -- "$@" "fuzz_$t"; done
cmake --build build/fuzz -j"$JOBS" --target "$@"

mkdir -p build/fuzz/artifacts
for t in $TARGETS; do
    corpus=build/fuzz/corpus/$t
    mkdir -p "$corpus"
    echo "== fuzz_$t for ${SECONDS_EACH}s"
    [ -x build/fuzz/bin/fuzz_$t ] || { echo "fuzz_$t was not built"; exit 1; }
    ./build/fuzz/bin/fuzz_$t -max_total_time="$SECONDS_EACH" -max_len=4096 -print_final_stats=1 \
        -artifact_prefix=build/fuzz/artifacts/fuzz_$t- "$corpus" "fuzz/seeds/$t" 2>&1 |
        grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)' || true
    # libFuzzer's exit status is lost in the pipe; a crash leaves an artifact.
    if ls build/fuzz/artifacts/fuzz_$t-* > /dev/null 2>&1; then
        echo "fuzz_$t found a failing input:"; ls build/fuzz/artifacts/fuzz_$t-*
        exit 1
    fi
done
echo "fuzzing: no failures"
