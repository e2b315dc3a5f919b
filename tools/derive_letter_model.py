#!/usr/bin/env python3
"""Counts the letters, letter pairs and letter case of Russian text: the facts of cpconv-detect's model.

Usage: python3 tools/derive_letter_model.py FORTUNES_DIR OUTPUT

FORTUNES_DIR is the Russian fortunes of Debian's fortunes-ru (UTF-8 text files; the .dat indexes and the .u8
links are skipped). The files are taken in name order; every fifth one (the 5th, 10th, ...) is held out: it
is not counted here, and the thresholds of the decision are set on it instead (bench/detect/tune.py).

The text is read as a stream of symbols: the 33 Russian letters with case folded, and five classes of
everything else that fortunes hold (white space, digits, ASCII letters, ASCII punctuation, any other
character). OUTPUT gets three sections of decimal counts:
  symbols  SYMBOL COUNT                      how often each symbol occurs
  pairs    SYMBOL SYMBOL COUNT               how often the second follows the first (every pair seen)
  case     FIRST SECOND CASE COUNT           the case of a letter after the two characters before it, each a
                                             non-letter, a lowercase or an uppercase letter (FIRST, SECOND:
                                             none, lower, upper; CASE: lower, upper); the start of a file
                                             counts as non-letters
A letter is written as its lowercase code point in hexadecimal, a class by its name.
"""

import os
import sys
from pathlib import Path

LETTERS = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"
CLASSES = ["space", "digit", "latin", "punct", "other"]
HELD_OUT_EVERY = 5


def fortune_files(directory, held_out):
    names = sorted(n for n in os.listdir(directory)
                   if not n.endswith((".dat", ".u8")) and os.path.isfile(os.path.join(directory, n)))
    return [Path(directory, n) for i, n in enumerate(names) if ((i + 1) % HELD_OUT_EVERY == 0) == held_out]


def symbol_name(index):
    return "%04X" % ord(LETTERS[index]) if index < len(LETTERS) else CLASSES[index - len(LETTERS)]


def symbol_of(ch):
    """(symbol index, case) of one character; case is None for a non-letter, else 'lower' or 'upper'."""
    low = ch.lower()
    if low in LETTERS and len(low) == 1:
        return LETTERS.index(low), ("lower" if ch == low else "upper")
    if ch in " \t\n\r\f\v":
        cls = "space"
    elif "0" <= ch <= "9":
        cls = "digit"
    elif "a" <= low <= "z":
        cls = "latin"
    elif " " < ch < "\x7f":
        cls = "punct"
    else:
        cls = "other"
    return len(LETTERS) + CLASSES.index(cls), None


def count(files):
    symbols = [0] * (len(LETTERS) + len(CLASSES))
    pairs = {}
    cases = {}
    for path in files:
        previous = None
        case_before = ("none", "none")
        for ch in path.read_text(encoding="utf-8"):
            symbol, case = symbol_of(ch)
            symbols[symbol] += 1
            if previous is not None:
                key = (previous, symbol)
                pairs[key] = pairs.get(key, 0) + 1
            if case is not None:
                key = case_before + (case,)
                cases[key] = cases.get(key, 0) + 1
            previous = symbol
            case_before = (case_before[1], case or "none")
    return symbols, pairs, cases


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    files = fortune_files(sys.argv[1], held_out=False)
    if not files:
        sys.exit("derive_letter_model: no fortunes in " + sys.argv[1])
    symbols, pairs, cases = count(files)
    lines = ["# facts from the Russian fortunes of fortunes-ru (%d files), written by tools/derive_letter_model.py;"
             " do not edit" % len(files)]
    lines.append("symbols %d" % len(symbols))
    lines.extend("%s %d" % (symbol_name(i), n) for i, n in enumerate(symbols))
    lines.append("pairs %d" % len(pairs))
    lines.extend("%s %s %d" % (symbol_name(a), symbol_name(b), n) for (a, b), n in sorted(pairs.items()))
    lines.append("case %d" % len(cases))
    order = {"none": 0, "lower": 1, "upper": 2}
    lines.extend("%s %s %s %d" % (key + (n,)) for key, n in
                 sorted(cases.items(), key=lambda kv: tuple(order[k] for k in kv[0])))
    Path(sys.argv[2]).write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
