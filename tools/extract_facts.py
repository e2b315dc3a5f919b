#!/usr/bin/env python3
"""Extracts the mapping facts that tools/generate_tables.py reads into data/.

Usage: python3 tools/extract_facts.py SOURCES_DIR UNICODE_DATA_TXT CHARMAPS_DIR DATA_DIR

SOURCES_DIR holds the published mapping files (bestfit1251.txt, CP866.TXT,
KOI8-R.TXT, IBMGRAPH.TXT; data/published/ keeps them); UNICODE_DATA_TXT is the Unicode Character Database's
UnicodeData.txt; CHARMAPS_DIR holds the C library's locale character maps
of the rival pages of cpconv-detect (ISO-8859-5.gz or ISO-8859-5, KOI8-U, CP1252, ISO-8859-15, CP1250,
ISO-8859-2, CP737, ISO-8859-7; Debian's locales package installs them under
/usr/share/i18n/charmaps). Only code points and bytes are kept: no names, no
comments. data/lookalikes.map is not extracted: its facts are the project's
own choice.
"""

import gzip
import re
import sys
from pathlib import Path

BMP_LIMIT = 0x10000


def fail(message):
    sys.exit("extract_facts: " + message)


def parse_hex(text, where):
    try:
        return int(text, 16)
    except ValueError:
        fail("%s: not a hexadecimal number: %r" % (where, text))


def read_bestfit(path):
    """Returns (decode pairs, encode pairs) of the MBTABLE and WCTABLE sections."""
    sections = {"MBTABLE": [], "WCTABLE": []}
    declared = {}
    current = None
    text = path.read_bytes().decode("ascii").rstrip("\x1a")
    for number, line in enumerate(text.splitlines(), 1):
        record = line.split(";", 1)[0].split()
        if not record:
            continue
        where = "%s:%d" % (path.name, number)
        if record[0] in sections:
            current = record[0]
            declared[current] = int(record[1])
            continue
        if record[0] in ("CODEPAGE", "CPINFO"):
            continue
        if record[0] == "ENDCODEPAGE":
            current = None
            continue
        if current is None or len(record) != 2:
            fail("%s: record outside a table" % where)
        sections[current].append((parse_hex(record[0], where), parse_hex(record[1], where)))
    for name, records in sections.items():
        if declared.get(name) != len(records):
            fail("%s: %s declares %s records, holds %d" % (path.name, name, declared.get(name), len(records)))
    return sections["MBTABLE"], sections["WCTABLE"]


def read_unicode_mapping(path):
    """Returns the byte -> code point pairs of a Unicode Consortium mapping file."""
    pairs = []
    for number, line in enumerate(path.read_bytes().decode("utf-8").rstrip("\x1a").splitlines(), 1):
        record = line.split("#", 1)[0].split()
        if not record:
            continue
        if len(record) != 2:
            fail("%s:%d: expected a byte and a code point" % (path.name, number))
        where = "%s:%d" % (path.name, number)
        pairs.append((parse_hex(record[0], where), parse_hex(record[1], where)))
    return pairs


def read_ibm_graph(path):
    """Returns the code point -> picture byte pairs of IBMGRAPH.TXT (its first byte column)."""
    pairs = []
    for number, line in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        record = line.split("#", 1)[0].split()
        if not record:
            continue
        where = "%s:%d" % (path.name, number)
        pairs.append((parse_hex(record[0], where), parse_hex(record[1], where)))
    return pairs


def read_charmap(directory, name):
    """Returns (the charmap's version, byte -> code point pairs) of a single-byte locale character map.

    The map lists one character a line between CHARMAP and END CHARMAP: "<UXXXX> /xHH NAME"."""
    path = directory / (name + ".gz")
    if path.exists():
        text = gzip.decompress(path.read_bytes()).decode("ascii")
    else:
        path = directory / name
        text = path.read_text(encoding="ascii")
    version = None
    pairs = []
    inside = False
    for number, line in enumerate(text.splitlines(), 1):
        where = "%s:%d" % (path.name, number)
        if line.startswith("% version:"):
            version = line.split(":", 1)[1].strip()
        if line == "CHARMAP":
            inside = True
            continue
        if line == "END CHARMAP":
            inside = False
            continue
        if not inside or not line or line.startswith("%"):
            continue
        record = re.match(r"<U([0-9A-Fa-f]{4})>\s+/x([0-9A-Fa-f]{2})(\s|$)", line)
        if record is None:
            fail("%s: expected one character and one byte: %r" % (where, line))
        pairs.append((parse_hex(record.group(2), where), parse_hex(record.group(1), where)))
    bytes_seen = [b for b, _ in pairs]
    if len(set(bytes_seen)) != len(bytes_seen):
        fail("%s: a byte listed twice" % path.name)
    return version, sorted(pairs)


BOX_DRAWING = range(0x2500, 0x2580)
ARM_LEFT = 1
ARM_RIGHT = 2


def box_arms(name):
    """The sides a box-drawing character reaches, by the words of its name: a line reaches the left edge of
    its cell in LEFT and HORIZONTAL (LIGHT DOWN AND LEFT, DOUBLE HORIZONTAL), the right edge in RIGHT and
    HORIZONTAL; a VERTICAL line, UP or DOWN alone, reaches neither, and a DIAGONAL runs to the corners."""
    words = name.split()
    arms = 0
    if "DIAGONAL" in words:
        return arms
    if "LEFT" in words or "HORIZONTAL" in words:
        arms |= ARM_LEFT
    if "RIGHT" in words or "HORIZONTAL" in words:
        arms |= ARM_RIGHT
    return arms


