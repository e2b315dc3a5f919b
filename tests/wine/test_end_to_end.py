#!/usr/bin/env python3
"""The five outcomes of a run, on Windows, against the native build.

Each case starts both builds in a directory holding the same files and
checks, besides the agreement of the two (files byte for byte, exit status,
notice), what the run must do whatever the build: the caption, text and style
of its one notice, its exit status, and the files it must leave behind.
Expected output bytes come from Python's codecs, not from the program.
"""

import sys
import unittest

import notice
import runs

OLD = b"old output, longer than any new one: " + b"x" * 200
RUSSIAN = "Привет, мир! Ёж.\r\n"

UNKNOW = b"unknow char set\n"
CANT_OPEN = b"can'nt open file\n"
CONVERT = b"Convert Error"
CANT_CREATE = b"Can'nt create file"
DONE = None  # the completion notice

# name, arguments, files before the run, notice text, files after the run
# (None: the same as before, i.e. nothing written; a dict: exactly these).
CASES = [
    ("unknown source name", ["UTF-8", "DOS", "in.txt", "out.txt"], {"in.txt": b"a", "out.txt": OLD}, UNKNOW, None),
    ("unknown destination name", ["DOS", "CP1251", "in.txt", "out.txt"], {"in.txt": b"a"}, UNKNOW, None),
    ("names are tested before the input is opened", ["KOI8-R", "DOS", "missing.txt", "out.txt"], {}, UNKNOW, None),
    ("a name with a blank", ["DOS ", "UTF8", "in.txt", "out.txt"], {"in.txt": b"a"}, UNKNOW, None),
    ("no arguments at all", [], {}, UNKNOW, None),
    ("only the names", ["DOS", "UTF8"], {}, CANT_OPEN, None),
    ("missing input", ["DOS", "UTF8", "missing.txt", "out.txt"], {"out.txt": OLD}, CANT_OPEN, None),
    ("input is a directory", ["DOS", "UTF8", "sub", "out.txt"], {"sub/keep.txt": b"k"}, CANT_OPEN, None),
    ("invalid UTF-8 leaves the output as it was", ["UTF8", "DOS", "in.txt", "out.txt"],
     {"in.txt": b"ok \xc0\xaf", "out.txt": OLD}, CONVERT, None),
    ("invalid UTF-8 creates no output", ["utf8", "KOI8", "in.txt", "out.txt"], {"in.txt": b"\xff"}, CONVERT, None),
    ("no output path", ["DOS", "UTF8", "in.txt"], {"in.txt": b"a"}, CANT_CREATE, None),
    ("output in a missing directory", ["DOS", "UTF8", "in.txt", "nodir/out.txt"], {"in.txt": b"a"}, CANT_CREATE,
     None),
    ("output is a directory", ["DOS", "UTF8", "in.txt", "sub"], {"in.txt": b"a", "sub/keep.txt": b"k"},
     CANT_CREATE, None),
    ("DOS to UTF8", ["DOS", "UTF8", "in.txt", "out.txt"], {"in.txt": RUSSIAN.encode("cp866")}, DONE,
     {"in.txt": RUSSIAN.encode("cp866"), "out.txt": RUSSIAN.encode("utf-8") + b"\0"}),
    ("names in any ASCII case", ["dos", "Utf8", "in.txt", "out.txt"], {"in.txt": RUSSIAN.encode("cp866")}, DONE,
     {"in.txt": RUSSIAN.encode("cp866"), "out.txt": RUSSIAN.encode("utf-8") + b"\0"}),
    ("UTF8 to KOI8 replaces a longer output", ["UTF8", "KOI8", "in.txt", "out.txt"],
     {"in.txt": RUSSIAN.encode("utf-8"), "out.txt": OLD}, DONE,
     {"in.txt": RUSSIAN.encode("utf-8"), "out.txt": RUSSIAN.encode("koi8_r") + b"\0"}),
    ("the same file in place", ["KOI8", "cp_1251", "text.txt", "text.txt"], {"text.txt": RUSSIAN.encode("koi8_r")},
     DONE, {"text.txt": RUSSIAN.encode("cp1251") + b"\0"}),
    ("output in a subdirectory", ["CP_1251", "DOS", "in.txt", "sub/out.txt"],
     {"in.txt": RUSSIAN.encode("cp1251"), "sub/keep.txt": b"k"}, DONE,
     {"in.txt": RUSSIAN.encode("cp1251"), "sub/keep.txt": b"k", "sub/out.txt": RUSSIAN.encode("cp866") + b"\0"}),
    ("empty input gives one zero byte", ["UTF8", "UTF8", "in.txt", "out.txt"], {"in.txt": b""}, DONE,
     {"in.txt": b"", "out.txt": b"\0"}),
    ("the text ends at its first zero byte", ["CP_1251", "UTF8", "in.txt", "out.txt"],
     {"in.txt": b"ab\xc0\0\xc1"}, DONE, {"in.txt": b"ab\xc0\0\xc1", "out.txt": "abА".encode("utf-8") + b"\0"}),
    ("Cyrillic file names", ["DOS", "UTF8", "Привет.txt", "Вывод.txt"], {"Привет.txt": RUSSIAN.encode("cp866")},
     DONE, {"Привет.txt": RUSSIAN.encode("cp866"), "Вывод.txt": RUSSIAN.encode("utf-8") + b"\0"}),
    ("arguments after the fourth are ignored", ["DOS", "KOI8", "in.txt", "out.txt", "extra", "UTF-8"],
     {"in.txt": RUSSIAN.encode("cp866")}, DONE,
     {"in.txt": RUSSIAN.encode("cp866"), "out.txt": RUSSIAN.encode("koi8_r") + b"\0"}),
]


