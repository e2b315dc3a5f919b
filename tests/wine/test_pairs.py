#!/usr/bin/env python3
"""Both builds write the same bytes for every pair of names on the corpus.

Each corpus file is converted from each of the four names into each of the
four names, by the Windows program under Wine and by the native program;
output files, exit statuses and notices must agree. Where Python's codecs
know the answer (a text that every set involved holds, or one that does not
decode), the Windows output must also be that.
"""

import itertools
import sys
import unicodedata
import unittest

import corpus
import runs

PAIRS = list(itertools.product(corpus.NAMES, corpus.NAMES))
CODECS = {"DOS": "cp866", "KOI8": "koi8_r", "UTF8": "utf-8", "CP_1251": "cp1251"}


def decode(name, text):
    if name == "CP_1251":
        # Microsoft's table decodes 0x98 as U+0098; Python leaves it undefined.
        return "".join("\x98" if b == 0x98 else bytes([b]).decode("cp1251") for b in text)
    return text.decode(CODECS[name])


def encode(name, text):
    if name == "CP_1251":
        return b"".join(b"\x98" if c == "\x98" else c.encode("cp1251") for c in text)
    return text.encode(CODECS[name])


def python_conversion(source, destination, content):
    """What Python's codecs make of the run, independent of both builds.

    b"" for a text that does not decode strictly (the run must fail), None
    where Python has no answer: a character the destination lacks (best fit is
    the system's business) or a non-spacing mark that the composite check may
    join with its base. Otherwise the output file's bytes.
    """
    try:
        decoded = decode(source, content.split(b"\0", 1)[0])
    except UnicodeDecodeError:
        return b""
    if destination != "UTF8" and any(unicodedata.category(c) == "Mn" for c in decoded):
        return None
    try:
        return encode(destination, decoded) + b"\0"
    except UnicodeEncodeError:
        return None


def differing_code_points(input_bytes, windows_out, linux_out):
    """For the one-character-a-line file converted from UTF8 into a single-byte
    set, where character k becomes byte 2k: code point -> (windows, linux)
    byte, or None when an output does not have that shape."""
    chars = input_bytes.decode("utf-8")[0::2]
    if not len(windows_out) == len(linux_out) == 2 * len(chars) + 1:
        return None
    return {
        "U+%04X" % ord(c): (windows_out[2 * k : 2 * k + 1], linux_out[2 * k : 2 * k + 1])
        for k, c in enumerate(chars)
        if windows_out[2 * k] != linux_out[2 * k]
    }


class EverySetIntoEverySet(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.summary = []

    @classmethod
    def tearDownClass(cls):
        identical = sum(1 for _, same in cls.summary if same)
        print("\n%d of %d runs identical on both builds" % (identical, len(cls.summary)), file=sys.stderr)
        for label, same in cls.summary:
            if not same:
                print("  differs: " + label, file=sys.stderr)

    def check_file(self, name):
        content = corpus.files()[name]
        root = runs.work_root("pairs/" + name)
        for source, destination in PAIRS:
            with self.subTest(source=source, destination=destination, file=name):
                case_root = root / ("%s-%s" % (source, destination))
                both = runs.run_both(case_root, [source, destination, "in.txt", "out.txt"], {"in.txt": content})
                found = runs.differences(both)
                label = "%s -> %s, %s" % (source, destination, name)
                self.summary.append((label, not found))
                if found and source == "UTF8" and destination != "UTF8" and name == "all_bmp_utf8.txt":
                    # Name the characters, not only the first differing byte.
                    found.append(
                        differing_code_points(
                            content, both.windows_files.get("out.txt", b""), both.linux_files.get("out.txt", b"")
                        )
                    )
                self.assertEqual(found, [], label)
                expected = python_conversion(source, destination, content)
                if expected == b"":
                    self.assertEqual(both.windows.status, runs.FAILED, label)
                    self.assertNotIn("out.txt", both.windows_files, label)
                elif expected is not None:
                    self.assertEqual(both.windows.status, 0, label)
                    self.assertEqual(both.windows_files["out.txt"], expected, label)


def _add_tests():
    for name in corpus.files():
        method = "test_" + name.rsplit(".", 1)[0]
        setattr(EverySetIntoEverySet, method, lambda self, name=name: self.check_file(name))


_add_tests()

if __name__ == "__main__":
    unittest.main(verbosity=2)
