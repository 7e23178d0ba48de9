#!/usr/bin/env bash
# Runs every fuzz target for a while, one after another (they share the machine
# with everything else), and fails when any of them found a crash.
#
#   fuzz/run_targets.sh BUILD_DIR SECONDS
#
# BUILD_DIR is a build directory configured with -DGOLDEN_ROOK_FUZZ=ON and with the
# fuzz_targets target built. Each target <name>_fuzz starts from a scratch copy of
# fuzz/corpus/<name>/ and fuzz/regressions/<name>/ under BUILD_DIR/fuzz-runs/<name>/,
# so the repository's corpus stays as committed; crashing inputs and the log are
# left there.
set -u

if [[ $# -ne 2 || ! $2 =~ ^[0-9]+$ ]]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build_dir=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")" && pwd)

failed=()
for source in "$source_dir"/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    program=$build_dir/fuzz/${name}_fuzz
    run=$build_dir/fuzz-runs/$name
    if [[ ! -x $program ]]; then
        echo "$name: $program is missing; build the fuzz_targets target first" >&2
        failed+=("$name")
        continue
    fi
    rm -rf "$run"
    mkdir -p "$run/corpus" "$run/crashes"
    for seeds in "$source_dir/corpus/$name" "$source_dir/regressions/$name"; do
        if [[ -d $seeds ]]; then cp -- "$seeds"/* "$run/corpus/" 2>/dev/null; fi
    done
    seeds=$(find "$run/corpus" -type f | wc -l)

    echo "== $name: $seconds s from $seeds seeds"
    # A single input that takes 10 seconds counts as a hang, and a hang as a crash.
    "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$run/crashes/" "$run/corpus" >"$run/log" 2>&1
    status=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
    coverage=$(grep -o 'cov: [0-9]*' "$run/log" | tail -n 1)
    corpus=$(find "$run/corpus" -type f | wc -l)
    echo "   ${runs:-?} runs, ${coverage:-cov: ?} edges, corpus $seeds -> $corpus inputs"
    if [[ $status -ne 0 ]]; then
        failed+=("$name")
        echo "   CRASH (status $status); input and log in $run/"
        grep -E '^(==[0-9]+==ERROR|SUMMARY|property failed|  detail)' "$run/log" | head -n 5 |
            sed 's/^/   /'
        ls "$run/crashes" | sed 's/^/   input: /'
    fi
done

if [[ ${#failed[@]} -ne 0 ]]; then
    echo "fuzz: crashes found by ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: no crashes"
