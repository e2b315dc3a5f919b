#!/usr/bin/env python3
"""Where the margin of cpconv-detect's decision should sit: right and wrong shares on the held-out fortunes.

Usage: python3 bench/detect/tune.py [FORTUNES_DIR]

Scores the single-byte readings (cpconv's three and the rival sets, each under its languages) of short texts
from the fortunes that tools/derive_letter_model.py holds out of the model (every fifth file), as
detect/evidence.cpp does, with the weights the generator makes from data/ (without the decision's floor and its
share of letters), and prints for each length the wrong readings that led by most and the shares of right and wrong
answers for several margins (in sixteenths of a nat). The texts are windows at word starts, chosen by a
generator with a fixed seed; a window without a Cyrillic letter is left out.
"""

import os
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import derive_letter_model  # noqa: E402
import generate_detect_tables as generator  # noqa: E402

CODECS = ["cp866", "koi8_r", "cp1251"]
NAMES = ["DOS", "KOI8", "CP_1251"]
MARGINS = [32, 48, 56, 64, 80, 96, 128]
TEXTS = 1000


def tables():
    pages, models = generator.model(ROOT / "data")
    symbols = [[symbol | case << generator.CASE_SHIFT for symbol, case in table] for _, table in pages]
    return symbols, models


def family(reading):
    """The models a reading is scored under, as detect/letter_model.h's FIRST_MODEL and END_MODEL say."""
    names = generator.MODELS
    cyrillic = range(names.index("ru"), names.index("de"))
    western = range(names.index("de"), names.index("pl"))
    central = range(names.index("pl"), names.index("greek"))
    greek = range(names.index("greek"), len(names))
    return [cyrillic] * 5 + [western] * 2 + [central] * 2 + [greek] * 2


def scorer():
    symbols, models = tables()
    mask = (1 << generator.CASE_SHIFT) - 1
    boxes = {generator.fold(kind) for kind in generator.BOX_KINDS}
    marks = {generator.fold("typo"), generator.fold("other")}
    letters = set(range(len(generator.LETTERS))) | {generator.fold("latin")}
    repeated = round(generator.SCALE * generator.BOX_REPEATED)
    inside = round(generator.SCALE * generator.MARK_INSIDE_WORD)
    ranges = family(0)
    readings = len(symbols)

    def score(data):
        totals = [[0] * len(models) for _ in range(readings)]
        pairs = 0
        previous = two_before = 0x20
        for b in data:
            if b >= 0x80 or previous >= 0x80:
                pairs += 1
                for page in range(readings):
                    first, before, after = symbols[page][two_before], symbols[page][previous], symbols[page][b]
                    extra = inside if before & mask in marks and first & mask in letters and after & mask in letters \
                        else 0
                    for model in ranges[page]:
                        _, weights, cases = models[model]
                        if after & mask in boxes and b == previous:
                            weight = repeated
                        else:
                            weight = weights[before & mask][after & mask]
                            if after >> generator.CASE_SHIFT:
                                weight += cases[first >> generator.CASE_SHIFT][before >> generator.CASE_SHIFT][
                                    (after >> generator.CASE_SHIFT) - 1]
                        totals[page][model] += weight + extra
            two_before, previous = previous, b
        best = [max(totals[page][m] for m in ranges[page]) for page in range(readings)]
        if best[3] <= best[1]:  # KOI8-U counts only where it reads otherwise than KOI8-R
            best[3] = min(best) - 1
        return best, pairs
    return score


def main():
    fortunes = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/games/fortunes/ru"
    files = derive_letter_model.fortune_files(fortunes, held_out=True)
    text = "".join(f.read_text(encoding="utf-8") for f in files)
    text = "".join(ch for ch in text if ch == "\n" or all(ch.encode(c, errors="ignore") for c in CODECS))
    starts = [i for i in range(1, len(text)) if text[i - 1] in " \n" and text[i] not in " \n"]
    rng = random.Random(1)
    score = scorer()
    for n in (8, 12, 16, 32, 64):
        results = []
        while len(results) < 3 * TEXTS:
            start = rng.choice(starts)
            window = text[start:start + n]
            if len(window) < n or not any("\u0400" <= ch <= "\u04ff" for ch in window):
                continue
            for page, codec in enumerate(CODECS):
                totals, pairs = score(window.encode(codec))
                order = sorted(range(len(totals)), key=lambda i: -totals[i])
                results.append((order[0] == page, totals[order[0]] - totals[order[1]], window, NAMES[page]))
        wrong = sorted(((m, w, p) for right, m, w, p in results if not right), reverse=True)
        print("%d characters, %d texts; wrong readings that led by most: %s"
              % (n, len(results), ", ".join("%d %r (%s)" % item for item in wrong[:3]) or "none"))
        for margin in MARGINS:
            right = sum(1 for ok, m, _, _ in results if ok and m >= margin) / len(results)
            wrong_share = sum(1 for ok, m, _, _ in results if not ok and m >= margin) / len(results)
            print("  margin %3d: right %6.2f %%  wrong %5.2f %%" % (margin, 100 * right, 100 * wrong_share))


if __name__ == "__main__":
    main()
