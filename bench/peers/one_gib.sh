#!/bin/bash
# A 1 GiB input in every direction of the benchmark: each run must complete,
# and its output, less the terminating zero byte, must equal iconv's. Prints
# a line with the date, the machine and the command, then the wall time and
# peak resident set of each run.
#
#   bench/peers/one_gib.sh CPCONV [WORK_DIRECTORY]
set -euo pipefail

cpconv=$(realpath "$1")
work=${2:-build-bench}
here=$(dirname "$0")
machine=$(python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import run_header; print(run_header.machine())' "$here")
echo "# $(date -u '+%Y-%m-%d %H:%M UTC') on $machine: \`bench/peers/one_gib.sh $*\`"
python3 "$here/corpora.py" "$work/corpora" 1024
mkdir -p "$work/out"
out="$work/out/one-gib"
status=0
for direction in "CP_1251 UTF8 cp1251 CP1251 UTF-8" "UTF8 CP_1251 utf8 UTF-8 CP1251" "KOI8 DOS koi8 KOI8-R CP866" \
                 "DOS KOI8 dos CP866 KOI8-R" "UTF8 UTF8 utf8 UTF-8 UTF-8"; do
    set -- $direction
    input="$work/corpora/russian-1024MiB.$3"
    rm -f "$out" "$out.iconv"
    # No controlling terminal, so that the notice goes to standard error at once.
    report=$(/usr/bin/time -f "%e s, peak RSS %M KiB" setsid "$cpconv" "$1" "$2" "$input" "$out" </dev/null 2>&1 >/dev/null |
             tail -1)
    iconv -f "$4" -t "$5" "$input" >"$out.iconv"
    if cmp -s <(head -c -1 "$out") "$out.iconv"; then verdict="same as iconv"; else verdict="DIFFERS"; status=1; fi
    echo "$1 -> $2: $report, $verdict"
    rm -f "$out" "$out.iconv"
done
rm -f "$work"/corpora/*-1024MiB.*
exit $status
