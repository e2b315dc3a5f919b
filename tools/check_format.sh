#!/bin/sh
# Fails when a C++ file that git tracks is not formatted as .clang-format
# says, and names each such file. Generated sources are left to their
# generator (their own test holds them to it). CLANG_FORMAT picks the
# program; formatting may differ between its major versions.
#
# Usage: tools/check_format.sh    (from anywhere inside the checkout)
set -eu
cd "$(git rev-parse --show-toplevel)"
clang_format=${CLANG_FORMAT:-clang-format}
"$clang_format" --version
unformatted=0
for file in $(git ls-files '*.cpp' '*.h' | grep -v '\.generated\.cpp$'); do
    if ! "$clang_format" --dry-run --Werror "$file" 2>/dev/null; then
        echo "not formatted: $file"
        unformatted=1
    fi
done
if [ "$unformatted" -ne 0 ]; then
    echo "format them with: $clang_format -i FILE..." >&2
    exit 1
fi
echo "every C++ file is formatted"
