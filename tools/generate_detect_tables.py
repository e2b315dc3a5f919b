#!/usr/bin/env python3
"""Writes cpconv-detect's language models as C++ from the facts in data/.

Usage: python3 tools/generate_detect_tables.py DATA_DIR OUTPUT_CPP

Inputs: russian_letters.model (counts from fortunes-ru, tools/derive_letter_model.py), language_letters.model
(the other languages, tools/derive_language_models.py), the decoding tables of cp866.map, koi8r.map,
cp1251.map and of the rival sets (koi8u.map, iso8859_5.map, cp1252.map, iso8859_15.map, cp1250.map,
iso8859_2.map, cp737.map, iso8859_7.map: the C library's charmaps, by tools/extract_facts.py), and
box_arms.map (the sides each box-drawing character reaches). Output: for each single-byte reading the symbol
and case of every byte, the symbol of every character of the UTF-8 reading up to U+04FF, and for each language the weight of every pair
of symbols and of the case of a letter after the two characters before it, in sixteenths of a nat
(weight = 16 ln P). detect/decision.cpp says how the weights are used.

The pairs of the letters and of the ASCII classes are each language's own frequencies. The texts hold almost
none of the marks that the pages add beside the letters, so the weights of these classes are set here, each
from the ASCII punctuation's and a cost in nats (the constants below say why). Every check runs before
anything is written: a failed check leaves OUTPUT_CPP as it was.
"""

import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate_tables import read_sections, fail  # noqa: E402
import detect_alphabet as alphabet  # noqa: E402

LETTERS = alphabet.LETTERS
LEARNED = alphabet.LEARNED
# The classes the pages add: typographic marks, box drawing (by the sides of its cell that it reaches: none,
# the left, the right or both), and what text never holds.
BOX_KINDS = ["box", "box_left", "box_right", "box_sides"]
ADDED = ["typo"] + BOX_KINDS + ["bad"]
SYMBOLS = list(LETTERS) + LEARNED + ADDED
CASES = alphabet.CASES
# The single-byte readings: the three of cpconv's sets first, then the rivals. (name, data map or codec).
READINGS = [("DOS", "cp866.map"), ("KOI8", "koi8r.map"), ("CP_1251", "cp1251.map"), ("KOI8-U", "koi8u.map"),
            ("ISO-8859-5", "iso8859_5.map"), ("CP1252", "cp1252.map"), ("ISO-8859-15", "iso8859_15.map"),
            ("CP1250", "cp1250.map"), ("ISO-8859-2", "iso8859_2.map"), ("CP737", "cp737.map"),
            ("ISO-8859-7", "iso8859_7.map")]
# cpconv's own pages define every byte; a rival page may leave some undefined (CP1252's 81, 8D, 8F, 90, 9D).
OWN_PAGES = ("cp866.map", "koi8r.map", "cp1251.map")
# The languages, Russian first, in the order of the C++ tables.
MODELS = ["ru", "uk", "be", "bg", "sr", "mk", "de", "fr", "es", "it", "nl-nordic", "pl", "cs", "hu", "ro-sl-hr", "greek"]
SCALE = 16  # weights in sixteenths of a nat
# A pair a language's texts lack is rare, not impossible: every count gets BACKOFF times the share of the
# second symbol among all symbols (itself counted with SMOOTHING added), so that the small catalogues of
# Macedonian or Bulgarian still weigh a plausible pair above one of letters that never meet.
SMOOTHING = 0.5
BACKOFF = 2.0
# The catalogues of Ukrainian, Belarusian, Bulgarian, Serbian and Macedonian are small: a pair they lack, or a
# symbol they hardly hold (an ASCII letter), would be weighed by its share alone, and a Latin letter before a
# Cyrillic one would cost little. Their counts back off to the Russian model instead, as if each had seen
# PARENT_WEIGHT characters more after every symbol, in the proportions of Russian text.
PARENT_WEIGHT = 20.0
CHILD_MODELS = ["uk", "be", "bg", "sr", "mk"]
# A typographic mark or another character between two letters is what a wrong page makes of a letter inside a
# word ("f№r" for the "für" of CP1252 read as 866); real text hardly ever holds one there. The cost is added
# for the mark, under every model.
MARK_INSIDE_WORD = -4.0
# The texts are prose, where a digit hardly ever touches a letter; in the files that are not prose digits
# stand between letters throughout: hyphenation patterns (".аб1ав", a digit at every possible break), and
# units and names (5кг, mp3). Unseen, such a pair would weigh by the digits' share of all characters, some
# -18 nats, more than most letters of a wrong page cost, so that a whole file of patterns fell below the floor
# in its own page while a reading that makes its letters box drawing beside the digits did not. A digit
# beside a letter weighs at least what punctuation there does, less DIGIT_COST: the same in every reading
# where the byte is a letter, so that the letters still tell the pages apart.
DIGIT_COST = 2.0

