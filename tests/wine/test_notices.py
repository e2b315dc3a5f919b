#!/usr/bin/env python3
"""The notices are real message boxes that hold the run until a user answers.

Each kind of box is found on the virtual display by its caption, left up for
a while to see that the run waits on it, answered with Enter or with a click
on OK, and the exit status checked. One screenshot of each kind is kept in
the build tree (artifacts/notice_error.png, artifacts/notice_complete.png).
"""

import os
import pathlib
import unittest

import notice
import runs

HOLD_SECONDS = 1.5
RUSSIAN = "Время работы: "


def artifacts():
    path = pathlib.Path(os.environ["CPCONV_ARTIFACTS"])
    path.mkdir(parents=True, exist_ok=True)
    return path


class RealMessageBoxes(unittest.TestCase):
    def run_case(self, name, args, files, dismiss_by, screenshot=None, while_shown=None):
        directory = runs.work_root("notices/" + name) / "windows"
        runs.populate(directory, files)
        shot = artifacts() / screenshot if screenshot else None
        if shot and shot.exists():
            shot.unlink()
        result = notice.run_windows(
            runs.exe(),
            args,
            directory,
            dismiss_by=dismiss_by,
            screenshot_to=shot,
            hold_seconds=HOLD_SECONDS,
            while_shown=(lambda: while_shown(directory)) if while_shown else None,
        )
        self.assertTrue(result.waiting_while_shown, "the run ended while its box was up")
        self.assertEqual(len(result.notices), 1)
        if shot:
            self.assertGreater(shot.stat().st_size, 0)
        return result

    def test_error_box_waits_and_ends_the_run_with_minus_one(self):
        for dismiss_by in ("key", "click"):
            with self.subTest(dismiss_by=dismiss_by):
                result = self.run_case(
                    "error-" + dismiss_by,
                    ["DOS", "UTF8", "missing.txt", "out.txt"],
                    {},
                    dismiss_by,
                    screenshot="notice_error.png" if dismiss_by == "key" else None,
                )
                self.assertEqual(result.window_captions, ["ERROR"])
                shown = result.notices[0]
                self.assertEqual((shown.owner, shown.caption, shown.text, shown.style),
                                 (0, b"ERROR", b"can'nt open file\n", runs.MB_ICONERROR))
                self.assertEqual(result.shown_texts, ["can'nt open file\n"])
                self.assertEqual(result.status, runs.FAILED)

    def test_completion_box_comes_after_the_output_is_complete(self):
        text = "Ёлка\r\n"
        expected = text.encode("koi8_r") + b"\0"
        seen = {}

        def output_while_shown(directory):
            seen["files"] = {p.name: p.read_bytes() for p in directory.iterdir()}

        for dismiss_by in ("click", "key"):
            with self.subTest(dismiss_by=dismiss_by):
                seen.clear()
                result = self.run_case(
                    "complete-" + dismiss_by,
                    ["UTF8", "KOI8", "in.txt", "out.txt"],
                    {"in.txt": text.encode("utf-8")},
                    dismiss_by,
                    screenshot="notice_complete.png" if dismiss_by == "click" else None,
                    while_shown=output_while_shown,
                )
                self.assertEqual(result.window_captions, ["All compleat"])
                shown = result.notices[0]
                self.assertEqual((shown.owner, shown.caption, shown.style), (0, b"All compleat", runs.MB_SYSTEMMODAL))
                self.assertRegex(shown.text, runs.COMPLETION_TEXT)
                # The box reads the bytes in the ANSI page, 1251: Russian words.
                self.assertEqual(len(result.shown_texts), 1)
                self.assertTrue(result.shown_texts[0].startswith(RUSSIAN), result.shown_texts[0])
                self.assertEqual(result.shown_texts[0], shown.text.decode("cp1251"))
                # While the box is up the output is already written whole and
                # closed, and nothing else is left beside it.
                self.assertEqual(seen["files"], {"in.txt": text.encode("utf-8"), "out.txt": expected})
                self.assertEqual(result.status, 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
