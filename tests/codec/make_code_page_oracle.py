#!/usr/bin/env python3
"""Writes what the code page tests expect of the engine, from sources other than its generated tables.

Usage: python3 make_code_page_oracle.py DATA_DIR OUTPUT

Exact mappings come from Python's own codecs (cp1251, cp866, koi8_r, iso8859_5). Best-fit entries come
from the fact files in DATA_DIR, read by the small parser below (not the generator's), with
the rules for 866, KOI8-R and ISO-8859-5 written out again here. Output lines:
  decode PAGE BYTE UNIT
  encode PAGE UNIT BYTE MAPPED     (MAPPED 0: the default character "?")
  compose COMPOSITE BASE MARK
  utf8 BYTES VALID UNITS           (a seeded random byte string; UNITS: Python's decoding with one
                                    U+FFFD per maximal ill-formed subpart; "-" for nothing)
all numbers in hexadecimal.
"""

import random
import sys
from pathlib import Path

# 1251, 866, 20866, and 28595 (ISO-8859-5), which only the notice writes.
CODECS = {0x4E3: "cp1251", 0x362: "cp866", 0x5182: "koi8_r", 0x6FB3: "iso8859_5"}


def records(path, section):
    """The records of one section of a data/ fact file, as lists of integers."""
    rows, inside = [], False
    for line in path.read_text(encoding="ascii").splitlines():
        fields = line.split()
        if not fields or fields[0].startswith("#"):
            continue
        if not all(ch in "0123456789ABCDEF" for ch in fields[0]):
            inside = fields[0] == section
            continue
        if inside:
            rows.append([int(field, 16) for field in fields])
    if not rows:
        sys.exit("make_code_page_oracle: %s has no section %s" % (path, section))
    return rows


def python_encode(codec, code_point):
    if 0xD800 <= code_point <= 0xDFFF:
        return None
    try:
        encoded = chr(code_point).encode(codec)
    except UnicodeEncodeError:
        return None
    return encoded[0] if len(encoded) == 1 else None


def random_piece(rng):
    """ASCII, a character of each UTF-8 length, a stray byte, or a cut-off sequence."""
    kind = rng.randrange(6)
    if kind == 0:
        return bytes(rng.randrange(1, 0x80) for _ in range(rng.randrange(1, 20)))
    if kind == 1:
        return chr(rng.choice([rng.randrange(0x80, 0x800), rng.randrange(0x410, 0x450)])).encode("utf-8")
    if kind == 2:
        code_point = rng.randrange(0x800, 0x10000)
        return chr(code_point).encode("utf-8") if not 0xD800 <= code_point <= 0xDFFF else b"\xed\xa0\x80"
    if kind == 3:
        return chr(rng.randrange(0x10000, 0x110000)).encode("utf-8")
    if kind == 4:
        return bytes([rng.randrange(0x80, 0x100)])
    encoded = chr(rng.choice([rng.randrange(0x800, 0xD800), rng.randrange(0x10000, 0x110000)])).encode("utf-8")
    return encoded[:rng.randrange(1, len(encoded))]


def utf8_vectors(rng, count):
    lines = []
    for _ in range(count):
        data = b"".join(random_piece(rng) for _ in range(rng.randrange(1, 12))).replace(b"\0", b"")
        try:
            data.decode("utf-8")
            valid = 1
        except UnicodeDecodeError:
            valid = 0
        units = data.decode("utf-8", "replace").encode("utf-16-le")
        words = "".join("%04X" % int.from_bytes(units[i:i + 2], "little") for i in range(0, len(units), 2))
        lines.append("utf8 %s %d %s" % (data.hex().upper(), valid, words or "-"))
    return lines


def main():
    data, output = Path(sys.argv[1]), Path(sys.argv[2])
    published_1251 = {u: b for u, b in records(data / "cp1251.map", "encode")}
    decode_1251 = {b: u for b, u in records(data / "cp1251.map", "decode")}
    pictures = {u: b for u, b in records(data / "ibm_graph.map", "picture") if 0x01 <= b <= 0x1F or b == 0x7F}
    lookalikes = {u: target for u, target in records(data / "lookalikes.map", "lookalike")}
    one_way_ascii = {u: b for u, b in published_1251.items() if b < 0x80 and python_encode("cp1251", u) != b}

    lines = []
    for page, codec in CODECS.items():
        for byte in range(256):
            try:
                unit = ord(bytes([byte]).decode(codec))
            except UnicodeDecodeError:
                unit = decode_1251[byte]  # 0x98 of 1251: Python leaves it undefined
            lines.append("decode %X %X %X" % (page, byte, unit))
        for unit in range(0x10000):
            byte = python_encode(codec, unit)
            if byte is None and codec == "cp1251":
                byte = published_1251.get(unit)
            elif byte is None:
                if unit in pictures and codec != "iso8859_5":  # its 0x01..0x1F are controls
                    byte = pictures[unit]
                elif unit in lookalikes and python_encode(codec, lookalikes[unit]) is not None:
                    byte = python_encode(codec, lookalikes[unit])
                elif unit in one_way_ascii and (codec == "cp866" or not 0xFF01 <= unit <= 0xFF5E):
                    byte = one_way_ascii[unit]
            lines.append("encode %X %X %X %d" % (page, unit, 0x3F if byte is None else byte, byte is not None))
    for composite, base, mark in records(data / "compositions.map", "compose"):
        lines.append("compose %X %X %X" % (composite, base, mark))
    lines.extend(utf8_vectors(random.Random(20866), 3000))
    output.write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
