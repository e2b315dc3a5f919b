"""The notice on a terminal. Where a person is there (standard input, output
and error all on the terminal, the process in its foreground process group)
the program draws its box, waits for Enter, and only then exits with its
status. Everywhere else (a pipeline, a redirection, a background job, nohup,
parallel runs) it writes its one line and goes on at once, and the terminal's
modes stay exactly as they were.

The program runs on pseudo-terminals of the test's own, and under an
interactive shell with job control in a tmux session of the test's own.

Usage: terminal_test.py PATH-OF-CPCONV"""

import fcntl
import os
import pty
import re
import select
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import time
import unittest

import cpconv_run

# "Время работы: N ms.": the completion text in whatever set it was written.
COMPLETED_TEXT = "Время работы: [0-9]+ ms\\."
COMPLETED_LINE = re.compile("All compleat: " + COMPLETED_TEXT + "\n")
RUSSIAN = "Привет, мир!\nВторая строка.\n"
# An exit status the test's own go-between reports for a program that was
# stopped (by SIGTTOU, for one) instead of ending.
STOPPED = 200

# The locales whose character set the notice speaks: those CI generates, and
# one that Debian does not ship, which the test builds for itself.
LOCALES = [
    # locale, Python codec, whether the set has box-drawing characters
    ("C", "utf-8", True),
    ("ru_RU.KOI8-R", "koi8_r", True),
    ("ru_RU.CP1251", "cp1251", False),
    ("ru_RU", "iso8859_5", False),
    ("ru_RU.IBM866", "cp866", True),
]
BUILT_HERE = {"ru_RU.IBM866": ("ru_RU", "IBM866")}


def locale_available(name, environment):
    """Whether the C library finds the locale, with the test's LOCPATH."""
    if name == "C":
        return True
    probe = subprocess.run(["locale", "charmap"], env=dict(environment, LC_ALL=name), capture_output=True)
    return probe.returncode == 0 and not probe.stderr


def read_until(fd, marker, seconds=30):
    """The terminal's output up to and including `marker`."""
    screen = b""
    deadline = time.monotonic() + seconds
    while marker not in screen:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("no %r on the screen: %r" % (marker, screen))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                raise AssertionError("the terminal closed before %r: %r" % (marker, screen))
            if not chunk:
                raise AssertionError("the terminal closed before %r: %r" % (marker, screen))
            screen += chunk
    return screen


def read_to_end(fd, seconds=30):
    """Everything the terminal shows until the program's side of it closes."""
    screen = b""
    deadline = time.monotonic() + seconds
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise AssertionError("the program still runs, waiting: %r" % screen)
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:  # EIO: the last holder of the terminal has gone
                return screen
            if not chunk:
                return screen
            screen += chunk


def exit_status(pid, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.02)
    raise AssertionError("the program did not exit")


def run_in_background_group(argv, environment):
    """Runs argv, as a shell runs a background job, in a process group of its
    own, which is not the terminal's foreground group; exits with its status,
    or STOPPED when the terminal stopped it."""
    child = os.fork()
    if child == 0:
        os.setpgid(0, 0)
        os.execve(argv[0], argv, environment)
    _, status = os.waitpid(child, os.WUNTRACED)
    if os.WIFSTOPPED(status):
        os.kill(child, signal.SIGKILL)
        os._exit(STOPPED)
    os._exit(os.waitstatus_to_exitcode(status) & 0xFF)


