#!/usr/bin/env python3
"""Share mode 0 on Windows: a file that another process holds open is not used.

Another Windows process (hold_file.exe) opens the file with share mode 0 and
keeps it open while cpconv.exe runs. Opening the input must fail with
"can'nt open file\n"; replacing the output must fail with
"Can'nt create file" and leave the held file as it was, with nothing new
beside it. Once the holder lets go, the same run succeeds.
"""

import contextlib
import os
import re
import subprocess
import unittest

import notice
import runs
import wine_session


@contextlib.contextmanager
def held(path):
    env = wine_session.wine_env()
    holder = subprocess.Popen(
        ["wine", os.environ["CPCONV_HOLD_FILE"], path.name],
        cwd=path.parent,
        env=env,
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL,
    )
    try:
        line = holder.stdout.readline()
        if line.strip() != b"held":
            raise RuntimeError("hold_file could not open %s: %r" % (path, line))
        yield
    finally:
        holder.stdin.close()
        holder.wait(timeout=30)
        holder.stdout.close()


class HeldByAnotherProcess(unittest.TestCase):
    def setUp(self):
        self.dir = runs.work_root("exclusive_use/" + self._testMethodName)

    def files(self):
        return runs.snapshot(self.dir)

    def files_but_wine_leftovers(self):
        # Wine's ReplaceFileA, failing on a file that another process holds,
        # leaves behind the empty temporary file "rfXXXX.tmp" that it made
        # in the directory (Wine 8; Windows leaves nothing). It is Wine's, not
        # the program's: the program's own new file is gone.
        files = self.files()
        for name in [n for n in files if re.fullmatch(r"rf[0-9a-f]+\.tmp", n)]:
            self.assertEqual(files.pop(name), b"")
        return files

    def test_a_held_input_cannot_be_opened(self):
        (self.dir / "in.txt").write_bytes("Ёж".encode("cp866"))
        with held(self.dir / "in.txt"):
            result = notice.run_windows(runs.exe(), ["DOS", "UTF8", "in.txt", "out.txt"], self.dir)
        self.assertEqual([(n.caption, n.text) for n in result.notices], [(b"ERROR", b"can'nt open file\n")])
        self.assertEqual(result.status, runs.FAILED)
        self.assertEqual(self.files(), {"in.txt": "Ёж".encode("cp866")})

        result = notice.run_windows(runs.exe(), ["DOS", "UTF8", "in.txt", "out.txt"], self.dir)
        self.assertEqual(result.status, 0)
        self.assertEqual(self.files()["out.txt"], "Ёж".encode("utf-8") + b"\0")

    def test_a_held_output_is_not_replaced(self):
        (self.dir / "in.txt").write_bytes(b"text")
        (self.dir / "out.txt").write_bytes(b"held")
        with held(self.dir / "out.txt"):
            result = notice.run_windows(runs.exe(), ["DOS", "UTF8", "in.txt", "out.txt"], self.dir)
        self.assertEqual([(n.caption, n.text) for n in result.notices], [(b"ERROR", b"Can'nt create file")])
        self.assertEqual(result.status, runs.FAILED)
        self.assertEqual(self.files_but_wine_leftovers(), {"in.txt": b"text", "out.txt": b"held"})

        result = notice.run_windows(runs.exe(), ["DOS", "UTF8", "in.txt", "out.txt"], self.dir)
        self.assertEqual(result.status, 0)
        self.assertEqual(self.files_but_wine_leftovers(), {"in.txt": b"text", "out.txt": b"text\0"})


if __name__ == "__main__":
    unittest.main(verbosity=2)
