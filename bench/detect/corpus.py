#!/usr/bin/env python3
"""The accuracy benchmark's corpus: short Russian texts from the manual pages of manpages-ru.

Every machine with the same package builds the same texts. The pages (groff sources under
/usr/share/man/ru, gzipped, UTF-8) are read in name order; requests (lines opening with "." or "'") and
comments are dropped, the inline escapes are resolved to the characters they stand for or removed, and the
remaining lines form paragraphs, with white space collapsed to single spaces. A paragraph counts as Russian
text when Cyrillic letters are at least half of its letters.

From each Russian paragraph long enough, one window per length starts at a word chosen by a generator seeded
with the page's name and the paragraph's number, and holds exactly that many characters. A window is left
out when it holds no Cyrillic letter (ASCII only reads the same in every set) or a character one of the
single-byte sets lacks (it must be written in all four). At most LIMIT windows per length are kept, chosen
by a generator with a fixed seed; the model of cpconv-detect never saw this text (it comes from fortunes-ru).
"""

import gzip
import os
import random
import re

MAN_DIR = "/usr/share/man/ru"
LENGTHS = (16, 32, 64, 128, 512)
LIMIT = 1000
SETS = {"UTF8": "utf-8", "DOS": "cp866", "KOI8": "koi8_r", "CP_1251": "cp1251"}

NAMED = {"em": "-", "en": "-", "hy": "-", "lq": '"', "rq": '"', "Fo": '"', "Fc": '"', "aq": "'", "dq": '"',
         "cq": "'", "oq": "'", "bu": "*", "co": "(c)", "ti": "~", "ha": "^", "rs": "\\", "mi": "-", "pl": "+",
         "eq": "=", "sl": "/", "ba": "|", "at": "@", "sh": "#", "Do": "$", "lB": "[", "rB": "]", "lC": "{",
         "rC": "}", "la": "<", "ra": ">", "dg": "+"}
ESCAPES = re.compile(r"\\(\((..)|\[([^\]]*)\]|f(\[[^\]]*\]|\(..|.)|s[+-]?\d+|\*(\(..|\[[^\]]*\]|.)|"
                     r"[-e&|^c%)/,~ 0tnh]|.)")


def resolve(match):
    if match.group(2) is not None:
        return NAMED.get(match.group(2), "")
    if match.group(3) is not None:
        return NAMED.get(match.group(3), "")
    token = match.group(1)
    return {"-": "-", "e": "\\", " ": " ", "~": " ", "0": " ", "t": " "}.get(token, "")


def paragraphs(source):
    current = []
    for line in source.splitlines():
        if line.startswith((".", "'")) or not line.strip():
            if current:
                yield " ".join(current)
                current = []
            continue
        text = ESCAPES.sub(resolve, line)
        text = " ".join(text.split())
        if text:
            current.append(text)
    if current:
        yield " ".join(current)


def is_cyrillic(ch):
    return "\u0400" <= ch <= "\u04ff"


def russian(paragraph):
    letters = [ch for ch in paragraph if ch.isalpha()]
    return letters and 2 * sum(map(is_cyrillic, letters)) >= len(letters)


def writable(text):
    try:
        for codec in SETS.values():
            text.encode(codec)
    except UnicodeEncodeError:
        return False
    return True


def pages():
    found = []
    for root, _, names in os.walk(MAN_DIR):
        found.extend(os.path.join(root, n) for n in names if n.endswith(".gz"))
    return sorted(found)


def windows():
    """{length: [text, ...]}, the same on every machine with the same manpages-ru."""
    by_length = {n: [] for n in LENGTHS}
    for path in pages():
        try:
            source = gzip.decompress(open(path, "rb").read()).decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue
        name = os.path.relpath(path, MAN_DIR)
        for number, paragraph in enumerate(paragraphs(source)):
            if not russian(paragraph):
                continue
            starts = [i for i in range(len(paragraph)) if i == 0 or paragraph[i - 1] == " "]
            rng = random.Random("%s:%d" % (name, number))
            for n in LENGTHS:
                fitting = [i for i in starts if i + n <= len(paragraph)]
                if not fitting:
                    continue
                start = rng.choice(fitting)
                text = paragraph[start:start + n]
                if any(is_cyrillic(ch) for ch in text) and writable(text):
                    by_length[n].append(text)
    rng = random.Random(12)
    for n in LENGTHS:
        if len(by_length[n]) > LIMIT:
            by_length[n] = rng.sample(by_length[n], LIMIT)
    return by_length


if __name__ == "__main__":
    for n, texts in windows().items():
        print(n, len(texts), repr(texts[0]), repr(texts[1]))
