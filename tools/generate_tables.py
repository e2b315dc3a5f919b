#!/usr/bin/env python3
"""Writes the C++ tables of the single-byte code pages of the codec (codec/pages/) from the facts in data/.

Usage: python3 tools/generate_tables.py DATA_DIR OUTPUT_CPP

Every check runs before anything is written: a failed check leaves OUTPUT_CPP as it was.
"""

import sys
from pathlib import Path

INPUTS = ["cp1251.map", "cp866.map", "koi8r.map", "iso8859_5.map", "ibm_graph.map", "lookalikes.map",
          "compositions.map", "nonspacing_marks.map"]
DEFAULT_BYTE = 0x3F  # "?", the default character of the three pages
PICTURE_BYTES = set(range(0x01, 0x20)) | {0x7F}
FULLWIDTH_FORMS = range(0xFF01, 0xFF5F)
BLOCK = 256


def fail(message):
    sys.exit("generate_tables: " + message)


def read_sections(path, widths):
    """Reads 'name count' sections of hexadecimal records.

    widths maps each expected section name to the number of fields of its records.
    The declared count of each section must match the records it holds."""
    sections = {}
    current = None
    for number, line in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        where = "%s:%d" % (path.name, number)
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] in widths:
            if fields[0] in sections:
                fail("%s: section %s appears twice" % (where, fields[0]))
            current = fields[0]
            sections[current] = (int(fields[1]), [])
            continue
        if current is None or len(fields) != widths[current]:
            fail("%s: malformed record %r" % (where, line))
        try:
            sections[current][1].append(tuple(int(field, 16) for field in fields))
        except ValueError:
            fail("%s: not hexadecimal: %r" % (where, line))
    for name in widths:
        if name not in sections:
            fail("%s: section %s is missing" % (path.name, name))
        declared, records = sections[name]
        if declared != len(records):
            fail("%s: section %s declares %d records, holds %d" % (path.name, name, declared, len(records)))
    return {name: records for name, (_, records) in sections.items()}


def unique_map(records, where):
    """Turns (key, value) records into a dict, rejecting a key given twice."""
    result = {}
    for key, value in records:
        if key in result:
            fail("%s: %04X appears twice" % (where, key))
        result[key] = value
    return result


def decode_table(records, where):
    table = unique_map(records, where)
    if sorted(table) != list(range(256)):
        fail("%s: the decoding table must cover the bytes 00..FF exactly once" % where)
    if len(set(table.values())) != 256:
        fail("%s: two bytes decode to the same character" % where)
    if max(table.values()) >= 0x10000 or any(0xD800 <= c <= 0xDFFF for c in table.values()):
        fail("%s: a byte decodes outside the BMP or to a surrogate" % where)
    return [table[b] for b in range(256)]


def derived_encoding(decode, pictures, lookalikes, ascii_best_fit, fullwidth):
    """Encoding of a page without a published best-fit table, by the project's rules, in order:
    exact, DOS picture byte, look-alike the page holds, 1251's one-way entries to ASCII, else default."""
    held = {c: b for b, c in enumerate(decode)}
    encode = dict(held)
    for c, b in sorted(pictures.items()):
        if b in PICTURE_BYTES:
            encode.setdefault(c, b)
    for c, target in sorted(lookalikes.items()):
        if target in held:
            encode.setdefault(c, held[target])
    for c, b in sorted(ascii_best_fit.items()):
        if fullwidth or c not in FULLWIDTH_FORMS:
            encode.setdefault(c, b)
    return encode


def check_round_trip(decode, encode, where):
    for b, c in enumerate(decode):
        if encode.get(c) != b:
            fail("%s: byte %02X decodes to %04X, which does not encode back to it" % (where, b, c))
    if any(not 0 <= b < 256 for b in encode.values()) or any(c >= 0x10000 for c in encode):
        fail("%s: encoding entry out of range" % where)


def compositions_for(encode, pairs, is_mark):
    """The base + mark pairs whose precomposed character the page can write, sorted by pair key."""
    result = []
    for composite, base, mark in pairs:
        if is_mark(mark) and not is_mark(base) and composite in encode:
            result.append(((base << 16) | mark, encode[composite]))
    return sorted(result)


def two_level(encode, blocks):
    """Splits a 64 Ki-entry table into a 256-entry index of 256-entry blocks, adding the blocks not yet
    in blocks (the pool that all pages share: many blocks are alike from page to page)."""
    index = []
    for high in range(256):
        block = tuple(encode.get((high << 8) | low, DEFAULT_BYTE) for low in range(BLOCK))
        if block not in blocks:
            blocks.append(block)
        index.append(blocks.index(block))
    if len(blocks) > 256:
        fail("more than 256 distinct encoding blocks")
    return index


def hex_rows(values, width, per_row, indent="    "):
    fmt = "0x%%0%dX" % width
    items = [fmt % v for v in values]
    return "\n".join(indent + ", ".join(items[i:i + per_row]) + "," for i in range(0, len(items), per_row))


