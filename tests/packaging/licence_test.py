"""The licence as the packages carry it: LICENSE is the MIT licence of the
cpconv developers, and the Debian copyright file (machine-readable format)
gives the same terms to every file but the published mapping data, which
keeps its own, with the full text of each licence it names.

Usage: licence_test.py SOURCE-TREE"""

import glob
import os
import re
import sys
import unittest

SOURCE = None


def read(name):
    with open(os.path.join(SOURCE, name), encoding="utf-8") as f:
        return f.read()


def paragraphs(copyright_text):
    """The copyright file's paragraphs as lists of (field, value) pairs; a
    value's continuation lines keep their text, " ." standing for a blank
    line."""
    result = []
    for block in re.split(r"\n\s*\n", copyright_text.strip("\n")):
        fields = []
        for line in block.split("\n"):
            if line.startswith(" "):
                name, value = fields[-1]
                continued = "" if line == " ." else line[1:]
                fields[-1] = (name, value + "\n" + continued)
            else:
                name, value = line.split(":", 1)
                fields.append((name, value.strip()))
        result.append(fields)
    return result


class Licence(unittest.TestCase):
    def setUp(self):
        self.licence = read("LICENSE")
        self.paragraphs = [dict(p) for p in paragraphs(read("packaging/debian/copyright"))]

    def test_the_licence_file_is_mit_for_the_cpconv_developers(self):
        self.assertTrue(self.licence.startswith("MIT License\n\nCopyright (c) "))
        self.assertRegex(self.licence.split("\n")[2], r"^Copyright \(c\) 20\d\d(-20\d\d)? The cpconv developers$")
        self.assertIn("Permission is hereby granted, free of charge", self.licence)

    def test_every_file_but_the_published_data_under_the_same_terms_in_the_copyright_file(self):
        files = [p for p in self.paragraphs if "Files" in p]
        self.assertEqual(files[0]["Files"], "*")
        self.assertEqual(files[0]["License"], "Expat")
        holder = self.licence.split("\n")[2][len("Copyright (c) "):]
        self.assertEqual(files[0]["Copyright"], holder)
        expat = [p for p in self.paragraphs if p.get("License", "").startswith("Expat\n")]
        self.assertEqual(len(expat), 1)
        permission = self.licence.split("\n\n", 2)[2].strip("\n")
        self.assertEqual(expat[0]["License"], "Expat\n" + permission)

    def test_the_published_data_keeps_its_own_terms_with_their_text(self):
        published = [p for p in self.paragraphs if p.get("Files") == "data/published/*"]
        self.assertEqual(len(published), 1)
        self.assertNotEqual(published[0]["License"], "Expat")
        self.assertTrue(glob.glob(os.path.join(SOURCE, "data/published/*")))
        # Every licence a Files paragraph names has its text in a paragraph of its own.
        texts = {p["License"].split("\n", 1)[0]: p["License"] for p in self.paragraphs if "Files" not in p
                 and "License" in p}
        for paragraph in self.paragraphs:
            if "Files" in paragraph:
                name = paragraph["License"]
                self.assertIn(name, texts)
                self.assertGreater(len(texts[name].split("\n")), 5, name)


if __name__ == "__main__":
    SOURCE = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
