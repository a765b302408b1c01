#!/usr/bin/env bash
# Start-up time (process start to the main window shown) and resident memory at that moment,
# of zelvo40dx and of a minimal Qt Widgets program, measured side by side under one Xvfb
# server. Prints the medians and the ratios; targets: time and memory each at most 1.3x.
# A start right after the other program's exit is some milliseconds slower than one after its
# own, so each round runs minimal, program, program, minimal: each follows each as often.
#
#   bench/bench_startup.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-15}
cmake --build "$build" -j2 --target zelvo40dx minimal_window >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents" # so that no folder error box holds up the start

export HOME=$home ZELVO_STARTUP_PROBE=1 BUILD=$build RUNS=$runs
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  measure() { # program -> "milliseconds kB"
    local start line shown rss
    start=$(date +%s%N)
    line=$("$1" 2>/dev/null | grep "^startup ")
    shown=${line#*shown_ns=}; shown=${shown%% *}
    rss=${line#*rss_kb=}
    echo "$(( (shown - start) / 1000 )) $rss"
  }
  median() { sort -n | awk "{ v[NR] = \$1 } END { print v[int((NR + 1) / 2)] }"; }
  minimal() { measure "$BUILD/bench/minimal_window" >> "$HOME/minimal"; }
  program() { measure "$BUILD/src/app/zelvo40dx" >> "$HOME/program"; }
  for i in $(seq "$RUNS"); do
    minimal; program; program; minimal
  done
  min_t=$(cut -d" " -f1 "$HOME/minimal" | median); min_m=$(cut -d" " -f2 "$HOME/minimal" | median)
  pro_t=$(cut -d" " -f1 "$HOME/program" | median); pro_m=$(cut -d" " -f2 "$HOME/program" | median)
  awk -v mt="$min_t" -v mm="$min_m" -v pt="$pro_t" -v pm="$pro_m" -v n="$RUNS" "BEGIN {
    printf \"runs: %d each, medians\n\", 2 * n
    printf \"minimal window: %.1f ms, %d kB\n\", mt / 1000, mm
    printf \"zelvo40dx:      %.1f ms, %d kB\n\", pt / 1000, pm
    printf \"time ratio %.2f (target <= 1.3), memory ratio %.2f (target <= 1.3)\n\", pt / mt, pm / mm
  }"
'
