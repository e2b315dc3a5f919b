#!/usr/bin/env python3
"""Writes cpconv-detect's model of Russian text as C++ from the facts in data/.

Usage: python3 tools/generate_detect_tables.py DATA_DIR OUTPUT_CPP

Inputs: russian_letters.model (counts from fortunes-ru, tools/derive_letter_model.py), the decoding tables
of cp866.map, koi8r.map and cp1251.map, and box_arms.map (the sides each box-drawing character reaches). Output: for each of the three single-byte pages the symbol and case
of every byte, and the weight of every pair of symbols and of the case of a letter after the two characters
before it, in sixteenths of a nat (weight = 16 ln P). detect/decision.cpp says how the weights are used.

The pairs of the letters and of the ASCII classes are the fortunes' own frequencies. The fortunes hold almost
none of the marks that the pages add beside the letters, so the weights of these classes are set here, each
from the ASCII punctuation's and a cost in nats (the constants below say why). Every check runs before
anything is written: a failed check leaves OUTPUT_CPP as it was.
"""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate_tables import read_sections, fail  # noqa: E402

LETTERS = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
LEARNED = ["space", "digit", "latin", "punct", "other"]
# The classes the pages add: typographic marks of Russian text, box drawing (by the sides of its cell that it
# reaches: none, the left, the right or both), and what text never holds.
BOX_KINDS = ["box", "box_left", "box_right", "box_sides"]
ADDED = ["typo"] + BOX_KINDS + ["bad"]
SYMBOLS = list(LETTERS) + LEARNED + ADDED
CASES = ["none", "lower", "upper"]
PAGES = [("DOS", "cp866.map"), ("KOI8", "koi8r.map"), ("CP_1251", "cp1251.map")]
SCALE = 16  # weights in sixteenths of a nat
SMOOTHING = 0.5  # added to every pair count, so that a pair the fortunes lack is rare, not impossible

# The marks that Russian typography sets where ASCII text has its own punctuation: no-break space, « », the
# dashes, the ellipsis, №, the curly quotes, • § © ® ° ± ™ €. They stand where punctuation stands, a little
# rarer than the ASCII marks in text typed on DOS or Unix.
TYPO_MARKS = {0x00A0, 0x00AB, 0x00BB, 0x2013, 0x2014, 0x2026, 0x2116, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D,
              0x201E, 0x2022, 0x00A7, 0x00A9, 0x00AE, 0x00B0, 0x00B1, 0x2122, 0x20AC}
TYPO_COST = 2.0
# Box drawing, block elements, shades and the black square of the DOS screen (U+2500..U+25A0): pictures drawn
# in runs, beside spaces and punctuation, and practically never against a letter (a frame keeps a space
# between itself and the text inside it). A frame is mostly one line character repeated (═════, ─────), with
# a corner or a joint where it turns: a repeated byte is cheap, a change to another box character costs more
# than a letter after a letter, so that letters read as box drawing in the wrong page (every lowercase letter
# of KOI8-R is a box character of 866) cannot pass for a frame.
BOX_RANGE = range(0x2500, 0x25A1)
BOX_REPEATED = math.log(0.7)
BOX_AFTER_BOX = -8.0
BOX_COST = 2.0
BOX_AGAINST_LETTER = -10.0
# A line of a frame ends at a corner or a joint, so a piece that reaches a side of its cell (─ ═ ┌ ╗ ├ ┼ ...)
# has box drawing on that side; with a space, punctuation or text there it is a line ending in mid-air. Rulers
# such as "──── Глава ────" do that twice a line, and the letters of the wrong page that read as corners and
# joints do it at every word: ╙ for a KOI8-R "с" between spaces, ╔ for "и". Verticals (│ ║), block elements
# and shades reach no side and stand beside text freely, as the columns of a table do.
ARM_COST = 4.0
# Any other character (non-Russian letters, mathematical and currency signs, the odd symbols of the pages):
# the fortunes hold 17 in two million characters, too few to count; rarer than any mark above, and as rare
# after a character as before it.
OTHER_COST = 4.0
# C1 controls (1251's 0x98 is U+0098): no text holds one.
BAD_WEIGHT = -16.0


