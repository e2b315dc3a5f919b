#!/usr/bin/env python3
"""cpconv-detect on the groups of files people have, beside enca, uchardet and chardet: right, wrong and
unknown answers by group and length.

Usage: groups.py --detect build/detect/cpconv-detect [--work DIR] [--results DIR] [--quick]

The groups, all from texts the models were not counted from (tools/detect_sources.py holds them out by file;
the Russian model is counted from fortunes-ru alone):
  russian prose       manpages-ru paragraphs (bench/detect/corpus.py) in DOS, KOI8, UTF8 and CP_1251
  russian non-prose   the Russian words of manpages-ru and of the held-out fortunes as word lists (a word a line), hyphenation
                      patterns (".аб1ав"), tables of two columns and upper-case lines, in the four sets
  other cyrillic      held-out Ukrainian manual pages and the held-out catalogues of iso-codes in Ukrainian,
                      Belarusian, Bulgarian, Serbian and Macedonian, in CP_1251, UTF8, and KOI8 and DOS where
                      the text is written the same in KOI8-R and 866
  none of the four    held-out Western European pages and catalogues in CP1252, ISO-8859-1 and ISO-8859-15,
                      Central European ones in CP1250 and ISO-8859-2, Greek in CP737 and ISO-8859-7, Cyrillic
                      in ISO-8859-5, Ukrainian with its own letters in KOI8-U; only pieces with a byte above 7F that
                      are not well-formed UTF-8 (and for KOI8-U, that KOI8-R reads otherwise)
Pieces of 16, 32, 64 and 256 characters start at a word, chosen by generators of fixed seeds; "whole" is the
whole text of a file. Right: the set the file is in (in the last group: no name of the four, which for
cpconv-detect is unknown); wrong: another name of the four (in the last group: any of them). Results:
detect-groups.md in the results directory (--quick: a few pieces, no file written).
"""

import argparse
import os
import random
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import accuracy  # noqa: E402
import corpus  # noqa: E402
import derive_letter_model  # noqa: E402
import detect_sources as sources  # noqa: E402

LENGTHS = (16, 32, 64, 256, "whole")
LIMIT = 600
WHOLE_LIMIT = 120
FOUR = {"UTF8": "utf-8", "DOS": "cp866", "KOI8": "koi8_r", "CP_1251": "cp1251"}
FORTUNES = "/usr/share/games/fortunes/ru"


def cyrillic(ch):
    return "\u0400" <= ch <= "\u04ff"


def pieces(text, n, rng, count):
    """Up to `count` pieces of `n` characters starting at words."""
    starts = [i for i in range(len(text) - n + 1) if i == 0 or text[i - 1] in " \n"]
    rng.shuffle(starts)
    return [text[i:i + n] for i in starts[:count]]


def encoded(text, codec):
    try:
        return text.encode(codec)
    except UnicodeEncodeError:
        return None


def well_formed_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def russian_words():
    words = []
    for path in corpus.pages():
        text = sources.man_text(path)
        words.extend(w for w in "".join(ch if cyrillic(ch) else " " for ch in text).split() if len(w) > 2)
    # Only the fortunes that the Russian model holds out.
    for path in derive_letter_model.fortune_files(FORTUNES, held_out=True) if os.path.isdir(FORTUNES) else []:
        text = path.read_text(encoding="utf-8", errors="replace")
        words.extend(w for w in "".join(ch if cyrillic(ch) else " " for ch in text).split() if len(w) > 2)
    return [w.lower() for w in words]


def non_prose_texts():
    """Whole files of Russian that is not prose, 40 of each kind, from the words of the two packages."""
    words = sorted(set(russian_words()))
    rng = random.Random(26)
    texts = []
    for number in range(160):
        chosen = rng.sample(words, 300)
        kind = number % 4
        if kind == 0:
            text = "\n".join(sorted(chosen)) + "\n"
        elif kind == 1:
            lines = []
            for word in chosen:
                cut = rng.randrange(1, len(word))
                lines.append(("." if rng.random() < 0.3 else "") + word[:cut] + str(rng.randrange(1, 6)) +
                             word[cut:cut + rng.randrange(1, 4)])
            text = "\n".join(lines) + "\n"
        elif kind == 2:
            text = "".join("%-20s%s\t%d\n" % (a, b, rng.randrange(1000)) for a, b in zip(chosen[::2], chosen[1::2]))
        else:
            text = "\n".join(" ".join(chosen[i:i + 6]).upper() for i in range(0, 300, 6)) + "\n"
        texts.append(("non-prose-%d" % number, text))
    return texts


def russian_prose_texts():
    texts = []
    for path in corpus.pages():
        paragraphs = [p for p in corpus.paragraphs(gzip_text(path)) if corpus.russian(p)]
        if paragraphs:
            texts.append((path, "\n".join(paragraphs) + "\n"))
    return texts


def gzip_text(path):
    import gzip
    try:
        return gzip.decompress(open(path, "rb").read()).decode("utf-8")
    except (OSError, UnicodeDecodeError, EOFError):
        return ""


