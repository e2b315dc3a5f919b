#!/usr/bin/env python3
"""cpconv-detect end to end, as a user runs it: real files, real exit status, real standard streams.

Usage: detect_run_test.py CPCONV_DETECT CPCONV
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detect_cases  # noqa: E402
import program_cases  # noqa: E402

DETECT = None
CPCONV = None


def run(args, cwd, stdin=subprocess.DEVNULL):
    result = subprocess.run([DETECT] + args, cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=60)
    return result.returncode, result.stdout, result.stderr.decode("utf-8")


def locale_works(name):
    """Whether the C library has the locale `name` (a missing one leaves the charmap at ASCII)."""
    result = subprocess.run(["locale", "charmap"], env=dict(os.environ, LC_ALL=name), stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, universal_newlines=True)
    return result.returncode == 0 and not result.stderr and result.stdout.strip() == name.split(".")[1]


# The two locales of the table: what the program prints must not depend on them.
TABLE_LOCALES = ["ru_RU.UTF-8", "en_US.UTF-8"]


def lay_out(work, files):
    for name, content in files.items():
        path = os.path.join(work, name)
        if content is program_cases.DIRECTORY:
            os.mkdir(path)
        elif content == program_cases.UNREADABLE:
            with open(path, "wb") as f:
                f.write(detect_cases.PROSE.encode("koi8_r"))
            os.chmod(path, 0)
        else:
            with open(path, "wb") as f:
                f.write(content)


def run_case(case, work, env):
    """Runs `case` in `work` as a user runs it; returns the exit status, standard output (None when it is not
    a pipe the test reads) and standard error."""
    program = [DETECT]
    if case.needs == program_cases.UNREADABLE and os.geteuid() == 0:
        # Root reads any file: the run is another user's, with a copy of the program that user may run.
        os.chmod(work, 0o755)
        shutil.copy(DETECT, os.path.join(work, "cpconv-detect"))
        program = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--",
                   os.path.join(work, "cpconv-detect")]
    status, out, err = program_cases.run(case, program + case.args, work, env, timeout=60)
    return status, out, err.decode("utf-8")


def check_case(test, case, status, out, err):
    test.assertEqual(status, case.status, err)
    if case.out is not None:
        test.assertEqual(out, case.out)
    lines = err.splitlines()
    test.assertEqual(len(lines), len(case.err), err)
    for line, pattern in zip(lines, case.err):
        test.assertRegex(line, "^" + pattern + "$")


class ProgramCases(unittest.TestCase):
    """Output errors, unreadable files, names and the system's pages (program_cases.py), in a Russian and an
    English locale."""

    def test_the_table_in_each_locale(self):
        missing = [name for name in TABLE_LOCALES if not locale_works(name)]
        for name in TABLE_LOCALES:
            if name in missing:
                continue
            env = dict(os.environ, LC_ALL=name)
            for case in program_cases.cases(program_cases.POSIX):
                with self.subTest(locale=name, case=case.name), tempfile.TemporaryDirectory() as work:
                    lay_out(work, case.files)
                    check_case(self, case, *run_case(case, work, env))
        if missing:
            self.skipTest("the locales %s are missing (locale-gen makes them)" % ", ".join(missing))


# Names of files, each with a character that a line of answers must not hold raw, or that a shell reads as
# something else: shown_name quotes them as ls --quoting-style=shell-escape does.
NAMES = [b"plain.txt", b"my file.txt", b"it's", b"a\nb: KOI8", b"\x1b[31mred", b"tab\there", b"dollar$HOME",
         b"back\\slash", b'"quoted"', b"#first", b"mid#dle", b"~home", b"{", b"a{b}", b"*", b"x=1", b"-dash",
         "ж.txt".encode("utf-8"), "Grüße".encode("latin-1"), b"\x7f", b"\xff\xfe", b"q'\n'", b"\r\n"]


def ls_quoting(work, name, env):
    result = subprocess.run(["ls", "-d", "--quoting-style=shell-escape", "--", name], cwd=work, env=env,
                            stdout=subprocess.PIPE, check=True)
    return result.stdout.rstrip(b"\n")


class Names(unittest.TestCase):
    """Every file one line, whatever its name, in the locales that make other bytes text."""

    def test_each_name_is_one_line_that_reads_back(self):
        locales = ["C", "C.UTF-8"] + [name for name in ("ru_RU.KOI8-R",) if locale_works(name)]
        with tempfile.TemporaryDirectory() as work:
            for name in NAMES:
                with open(os.path.join(work.encode(), name), "wb") as f:
                    f.write(detect_cases.PROSE.encode("koi8_r"))
            for locale in locales:
                env = dict(os.environ, LC_ALL=locale)
                result = subprocess.run([DETECT, "--"] + NAMES, cwd=work, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (0, b""), locale)
                lines = result.stdout.split(b"\n")
                self.assertEqual(lines.pop(), b"")
                self.assertEqual(len(lines), len(NAMES), locale)
                for name, line in zip(NAMES, lines):
                    with self.subTest(locale=locale, name=name):
                        self.assertTrue(line.endswith(b": KOI8"), line)
                        shown = line[:-len(b": KOI8")]
                        self.assertNotRegex(shown, b"[\\x00-\\x1f\\x7f]")
                        if locale == "C":
                            self.assertNotRegex(shown, b"[\\x80-\\xff]")
                        # ls writes a name with both a quote and a character to escape otherwise, and in
                        # one case wrongly ('\\030' without its $): the shell's reading below covers those.
                        if not (b"'" in name and re.search(b"[\\x00-\\x1f\\x7f]", name)):
                            self.assertEqual(shown, ls_quoting(work, name, env))
                # The README's way to read the lines back, in bash.
                script = ('while IFS= read -r line; do eval "file=${line%: *}"; printf "%s\\0%s\\0" "$file" '
                          '"${line##*: }"; done')
                back = subprocess.run(["bash", "-c", script], input=result.stdout, env=env,
                                      stdout=subprocess.PIPE, check=True).stdout.split(b"\0")[:-1]
                self.assertEqual(back[0::2], NAMES, locale)
                self.assertEqual(set(back[1::2]), {b"KOI8"})

    def test_a_utf8_name_is_text_only_where_the_locale_says_so(self):
        with tempfile.TemporaryDirectory() as work:
            name = "ж.txt".encode("utf-8")
            with open(os.path.join(work.encode(), name), "wb") as f:
                f.write(detect_cases.PROSE.encode("koi8_r"))
            for locale, shown in (("C.UTF-8", name), ("C", b"''$'\\320\\266''.txt'")):
                result = subprocess.run([DETECT, name, name], cwd=work, env=dict(os.environ, LC_ALL=locale),
                                        stdout=subprocess.PIPE, timeout=60)
                self.assertEqual(result.stdout, (shown + b": KOI8\n") * 2, locale)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed (.ci/run installs it)")
class Terminal(unittest.TestCase):
    """On a real terminal (tmux's, on a server of the test's own), a name that holds an escape sequence is shown,
    not obeyed, and a name that holds a line feed takes one line of the screen."""

    def test_names_do_not_drive_the_terminal(self):
        with tempfile.TemporaryDirectory(prefix="cpconv-detect-terminal-") as work:
            files = os.path.join(work, "files")
            os.mkdir(files)
            for name in ("\x1b[31mred", "a\nb: KOI8", "plain.txt"):
                with open(os.path.join(files, name), "wb") as f:
                    f.write(detect_cases.PROSE.encode("koi8_r"))
            socket = os.path.join(work, "tmux.socket")

            def tmux(*args):
                return subprocess.run(["tmux", "-S", socket, "-f", "/dev/null"] + list(args), check=True,
                                      capture_output=True, text=True).stdout

            path = os.pathsep.join([os.path.dirname(DETECT), os.environ.get("PATH", "/usr/bin:/bin")])
            environment = {"PATH": path, "HOME": work, "TERM": "screen",
                           "LANG": "C.UTF-8", "PS1": "$ ", "HISTFILE": "/dev/null"}
            shell = "exec env -i %s bash --norc --noprofile -i" % " ".join(
                "'%s=%s'" % item for item in environment.items())
            tmux("new-session", "-d", "-x", "100", "-y", "20", "-c", files, shell)
            try:
                tmux("send-keys", "-l", "cpconv-detect -- *; echo done-$?")
                tmux("send-keys", "Enter")
                screen = ""
                for _ in range(600):
                    screen = tmux("capture-pane", "-p", "-e")
                    if re.search(r"^done-\d", screen, re.M):
                        break
                    time.sleep(0.05)
                lines = screen.splitlines()
                start = next(i for i, line in enumerate(lines) if "-- *" in line)
                self.assertEqual(lines[start + 1:start + 5],
                                 ["''$'\\033''[31mred': KOI8", "'a'$'\\n''b: KOI8': KOI8", "plain.txt: KOI8",
                                  "done-0"], screen)
                # capture-pane -e writes the screen's colours as escape sequences: there are none.
                self.assertNotIn("\x1b[31m", screen)
            finally:
                subprocess.run(["tmux", "-S", socket, "kill-server"], capture_output=True)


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
        self.assertEqual(err, "cpconv-detect: missing.txt: No such file or directory\n"
                              "cpconv-detect: folder: Is a directory\n")

    def test_one_unreadable_file(self):
        self.assertEqual(run(["missing.txt"], self.work),
                         (1, b"unknown\n", "cpconv-detect: missing.txt: No such file or directory\n"))

    @unittest.skipIf(os.geteuid() == 0, "root reads any file")
    def test_a_file_without_read_permission(self):
        os.chmod(os.path.join(self.work, "koi8.txt"), 0)
        status, _, err = run(["koi8.txt"], self.work)
        self.assertEqual((status, err), (1, "cpconv-detect: koi8.txt: Permission denied\n"))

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