# The marks that typography sets where ASCII text has its own punctuation: no-break space, « », the dashes,
# the ellipsis, №, the curly quotes, • § © ® ° ± ™ €. They stand where punctuation stands, a little rarer than
# the ASCII marks in text typed on DOS or Unix.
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
# Any other character (mathematical and currency signs, the odd symbols of the pages): too few in the texts
# to count; rarer than any mark above, and as rare after a character as before it.
OTHER_COST = 4.0
# C1 controls (1251's 0x98 is U+0098) and the bytes a page leaves undefined: no text holds one.
BAD_WEIGHT = -16.0
# The UTF-8 reading's characters up to this code point are in a table; all above are marks, box drawing or
# other characters.
CODE_TABLE_END = 0x500


def fold(symbol):
    return SYMBOLS.index(symbol)


def symbol_key(name, source):
    if name in LEARNED:
        return fold(name)
    try:
        letter = chr(int(name, 16))
    except ValueError:
        fail("%s: unknown symbol %r" % (source, name))
    if letter not in LETTERS:
        fail("%s: %r is not a letter of the alphabet" % (source, name))
    return LETTERS.index(letter)


def parse_counts(source, records):
    """(symbols, pairs, cases) of one language from its section records."""
    symbols = {}
    for name, n in records["symbols"]:
        key = symbol_key(name, source)
        if key in symbols:
            fail("%s: symbol %s counted twice" % (source, name))
        symbols[key] = int(n)
    pairs = {}
    for a, b, n in records["pairs"]:
        key = (symbol_key(a, source), symbol_key(b, source))
        if key in pairs:
            fail("%s: pair %s %s counted twice" % (source, a, b))
        pairs[key] = int(n)
    cases = {}
    for first, second, case, n in records["case"]:
        key = (first, second, case)
        if first not in CASES or second not in CASES or case not in CASES[1:] or key in cases:
            fail("%s: bad case record %s %s %s" % (source, first, second, case))
        cases[key] = int(n)
    if len(cases) != 18:
        fail("%s: the case section needs all eighteen records" % source)
    return symbols, pairs, cases


def read_models(path):
    """{language: (symbols, pairs, cases)} of a model file; a file without "language" lines is Russian."""
    widths = {"symbols": 2, "pairs": 3, "case": 4}
    languages = {}
    language = "ru"
    sections = {}
    declared = {}

    def close(number):
        if not sections:
            return
        for name in widths:
            if name not in sections:
                fail("%s: %s: section %s is missing" % (path.name, language, name))
            if declared[name] != len(sections[name]):
                fail("%s: %s: section %s declares %d records, holds %d"
                     % (path.name, language, name, declared[name], len(sections[name])))
        if language in languages:
            fail("%s:%d: language %s appears twice" % (path.name, number, language))
        languages[language] = parse_counts("%s: %s" % (path.name, language), sections)

    current = None
    number = 0
    for number, line in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        if fields[0] == "language" and len(fields) == 3:
            close(number)
            language, sections, declared, current = fields[1], {}, {}, None
            continue
        if fields[0] in widths and len(fields) == 2:
            if fields[0] in sections:
                fail("%s:%d: section %s appears twice" % (path.name, number, fields[0]))
            current = fields[0]
            sections[current] = []
            declared[current] = int(fields[1])
            continue
        if current is None or len(fields) != widths[current] or not fields[-1].isdigit():
            fail("%s:%d: malformed record %r" % (path.name, number, line))
        sections[current].append(fields)
    close(number)
    return languages


