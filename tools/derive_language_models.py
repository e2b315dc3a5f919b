#!/usr/bin/env python3
"""Counts the letters, letter pairs and letter case of the languages beside Russian: the facts of cpconv-detect's
rival models.

Usage: python3 tools/derive_language_models.py OUTPUT

Exits with status 3, writing nothing, when one of the packages is not installed.

The texts are those tools/detect_sources.py names (manpages-uk, the manpages-* of Latin-script languages and
iso-codes' catalogues), less the ones it holds out for the benchmark. Symbols are those of
tools/detect_alphabet.py. For each language OUTPUT gets a line "language NAME FILES" and then, as
data/russian_letters.model, three sections of decimal counts:
  symbols  SYMBOL COUNT                      how often each symbol occurs (the symbols seen)
  pairs    SYMBOL SYMBOL COUNT               how often the second follows the first (every pair seen)
  case     FIRST SECOND CASE COUNT           the case of a letter after the two characters before it
A letter is written as its lowercase code point in hexadecimal, a class by its name.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import detect_alphabet as alphabet  # noqa: E402
import detect_sources as sources  # noqa: E402


def count(texts):
    symbols = {}
    pairs = {}
    cases = {(a, b, c): 0 for a in alphabet.CASES for b in alphabet.CASES for c in alphabet.CASES[1:]}
    for _, text in texts:
        previous = None
        case_before = ("none", "none")
        for ch in text:
            symbol, case = alphabet.symbol_of(ch)
            symbols[symbol] = symbols.get(symbol, 0) + 1
            if previous is not None:
                key = (previous, symbol)
                pairs[key] = pairs.get(key, 0) + 1
            if case is not None:
                cases[case_before + (case,)] += 1
            previous = symbol
            case_before = (case_before[1], case or "none")
    return symbols, pairs, cases


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    missing = sources.missing_packages()
    if missing:
        print("derive_language_models: not installed: " + " ".join(missing), file=sys.stderr)
        sys.exit(3)
    name = alphabet.symbol_name
    lines = ["# facts from manpages-uk, the manpages-* of Latin-script languages and iso-codes, written by"
             " tools/derive_language_models.py; do not edit"]
    for language in sources.LANGUAGES:
        texts = sources.texts(language, held_out=False)
        if not texts:
            sys.exit("derive_language_models: no texts of %s (are its packages installed?)" % language)
        symbols, pairs, cases = count(texts)
        lines.append("language %s %d" % (language, len(texts)))
        lines.append("symbols %d" % len(symbols))
        lines.extend("%s %d" % (name(s), n) for s, n in sorted(symbols.items()))
        lines.append("pairs %d" % len(pairs))
        lines.extend("%s %s %d" % (name(a), name(b), n) for (a, b), n in sorted(pairs.items()))
        lines.append("case %d" % len(cases))
        order = {"none": 0, "lower": 1, "upper": 2}
        lines.extend("%s %s %s %d" % (key + (n,)) for key, n in
                     sorted(cases.items(), key=lambda kv: tuple(order[k] for k in kv[0])))
    Path(sys.argv[1]).write_text("\n".join(lines) + "\n", encoding="ascii")


if __name__ == "__main__":
    main()