def fold(symbol):
    return SYMBOLS.index(symbol)


def symbol_key(name):
    if name in LEARNED:
        return fold(name)
    try:
        letter = chr(int(name, 16))
    except ValueError:
        fail("russian_letters.model: unknown symbol %r" % name)
    if letter not in LETTERS:
        fail("russian_letters.model: %r is not a Russian letter" % name)
    return LETTERS.index(letter)


def read_model(path):
    text = path.read_text(encoding="ascii")
    sections = {}
    current = None
    for number, line in enumerate(text.splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] in ("symbols", "pairs", "case") and len(fields) == 2:
            if fields[0] in sections:
                fail("%s:%d: section %s appears twice" % (path.name, number, fields[0]))
            current = fields[0]
            sections[current] = (int(fields[1]), [])
            continue
        widths = {"symbols": 2, "pairs": 3, "case": 4}
        if current is None or len(fields) != widths[current] or not fields[-1].isdigit():
            fail("%s:%d: malformed record %r" % (path.name, number, line))
        sections[current][1].append(fields)
    for name in ("symbols", "pairs", "case"):
        if name not in sections:
            fail("%s: section %s is missing" % (path.name, name))
        declared, records = sections[name]
        if declared != len(records):
            fail("%s: section %s declares %d records, holds %d" % (path.name, name, declared, len(records)))
    symbols = {}
    for name, n in sections["symbols"][1]:
        key = symbol_key(name)
        if key in symbols:
            fail("%s: symbol %s counted twice" % (path.name, name))
        symbols[key] = int(n)
    if len(symbols) != len(LETTERS) + len(LEARNED):
        fail("%s: %d symbols counted, %d expected" % (path.name, len(symbols), len(LETTERS) + len(LEARNED)))
    pairs = {}
    for a, b, n in sections["pairs"][1]:
        key = (symbol_key(a), symbol_key(b))
        if key in pairs:
            fail("%s: pair %s %s counted twice" % (path.name, a, b))
        pairs[key] = int(n)
    cases = {}
    for first, second, case, n in sections["case"][1]:
        key = (first, second, case)
        if first not in CASES or second not in CASES or case not in CASES[1:] or key in cases:
            fail("%s: bad case record %s %s %s" % (path.name, first, second, case))
        cases[key] = int(n)
    if len(cases) != 18:
        fail("%s: the case section needs all eighteen records" % path.name)
    return symbols, pairs, cases


def weights(pairs):
    """16 ln P(second | first) for every pair of symbols, as a list of rows."""
    learned = len(LETTERS) + len(LEARNED)
    nats = [[0.0] * len(SYMBOLS) for _ in SYMBOLS]
    for a in range(learned):
        total = sum(pairs.get((a, b), 0) for b in range(learned)) + SMOOTHING * learned
        for b in range(learned):
            nats[a][b] = math.log((pairs.get((a, b), 0) + SMOOTHING) / total)
    punct, other, typo, bad = (fold(n) for n in ("punct", "other", "typo", "bad"))
    boxes = [fold(n) for n in BOX_KINDS]
    letters = range(len(LETTERS))
    for a in range(len(SYMBOLS)):
        nats[a][other] = nats[a][punct] - OTHER_COST
        nats[a][typo] = nats[a][punct] - TYPO_COST
        for kind in BOX_KINDS:
            arm = ARM_COST if kind in ("box_left", "box_sides") else 0.0
            nats[a][fold(kind)] = BOX_AGAINST_LETTER if a in letters else nats[a][punct] - BOX_COST - arm
    for b in range(len(SYMBOLS)):
        nats[other][b] = nats[punct][b] - OTHER_COST
        nats[typo][b] = nats[punct][b]
        for kind in BOX_KINDS:
            arm = ARM_COST if kind in ("box_right", "box_sides") else 0.0
            nats[fold(kind)][b] = BOX_AGAINST_LETTER if b in letters else nats[punct][b] - arm
    nats[other][other] = nats[punct][punct] - 2 * OTHER_COST
    nats[typo][typo] = nats[punct][punct] - 2 * TYPO_COST
    for a in boxes:
        for b in boxes:
            nats[a][b] = BOX_AFTER_BOX
    for a in range(len(SYMBOLS)):
        nats[a][bad] = BAD_WEIGHT
        nats[bad][a] = BAD_WEIGHT
    return [[round(SCALE * w) for w in row] for row in nats]