def probabilities(symbols, pairs, parent=None):
    """P(second | first) of the learned symbols, backing off to the shares of the symbols or to `parent`."""
    learned = len(LETTERS) + len(LEARNED)
    seen = sum(symbols.values()) + SMOOTHING * learned
    share = [(symbols.get(b, 0) + SMOOTHING) / seen for b in range(learned)]
    rows = []
    for a in range(learned):
        counted = sum(pairs.get((a, b), 0) for b in range(learned))
        if parent is None:
            rows.append([(pairs.get((a, b), 0) + BACKOFF * share[b]) / (counted + BACKOFF) for b in range(learned)])
        else:
            rows.append([(pairs.get((a, b), 0) + PARENT_WEIGHT * parent[a][b]) / (counted + PARENT_WEIGHT)
                         for b in range(learned)])
    return rows


def weights(probability):
    """16 ln P(second | first) for every pair of symbols, as a list of rows."""
    learned = len(LETTERS) + len(LEARNED)
    nats = [[0.0] * len(SYMBOLS) for _ in SYMBOLS]
    for a in range(learned):
        for b in range(learned):
            nats[a][b] = math.log(probability[a][b])
    punct, other, typo, bad, digit = (fold(n) for n in ("punct", "other", "typo", "bad", "digit"))
    boxes = [fold(n) for n in BOX_KINDS]
    letters = range(len(LETTERS))
    for a in letters:
        nats[a][digit] = max(nats[a][digit], nats[a][punct] - DIGIT_COST)
        nats[digit][a] = max(nats[digit][a], nats[punct][a] - DIGIT_COST)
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
    return [[max(-32000, round(SCALE * w)) for w in row] for row in nats]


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
    """(symbol, case) of one decoded character; unit None for a byte the page leaves undefined."""
    if unit is None:
        return fold("bad"), 0
    ch = chr(unit)
    letter = alphabet.letter_of(ch)
    if letter is not None:
        return letter[0], (1 if letter[1] == "lower" else 2)
    if ch in "\x1a\x1b":  # the DOS end-of-file mark and escape break the text like a space
        return fold("space"), 0
    if unit < 0x7F:
        if unit < 0x20 and ch not in " \t\n\r\f\v":
            return fold("bad"), 0
        return fold(alphabet.learned_class(ch)), 0
    if unit in TYPO_MARKS:
        return fold("typo"), 0
    if unit in BOX_RANGE:
        return fold(BOX_KINDS[BOX_ARMS.get(unit, 0)]), 0
    if unit <= 0x9F:
        return fold("bad"), 0
    return fold("other"), 0


def decoding(data_dir, source):
    """The 256 code points of a page (None where it defines none)."""
    widths = {"decode": 2, "encode": 2} if source == "cp1251.map" else {"decode": 2}
    decode = read_sections(data_dir / source, widths)["decode"]
    listed = [b for b, _ in decode]
    if source in OWN_PAGES and listed != list(range(256)):
        fail("%s: the decode section must list the 256 bytes in order" % source)
    if listed != sorted(set(listed)) or not all(0 <= b < 256 for b in listed) or listed[:128] != list(range(128)):
        fail("%s: the decode section must list bytes in order, each once, ASCII's all" % source)
    units = [None] * 256
    for b, unit in decode:
        units[b] = unit
    return units


def byte_symbols(data_dir):
    pages = [(name, [symbol_of_unit(unit) for unit in decoding(data_dir, source)]) for name, source in READINGS]
    for b in range(0x80):
        if len({page[1][b] for page in pages}) != 1:
            fail("byte %02X reads differently in the pages: the model scores only the bytes above 7F" % b)
    return pages


def model(data_dir):
    languages = read_models(data_dir / "russian_letters.model")
    languages.update(read_models(data_dir / "language_letters.model"))
    if sorted(languages) != sorted(MODELS):
        fail("the model files hold the languages %s, the generator knows %s" % (sorted(languages), MODELS))
    BOX_ARMS.clear()
    BOX_ARMS.update(read_box_arms(data_dir))
    russian = probabilities(languages["ru"][0], languages["ru"][1])
    tables = []
    for name in MODELS:
        symbols, pairs, cases = languages[name]
        probability = probabilities(symbols, pairs, russian if name in CHILD_MODELS else None)
        tables.append((name, weights(probability), case_weights(cases)))
    return byte_symbols(data_dir), tables


def packed(symbol, case):
    return symbol | case << CASE_SHIFT


