#!/usr/bin/env python3
"""A Windows run stopped by Ctrl+C while it writes its new file deletes that file.

Wine turns SIGINT into the console's CTRL_C_EVENT. The run is stopped (SIGSTOP) the moment its new file appears
and while that file is still short of its whole size, then gets SIGINT: afterwards the earlier output must be as
it was and nothing must be left beside it; a run with no earlier output must leave nothing at all.
"""

import os
import signal
import subprocess
import time
import unittest

import runs
import wine_session

TEXT = "Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n" * 400000
WHOLE_SIZE = len(TEXT.encode("utf-8")) + 1


class InterruptedWrite(unittest.TestCase):
    def setUp(self):
        self.dir = runs.work_root("interrupted/" + self._testMethodName)
        (self.dir / "in.txt").write_bytes(TEXT.encode("cp1251"))

    def new_files(self):
        return [n for n in os.listdir(self.dir) if n.endswith(".cpconv-new")]

    def interrupt_while_writing(self):
        """The run's exit status once interrupted, or None when it was not caught with its new file short."""
        process = subprocess.Popen(["wine", runs.exe(), "CP_1251", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                                   env=wine_session.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 120
            while not self.new_files() and process.poll() is None and time.monotonic() < deadline:
                pass
            process.send_signal(signal.SIGSTOP)
            caught = any((self.dir / n).stat().st_size < WHOLE_SIZE for n in self.new_files())
            process.send_signal(signal.SIGINT)
            process.send_signal(signal.SIGCONT)
            status = process.wait(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return status if caught else None

    def interrupt(self, earlier):
        for attempt in range(10):
            if earlier is not None:
                (self.dir / "out.txt").write_bytes(earlier)
            if self.interrupt_while_writing() is not None:
                return
            (self.dir / "out.txt").unlink()
        self.fail("the run was never caught while it wrote its new file")

    def test_the_earlier_output_stays_and_nothing_is_left_beside_it(self):
        self.interrupt(b"earlier")
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt", "out.txt"])
        self.assertEqual((self.dir / "out.txt").read_bytes(), b"earlier")

    def test_a_new_output_leaves_nothing(self):
        self.interrupt(None)
        self.assertEqual(sorted(os.listdir(self.dir)), ["in.txt"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
