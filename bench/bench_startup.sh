#!/usr/bin/env bash
# Start-up time (process start to the main window's first paint) and resident memory at that
# moment, of zelvo40dx and of two yardsticks, measured side by side under one Xvfb server:
# a minimal Qt Widgets program with one empty window, and a window of the same widgets as the
# main window (bench/fair_window.cpp), which draws text as the main window does. Prints the
# medians and both pairs of ratios; targets: at most 1.3x the empty window in time and memory,
# at most 1.0x the fair window in time and 1.05x in memory.
# A start right after another program's exit is some milliseconds slower than one after its
# own, so each round runs the three in an order that turns: each follows each as often.
#
#   bench/bench_startup.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-15}
cmake --build "$build" -j2 --target zelvo40dx minimal_window fair_window >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents" # so that no folder error box holds up the start

export HOME=$home ZELVO_STARTUP_PROBE=1 BUILD=$build RUNS=$runs
xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  measure() { # program -> "microseconds kB"
    local start line shown rss
    start=$(date +%s%N)
    line=$("$1" 2>/dev/null | grep "^startup ")
    shown=${line#*shown_ns=}; shown=${shown%% *}
    rss=${line#*rss_kb=}
    echo "$(( (shown - start) / 1000 )) $rss"
  }
  median() { sort -n | awk "{ v[NR] = \$1 } END { print v[int((NR + 1) / 2)] }"; }
  minimal() { measure "$BUILD/bench/minimal_window" >> "$HOME/minimal"; }
  fair() { measure "$BUILD/bench/fair_window" >> "$HOME/fair"; }
  program() { measure "$BUILD/src/app/zelvo40dx" >> "$HOME/program"; }
  for i in $(seq "$RUNS"); do
    minimal; program; fair; program; minimal; fair
  done
  column() { cut -d" " -f"$2" "$HOME/$1" | median; }
  awk -v mt="$(column minimal 1)" -v mm="$(column minimal 2)" \
      -v ft="$(column fair 1)" -v fm="$(column fair 2)" \
      -v pt="$(column program 1)" -v pm="$(column program 2)" -v n="$RUNS" "BEGIN {
    printf \"runs: %d each, medians\n\", 2 * n
    printf \"empty window:  %6.1f ms, %6d kB\n\", mt / 1000, mm
    printf \"fair window:   %6.1f ms, %6d kB\n\", ft / 1000, fm
    printf \"zelvo40dx:     %6.1f ms, %6d kB\n\", pt / 1000, pm
    printf \"against the empty window: time %.2f (target <= 1.3), memory %.2f (target <= 1.3)\n\", pt / mt, pm / mm
    printf \"against the fair window:  time %.2f (target <= 1.0), memory %.3f (target <= 1.05)\n\", pt / ft, pm / fm
  }"
'
