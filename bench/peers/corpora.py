#!/usr/bin/env python3
"""Builds the benchmark corpora: Russian, ASCII and mixed text of a given size in the tool's four sets.

The text comes from files that Debian packages ship, so every machine with the same packages builds the same
bytes: the Russian fortunes of fortunes-ru (UTF-8) and the licence texts of base-files (ASCII). Each corpus is
its source text repeated and cut at a character boundary to exactly the size asked for, in the set of the file.

  russian  the fortune lines that all three single-byte sets can hold (three quarters Cyrillic letters, the rest
           spaces, punctuation and line feeds), as UTF8, CP_1251, KOI8 and DOS files
  ascii    the licence texts, pure ASCII (one file serves every set)
  mixed    the Russian lines with typographic marks that need best fit or composition in a single-byte set
           (« » — … ™ © ’ € ½ → e+U+0301 е+U+0308 ł ä and a character outside the BMP), as UTF-8 only

Run on its own, it builds them into a directory:  corpora.py DIR [SIZE_MIB ...]
"""

import os
import sys

FORTUNES_DIR = "/usr/share/games/fortunes/ru"
LICENCES = ["GPL-3", "GPL-2", "LGPL-2.1", "Apache-2.0", "Artistic", "MPL-2.0", "GFDL-1.3"]
LICENCES_DIR = "/usr/share/common-licenses"

# File suffix of each set, and the name Python's codecs give it.
SETS = {"utf8": "utf-8", "cp1251": "cp1251", "koi8": "koi8_r", "dos": "cp866"}
SINGLE_BYTE = ("cp1251", "koi8_r", "cp866")

# Bumped whenever the text a corpus holds changes, so that stale files are rebuilt.
CORPUS_VERSION = "1"

MIB = 1024 * 1024


def fortune_lines():
    names = sorted(n for n in os.listdir(FORTUNES_DIR)
                   if not n.endswith((".dat", ".u8")) and os.path.isfile(os.path.join(FORTUNES_DIR, n)))
    lines = []
    for name in names:
        with open(os.path.join(FORTUNES_DIR, name), encoding="utf-8") as f:
            lines.extend(f.read().splitlines(keepends=True))
    return lines


def holds_in_every_single_byte_set(line):
    if "\0" in line:
        return False
    try:
        for codec in SINGLE_BYTE:
            line.encode(codec)
    except UnicodeEncodeError:
        return False
    return True


def russian_text():
    return "".join(line for line in fortune_lines() if holds_in_every_single_byte_set(line))


def ascii_text():
    parts = []
    for name in LICENCES:
        with open(os.path.join(LICENCES_DIR, name), encoding="ascii") as f:
            parts.append(f.read())
    return "".join(parts)


# Appended in turn to every seventh line of the mixed text: each needs a best-fit substitute, a composition, or
# the default character in at least one single-byte set.
MIXED_EXTRAS = [" ™", " ©", " cafe\u0301", " е\u0308лка", " ’", " €5", " ½", " →", " łódź", " ä", " \U0001F600",
                " №7", " ‰", " •"]


def mixed_line(line, index):
    quote_open = True
    out = []
    for ch in line:
        if ch == '"':
            out.append("«" if quote_open else "»")
            quote_open = not quote_open
        else:
            out.append(ch)
    text = "".join(out).replace(" - ", " — ").replace("...", "…")
    if index % 7 == 0 and text.endswith("\n"):
        text = text[:-1] + MIXED_EXTRAS[(index // 7) % len(MIXED_EXTRAS)] + "\n"
    return text


def mixed_text():
    lines = [line for line in fortune_lines() if holds_in_every_single_byte_set(line)]
    return "".join(mixed_line(line, i) for i, line in enumerate(lines))


def cut_at_character(data, size, is_utf8):
    """The first `size` bytes of `data`, less a UTF-8 sequence that the cut would split."""
    end = size
    if is_utf8:
        while end > 0 and (data[end] & 0xC0) == 0x80:
            end -= 1
    return data[:end]


def write_repeated(path, unit, size, is_utf8):
    """Writes `unit` repeated and cut to `size` bytes (less at most 3 for a UTF-8 boundary)."""
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        left = size
        while left >= len(unit):
            f.write(unit)
            left -= len(unit)
        if left:
            f.write(cut_at_character(unit + unit[:4], left, is_utf8))
    os.replace(tmp, path)


def corpus_path(directory, kind, size_mib, suffix):
    return os.path.join(directory, f"{kind}-{size_mib}MiB.{suffix}")


def texts():
    return {"russian": russian_text(), "ascii": ascii_text(), "mixed": mixed_text()}


def corpus_files(kind):
    """The set suffixes in which a kind of corpus is built."""
    return {"russian": list(SETS), "ascii": ["utf8"], "mixed": ["utf8"]}[kind]


def build(directory, sizes_mib):
    """Builds every corpus of the given sizes in `directory`, skipping files already built by this version."""
    os.makedirs(directory, exist_ok=True)
    stamp = os.path.join(directory, "corpus-version")
    if not os.path.exists(stamp) or open(stamp).read() != CORPUS_VERSION:
        for name in os.listdir(directory):
            if name.endswith(("MiB.utf8", "MiB.cp1251", "MiB.koi8", "MiB.dos")):
                os.remove(os.path.join(directory, name))
        with open(stamp, "w") as f:
            f.write(CORPUS_VERSION)
    source = None
    for kind in ("russian", "ascii", "mixed"):
        for suffix in corpus_files(kind):
            for size_mib in sizes_mib:
                path = corpus_path(directory, kind, size_mib, suffix)
                if os.path.exists(path):
                    continue
                if source is None:
                    source = texts()
                unit = source[kind].encode(SETS[suffix])
                write_repeated(path, unit, size_mib * MIB, suffix == "utf8")


def main(argv):
    if len(argv) >= 2 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    if len(argv) < 2 or argv[1].startswith("-"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    sizes = [int(s) for s in argv[2:]] or [1]
    build(argv[1], sizes)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
