#!/usr/bin/env bash
# Kills the command-line tool at random moments and races it against itself, then counts what
# an operator would find afterwards:
#  - kills during `device upload` on a simulated device: after each one the next run must get
#    the state file (a stuck lock makes it give up) and, once it has saved, no temporary file
#    may be left in the folder;
#  - kills during `convert` of a large list: the output is the old list or the new one, whole,
#    and after the next save no temporary file is left;
#  - rounds of 16 parallel uploads on one state file: none may give up waiting;
#  - kills of a `building apply` on four entrances, the apply and its workers at once: both
#    journals must hold whole lines only, every snapshot must be whole, and every attempt that
#    may have sent a frame must have its line.
# Usage: bench/kill_probe.sh [zelvo40dx-cli] [kills of each kind] [parallel rounds]
set -euo pipefail
cli="$(realpath "${1:-build/bin/zelvo40dx-cli}")"
kills="${2:-200}"
rounds="${3:-40}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
# The uploads' records go to the documents folder of this home, not the user's.
export HOME="$work"

# A key list of `rows` rows with valid identifiers, as a CSV table.
make_list() {
  python3 - "$1" "$2" <<'EOF'
import sys
def crc8(data):
    crc = 0
    for byte in data:
        for _ in range(8):
            mix = (crc ^ byte) & 1
            crc >>= 1
            if mix:
                crc ^= 0x8C
            byte >>= 1
    return crc
rows, path = int(sys.argv[1]), sys.argv[2]
with open(path, "w", encoding="utf-8-sig", newline="") as out:
    out.write("ID ključa;Vlasnik ključa;Stan br.;Status\r\n")
    for i in range(rows):
        serial = (i + 1).to_bytes(6, "little")
        rom = bytes([0x01]) + serial
        key = "%02X-%s-%02X" % (crc8(rom), serial[::-1].hex().upper(), 0x01)
        out.write("%s;Stanar %d;%d;Aktivan\r\n" % (key, i, i % 250))
EOF
}

leftovers() { find . -maxdepth 1 -name '*.zelvo-save-*' | wc -l; }

# A random pause of $1 to $2 milliseconds.
pause() {
  local ms=$(($1 + RANDOM % ($2 - $1 + 1)))
  sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

make_list 512 keys.csv
make_list 150000 big.csv

echo '{"authorised": true}' >device.json
stuck=0 left_upload=0 midway_upload=0
for ((i = 0; i < kills; i++)); do
  "$cli" device --simulated device.json upload keys.csv --yes >/dev/null 2>&1 &
  pid=$!
  pause 0 30
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$(leftovers)" -gt 0 ] && midway_upload=$((midway_upload + 1))
  if ! "$cli" device --simulated device.json upload keys.csv --yes >/dev/null 2>err.txt; then
    grep -q "koristi drugi proces" err.txt && stuck=$((stuck + 1))
  fi
  left_upload=$((left_upload + $(leftovers)))
  [ -e device.json.lock ] && stuck=$((stuck + 1))
done
echo "upload kills: $kills, killed while saving: $midway_upload, stuck locks: $stuck, leftover files after the next save: $left_upload"

# The save comes at the end of a convert: the kills fall into its last part.
start="$(now_ms)"
"$cli" convert big.csv out.zvk
took=$(($(now_ms) - start))
torn=0 left_convert=0 midway_convert=0
for ((i = 0; i < kills; i++)); do
  "$cli" convert big.csv out.zvk >/dev/null 2>&1 &
  pid=$!
  pause $((took * 7 / 10)) $((took * 10 / 10))
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$(leftovers)" -gt 0 ] && midway_convert=$((midway_convert + 1))
  [ "$("$cli" list out.zvk | wc -l)" -eq 150000 ] || torn=$((torn + 1))
  "$cli" convert keys.csv other.zvk
  left_convert=$((left_convert + $(leftovers)))
done
echo "convert kills: $kills, killed while saving: $midway_convert, torn outputs: $torn, leftover files after the next save: $left_convert"

echo '{"authorised": true}' >parallel.json
gaveup=0
for ((r = 0; r < rounds; r++)); do
  pids=()
  for ((j = 0; j < 16; j++)); do
    "$cli" device --simulated parallel.json upload keys.csv --yes >/dev/null 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || gaveup=$((gaveup + 1))
  done
done
echo "parallel rounds: $rounds of 16 uploads, give-ups: $gaveup"

# Four entrances, each empty; the register gives each all 512 keys of the list.
python3 - <<'EOF'
import csv
rows = list(csv.reader(open("keys.csv", encoding="utf-8-sig", newline=""), delimiter=";"))[1:]
with open("zgrada.csv", "w", encoding="utf-8-sig", newline="") as out:
    w = csv.writer(out, delimiter=";", lineterminator="\r\n")
    w.writerow(["ID ključa", "Vlasnik ključa", "Stan br.", "A", "B", "C", "D", "Napomena"])
    for key, owner, apartment, _ in rows:
        w.writerow([key, owner, apartment, "A", "A", "A", "A", ""])
EOF
entrances=()
for name in A B C D; do
  echo "{\"authorised\": true, \"identification\": \"$name\"}" >"$name.json"
  entrances+=(--simulated "$name=$name.json")
done
for ((i = 0; i < kills; i++)); do
  setsid "$cli" building --data-folder data "${entrances[@]}" apply zgrada.csv --yes \
    --simulated-latency 1 >/dev/null 2>&1 &
  pid=$!
  pause 0 3000
  kill -9 -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
python3 - "$cli" <<'EOF'
import csv, io, os, subprocess, sys
folder = "data/Rezervne kopije"
def records(name):
    data = open(os.path.join(folder, name), "rb").read()
    return data, list(csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""), delimiter=";"))
broken = 0
# Every line has as many fields as its journal's header.
for name in ("Dnevnik upisa.csv", "Dnevnik promena.csv"):
    data, lines = records(name)
    broken += (not data.endswith(b"\r\n")) + data.count(b"\r\n\r\n")
    broken += sum(len(line) != len(lines[0]) for line in lines)
journal = records("Dnevnik upisa.csv")[1][1:]
named = {line[8] for line in journal} | {line[7] for line in journal}
started = sum(line[2] == "započeto" for line in journal)
snapshots = [name for name in os.listdir(folder) if name.endswith(".zvk")]
unreadable = sum(subprocess.run([sys.argv[1], "list", os.path.join(folder, name)],
                                capture_output=True).returncode != 0 for name in snapshots)
unnamed = sum(name not in named for name in snapshots)
print(f"apply kills: attempts begun {started}, ended {len(journal) - started}; broken journal "
      f"lines {broken}; snapshots {len(snapshots)}, unreadable {unreadable}, without a journal "
      f"line (killed before the attempt's line, nothing sent) {unnamed}")
EOF
