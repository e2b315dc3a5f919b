#!/usr/bin/env python3
"""Both builds write the same bytes for every pair of names on the corpus.

Each corpus file is converted from each of the four names into each of the
four names, by the Windows program under Wine and by the native program;
output files, exit statuses and notices must agree. Where the Windows
services of Wine write something else than the native tables, the case that
shows it is listed in KNOWN_DIFFERENCES with the reason, and the test checks
that the difference is exactly that one and no other.
"""

import itertools
import sys
import unittest

import corpus
import runs

PAIRS = list(itertools.product(corpus.NAMES, corpus.NAMES))

# (source, destination, corpus file) -> {code point: (windows byte, linux byte)}
# for the one-character-a-line file, where a difference can be pinned to the
# character that causes it. Filled in only with differences that are Wine's.
KNOWN_DIFFERENCES = {}


def differing_code_points(input_bytes, windows_out, linux_out):
    """For the one-character-a-line file: code point -> (windows, linux) line."""
    chars = input_bytes.decode("utf-8").split("\n")
    w_lines = windows_out.rstrip(b"\0").split(b"\n")
    l_lines = linux_out.rstrip(b"\0").split(b"\n")
    if not (len(chars) == len(w_lines) == len(l_lines)):
        return None
    return {ord(c): (w, l) for c, w, l in zip(chars, w_lines, l_lines) if c and w != l}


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
                known = KNOWN_DIFFERENCES.get((source, destination, name))
                label = "%s -> %s, %s" % (source, destination, name)
                self.summary.append((label, not found))
                if found and known is not None:
                    pinned = differing_code_points(
                        content, both.windows_files.get("out.txt", b""), both.linux_files.get("out.txt", b"")
                    )
                    self.assertEqual(pinned, known, label)
                    continue
                self.assertEqual(found, [], label)
                self.assertIn(both.windows.status, (0, runs.FAILED))


def _add_tests():
    for name in corpus.files():
        method = "test_" + name.rsplit(".", 1)[0]
        setattr(EverySetIntoEverySet, method, lambda self, name=name: self.check_file(name))


_add_tests()

if __name__ == "__main__":
    unittest.main(verbosity=2)
