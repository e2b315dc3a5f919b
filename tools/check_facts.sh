#!/bin/sh
# Extracts the facts in data/ again, from the published files in
# data/published/, the Unicode Character Database's UnicodeData.txt and the C
# library's character maps (ISO-8859-5 for the notice, and the rival pages of cpconv-detect), and fails on any
# difference from the committed ones (data/lookalikes.map is
# kept by hand and not extracted).
#
# Usage: tools/check_facts.sh [UNICODE_DATA_TXT [CHARMAPS_DIR]]
# The defaults are Debian's unicode-data and the maps of its locales package;
# without them the check exits 77, which CTest counts as skipped. PYTHON picks the interpreter.
set -eu
cd "$(dirname "$0")/.."
unicode_data=${1:-/usr/share/unicode/UnicodeData.txt}
charmaps=${2:-/usr/share/i18n/charmaps}
if [ ! -f "$unicode_data" ]; then
    echo "no $unicode_data: install Debian's unicode-data or name the file" >&2
    exit 77
fi
if [ ! -d "$charmaps" ]; then
    echo "no $charmaps: install Debian's locales or name the folder" >&2
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${PYTHON:-python3}" tools/extract_facts.py data/published "$unicode_data" "$charmaps" "$work"
status=0
for committed in data/*.map; do
    name=$(basename "$committed")
    if [ "$name" = lookalikes.map ]; then
        continue
    fi
    if [ ! -f "$work/$name" ]; then
        echo "data/$name: not written by tools/extract_facts.py" >&2
        status=1
    elif ! diff -u "$committed" "$work/$name"; then
        status=1
    fi
done
for extracted in "$work"/*.map; do
    if [ ! -f "data/$(basename "$extracted")" ]; then
        echo "data/$(basename "$extracted"): written by tools/extract_facts.py, not committed" >&2
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "data/ differs from what the published files give; extract the facts again with:" >&2
    echo "  python3 tools/extract_facts.py data/published $unicode_data $charmaps data" >&2
    exit 1
fi
echo "data/ holds the facts of the published files, $unicode_data and $charmaps"