GROUPS = [
    # name, texts, [(right answer, codec, filter)]
    ("Russian prose", russian_prose_texts, [(name, codec, None) for name, codec in FOUR.items()]),
    ("Russian non-prose", non_prose_texts, [(name, codec, None) for name, codec in FOUR.items()]),
    ("other Cyrillic", lambda: [t for lang in ("uk", "be", "bg", "sr", "mk") for t in sources.texts(lang, True)],
     [("CP_1251", "cp1251", None), ("UTF8", "utf-8", None), ("KOI8", "koi8_r", None), ("DOS", "cp866", None)]),
    ("none of the four: Western European", lambda: [t for lang in sources.WESTERN for t in sources.texts(lang, True)],
     [("none", "cp1252", "high"), ("none", "latin-1", "high"), ("none", "iso8859_15", "high")]),
    ("none of the four: Central European", lambda: [t for lang in sources.CENTRAL for t in sources.texts(lang, True)],
     [("none", "cp1250", "high"), ("none", "iso8859_2", "high")]),
    ("none of the four: Greek", lambda: sources.texts("greek", True),
     [("none", "cp737", "high"), ("none", "iso8859_7", "high")]),
    ("none of the four: ISO-8859-5 and KOI8-U",
     lambda: [t for lang in ("uk", "be", "bg", "sr", "mk") for t in sources.texts(lang, True)] +
     russian_prose_texts()[::4],
     [("none", "iso8859_5", "high"), ("none", "koi8_u", "koi8u")]),
]


def keep(data, text, codec, rule):
    if data is None or not any(b >= 0x80 for b in data):
        return False
    if rule is None:
        return True
    if well_formed_utf8(data):
        return False
    if rule == "koi8u":
        return encoded(text, "koi8_r") != data
    return True


def write_group(work, number, texts, encodings, quick):
    """[(path, length, right answer)] of one group."""
    files = []
    rng = random.Random(number)
    for n in LENGTHS:
        folder = os.path.join(work, "g%d" % number, str(n))
        os.makedirs(folder, exist_ok=True)
        limit = (3 if quick else (WHOLE_LIMIT if n == "whole" else LIMIT))
        for right, codec, rule in encodings:
            candidates = []
            for name, text in texts:
                if n == "whole":
                    candidates.append(text)
                else:
                    candidates.extend(pieces(text, n, rng, 3))
            rng.shuffle(candidates)
            kept = 0
            for text in candidates:
                if kept >= limit:
                    break
                data = encoded(text, codec)
                if not keep(data, text, codec, rule):
                    continue
                path = os.path.join(folder, "%04d.%s" % (kept, codec))
                with open(path, "wb") as f:
                    f.write(data)
                files.append((path, n, right))
                kept += 1
    return files


def tally(files, answers):
    """{length: [right, wrong, unknown, total]}"""
    table = {}
    for path, n, right in files:
        row = table.setdefault(n, [0, 0, 0, 0])
        got = accuracy.meaning(answers.get(path, ""))
        named = got in FOUR
        if right == "none":
            row[0] += not named
            row[1] += named
        else:
            row[0] += got == right
            row[1] += named and got != right or got.startswith("other:")
        row[2] += got == "unknown"
        row[3] += 1
    return table


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--detect", required=True)
    parser.add_argument("--work", default="build-bench/detect-groups")
    parser.add_argument("--results", default=os.path.join(HERE, "..", "results"))
    parser.add_argument("--peer-python", default="/usr/bin/python3")
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--show-wrong", action="store_true",
                        help="list the pieces cpconv-detect names wrong, with the right answer and its own")
    args = parser.parse_args()
    if os.path.isdir(args.work):
        shutil.rmtree(args.work)
    groups = []
    for number, (name, texts, encodings) in enumerate(GROUPS):
        groups.append((name, write_group(args.work, number, texts(), encodings, args.quick)))
    paths = [path for _, files in groups for path, _, _ in files]
    detectors = [("cpconv-detect", accuracy.per_file_lines([os.path.abspath(args.detect)], paths))]
    if not args.no_peers:
        if shutil.which("enca"):
            detectors.append(("enca -L russian", accuracy.per_file_lines(["enca", "-L", "russian", "-i"], paths)))
        if shutil.which("uchardet"):
            detectors.append(("uchardet", accuracy.per_file_lines(["uchardet"], paths)))
        if shutil.which(args.peer_python):
            chardet_answers, _ = accuracy.python_peers(args.peer_python, paths)
            detectors.append(("chardet", chardet_answers))
    lines = ["Right / wrong / unknown in %, by group and length in characters (pieces per cell in the first row of"
             " each group). In the groups \"none of the four\" right is any answer that names none of the four.", ""]
    lines.append("| group | detector | " + " | ".join(str(n) for n in LENGTHS) + " |")
    lines.append("|---|---|" + "---|" * len(LENGTHS))
    for name, files in groups:
        for index, (detector, answers) in enumerate(detectors):
            table = tally(files, answers)
            cells = []
            for n in LENGTHS:
                right, wrong, unknown, total = table.get(n, [0, 0, 0, 0])
                cell = "%.1f / %.1f / %.1f" % tuple(100.0 * x / max(total, 1) for x in (right, wrong, unknown))
                cells.append(cell + (" (%d)" % total if index == 0 else ""))
            lines.append("| %s | %s | %s |" % (name if index == 0 else "", detector, " | ".join(cells)))
    print("\n".join(lines))
    if args.show_wrong:
        show_wrong(groups, detectors[0][1])
    if not args.quick:
        os.makedirs(args.results, exist_ok=True)
        header = ["Measured %s on %s, with:" % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), machine()), "",
                  "    python3 bench/detect/groups.py --detect build/detect/cpconv-detect", ""]
        with open(os.path.join(args.results, "detect-groups.md"), "w") as f:
            f.write("\n".join(header + lines) + "\n")


def show_wrong(groups, answers):
    for name, files in groups:
        for path, n, right in files:
            got = accuracy.meaning(answers.get(path, ""))
            named = got in FOUR
            if named and got != right or got.startswith("other:"):
                print("wrong: %s (%s, %s characters): %s, not %s" % (path, name, n, got, right))


def machine():
    model = "an unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return "a machine of %d cores (%s)" % (os.cpu_count() or 0, model)


if __name__ == "__main__":
    main()