def case_weights(cases):
    """16 ln P(case | the two characters before), as [first][second][case - 1]."""
    table = []
    for first in CASES:
        rows = []
        for second in CASES:
            counts = [cases[(first, second, case)] + SMOOTHING for case in CASES[1:]]
            rows.append([round(SCALE * math.log(n / sum(counts))) for n in counts])
        table.append(rows)
    return table


def read_box_arms(data_dir):
    """{unit: arms} of the box-drawing characters that reach a side: 1 the left, 2 the right, 3 both."""
    records = read_sections(data_dir / "box_arms.map", {"arms": 2})["arms"]
    arms = dict(records)
    if len(arms) != len(records) or not all(unit in BOX_RANGE and side in (1, 2, 3) for unit, side in records):
        fail("box_arms.map: each record must be a distinct box-drawing character and 1, 2 or 3")
    return arms


BOX_ARMS = {}  # read from data/ by model() before any symbol is asked for


def symbol_of_unit(unit):
    """(symbol, case) of one decoded character of a page."""
    ch = chr(unit)
    low = ch.lower()
    if low in LETTERS and len(low) == 1:
        return fold(low), (1 if ch == low else 2)
    if ch in " \t\n\r\f\v\x1a\x1b":  # the DOS end-of-file mark and escape break the text like a space
        return fold("space"), 0
    if "0" <= ch <= "9":
        return fold("digit"), 0
    if "a" <= low <= "z":
        return fold("latin"), 0
    if " " < ch < "\x7f":
        return fold("punct"), 0
    if unit in TYPO_MARKS:
        return fold("typo"), 0
    if unit in BOX_RANGE:
        return fold(BOX_KINDS[BOX_ARMS.get(unit, 0)]), 0
    if unit < 0x20 or 0x7F <= unit <= 0x9F:
        return fold("bad"), 0
    return fold("other"), 0


def byte_symbols(data_dir):
    pages = []
    for name, file_name in PAGES:
        decode = read_sections(data_dir / file_name, {"decode": 2} if file_name != "cp1251.map"
                               else {"decode": 2, "encode": 2})["decode"]
        if [b for b, _ in decode] != list(range(256)):
            fail("%s: the decode section must list the 256 bytes in order" % file_name)
        pages.append((name, [symbol_of_unit(unit) for _, unit in decode]))
    for b in range(0x80):
        if len({page[1][b] for page in pages}) != 1:
            fail("byte %02X reads differently in the pages: the model scores only the bytes above 7F" % b)
    return pages


def model(data_dir):
    symbols, pairs, cases = read_model(data_dir / "russian_letters.model")
    BOX_ARMS.clear()
    BOX_ARMS.update(read_box_arms(data_dir))
    return byte_symbols(data_dir), weights(pairs), case_weights(cases)


def box_repeated_weight():
    return round(SCALE * BOX_REPEATED)


