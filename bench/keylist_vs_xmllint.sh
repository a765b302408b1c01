#!/usr/bin/env bash
# Times a full key-list load (reading, decoding, parsing, records) beside `xmllint --noout` on
# the same 100,000-row file, best wall time of several runs of each, and prints the ratio.
# Usage: bench/keylist_vs_xmllint.sh [build folder]   (default: build)
set -euo pipefail
build=${1:-build}
load="$build/bench/bench_keylist_load"
rows=100000
runs=7

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/keys.zvk"
"$load" generate "$file" "$rows"
xmllint --noout "$file" # the file must parse to its end for the comparison to hold

best_us() {
    local best=""
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        local us=$(((end - start) / 1000))
        if [[ -z "$best" || "$us" -lt "$best" ]]; then best=$us; fi
    done
    echo "$best"
}

ours=$(best_us "$load" "$file")
theirs=$(best_us xmllint --noout "$file")
echo "file: $rows rows, $(stat -c %s "$file") bytes"
echo "ReadKeyList, in process: $("$load" "$file")"
awk -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "ours (whole process):  %8.1f ms\n", o / 1000
    printf "xmllint --noout:       %8.1f ms\n", t / 1000
    printf "ratio ours / xmllint:  %8.2f (target at most 1.00)\n", o / t
}'
