#!/usr/bin/env bash
# `zelvo40dx-cli list` of a 100,000-row CSV table (read, checked and printed) beside Python's csv
# module streaming the same file (each record read, nothing printed), whole processes side by
# side: the best wall time of several runs and the largest resident memory of each, and both
# ratios. Targets: time at most 1.0x, memory at most 2x.
# Usage: bench/keylist_csv_vs_python.sh [build folder] [runs]   (default: build, 7)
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
file="$dir/keys.csv"
"$load" generate "$file" "$rows"
cat > "$dir/stream.py" <<'PY'
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8-sig') as table:
    for record in csv.reader(table, delimiter=';'):
        pass
PY
[[ $("$cli" list "$file" | wc -l) -eq $rows ]] # list must print every row

measure() { # variable-prefix command... : the best wall time and the largest peak memory
    local start end us kb t=$1_us m=$1_kb
    shift
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$dir/peak" "$@" >/dev/null
    end=$(date +%s%N)
    us=$(((end - start) / 1000)) kb=$(<"$dir/peak")
    if [[ -z "${!t}" || "$us" -lt "${!t}" ]]; then printf -v "$t" %s "$us"; fi
    if [[ -z "${!m}" || "$kb" -gt "${!m}" ]]; then printf -v "$m" %s "$kb"; fi
}

ours_us="" ours_kb="" python_us="" python_kb=""
for _ in $(seq "$runs"); do
    measure ours "$cli" list "$file"
    measure python python3 "$dir/stream.py" "$file"
done
echo "file: $rows rows, $(stat -c %s "$file") bytes; $type build; best time of $runs runs each, largest memory"
awk -v ot="$ours_us" -v om="$ours_kb" -v pt="$python_us" -v pm="$python_kb" 'BEGIN {
    printf "zelvo40dx-cli list:  %8.1f ms %8.1f MB\n", ot / 1000, om / 1024
    printf "python3 csv module:  %8.1f ms %8.1f MB\n", pt / 1000, pm / 1024
    printf "time ratio %.2f (target at most 1.00), memory ratio %.2f (target at most 2.00)\n", ot / pt, om / pm
}'
