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
# Its 300,000 rows stay below the key lists' size cap. Each key of family 01 and serial number
# i has its right check byte (the 1-Wire CRC-8 of the family and the serial's six bytes, least
# significant first), so that no row is refused.
sample() { # rows file
  awk -v rows="$1" '
  function xor(a, b,   r, bit) {
    r = 0
    for (bit = 1; bit < 256; bit *= 2)
      if (int(a / bit) % 2 != int(b / bit) % 2) r += bit
    return r
  }
  function crc8(family, serial,   crc, k) {
    crc = table[family]
    for (k = 0; k < 6; k++) { crc = table[x[crc, serial % 256]]; serial = int(serial / 256) }
    return crc
  }
  BEGIN {
    # Reflected polynomial 0x8C, and every xor of two bytes, which mawk cannot compute fast.
    for (a = 0; a < 256; a++) for (b = 0; b < 256; b++) x[a, b] = xor(a, b)
    for (n = 0; n < 256; n++) {
      c = n
      for (bit = 0; bit < 8; bit++) c = c % 2 ? x[int(c / 2), 140] : int(c / 2)
      table[n] = c
    }
    printf "ID ključa;Vlasnik ključa;Stan br.;Status\r\n"
    split("Petar Petrović|Ana Šćekić|Marko Đorđević|Jelena Čolić|Ivan Žunić", names, "|")
    long = "Aleksandra Stanković-Radovanović"
    apartment = 1; left = 1
    for (i = 0; i < rows; i++) {
      if (--left == 0) { apartment = apartment % 250 + 1; left = apartment % 12 + 1 }
      printf "%02X-%012X-01;%s;%s;%s\r\n", crc8(1, i), i, i % 50 ? names[i % 5 + 1] : long,
             i % 10 ? apartment : "", i % 3 ? "Aktivan" : ""
    }
  }' > "$2"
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
