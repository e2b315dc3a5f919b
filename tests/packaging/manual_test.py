"""The manual pages as man shows them: no warning from groff in the C locale
(ASCII) nor as lintian renders them (UTF-8, 120 columns); the Russian words
of the completion notice in Cyrillic where the device has the letters and
transliterated where it has not; and every line within the page's width at
40, 60 and 80 columns, the examples' command lines alone excepted (they are
not broken, so that they can be copied).

Usage: manual_test.py PAGE..."""

import os
import re
import shutil
import subprocess
import sys
import unittest

PAGES = []


def render(page, locale, width, *options):
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": locale, "MANWIDTH": str(width),
                   "MAN_KEEP_FORMATTING": ""}
    run = subprocess.run(["man", "--warnings"] + list(options) + ["-l", page], env=environment,
                         capture_output=True, timeout=60)
    # Overstrike (bold, underline) out, so that the text is what is read.
    text = re.sub(".\b", "", run.stdout.decode("utf-8"))
    return run.returncode, text, run.stderr.decode("utf-8", "replace")


def without_examples(text):
    return re.sub(r"(?ms)^EXAMPLES\n.*?(?=^\S)", "", text)


@unittest.skipUnless(shutil.which("man") and shutil.which("groff"), "man and groff are not installed")
class ManualPages(unittest.TestCase):
    def test_no_warning_in_the_c_locale_nor_as_lintian_renders_the_page(self):
        for page in PAGES:
            for locale, width, options in [("C", 40, ()), ("C", 80, ()),
                                           ("C.UTF-8", 120, ("-E", "UTF-8", "-Tutf8", "-Z"))]:
                with self.subTest(page=os.path.basename(page), locale=locale, width=width):
                    status, _, warnings = render(page, locale, width, *options)
                    self.assertEqual(status, 0)
                    self.assertEqual(warnings, "")

    def test_the_completion_notice_in_cyrillic_or_transliterated(self):
        page = [p for p in PAGES if os.path.basename(p) == "cpconv.1"][0]
        for width in (40, 80):
            with self.subTest(width=width):
                _, ascii_text, _ = render(page, "C", width)
                self.assertRegex(ascii_text, "^[\\x00-\\x7F]*$")
                self.assertIn("Vremya raboty: N ms.", " ".join(ascii_text.split()))
                _, utf8_text, _ = render(page, "C.UTF-8", width)
                self.assertIn("Время работы: N ms.", " ".join(utf8_text.split()))

    def test_every_line_fits_the_width_of_the_page(self):
        for page in PAGES:
            for width in (40, 60, 80):
                with self.subTest(page=os.path.basename(page), width=width):
                    _, text, _ = render(page, "C.UTF-8", width)
                    wide = [line for line in without_examples(text).split("\n") if len(line) > width]
                    self.assertEqual(wide, [])


if __name__ == "__main__":
    PAGES.extend(sys.argv[1:])
    unittest.main(argv=sys.argv[:1])