def emit_page(name, decode, index, compositions):
    marks = [key & 0xFFFF for key, _ in compositions]
    out = []
    out.append("const char16_t %s_DECODE[256] = {\n%s\n};\n" % (name, hex_rows(decode, 4, 8)))
    out.append("const unsigned char %s_ENCODE_INDEX[256] = {\n%s\n};\n" % (name, hex_rows(index, 2, 16)))
    out.append("const composition %s_COMPOSITIONS[%d] = {" % (name, len(compositions)))
    for key, byte in compositions:
        out.append("    {0x%08X, 0x%02X}," % (key, byte))
    out.append("};\n")
    sizes = {"decode": 2 * 256, "encode index": 256, "compositions": 8 * len(compositions)}
    return "\n".join(out), (min(marks), max(marks)), sizes


def emit_blocks(blocks):
    out = ["const unsigned char ENCODE_BLOCKS[%d][256] = {" % len(blocks)]
    for block in blocks:
        out.append("    {\n%s\n    }," % hex_rows(block, 2, 16, "        "))
    out.append("};\n")
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        fail("usage: generate_tables.py DATA_DIR OUTPUT_CPP")
    data, output = Path(sys.argv[1]), Path(sys.argv[2])

    cp1251 = read_sections(data / "cp1251.map", {"decode": 2, "encode": 2})
    decode_1251 = decode_table(cp1251["decode"], "cp1251.map decode")
    encode_1251 = unique_map(cp1251["encode"], "cp1251.map encode")
    check_round_trip(decode_1251, encode_1251, "cp1251.map")
    round_trip_1251 = {c: b for b, c in enumerate(decode_1251)}
    ascii_best_fit = {c: b for c, b in encode_1251.items() if round_trip_1251.get(c) != b and b < 0x80}

    pictures = unique_map(read_sections(data / "ibm_graph.map", {"picture": 2})["picture"], "ibm_graph.map")
    lookalikes = unique_map(read_sections(data / "lookalikes.map", {"lookalike": 2})["lookalike"],
                            "lookalikes.map")
    mark_ranges = read_sections(data / "nonspacing_marks.map", {"marks": 2})["marks"]
    pairs = read_sections(data / "compositions.map", {"compose": 3})["compose"]
    if len({p[0] for p in pairs}) != len(pairs) or len({p[1:] for p in pairs}) != len(pairs):
        fail("compositions.map: a composite or a base + mark pair appears twice")
    for (first, last), following in zip(mark_ranges, mark_ranges[1:] + [(0x10000, 0x10000)]):
        if not first <= last < following[0] - 1:
            fail("nonspacing_marks.map: ranges must be sorted, disjoint and apart")
    marks = set()
    for first, last in mark_ranges:
        marks.update(range(first, last + 1))

    pages = []
    # ISO-8859-5 only ever writes the notice in that locale. Its bytes 0x01..0x1F are controls, never
    # pictures, so the DOS picture rule does not apply to it.
    for name, path, page_pictures, fullwidth in (("CP866", "cp866.map", pictures, True),
                                                 ("KOI8R", "koi8r.map", pictures, False),
                                                 ("ISO8859_5", "iso8859_5.map", {}, False)):
        decode = decode_table(read_sections(data / path, {"decode": 2})["decode"], path)
        encode = derived_encoding(decode, page_pictures, lookalikes, ascii_best_fit, fullwidth)
        check_round_trip(decode, encode, path)
        pages.append((name, decode, encode))
    pages.insert(0, ("CP1251", decode_1251, encode_1251))

    parts = ["// Generated by tools/generate_tables.py from data/%s. Do not edit: change the facts "
             "or the generator and run it again." % ", data/".join(INPUTS),
             '#include "codec/pages/single_byte_page.h"', "", "namespace code_pages {", "",
             "namespace {", ""]
    descriptors = []
    report = []
    blocks = []
    # The pages of the conversion calls get their numbers in order; the notice's own page
    # comes after them, at PAGE_COUNT: the kernels derive no tables for it.
    conversion_pages = [page for page in pages if page[0] != "ISO8859_5"]
    for name, decode, encode in pages:
        number = next((i for i, page in enumerate(conversion_pages) if page[0] == name), len(conversion_pages))
        compositions = compositions_for(encode, pairs, marks.__contains__)
        text, (first_mark, last_mark), sizes = emit_page(name, decode, two_level(encode, blocks), compositions)
        parts.append(text)
        descriptors.append(
            "const single_byte_page %s_PAGE = {%s_DECODE, %s_ENCODE_INDEX, ENCODE_BLOCKS, %s_COMPOSITIONS,\n"
            "                                 %d, 0x%04X, 0x%04X, %d};" %
            (name, name, name, name, len(compositions), first_mark, last_mark, number))
        report.append("%s: %s" % (name, ", ".join("%s %d bytes" % item for item in sizes.items())))
    parts.append(emit_blocks(blocks))
    report.append("encode blocks shared by the pages: %d blocks, %d bytes" % (len(blocks), 256 * len(blocks)))
    parts.append("}  // namespace\n")
    parts.extend(descriptors)
    parts.append('static_assert(PAGE_COUNT == %d, "tables.h counts the pages written here");'
                 % len(conversion_pages))
    parts.append("const single_byte_page* const SINGLE_BYTE_PAGES[PAGE_COUNT] = {%s};"
                 % ", ".join("&%s_PAGE" % name for name, _, _ in conversion_pages))
    parts.append("\n}  // namespace code_pages\n")
    output.write_text("\n".join(parts), encoding="ascii")
    print("\n".join(report))


if __name__ == "__main__":
    main()
