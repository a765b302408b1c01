#!/usr/bin/env bash
# Times the key-list reader on files made to cost it time or memory, each filled up to the
# reader's size cap (MaxKeyListSize, 16 MiB): the best wall time that ReadKeyList takes in
# process over several runs, and the largest resident memory of the whole process. Every file
# must be read or refused in well under 2 s, with memory a small multiple of its size.
# Usage: bench/keylist_hostile.sh [build folder] [runs]   (default: build, 3; a release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-3}
load="$build/bench/bench_keylist_load"

source bench/release_build.sh
cmake --build "$build" -j2 --target bench_keylist_load >/dev/null

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import sys
folder = sys.argv[1]
cap = 16 * 1024 * 1024
head = ('<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>'
        '<FIELD attrname="KeyID" fieldtype="string" WIDTH="18"/>'
        '<FIELD attrname="Owner" fieldtype="string" WIDTH="31"/>'
        '<FIELD attrname="Group" fieldtype="i4"/>'
        '<FIELD attrname="Status" fieldtype="string" WIDTH="8"/>'
        '</FIELDS><PARAMS/></METADATA><ROWDATA>')
tail = '</ROWDATA></DATAPACKET>'
row = ('<ROW KeyID="AF-000000598E15-01" Owner="Petar Petrovic &amp; sin" Group="12" '
       'Status="Aktivan"/>')

def fill(name, piece, start=head, end=tail):
    with open(f'{folder}/{name}.zvk', 'w') as out:
        out.write(start + piece * ((cap - len(start) - len(end)) // len(piece)) + end)

def attributes(count):
    return ''.join(f' a{i}=""' for i in range(count))

# Ordinary rows, as the program writes them, and indented.
fill('rows', row)
fill('rows-indented', '\n      ' + row)
# A document type declaration after the outermost element has begun, whose default values
# the XML reader would add to every row.
fill('late-doctype', row, head.replace('<METADATA>', '<METADATA><!DOCTYPE DATAPACKET [' +
     ''.join(f'<!ATTLIST ROW a{i} CDATA "x">' for i in range(2000)) + ']>'))
# Unclosed elements, one inside the other.
fill('unclosed-elements', '<a>', end='')
# Tags of some 9,700 attributes, just under the length of one piece of text.
fill('attributes-9700', '<ROW' + attributes(9700) + '/>')
# The most that passes: tags of 64 attributes, elements nested 32 deep.
fill('attributes-64', '<X' + attributes(64) + '/>')
fill('nested-32', '<x>' * 30 + '</x>' * 30)
# The most pieces for the XML reader: tiny rows (up to the row limit), tiny elements,
# empty comments.
fill('tiny-rows', '<ROW/>')
fill('tiny-elements', '<x/>')
fill('tiny-comments', '<!---->')
# Values and text made of references, each of which the XML reader resolves.
fill('references-in-values', '<ROW Owner="' + '&amp;' * 12000 + '"/>')
fill('references-in-text', '<x>' + '&#65;' * 12000 + '</x>')
# Values as long as one piece of text may be.
fill('long-values', '<ROW KeyID="AF-000000598E15-01" Owner="' + 'a' * 60000 + '"/>')
PY

echo "$type build; best of $runs runs of ReadKeyList on each file; largest resident memory"
for file in "$dir"/*.zvk; do
    best="" result=""
    for _ in $(seq "$runs"); do
        out=$( { /usr/bin/time -f "%M" "$load" "$file" 2>&1 || true; } | grep -v '^Command exited')
        ms=$(sed -n 's/.* in \([0-9.]*\) ms.*/\1/p' <<<"$out" | head -1)
        if [[ -z "$best" ]] || awk -v a="$ms" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$ms result=$out
        fi
    done
    printf '%-21s %5.1f MiB  %-60s %6d KiB\n' "$(basename "$file" .zvk)" \
        "$(awk -v s="$(stat -c %s "$file")" 'BEGIN { print s / 1048576 }')" \
        "$(head -1 <<<"$result")" "$(tail -1 <<<"$result")"
done
