#!/usr/bin/env bash
# The printed key register of key lists of 512, 10,000 and 300,000 rows (the row cap), written
# by the command-line tool as an operator runs it: wall time and peak resident memory of each
# run, the median of the runs, and the pages written. Goals: 10,000 rows in at most 3 s, at
# most 300 MB at the row cap.
#
#   bench/bench_register.sh [build folder] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
cmake --build "$build" -j2 --target zelvo40dx-cli >/dev/null
cli=$build/src/cli/zelvo40dx-cli

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A CSV key list: apartments of 1 to 12 keys in turn, every tenth key without one, owner
# names with Serbian letters, every fiftieth of 31 characters (which breaks into two lines).
# Its 300,000 rows stay below the key lists' size cap.
sample() { # rows file
  python3 - "$1" > "$2" <<'PY'
import sys

def check_byte(rom):  # the keys' CRC-8 over family code and serial number
    crc = 0
    for byte in rom:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8C if crc & 1 else crc >> 1
    return crc

names = ["Petar Petrović", "Ana Šćekić", "Marko Đorđević", "Jelena Čolić", "Ivan Žunić"]
long = "Aleksandra Stanković-Radovanović"
out = sys.stdout
out.write("ID ključa;Vlasnik ključa;Stan br.;Status\r\n")
apartment, left = 1, 1
for i in range(int(sys.argv[1])):
    left -= 1
    if left == 0:
        apartment = apartment % 250 + 1
        left = apartment % 12 + 1
    rom = bytes([0x01]) + i.to_bytes(6, "little")
    key = "%02X-%012X-01" % (check_byte(rom), i)
    out.write("%s;%s;%s;%s\r\n" % (key, names[i % 5] if i % 50 else long,
                                   apartment if i % 10 else "", "Aktivan" if i % 3 else ""))
PY
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf "%8s %10s %10s %7s\n" rows seconds peak_MB pages
for rows in 512 10000 300000; do
  sample "$rows" "$work/keys.csv"
  : > "$work/times"
  for run in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$cli" register "$work/keys.csv" "$work/register.pdf"
    cat "$work/time" >> "$work/times"
  done
  seconds=$(cut -d" " -f1 "$work/times" | median)
  peak=$(cut -d" " -f2 "$work/times" | median)
  pages=$(pdfinfo "$work/register.pdf" | awk '/^Pages:/ { print $2 }')
  printf "%8d %10.2f %10.1f %7d\n" "$rows" "$seconds" "$((peak / 1024))" "$pages"
done