class OutcomesOnWindows(unittest.TestCase):
    maxDiff = None

    def test_table(self):
        root = runs.work_root("end_to_end")
        for index, (name, args, before, text, after) in enumerate(CASES):
            with self.subTest(name):
                both = runs.run_both(root / str(index), args, before)
                self.assertEqual(runs.differences(both), [], name)
                w = both.windows
                self.assertEqual(len(w.notices), 1)
                shown = w.notices[0]
                self.assertEqual(shown.owner, 0)
                if text is DONE:
                    self.assertEqual((shown.caption, shown.style), (b"All compleat", runs.MB_SYSTEMMODAL))
                    self.assertRegex(shown.text, runs.COMPLETION_TEXT)
                    self.assertEqual(w.status, 0)
                else:
                    self.assertEqual((shown.caption, shown.text, shown.style), (b"ERROR", text, runs.MB_ICONERROR))
                    self.assertEqual(w.status, runs.FAILED)
                # The box on the display is the one the call asked for, and
                # the run waited on it.
                self.assertEqual(w.window_captions, [shown.caption.decode()])
                self.assertTrue(w.waiting_while_shown)
                self.assertEqual(both.windows_files, before if after is None else after)
                print("ok: %s" % name, file=sys.stderr)

    def test_paths_are_strings_of_the_ansi_page(self):
        # The program hands its paths to CreateFileA as the runtime gave them,
        # in the ANSI page (1251 here): a name with characters outside it
        # reaches the program as "?" and names no file. The native build
        # takes the bytes as they stand, so this case is Windows' alone.
        root = runs.work_root("ansi_paths")
        before = {"日本.txt": RUSSIAN.encode("cp866"), "in.txt": RUSSIAN.encode("cp866")}
        cases = [
            (["DOS", "UTF8", "日本.txt", "out.txt"], CANT_OPEN),
            (["DOS", "UTF8", "in.txt", "日本-out.txt"], CANT_CREATE),
        ]
        for index, (args, text) in enumerate(cases):
            with self.subTest(args=args):
                directory = root / str(index)
                runs.populate(directory, before)
                result = notice.run_windows(runs.exe(), args, directory)
                self.assertEqual([(n.caption, n.text) for n in result.notices], [(b"ERROR", text)])
                self.assertEqual(result.status, runs.FAILED)
                self.assertEqual(runs.snapshot(directory), before)

    def test_a_read_only_output_is_refused(self):
        # A file without write permission is read-only to Windows programs, for
        # every user: Windows refuses to replace it, and so the run says it
        # cannot create the output and leaves the file as it was. (The native
        # build refuses it too, except for root, whom POSIX lets write any
        # file; these tests may run as root, so there is no comparison here.)
        directory = runs.work_root("read_only") / "windows"
        runs.populate(directory, {"in.txt": b"text", "out.txt": b"read-only"})
        (directory / "out.txt").chmod(0o444)
        result = notice.run_windows(runs.exe(), ["DOS", "UTF8", "in.txt", "out.txt"], directory)
        self.assertEqual([(n.caption, n.text) for n in result.notices], [(b"ERROR", CANT_CREATE)])
        self.assertEqual(result.status, runs.FAILED)
        self.assertEqual(runs.snapshot(directory), {"in.txt": b"text", "out.txt": b"read-only"})
        self.assertEqual((directory / "out.txt").stat().st_mode & 0o777, 0o444)


if __name__ == "__main__":
    unittest.main(verbosity=2)
