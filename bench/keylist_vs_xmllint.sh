#!/usr/bin/env bash
# Times `zelvo40dx-cli list` of a 100,000-row key list (reading, decoding, parsing, the row
# checks and the printed rows, the whole process) beside `xmllint --noout` on the same file,
# which is plain ASCII and so the same document in UTF-8; best wall time of several runs of
# each, and the ratio. The loader alone (ReadKeyList in a process of its own) is timed beside
# them. The runs alternate, so that a change in the machine's load meets all alike.
# Usage: bench/keylist_vs_xmllint.sh [build folder] [runs]   (default: build, 7)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
load="$build/bench/bench_keylist_load"
cli="$build/src/cli/zelvo40dx-cli"
rows=100000

source bench/release_build.sh
cmake --build "$build" -j2 --target bench_keylist_load zelvo40dx-cli >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/keys.zvk"
"$load" generate "$file" "$rows"
xmllint --noout "$file" # the file must parse to its end for the comparison to hold
[[ $("$cli" list "$file" | wc -l) -eq $rows ]] # and list must print every row

wall_us() {
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
best() { # variable command...
    local us
    us=$(wall_us "${@:2}")
    if [[ -z "${!1}" || "$us" -lt "${!1}" ]]; then printf -v "$1" %s "$us"; fi
}

list="" loader="" theirs=""
for _ in $(seq "$runs"); do
    best list "$cli" list "$file"
    best theirs xmllint --noout "$file"
    best loader "$load" "$file"
done
echo "file: $rows rows, $(stat -c %s "$file") bytes; $type build; best of $runs runs each"
echo "ReadKeyList, in process: $("$load" "$file")"
awk -v l="$list" -v o="$loader" -v t="$theirs" 'BEGIN {
    printf "zelvo40dx-cli list:    %8.1f ms\n", l / 1000
    printf "loader alone:          %8.1f ms\n", o / 1000
    printf "xmllint --noout:       %8.1f ms\n", t / 1000
    printf "ratio list / xmllint:  %8.2f (target at most 1.00)\n", l / t
    printf "ratio loader / xmllint:%8.2f\n", o / t
}'
