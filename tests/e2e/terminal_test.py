"""The notice on a terminal: the program runs on a pseudo-terminal, draws its
box there, waits for Enter, and only then exits with its status.

Usage: terminal_test.py PATH-OF-CPCONV"""

import os
import pty
import select
import tempfile
import termios
import time
import unittest

import cpconv_run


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


def exit_status(pid, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.02)
    raise AssertionError("the program did not exit after Enter")


class TerminalNotice(unittest.TestCase):
    def setUp(self):
        self._directory = tempfile.TemporaryDirectory(prefix="cpconv-tty-")
        self.dir = self._directory.name
        with open(os.path.join(self.dir, "in.txt"), "wb") as f:
            f.write("Привет".encode("cp866"))

    def tearDown(self):
        self._directory.cleanup()

    def run_on_terminal(self, args):
        """Starts the program on a new pseudo-terminal; returns the screen up
        to its OK button, and the exit status after Enter is pressed."""
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.dir)
            os.environ["LC_ALL"] = "C.UTF-8"
            os.environ["ASAN_OPTIONS"] = "detect_leaks=0"  # see cpconv_run.run
            os.execv(cpconv_run.BINARY, [cpconv_run.BINARY] + args)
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
            return screen.decode("utf-8"), status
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


if __name__ == "__main__":
    cpconv_run.main()
