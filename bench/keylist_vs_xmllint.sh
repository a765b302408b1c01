#!/usr/bin/env bash
# Times a full key-list load (reading, decoding, parsing, records) beside `xmllint --noout` on
# the same 100,000-row file, best wall time of several runs of each, and prints the ratio. The
# runs alternate, so that a change in the machine's load meets both programs alike.
# Usage: bench/keylist_vs_xmllint.sh [build folder] [runs]   (default: build, 7)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
load="$build/bench/bench_keylist_load"
rows=100000

source bench/release_build.sh
cmake --build "$build" -j2 --target bench_keylist_load >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/keys.zvk"
"$load" generate "$file" "$rows"
xmllint --noout "$file" # the file must parse to its end for the comparison to hold

wall_us() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}

ours="" theirs=""
for _ in $(seq "$runs"); do
    us=$(wall_us "$load" "$file")
    if [[ -z "$ours" || "$us" -lt "$ours" ]]; then ours=$us; fi
    us=$(wall_us xmllint --noout "$file")
    if [[ -z "$theirs" || "$us" -lt "$theirs" ]]; then theirs=$us; fi
done
echo "file: $rows rows, $(stat -c %s "$file") bytes; $type build; best of $runs runs each"
echo "ReadKeyList, in process: $("$load" "$file")"
awk -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "ours (whole process):  %8.1f ms\n", o / 1000
    printf "xmllint --noout:       %8.1f ms\n", t / 1000
    printf "ratio ours / xmllint:  %8.2f (target at most 1.00)\n", o / t
}'