def write_cpp(pages, pair_weights, cases, output):
    rows = []
    rows.append("// Generated by tools/generate_detect_tables.py from data/russian_letters.model, data/cp866.map,")
    rows.append("// data/koi8r.map, data/cp1251.map, data/box_arms.map. Do not edit: change the facts or the generator")
    rows.append("// and run it again.")
    rows.append('#include "detect/letter_model.h"')
    rows.append("")
    rows.append("// clang-format off")
    rows.append("namespace letter_model {")
    rows.append("")
    rows.append("const unsigned char BYTE_SYMBOLS[READING_COUNT][256] = {")
    for name, table in pages:
        rows.append("    // %s" % name)
        rows.append("    {")
        for start in range(0, 256, 16):
            rows.append("        " + " ".join("%d," % (symbol | case << CASE_SHIFT)
                                             for symbol, case in table[start:start + 16]))
        rows.append("    },")
    rows.append("};")
    rows.append("")
    rows.append("const short PAIR_WEIGHTS[SYMBOL_COUNT][SYMBOL_COUNT] = {")
    for a, row in enumerate(pair_weights):
        label = SYMBOLS[a] if a >= len(LETTERS) else "U+%04X" % ord(LETTERS[a])
        rows.append("    // after %s" % label)
        rows.append("    {" + " ".join("%d," % w for w in row) + "},")
    rows.append("};")
    rows.append("")
    rows.append("const short CASE_WEIGHTS[3][3][2] = {")
    for first, table in zip(CASES, cases):
        rows.append("    {")
        for second, row in zip(CASES, table):
            rows.append("        {%d, %d},  // after %s, %s: lower, upper" % (row[0], row[1], first, second))
        rows.append("    },")
    rows.append("};")
    rows.append("")
    rows.append("const unsigned char CYRILLIC_SYMBOLS[CYRILLIC_COUNT] = {")
    for start in range(CYRILLIC_FIRST, CYRILLIC_FIRST + CYRILLIC_COUNT, 16):
        rows.append("    " + " ".join("%d," % (symbol | case << CASE_SHIFT) for symbol, case in
                                      (symbol_of_unit(u) for u in range(start, start + 16))))
    rows.append("};")
    rows.append("")
    rows.append("const unsigned short TYPO_MARKS[TYPO_MARK_COUNT] = {")
    rows.append("    " + " ".join("0x%04X," % u for u in sorted(TYPO_MARKS)))
    rows.append("};")
    rows.append("")
    rows.append("const unsigned char BOX_SYMBOLS[BOX_LAST - BOX_FIRST + 1] = {")
    for start in range(BOX_RANGE[0], BOX_RANGE[-1] + 1, 16):
        rows.append("    " + " ".join("%d," % symbol_of_unit(u)[0] for u in range(start, min(start + 16, BOX_RANGE[-1] + 1))))
    rows.append("};")
    rows.append("")
    rows.append("const short BOX_REPEATED_WEIGHT = %d;" % box_repeated_weight())
    rows.append("")
    rows.append("static_assert(LETTER_COUNT == %d && SYMBOL_BOX == %d && SYMBOL_BOX_SIDES == %d && SYMBOL_COUNT == %d &&"
                % (len(LETTERS), fold("box"), fold("box_sides"), len(SYMBOLS)))
    rows.append("                  CASE_SHIFT == %d &&" % CASE_SHIFT)
    rows.append("                  WEIGHT_SCALE == %d && SYMBOL_TYPO == %d && SYMBOL_OTHER == %d && SYMBOL_BAD == %d &&"
                % (SCALE, fold("typo"), fold("other"), fold("bad")))
    rows.append("                  CYRILLIC_FIRST == 0x%04X && CYRILLIC_COUNT == %d && TYPO_MARK_COUNT == %d &&"
                % (CYRILLIC_FIRST, CYRILLIC_COUNT, len(TYPO_MARKS)))
    rows.append("                  BOX_FIRST == 0x%04X && BOX_LAST == 0x%04X," % (BOX_RANGE[0], BOX_RANGE[-1]))
    rows.append('              "detect/letter_model.h does not match tools/generate_detect_tables.py");')
    rows.append("")
    rows.append("}  // namespace letter_model")
    rows.append("// clang-format on")
    Path(output).write_text("\n".join(rows) + "\n", encoding="utf-8")


CASE_SHIFT = 6
# The Cyrillic block up to U+045F: the symbols of the UTF-8 reading's letters.
CYRILLIC_FIRST = 0x0400
CYRILLIC_COUNT = 0x60


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data_dir = Path(sys.argv[1])
    pages, pair_weights, cases = model(data_dir)
    if len(SYMBOLS) >= 1 << CASE_SHIFT:
        fail("too many symbols for the case bits")
    write_cpp(pages, pair_weights, cases, sys.argv[2])


if __name__ == "__main__":
    main()
