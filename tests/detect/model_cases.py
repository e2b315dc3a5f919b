#!/usr/bin/env python3
"""The cases of cpconv-detect's decision that a wrong name or a silent loss came from: texts in none of the four
sets, other languages written in them, Russian that is not prose, zero bytes, UTF-16, bad UTF-8, a character
repeated. Each row is a file, the answer it must get (None: unknown) and, for unknown, a pattern its reason on
standard error must match (None: any reason).

Usage: model_cases.py CPCONV_DETECT
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detect_cases  # noqa: E402

DETECT = None
PROSE = detect_cases.PROSE

GERMAN = "Die Übung ist für Anfänger gedacht. Schöne Grüße aus München, heißt es.\n"
UKRAINIAN = "Інформація про її використання є тут, ґанок.\n"
UKRAINIAN_PROSE = ("Садок вишневий коло хати, хрущі над вишнями гудуть, плугатарі з плугами йдуть, співають ідучи "
                   "дівчата, а матері вечерять ждуть.\n")
BULGARIAN_AFFIXES = ("SET CP1251\nTRY аоиетнрсвлкдпмзбгяъужчцщшйфхюьАОИЕТНРСВЛКДПМЗБГЯЪУЖЧЦЩШЙФХЮЬ\n"
                     "SFX A Y 4\nSFX A   0     и     [^айоуъ]\nSFX A   а     и     а\nSFX A   ъ     и     ъ\n"
                     "SFX A   0     ът    [^айоуъ]\nSFX B Y 2\nSFX B   я     и     я\nSFX B   0     та    я\n")
SERBIAN_KEYMAP = "".join("%s %s\n" % pair for pair in zip(
    "a b v g d dj e zh z i j k l lj m n nj o p r s t cj u f h c ch dz sh".split(), "абвгдђежзијклљмнњопрстћуфхцчџш"))
ENGLISH_WITH_ONE_WORD = ("This file explains how to build the program and how to run its tests. The word for a "
                         "greeting is Здравствуйте, and the rest of the text is English.\n")


def hyphenation_patterns():
    """Russian hyphenation patterns (".ч5у", "о2р", "нь1"), some 37 KB of them: fragments of one to three
    letters of the table's words, each with a digit inside and some marked as a word's start."""
    words = re.findall(r"[а-яё]+", (PROSE + detect_cases.SENTENCE).lower())
    lines = []
    for n, word in enumerate(words * 60):
        for start in range(len(word)):
            fragment = word[start:start + 1 + (n + start) % 3]
            cut = (n * 7 + start) % (len(fragment) + 1)
            pattern = fragment[:cut] + str(1 + (n + start) % 5) + fragment[cut:]
            lines.append(("." if start == 0 and n % 4 == 0 else "") + pattern)
    return "\n".join(lines) + "\n"


def hyphenation_file():
    """Hyphenation patterns as a file of them holds them: each pattern once, sorted, of two to five letters of a
    word with a digit of 1 to 5 before, between or after them (two digits in some), a dot where the letters
    start or end the word (".аб1р", "а2л1ь", "ст1в."), and the few patterns of one letter ("2ь", "ъ1")."""
    text = (PROSE + detect_cases.SENTENCE + " ".join(detect_cases.WORDS)).lower()
    patterns = {"2ь", "ь1", "2ъ", "ъ1", "й1"}
    for n, word in enumerate(sorted(set(re.findall(r"[а-яё]+", text)))):
        for start in range(len(word) - 1):
            for length in range(2, min(5, len(word) - start) + 1):
                letters = word[start:start + length]
                k = n + 3 * start + 7 * length
                cut = k % (length + 1)
                pattern = letters[:cut] + str(1 + k % 5) + letters[cut:]
                if k % 4 == 0 and 0 < cut < length - 1:
                    pattern = pattern[:cut + 2] + str(1 + k % 3) + pattern[cut + 2:]
                if start == 0 and k % 2 == 0:
                    pattern = "." + pattern
                elif start + length == len(word) and k % 3 == 0:
                    pattern += "."
                patterns.add(pattern)
    return "\n".join(sorted(patterns)) + "\n"


def word_list():
    return "\n".join(sorted(set(re.findall(r"[А-Яа-яЁё]+", PROSE + detect_cases.SENTENCE)))) + "\n"


CASES = [
    # 1. Western text is in none of the four.
    ("1 German in Latin-1", GERMAN.encode("latin-1"), None, "(Latin|Western)"),
    ("1 Polish in CP1250", "Zażółć gęślą jaźń, a potem łódź i źdźbło.\n".encode("cp1250"), None, "Latin"),
    ("1 Greek in CP737", "Καλημέρα, τι κάνεις σήμερα;\n".encode("cp737"), None, None),
    ("1 Russian in ISO 8859-5", PROSE.encode("iso8859_5"), None, "8859-5"),
    # 2. KOI8-U with its own letters is not KOI8-R; without them it is the same bytes.
    ("2 Ukrainian in KOI8-U", UKRAINIAN.encode("koi8_u"), None, "KOI8-U"),
    ("2 Russian in KOI8-U", PROSE.encode("koi8_u"), "KOI8", None),
    # 3. Other languages written in the four sets are named by their set.
    ("3 Serbian keymap in 1251", SERBIAN_KEYMAP.encode("cp1251"), "CP_1251", None),
    # Most of its letters are the TRY line, a list of the letters that tells no page from another: unknown, as
    # the rules after it read about as well in KOI8-R; never another set's name.
    ("3 Bulgarian affix file in 1251", BULGARIAN_AFFIXES.encode("cp1251"), None, None),
    ("3 Ukrainian prose in 1251", UKRAINIAN_PROSE.encode("cp1251"), "CP_1251", None),
    ("3 Ukrainian prose in UTF-8", UKRAINIAN_PROSE.encode("utf-8"), "UTF8", None),
    # 4. Russian that is not prose.
    ("4 hyphenation patterns in 866", hyphenation_patterns().encode("cp866"), "DOS", None),
    ("4 hyphenation patterns in KOI8-R", hyphenation_patterns().encode("koi8_r"), "KOI8", None),
    ("4 a file of hyphenation patterns in 866", hyphenation_file().encode("cp866"), "DOS", None),
    ("4 a file of hyphenation patterns in KOI8-R", hyphenation_file().encode("koi8_r"), "KOI8", None),
    ("4 a word a line in 1251", word_list().encode("cp1251"), "CP_1251", None),
    ("4 a word a line in 866", word_list().encode("cp866"), "DOS", None),
    # 5. No silent truncation.
    ("5 a zero byte before KOI8-R text", b"Note:\0" + detect_cases.SENTENCE.encode("koi8_r"), None,
     "zero byte at offset 5"),
    ("5 zero bytes only at the end", PROSE.encode("koi8_r") + b"\0\0\0", "KOI8", None),
    # 6. A bad byte in UTF-8 is told by its place.
    ("6 one bad byte in UTF-8", PROSE[:20].encode("utf-8") + b"\xff" + PROSE[20:].encode("utf-8"), None,
     "offset %d" % len(PROSE[:20].encode("utf-8"))),
    # 7. English with one Russian word, in each set.
    ("7 English with one Russian word in 866", ENGLISH_WITH_ONE_WORD.encode("cp866"), "DOS", None),
    ("7 English with one Russian word in KOI8-R", ENGLISH_WITH_ONE_WORD.encode("koi8_r"), "KOI8", None),
    ("7 English with one Russian word in 1251", ENGLISH_WITH_ONE_WORD.encode("cp1251"), "CP_1251", None),
    # The 866 bytes of "ёлка" are well-formed UTF-8 (F1 AB AA A0, a character no text holds).
    ("7 English with the word ёлка in 866", "The Russian word ёлка means a fir tree.\n".encode("cp866"), "DOS",
     None),
    # 8. UTF-16 is never named.
    ("8 UTF-16 with its mark", b"\xff\xfeH\x00i\x00", None, "UTF-16"),
    ("8 UTF-16 big-endian with its mark", b"\xfe\xff" + PROSE.encode("utf-16-be"), None, "UTF-16"),
    ("8 UTF-16 without a mark", "Hi there, this is a note.\n".encode("utf-16-le"), None, "UTF-16"),
    ("8 zero bytes alone", b"\0" * 4096, None, None),
    # 9. The reason of a sequence that can never become valid.
    ("9 UTF-8 ending in a sequence that is never valid", "при ".encode("utf-8") + b"\xe0\x80", None,
     "offset 7"),
    # 10. No evidence is no answer.
    ("10 one letter repeated in 1251", "и".encode("cp1251") * 70000, None, None),
    ("10 one byte FF repeated", b"\xff" * (10 << 20), None, None),
]


def run(args, cwd, stdin=subprocess.DEVNULL):
    result = subprocess.run([DETECT] + args, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=120)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


class ModelCases(unittest.TestCase):
    def check(self, expected, reason, status, out, err):
        if expected:
            self.assertEqual((status, out, err), (0, (expected + "\n").encode(), ""))
        else:
            self.assertEqual((status, out), (1, b"unknown\n"), err)
            if reason:
                self.assertRegex(err, reason)

    def test_each_case(self):
        with tempfile.TemporaryDirectory() as work:
            for name, data, expected, reason in CASES:
                with self.subTest(name):
                    with open(os.path.join(work, "case.txt"), "wb") as f:
                        f.write(data)
                    self.check(expected, reason, *run(["case.txt"], work))

    def test_every_high_byte_repeated_is_unknown(self):
        with tempfile.TemporaryDirectory() as work:
            for value in range(0x80, 0x100):
                with self.subTest(value=value):
                    with open(os.path.join(work, "case.txt"), "wb") as f:
                        f.write(bytes([value]) * 70000)
                    self.assertEqual(run(["case.txt"], work)[:2], (1, b"unknown\n"))

    def test_the_reason_does_not_depend_on_how_a_pipe_splits_the_text(self):
        with tempfile.TemporaryDirectory() as work:
            with open(os.path.join(work, "case.txt"), "wb") as f:
                f.write(b"\xe3\xd8")
            from_file = run(["case.txt"], work)[2].replace("case.txt", "/dev/stdin")
            # The writer hands the bytes over one at a time, so that the reader gets two pieces.
            reader = subprocess.Popen([DETECT, "/dev/stdin"], cwd=work, stdin=subprocess.PIPE,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            reader.stdin.write(b"\xe3")
            reader.stdin.flush()
            time.sleep(0.3)
            reader.stdin.write(b"\xd8")
            reader.stdin.close()
            err = reader.stderr.read().decode("utf-8", "replace")
            reader.stdout.read()
            reader.wait(timeout=60)
            self.assertEqual(err, from_file)


if __name__ == "__main__":
    DETECT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