def read_unicode_data(path):
    """Returns (canonical pairs composite -> (base, mark), non-spacing mark ranges) within the BMP, and the
    box-drawing characters that reach a side of their cell with the sides they reach."""
    categories = {}
    decompositions = {}
    arms = []
    previous_first = None
    for line in path.read_text(encoding="utf-8").splitlines():
        fields = line.split(";")
        code = int(fields[0], 16)
        if fields[1].endswith(", First>"):
            previous_first = code
            continue
        if fields[1].endswith(", Last>"):
            for c in range(previous_first, code + 1):
                categories[c] = fields[2]
            continue
        categories[code] = fields[2]
        if code in BOX_DRAWING and box_arms(fields[1]):
            arms.append((code, box_arms(fields[1])))
        if fields[5] and not fields[5].startswith("<"):
            decompositions[code] = [int(part, 16) for part in fields[5].split()]
    marks = sorted(c for c, category in categories.items() if category == "Mn" and c < BMP_LIMIT)
    pairs = []
    for composite, parts in sorted(decompositions.items()):
        if len(parts) == 2 and max(composite, *parts) < BMP_LIMIT and categories.get(parts[1]) == "Mn":
            pairs.append((composite, parts[0], parts[1]))
    return pairs, ranges_of(marks), arms


def unicode_version(unicode_data):
    """The version of the Unicode Character Database, from the first line of DerivedAge.txt beside
    UnicodeData.txt ("# DerivedAge-15.0.0.txt"); UnicodeData.txt itself does not state it."""
    age = unicode_data.with_name("DerivedAge.txt")
    first = age.read_text(encoding="utf-8").split("\n", 1)[0] if age.exists() else ""
    if not first.startswith("# DerivedAge-") or not first.endswith(".txt"):
        fail("cannot tell the version of %s from %s" % (unicode_data, age))
    return first[len("# DerivedAge-"):-len(".txt")]


def ranges_of(codes):
    ranges = []
    for c in codes:
        if ranges and ranges[-1][1] == c - 1:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ranges


def write(path, origin, sections):
    """Writes sections of records: a 'name count' line, then one record a line."""
    lines = ["# facts from %s, written by tools/extract_facts.py; do not edit" % origin]
    for name, records in sections:
        lines.append("%s %d" % (name, len(records)))
        lines.extend(records)
    path.write_text("\n".join(lines) + "\n", encoding="ascii")


# The C library's charmaps of the pages cpconv-detect weighs against its own (ISO-8859-5 for the notice too), and
# the files they are written to.
RIVAL_CHARMAPS = {"ISO-8859-5": "iso8859_5.map", "KOI8-U": "koi8u.map", "CP1252": "cp1252.map",
                  "ISO-8859-15": "iso8859_15.map", "CP1250": "cp1250.map", "ISO-8859-2": "iso8859_2.map",
                  "CP737": "cp737.map", "ISO-8859-7": "iso8859_7.map"}


def main():
    if len(sys.argv) != 5:
        fail("usage: extract_facts.py SOURCES_DIR UNICODE_DATA_TXT CHARMAPS_DIR DATA_DIR")
    sources, unicode_data, charmaps, data = (Path(argument) for argument in sys.argv[1:])

    decode_1251, encode_1251 = read_bestfit(sources / "bestfit1251.txt")
    write(data / "cp1251.map", "bestfit1251.txt (MBTABLE, WCTABLE)",
          [("decode", ["%02X %04X" % pair for pair in decode_1251]),
           ("encode", ["%04X %02X" % pair for pair in encode_1251])])
    write(data / "cp866.map", "CP866.TXT",
          [("decode", ["%02X %04X" % pair for pair in read_unicode_mapping(sources / "CP866.TXT")])])
    write(data / "koi8r.map", "KOI8-R.TXT",
          [("decode", ["%02X %04X" % pair for pair in read_unicode_mapping(sources / "KOI8-R.TXT")])])
    # A byte that a page leaves undefined has no record.
    for name, file_name in RIVAL_CHARMAPS.items():
        version, decode = read_charmap(charmaps, name)
        origin = "the C library's charmap %s, %s" % (name, "version " + version if version else "without a version")
        write(data / file_name, origin, [("decode", ["%02X %04X" % pair for pair in decode])])
    write(data / "ibm_graph.map", "IBMGRAPH.TXT (code point, picture byte)",
          [("picture", ["%04X %02X" % pair for pair in read_ibm_graph(sources / "IBMGRAPH.TXT")])])

    pairs, mark_ranges, arms = read_unicode_data(unicode_data)
    origin = "UnicodeData.txt %s" % unicode_version(unicode_data)
    write(data / "compositions.map", origin + " (canonical pairs base + Mn mark, BMP)",
          [("compose", ["%04X %04X %04X" % pair for pair in pairs])])
    write(data / "nonspacing_marks.map", origin + " (general category Mn, BMP)",
          [("marks", ["%04X %04X" % tuple(r) for r in mark_ranges])])
    write(data / "box_arms.map", origin + " (box drawing that reaches a side: 1 left, 2 right, 3 both)",
          [("arms", ["%04X %X" % pair for pair in arms])])


if __name__ == "__main__":
    main()