def write_cpp(pages, tables, output):
    rows = []
    rows.append("// Generated by tools/generate_detect_tables.py from data/russian_letters.model,")
    rows.append("// data/language_letters.model, data/box_arms.map and the pages' maps in data/:")
    rows.append("// " + ", ".join(source for _, source in READINGS[:6]) + ",")
    rows.append("// " + ", ".join(source for _, source in READINGS[6:]) + ".")
    rows.append("// Do not edit: change the facts or the generator and run it again.")
    rows.append('#include "detect/letter_model.h"')
    rows.append("")
    rows.append("// clang-format off")
    rows.append("namespace letter_model {")
    rows.append("")
    rows.append("const unsigned short BYTE_SYMBOLS[READING_COUNT][256] = {")
    for name, table in pages:
        rows.append("    // %s" % name)
        rows.append("    {")
        for start in range(0, 256, 16):
            rows.append("        " + " ".join("%d," % packed(*entry) for entry in table[start:start + 16]))
        rows.append("    },")
    rows.append("};")
    rows.append("")
    rows.append("const short PAIR_WEIGHTS[MODEL_COUNT][SYMBOL_COUNT][SYMBOL_COUNT] = {")
    for name, pair_weights, _ in tables:
        rows.append("    // %s" % name)
        rows.append("    {")
        for a, row in enumerate(pair_weights):
            rows.append("        {" + " ".join("%d," % w for w in row) + "},")
        rows.append("    },")
    rows.append("};")
    rows.append("")
    rows.append("const short CASE_WEIGHTS[MODEL_COUNT][3][3][2] = {")
    for name, _, cases in tables:
        rows.append("    {  // %s" % name)
        for first, table in zip(CASES, cases):
            rows.append("        {" + " ".join("{%d, %d}," % tuple(row) for row in table) + "},  // after %s" % first)
        rows.append("    },")
    rows.append("};")
    rows.append("")
    rows.append("const unsigned short CODE_SYMBOLS[CODE_TABLE_END] = {")
    for start in range(0, CODE_TABLE_END, 16):
        rows.append("    " + " ".join("%d," % packed(*symbol_of_unit(u)) for u in range(start, start + 16)))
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
    rows.append("const short BOX_REPEATED_WEIGHT = %d;" % round(SCALE * BOX_REPEATED))
    rows.append("const short MARK_INSIDE_WORD_WEIGHT = %d;" % round(SCALE * MARK_INSIDE_WORD))
    rows.append("")
    rows.append("static_assert(READING_COUNT == %d && MODEL_COUNT == %d && SYMBOL_COUNT == %d && CASE_SHIFT == %d &&"
                % (len(READINGS), len(MODELS), len(SYMBOLS), CASE_SHIFT))
    rows.append("                  LETTER_COUNT == %d && SYMBOL_OTHER == %d && SYMBOL_TYPO == %d && SYMBOL_BOX == %d &&"
                % (len(LETTERS), fold("other"), fold("typo"), fold("box")))
    rows.append("                  SYMBOL_BOX_SIDES == %d && SYMBOL_BAD == %d && WEIGHT_SCALE == %d &&"
                % (fold("box_sides"), fold("bad"), SCALE))
    rows.append("                  SYMBOL_LATIN == %d &&" % fold("latin"))
    rows.append("                  CODE_TABLE_END == 0x%04X && TYPO_MARK_COUNT == %d && BOX_FIRST == 0x%04X &&"
                % (CODE_TABLE_END, len(TYPO_MARKS), BOX_RANGE[0]))
    rows.append("                  BOX_LAST == 0x%04X && READING_DOS == %d && READING_KOI8 == %d &&"
                % (BOX_RANGE[-1], 0, 1))
    rows.append("                  READING_1251 == %d && READING_KOI8_U == %d && MODEL_RUSSIAN == 0 &&"
                % (2, 3))
    rows.append("                  MODEL_WESTERN == %d && MODEL_CENTRAL == %d && MODEL_GREEK == %d,"
                % (MODELS.index("de"), MODELS.index("pl"), MODELS.index("greek")))
    rows.append('              "detect/letter_model.h does not match tools/generate_detect_tables.py");')
    rows.append("")
    rows.append("}  // namespace letter_model")
    rows.append("// clang-format on")
    Path(output).write_text("\n".join(rows) + "\n", encoding="utf-8")


CASE_SHIFT = 8


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data_dir = Path(sys.argv[1])
    pages, tables = model(data_dir)
    if len(SYMBOLS) >= 1 << CASE_SHIFT:
        fail("too many symbols for the case bits")
    write_cpp(pages, tables, sys.argv[2])


if __name__ == "__main__":
    main()
