#!/usr/bin/env python3
"""cpconv-detect end to end, as a user runs it: real files, real exit status, real standard streams.

Usage: detect_run_test.py CPCONV_DETECT CPCONV
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detect_cases  # noqa: E402

DETECT = None
CPCONV = None


def run(args, cwd, stdin=subprocess.DEVNULL):
    result = subprocess.run([DETECT] + args, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    return result.returncode, result.stdout, result.stderr.decode("utf-8")


def snapshot(directory):
    found = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, directory)] = f.read()
    return found


class Table(unittest.TestCase):
    def test_each_case_alone(self):
        with tempfile.TemporaryDirectory() as work:
            for number, (name, data, expected, reason) in enumerate(detect_cases.CASES):
                with self.subTest(name):
                    path = "case-%02d.txt" % number
                    with open(os.path.join(work, path), "wb") as f:
                        f.write(data)
                    status, out, err = run([path], work)
                    self.assertEqual(out, ((expected or "unknown") + "\n").encode())
                    if expected:
                        self.assertEqual((status, err), (0, ""))
                    else:
                        self.assertEqual(status, 1)
                        self.assertEqual(err, "cpconv-detect: %s: %s\n" % (path, err.split(": ", 2)[2].strip()))
                        self.assertIn(reason, err)

    def test_all_cases_at_once_in_order(self):
        with tempfile.TemporaryDirectory() as work:
            paths = []
            for number, (_, data, _, _) in enumerate(detect_cases.CASES):
                paths.append("case-%02d.txt" % number)
                with open(os.path.join(work, paths[-1]), "wb") as f:
                    f.write(data)
            before = snapshot(work)
            status, out, err = run(paths, work)
            expected = "".join("%s: %s\n" % (p, c[2] or "unknown") for p, c in zip(paths, detect_cases.CASES))
            self.assertEqual(out.decode(), expected)
            self.assertEqual(status, 1)
            unknown = [p for p, c in zip(paths, detect_cases.CASES) if not c[2]]
            self.assertEqual([line.split(": ")[1] for line in err.splitlines()], unknown)
            self.assertEqual(snapshot(work), before, "cpconv-detect wrote a file")


class Program(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.work = self.directory.name
        self.write("koi8.txt", detect_cases.PROSE.encode("koi8_r"))
        self.write("dos.txt", detect_cases.PROSE.encode("cp866"))

    def tearDown(self):
        self.directory.cleanup()

    def write(self, name, data):
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(data)

    def test_several_files_all_named(self):
        self.assertEqual(run(["koi8.txt", "dos.txt"], self.work), (0, b"koi8.txt: KOI8\ndos.txt: DOS\n", ""))

    def test_unreadable_files(self):
        os.mkdir(os.path.join(self.work, "folder"))
        status, out, err = run(["koi8.txt", "missing.txt", "folder", "dos.txt"], self.work)
        self.assertEqual(status, 1)
        self.assertEqual(out, b"koi8.txt: KOI8\nmissing.txt: unknown\nfolder: unknown\ndos.txt: DOS\n")
        self.assertEqual(err, "cpconv-detect: missing.txt: cannot open the file\n"
                              "cpconv-detect: folder: cannot open the file\n")

    def test_one_unreadable_file(self):
        self.assertEqual(run(["missing.txt"], self.work),
                         (1, b"unknown\n", "cpconv-detect: missing.txt: cannot open the file\n"))

    @unittest.skipIf(os.geteuid() == 0, "root reads any file")
    def test_a_file_without_read_permission(self):
        os.chmod(os.path.join(self.work, "koi8.txt"), 0)
        status, _, err = run(["koi8.txt"], self.work)
        self.assertEqual((status, err), (1, "cpconv-detect: koi8.txt: cannot open the file\n"))

    def test_standard_input_through_a_pipe(self):
        with open(os.path.join(self.work, "dos.txt"), "rb") as f:
            self.assertEqual(run(["/dev/stdin"], self.work, stdin=f), (0, b"DOS\n", ""))
        reader = subprocess.Popen(["cat", "koi8.txt"], cwd=self.work, stdout=subprocess.PIPE)
        self.assertEqual(run(["/dev/stdin"], self.work, stdin=reader.stdout), (0, b"KOI8\n", ""))
        reader.wait()

    def test_a_large_text_in_many_pieces(self):
        # Several reads of the program's piece, and a character of three bytes cut by every piece boundary.
        text = ("ё—" + detect_cases.PROSE) * 40000
        self.write("big.txt", text.encode("utf-8"))
        self.write("big-1251.txt", text.encode("cp1251"))
        self.write("big-bad.txt", text.encode("utf-8") + b"\xe2\x80")
        self.assertEqual(run(["big.txt", "big-1251.txt", "big-bad.txt"], self.work)[:2],
                         (1, b"big.txt: UTF8\nbig-1251.txt: CP_1251\nbig-bad.txt: unknown\n"))

    def test_options(self):
        status, out, err = run(["--help"], self.work)
        self.assertEqual((status, err), (0, ""))
        self.assertTrue(out.startswith(b"Usage: cpconv-detect [--] FILE...\n"), out)
        status, out, err = run(["--version"], self.work)
        self.assertEqual((status, err), (0, ""))
        self.assertRegex(out.decode(), r"^cpconv-detect \d+\.\d+\.\d+\n$")

    def test_usage_errors(self):
        usage = "Usage: cpconv-detect [--] FILE...\n"
        self.assertEqual(run([], self.work), (2, b"", "cpconv-detect: no file given\n" + usage))
        self.assertEqual(run(["-x", "koi8.txt"], self.work),
                         (2, b"", "cpconv-detect: unknown option -x\n" + usage))
        self.assertEqual(run(["--"], self.work), (2, b"", "cpconv-detect: no file given\n" + usage))

    def test_double_dash_ends_the_options(self):
        self.write("-x", detect_cases.PROSE.encode("cp1251"))
        self.write("--help", detect_cases.PROSE.encode("cp866"))
        self.assertEqual(run(["--", "-x", "--help"], self.work), (0, b"-x: CP_1251\n--help: DOS\n", ""))
        self.assertEqual(run(["koi8.txt", "-x"], self.work), (0, b"koi8.txt: KOI8\n-x: CP_1251\n", ""))

    def test_the_name_drives_cpconv(self):
        # The command of the manual, through a real shell, without a terminal for the notice.
        script = 'exec cpconv "$(cpconv-detect dos.txt)" UTF8 dos.txt new.txt'
        env = dict(os.environ, PATH=os.pathsep.join([os.path.dirname(DETECT), os.path.dirname(CPCONV),
                                                     os.environ.get("PATH", "")]))
        result = subprocess.run(["setsid", "sh", "-c", script], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(os.path.join(self.work, "new.txt"), "rb") as f:
            self.assertEqual(f.read(), detect_cases.PROSE.encode("utf-8") + b"\0")

    def test_cpconv_output_with_its_zero_byte(self):
        subprocess.run([CPCONV, "DOS", "KOI8", "dos.txt", "out.txt"], cwd=self.work, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True, check=True)
        self.assertEqual(run(["out.txt"], self.work), (0, b"KOI8\n", ""))


if __name__ == "__main__":
    DETECT = os.path.abspath(sys.argv.pop(1))
    CPCONV = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