def start_on_terminal(directory, args, locale_name="C.UTF-8", columns=None, redirect=None, background=False,
                      environment=None):
    """Starts the program on a new pseudo-terminal, its controlling terminal,
    once the test has read the terminal's modes; returns (pid, master side,
    the modes before the program ran). `redirect` maps standard descriptors to
    files; `background` runs it outside the terminal's foreground group."""
    ready_read, ready_write = os.pipe()
    pid, fd = pty.fork()
    if pid == 0:
        try:
            os.close(ready_write)
            os.read(ready_read, 1)
            os.chdir(directory)
            if columns is not None:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
            for descriptor, (path, flags) in (redirect or {}).items():
                os.dup2(os.open(path, flags, 0o644), descriptor)
            environment = dict(environment or os.environ, LC_ALL=locale_name,
                               ASAN_OPTIONS="detect_leaks=0")  # see cpconv_run.run
            argv = [cpconv_run.BINARY] + args
            if background:
                run_in_background_group(argv, environment)
            os.execve(argv[0], argv, environment)
        finally:
            os._exit(127)
    os.close(ready_read)
    modes = termios.tcgetattr(fd)
    os.write(ready_write, b"go")
    os.close(ready_write)
    return pid, fd, modes


class TerminalNotice(unittest.TestCase):
    def setUp(self):
        self._directory = tempfile.TemporaryDirectory(prefix="cpconv-tty-")
        self.dir = self._directory.name
        with open(os.path.join(self.dir, "in.txt"), "wb") as f:
            f.write("Привет".encode("cp866"))

    def tearDown(self):
        self._directory.cleanup()

    def run_on_terminal(self, args, locale_name="C.UTF-8", codec="utf-8", columns=None, environment=None):
        """Starts the program on a new pseudo-terminal; returns the screen up
        to its OK button, and the exit status after Enter is pressed."""
        pid, fd, found_modes = start_on_terminal(self.dir, args, locale_name, columns, environment=environment)
        try:
            screen = read_until(fd, b"[ OK ]")
            # The box holds the run: it has not ended while the box is shown.
            time.sleep(0.2)
            self.assertEqual(os.waitpid(pid, os.WNOHANG), (0, 0))
            modes = termios.tcgetattr(fd)
            self.assertFalse(modes[3] & termios.ECHO, "no echo while the box waits")
            os.write(fd, b"\r")
            status = exit_status(pid)
            modes = termios.tcgetattr(fd)
            self.assertTrue(modes[3] & termios.ECHO, "echo restored")
            self.assertTrue(modes[3] & termios.ICANON, "line editing restored")
            self.assertEqual(modes, found_modes, "the terminal as it was found")
            return screen.decode(codec), status
        finally:
            os.close(fd)

    def test_completion_box_shows_caption_and_russian_text_and_waits_for_enter(self):
        screen, status = self.run_on_terminal(["DOS", "UTF8", "in.txt", "out.txt"])
        self.assertEqual(status, 0)
        self.assertIn("All compleat", screen)
        self.assertRegex(screen, "│  Время работы: [0-9]+ ms\\. +│")
        self.assertIn("┌", screen)
        self.assertIn("┘", screen)
        with open(os.path.join(self.dir, "out.txt"), "rb") as f:
            self.assertEqual(f.read(), "Привет".encode("utf-8") + b"\0")

    def test_error_box_shows_its_text_and_ends_with_status_255(self):
        screen, status = self.run_on_terminal(["DOS", "UTF9", "in.txt", "out.txt"])
        self.assertEqual(status, 255)
        self.assertIn("ERROR", screen)
        self.assertIn("unknow char set", screen)
        self.assertNotIn("out.txt", os.listdir(self.dir))

    def test_a_terminal_narrower_than_the_box_gets_a_whole_frame_as_wide_as_the_terminal(self):
        screen, status = self.run_on_terminal(["DOS", "UTF8", "in.txt", "out.txt"], columns=20)
        self.assertEqual(status, 0)
        rows = screen.split("┌", 1)[1].split("┘", 1)[0]
        rows = ("┌" + rows + "┘").replace("\r", "").split("\n")
        self.assertGreaterEqual(len(rows), 6, screen)
        for row in rows:
            self.assertEqual(len(row), 20, "row %r of\n%s" % (row, "\n".join(rows)))
        self.assertRegex(rows[0], "^┌─ All compleat ─+┐$")
        self.assertRegex(rows[-1], "^└─+┘$")
        for row in rows[1:-1]:
            self.assertRegex(row, "^│.*│$")
        # The text wrapped at its blanks: every word whole, in order.
        words = " ".join(row[1:-1] for row in rows[1:-1]).split()
        self.assertRegex(" ".join(words), "^Время работы: [0-9]+ ms\\. \\[ OK \\]$")

    def test_a_terminal_narrower_than_any_box_gets_plain_lines_and_still_waits(self):
        for args, caption, text, status in [
            (["DOS", "UTF8", "in.txt", "out.txt"], "All compleat", COMPLETED_TEXT, 0),
            (["DOS", "UTF9", "in.txt", "out.txt"], "ERROR", "\\(!\\) unknow char set", 255),
        ]:
            with self.subTest(caption):
                screen, got = self.run_on_terminal(args, columns=6)
                self.assertEqual(got, status)
                self.assertRegex(screen.replace("\r\n", "\n"), "^\n%s\n%s\n\\[ OK \\]$" % (caption, text))

    def test_every_way_out_of_the_box_leaves_the_terminal_as_it_was_found(self):
        cases = [
            ("Ctrl+C", lambda pid, fd: os.write(fd, b"\x03"), -signal.SIGINT),
            ("SIGTERM", lambda pid, fd: os.kill(pid, signal.SIGTERM), -signal.SIGTERM),
            ("SIGHUP", lambda pid, fd: os.kill(pid, signal.SIGHUP), -signal.SIGHUP),
            ("SIGUSR1", lambda pid, fd: os.kill(pid, signal.SIGUSR1), -signal.SIGUSR1),
            ("SIGALRM", lambda pid, fd: os.kill(pid, signal.SIGALRM), -signal.SIGALRM),
        ]
        for what, end, expected_status in cases:
            with self.subTest(what):
                pid, fd, found_modes = start_on_terminal(self.dir, ["DOS", "UTF8", "in.txt", "out.txt"])
                try:
                    read_until(fd, b"[ OK ]")
                    self.assertFalse(termios.tcgetattr(fd)[3] & termios.ECHO, "no echo while the box waits")
                    end(pid, fd)
                    self.assertEqual(exit_status(pid), expected_status)
                    self.assertEqual(termios.tcgetattr(fd), found_modes)
                finally:
                    os.close(fd)

    def test_a_signal_the_run_was_started_with_ignored_does_not_end_the_box(self):
        # As after `trap '' INT` in the shell that starts it.
        previous = signal.signal(signal.SIGINT, signal.SIG_IGN)
        try:
            pid, fd, found_modes = start_on_terminal(self.dir, ["DOS", "UTF8", "in.txt", "out.txt"])
        finally:
            signal.signal(signal.SIGINT, previous)
        try:
            read_until(fd, b"[ OK ]")
            os.write(fd, b"\x03")
            time.sleep(0.2)
            self.assertEqual(os.waitpid(pid, os.WNOHANG), (0, 0), "Ctrl+C ignored: the box still waits")
            os.write(fd, b"\r")
            self.assertEqual(exit_status(pid), 0)
            self.assertEqual(termios.tcgetattr(fd), found_modes)
        finally:
            os.close(fd)

    def test_sigcont_draws_the_box_again_and_enter_still_restores_the_terminal(self):
        # Stopped and continued without a shell (kill -STOP, kill -CONT): the
        # box's modes stay on meanwhile, and are not taken for the ones found.
        pid, fd, found_modes = start_on_terminal(self.dir, ["DOS", "UTF8", "in.txt", "out.txt"])
        try:
            read_until(fd, b"[ OK ]")
            os.kill(pid, signal.SIGSTOP)
            os.kill(pid, signal.SIGCONT)
            screen = read_until(fd, b"[ OK ]")
            self.assertIn("All compleat", screen.decode("utf-8"))
            os.write(fd, b"\r")
            self.assertEqual(exit_status(pid), 0)
            self.assertEqual(termios.tcgetattr(fd), found_modes)
        finally:
            os.close(fd)

    def test_box_and_line_in_the_locales_character_set(self):
        locales = os.path.join(self.dir, "locales")
        os.mkdir(locales)
        for locale_name, codec, box_drawing in LOCALES:
            with self.subTest(locale=locale_name):
                environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")  # see cpconv_run.run
                if locale_name in BUILT_HERE and shutil.which("localedef"):
                    # LOCPATH hides the system's locales: only for this one.
                    source, charmap = BUILT_HERE[locale_name]
                    subprocess.run(["localedef", "-i", source, "-f", charmap, os.path.join(locales, locale_name)],
                                   capture_output=True)
                    environment["LOCPATH"] = locales
                if not locale_available(locale_name, environment):
                    self.skipTest("the locale %s is not generated here (.ci/run generates it)" % locale_name)
                screen, status = self.run_on_terminal(["DOS", "UTF8", "in.txt", "out.txt"], locale_name, codec,
                                                      environment=environment)
                self.assertEqual(status, 0)
                vertical = "│" if box_drawing else "\\|"
                self.assertRegex(screen, vertical + "  " + COMPLETED_TEXT + " +" + vertical)
                self.assertIn("┌─ All compleat ─" if box_drawing else "+- All compleat -", screen)
                run = subprocess.run([cpconv_run.BINARY, "DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                                     stdin=subprocess.DEVNULL, capture_output=True, timeout=60,
                                     env=dict(environment, LC_ALL=locale_name))
                self.assertEqual(run.returncode, 0)
                self.assertRegex(run.stderr.decode(codec), "^" + COMPLETED_LINE.pattern + "$")

    def test_without_a_person_there_the_line_and_the_terminal_left_alone(self):
        """Each case fails one condition of the box: the run ends without a key
        pressed, its one line is on standard error, and the modes of the
        terminal never changed."""
        stderr_file = os.path.join(self.dir, "stderr.txt")
        cases = [
            ("standard input from /dev/null", {0: ("/dev/null", os.O_RDONLY)}, False),
            ("standard output to a file", {1: (os.path.join(self.dir, "stdout.txt"), os.O_WRONLY | os.O_CREAT)},
             False),
            ("standard error to a file", {2: (stderr_file, os.O_WRONLY | os.O_CREAT)}, False),
            ("a process group in the background", {}, True),
        ]
        for what, redirect, background in cases:
            with self.subTest(what):
                pid, fd, found_modes = start_on_terminal(self.dir, ["DOS", "UTF8", "in.txt", "out.txt"],
                                                         redirect=redirect, background=background)
                try:
                    screen = read_to_end(fd)
                    status = exit_status(pid)
                    modes = termios.tcgetattr(fd)
                finally:
                    os.close(fd)
                self.assertEqual(modes, found_modes)
                self.assertNotEqual(status, STOPPED, "stopped by the terminal: %r" % screen)
                self.assertEqual(status, 0, screen)
                if 2 in redirect:
                    with open(stderr_file, "rb") as f:
                        line = f.read()
                    self.assertNotIn(b"compleat", screen)
                else:
                    line = screen.replace(b"\r\n", b"\n")
                self.assertRegex(line.decode("utf-8"), "^" + COMPLETED_LINE.pattern + "$")
                with open(os.path.join(self.dir, "out.txt"), "rb") as f:
                    self.assertEqual(f.read(), "Привет".encode("utf-8") + b"\0")
                os.remove(os.path.join(self.dir, "out.txt"))


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed (.ci/run installs it)")
class ShellSession(unittest.TestCase):
    """The program as a user starts it from an interactive shell with job
    control, on a terminal of tmux's."""

    COLUMNS = 100

    def setUp(self):
        self._directory = tempfile.TemporaryDirectory(prefix="cpconv-shell-")
        self.dir = self._directory.name
        for name in ("a.txt", "b.txt", "c.txt", "d.txt", "in.txt"):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(RUSSIAN.encode("cp866"))
        with open(os.path.join(self.dir, "old.txt"), "wb") as f:
            f.write(RUSSIAN.encode("koi8_r"))
        self.socket = os.path.join(self.dir, "tmux.socket")
        environment = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.dir,
            "TERM": "screen",
            "LANG": "C.UTF-8",
            "PS1": "$ ",
            "HISTFILE": "/dev/null",
            "LESS": "",
            "CPCONV": cpconv_run.BINARY,
            "ASAN_OPTIONS": "detect_leaks=0",  # see cpconv_run.run
        }
        shell = "exec env -i %s bash --norc --noprofile -i" % " ".join(
            shlex.quote("%s=%s" % item) for item in environment.items())
        self.tmux("new-session", "-d", "-x", str(self.COLUMNS), "-y", "40", "-c", self.dir, shell)
        self.shell("stty -g > modes-before")

    def tearDown(self):
        # The server started for this test, and with it its shell's jobs.
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True)
        self._directory.cleanup()

    def tmux(self, *args):
        return subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null"] + list(args), check=True,
                              capture_output=True, text=True).stdout

    def type(self, line):
        self.tmux("send-keys", "-l", line)
        self.tmux("send-keys", "Enter")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-J")

    def clear_screen(self):
        self.shell("clear")
        self.tmux("clear-history")

    def wait_for_screen(self, pattern, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            screen = self.screen()
            if re.search(pattern, screen):
                return screen
            time.sleep(0.05)
        raise AssertionError("no %r on the screen:\n%s" % (pattern, self.screen()))

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def wait_for_file(self, name, seconds=30):
        """The content of a file the shell writes with one echo, once it is there."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if os.path.exists(self.path(name)):
                content = self.read(name)
                if content.endswith(b"\n"):
                    return content
            time.sleep(0.05)
        raise AssertionError("no %s from the shell:\n%s" % (name, self.screen()))

    def shell(self, command):
        """Types command and waits until the shell has run it; returns its
        exit status. A run that waits for a key never gets one here."""
        marker = "status-%d" % time.monotonic_ns()
        self.type("%s; echo $? > %s" % (command, marker))
        return int(self.wait_for_file(marker))

    def assert_modes_unchanged(self):
        self.shell("stty -g > modes-after")
        self.assertEqual(self.read("modes-after"), self.read("modes-before"))

    def assert_converted(self, name):
        self.assertEqual(self.read(name), RUSSIAN.encode("utf-8") + b"\0")

    def test_pager_pipeline_with_less_never_waits_and_leaves_the_modes(self):
        self.type('"$CPCONV" KOI8 UTF8 old.txt /dev/stdout | head -c -1 | less; echo "${PIPESTATUS[*]}" > statuses')
        # The pager reaches the end only once the program has ended.
        screen = self.wait_for_screen(r"\(END\)")
        self.assertIn("Привет, мир!", screen)
        self.assertIn("Вторая строка.", screen)
        self.tmux("send-keys", "q")
        self.assertEqual(self.wait_for_file("statuses"), b"0 0 0\n")
        self.assert_modes_unchanged()

    def test_pager_pipeline_sees_the_terminal_as_the_shell_left_it(self):
        with open(self.path("pager.py"), "w") as f:
            f.write("import subprocess, sys\n"
                    "def modes():\n"
                    "    with open('/dev/tty') as tty:\n"
                    "        return subprocess.run(['stty', '-g'], stdin=tty, capture_output=True).stdout\n"
                    "first = modes()\n"
                    "text = sys.stdin.buffer.read()\n"
                    "last = modes()\n"
                    "open('paged.txt', 'wb').write(text)\n"
                    "open('pager-modes', 'wb').write(first + last)\n")
        self.shell('"$CPCONV" KOI8 UTF8 old.txt /dev/stdout | head -c -1 | python3 pager.py; '
                   'echo "${PIPESTATUS[*]}" > statuses')
        self.assertEqual(self.read("statuses"), b"0 0 0\n")
        self.assertEqual(self.read("paged.txt"), RUSSIAN.encode("utf-8"))
        self.assertEqual(self.read("pager-modes"), self.read("modes-before") * 2)
        self.assertRegex(self.screen(), COMPLETED_LINE.pattern)
        self.assert_modes_unchanged()

    def test_background_job_finishes_with_its_line(self):
        self.clear_screen()
        self.assertEqual(self.shell('"$CPCONV" DOS UTF8 in.txt out.txt & wait $!'), 0)
        self.assert_converted("out.txt")
        self.assertRegex(self.screen(), COMPLETED_LINE.pattern)
        self.assert_modes_unchanged()

    def test_nohup_job_finishes_with_its_line_in_nohup_out(self):
        self.assertEqual(self.shell('nohup "$CPCONV" DOS UTF8 in.txt out.txt & wait $!'), 0)
        self.assert_converted("out.txt")
        self.assertRegex(self.read("nohup.out").decode("utf-8"), "^" + COMPLETED_LINE.pattern + "$")
        self.assert_modes_unchanged()

    def test_four_parallel_runs_under_one_terminal_finish(self):
        names = ["a.txt", "b.txt", "c.txt", "d.txt"]
        runners = [("xargs -P4", 'printf "%%s\\n" %s | xargs -P4 -I{} "$CPCONV" DOS UTF8 {} {}.utf8' % " ".join(names))]
        if shutil.which("parallel"):
            runners.append(("parallel -j4",
                            'parallel --will-cite -j4 "$CPCONV" DOS UTF8 {} {}.utf8 ::: %s' % " ".join(names)))
        for what, command in runners:
            with self.subTest(what):
                self.clear_screen()
                self.assertEqual(self.shell(command), 0)
                for name in names:
                    self.assert_converted(name + ".utf8")
                    os.remove(self.path(name + ".utf8"))
                self.assertEqual(len(COMPLETED_LINE.findall(self.screen())), 4, self.screen())
                self.assert_modes_unchanged()

    def test_ctrl_z_then_fg_draws_the_box_again(self):
        # bg in between: continued in the background, the run stops again
        # (as a read from the terminal would) and leaves the terminal alone.
        for sent_to_background in (False, True):
            with self.subTest(bg=sent_to_background):
                self.clear_screen()
                self.type('"$CPCONV" DOS UTF8 in.txt out.txt')
                self.wait_for_screen(r"\[ OK \]")
                self.tmux("send-keys", "C-z")
                self.wait_for_screen("Stopped")
                # While it is stopped the shell has the terminal as it was.
                self.assert_modes_unchanged()
                if sent_to_background:
                    self.type("bg")
                    self.wait_for_job("Stopped (tty input)")
                    self.assert_modes_unchanged()
                self.clear_screen()
                self.type("fg")
                screen = self.wait_for_screen(r"\[ OK \]")
                self.assertRegex(screen, "│  " + COMPLETED_TEXT + " +│")
                # The box's own modes are back: what is typed before Enter is
                # not echoed (with echo on it would be on the screen first).
                self.tmux("send-keys", "-l", "xyz")
                self.tmux("send-keys", "Enter")
                self.assertEqual(self.shell("(exit $?)"), 0)
                self.assertNotIn("xyz", self.screen())
                self.assertEqual(self.shell('test -z "$(jobs)"'), 0, "no job left")
                self.assert_converted("out.txt")
                self.assert_modes_unchanged()

    def box_count(self):
        """How many boxes (or plain notices) have been drawn since the screen was cleared."""
        return self.tmux("capture-pane", "-p", "-J", "-S", "-").count("[ OK ]")

    def wait_for_boxes(self, count, seconds=30):
        """Waits until `count` boxes have been drawn, failing as soon as there are more."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            drawn = self.box_count()
            self.assertLessEqual(drawn, count, "more than one box at a time:\n" + self.screen())
            if drawn == count:
                return
            time.sleep(0.02)
        raise AssertionError("box %d never came:\n%s" % (count, self.screen()))

    def start_eight_boxes(self, then=""):
        for n in range(1, 9):
            with open(self.path("q%d.txt" % n), "wb") as f:
                f.write(RUSSIAN.encode("cp866"))
        self.clear_screen()
        self.type('ls q?.txt | xargs -o -P8 -I{} "$CPCONV" DOS UTF8 {} {}.o8' + then)

    def test_eight_boxes_at_once_take_the_terminal_in_turn(self):
        # Eight runs end together on one terminal: each box waits for the one
        # before it to be dismissed, so each saves and puts back the modes the
        # shell left, never another box's.
        # Ten rounds, ended at the first that fails: after it the terminal is
        # no longer the one the rounds start from.
        for round_number in range(1, 11):
            self.start_eight_boxes("; echo $? > xargs-status")
            for box in range(1, 9):
                self.wait_for_boxes(box)
                self.tmux("send-keys", "Enter")
            self.assertEqual(self.wait_for_file("xargs-status"), b"0\n", "round %d" % round_number)
            os.remove(self.path("xargs-status"))
            for n in range(1, 9):
                self.assert_converted("q%d.txt.o8" % n)
                os.remove(self.path("q%d.txt.o8" % n))
            self.assert_modes_unchanged()

    def test_queued_boxes_stop_with_ctrl_z_and_end_with_ctrl_c(self):
        self.start_eight_boxes()
        self.wait_for_boxes(1)
        self.tmux("send-keys", "Enter")
        self.wait_for_boxes(2)
        # The box and the runs queued behind it stop; the shell has the
        # terminal as it left it.
        self.tmux("send-keys", "C-z")
        self.wait_for_screen("Stopped")
        self.assert_modes_unchanged()
        self.type("fg")
        self.wait_for_boxes(3)
        self.tmux("send-keys", "Enter")
        self.wait_for_boxes(4)
        # Ctrl+C ends the box and the runs still queued.
        self.tmux("send-keys", "C-c")
        self.assertEqual(self.shell('test -z "$(jobs)"'), 0, "no job left")
        self.assert_modes_unchanged()
        self.assertEqual(self.box_count(), 4)

    def last_box(self):
        """The rows of the box at the end of the screen, or None where something else was drawn last."""
        rows = self.screen().rstrip("\n").split("\n")
        if not rows[-1].startswith("└"):
            return None
        tops = [i for i, row in enumerate(rows) if row.startswith("┌")]
        return rows[tops[-1]:] if tops else None

    def wait_until(self, condition, what, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise AssertionError("%s:\n%s" % (what, self.screen()))

    def test_a_resized_terminal_gets_the_box_again_at_its_new_width(self):
        def whole_box_within(width):
            """The last box is whole and no wider than `width`, and as wide where its content is wider."""
            rows = self.last_box()
            if rows is None or len(rows) < 6:
                return False
            box_width = len(rows[0])
            return (box_width <= width and all(len(row) == box_width for row in rows) and
                    rows[0].startswith("┌─ All compleat ") and rows[-1] == "└" + "─" * (box_width - 2) + "┘" and
                    all(row.startswith("│") and row.endswith("│") for row in rows[1:-1]) and
                    "[ OK ]" in rows[-2] and (width >= 30 or box_width == width))

        plain = re.compile("\nAll compleat\n" + COMPLETED_TEXT + "\n\\[ OK \\]$")
        self.clear_screen()
        self.type('"$CPCONV" DOS UTF8 in.txt out.txt')
        self.wait_for_screen(r"\[ OK \]")
        for width in (20, 6, self.COLUMNS):
            self.tmux("resize-window", "-x", str(width))
            if width < 10:
                self.wait_until(lambda: plain.search(self.screen().rstrip("\n")),
                                "no plain lines at %d columns" % width)
            else:
                self.wait_until(lambda: whole_box_within(width), "no whole box at %d columns" % width)
        self.tmux("send-keys", "Enter")
        self.assertEqual(self.shell("(exit $?)"), 0)
        self.assert_converted("out.txt")
        self.assert_modes_unchanged()

    def wait_for_job(self, state, seconds=30):
        """Asks the shell for its jobs until one is in `state`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.shell("jobs -l > jobs.txt")
            if state.encode() in self.read("jobs.txt"):
                return
            time.sleep(0.05)
        raise AssertionError("no job %s: %r" % (state, self.read("jobs.txt")))

if __name__ == "__main__":
    cpconv_run.main()
