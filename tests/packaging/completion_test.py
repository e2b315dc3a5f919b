"""The bash completion of cpconv and cpconv-detect: what it offers for each
word when bash calls it, and what a Tab does in an interactive bash on a
terminal (through tmux).

Usage: completion_test.py PATH-OF-THE-COMPLETION-SCRIPT"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SCRIPT = os.path.abspath(sys.argv.pop(1))

# Calls the function that the script registers for the command, as bash's
# programmable completion does: COMP_WORDS and COMP_CWORD set, the command,
# the word being completed and the one before it as arguments. Prints what it
# offers, one per line.
CALL_COMPLETION = r"""
source "$1"; shift
registered=$(complete -p "$1") || exit 3
function=${registered#* -F }; function=${function%% *}
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
exit 0
"""


def offers(*words):
    """What the completion offers for the last of `words` (words[0] is the
    command)."""
    run = subprocess.run(["bash", "--norc", "--noprofile", "-c", CALL_COMPLETION, "completion", SCRIPT] + list(words),
                         capture_output=True, text=True, timeout=60)
    if run.returncode != 0 or run.stderr:
        raise AssertionError("bash said %r (status %d)" % (run.stderr, run.returncode))
    return run.stdout.splitlines()


class OfferedWords(unittest.TestCase):
    def test_each_word(self):
        cases = [
            # the two set names, case folded as cpconv folds them
            (("cpconv", ""), ["DOS", "KOI8", "UTF8", "CP_1251"]),
            (("cpconv", "k"), ["KOI8"]),
            (("cpconv", "Koi8"), ["KOI8"]),
            (("cpconv", "cp_"), ["CP_1251"]),
            (("cpconv", "d"), ["DOS"]),
            (("cpconv", "DOS", ""), ["DOS", "KOI8", "UTF8", "CP_1251"]),
            (("cpconv", "DOS", "u"), ["UTF8"]),
            (("cpconv", "dos", "CP"), ["CP_1251"]),
            # spellings cpconv refuses are not offered, nor are files there
            (("cpconv", "UTF-"), []),
            (("cpconv", "KOI8-"), []),
            (("cpconv", "1251"), []),
            (("cpconv", "x"), []),
            (("cpconv", "DOS", "samples"), []),
            # the files are left to readline's file name completion
            (("cpconv", "DOS", "UTF8", "sam"), []),
            (("cpconv", "DOS", "UTF8", "in.txt", "ou"), []),
            # cpconv ignores words after the fourth
            (("cpconv", "DOS", "UTF8", "in.txt", "out.txt", ""), []),
            (("cpconv", "DOS", "UTF8", "in.txt", "out.txt", "k"), []),
            # the detector's options
            (("cpconv-detect", "-"), ["--help", "--version"]),
            (("cpconv-detect", "--v"), ["--version"]),
            (("cpconv-detect", "a.txt", "--h"), ["--help"]),
            (("cpconv-detect", "-x"), []),
            (("cpconv-detect", "k"), []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(offers(*words), expected)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class TabOnATerminal(unittest.TestCase):
    """An interactive bash with the script sourced: each case types a line,
    presses Tab and then types a mark; once the mark is on the screen, the
    line before it is what Tab made of it."""

    MARK = "@"

    def setUp(self):
        self._directory = tempfile.TemporaryDirectory(prefix="cpconv-completion-")
        self.dir = self._directory.name
        for name in ("my notes.txt", "other.txt"):
            open(os.path.join(self.dir, name), "w").close()
        os.mkdir(os.path.join(self.dir, "folder"))
        self.socket = "cpconv-completion-%d" % os.getpid()
        environment = dict(os.environ, PS1="$ ", INPUTRC="/dev/null", HISTFILE="/dev/null", TERM="xterm")
        environment.pop("TMUX", None)
        subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", "new-session", "-d", "-x", "200", "-y", "20",
                        "-c", self.dir, "bash --norc --noprofile"], env=environment, check=True, timeout=30)
        self.addCleanup(self._directory.cleanup)
        self.addCleanup(self.tmux, "kill-server")
        self.tmux("send-keys", "-l", "source '%s'; PS1='$ '" % SCRIPT)
        self.tmux("send-keys", "Enter")

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket] + list(arguments), capture_output=True, text=True,
                              check=True, timeout=30).stdout

    def after_tab(self, line):
        self.tmux("send-keys", "-l", line)
        self.tmux("send-keys", "Tab")
        self.tmux("send-keys", "-l", self.MARK)
        deadline = time.monotonic() + 30
        while True:
            screen = self.tmux("capture-pane", "-p", "-J").splitlines()
            typed = [row for row in screen if row.startswith("$ ") and row.endswith(self.MARK)]
            if typed:
                self.tmux("send-keys", "C-u")
                self.tmux("send-keys", "-l", "clear")
                self.tmux("send-keys", "Enter")
                self.wait_for_empty_prompt()
                return typed[-1][2:-len(self.MARK)]
            if time.monotonic() > deadline:
                raise AssertionError("no line ending with the mark on the screen: %r" % screen)
            time.sleep(0.05)

    def wait_for_empty_prompt(self):
        deadline = time.monotonic() + 30
        while [row for row in self.tmux("capture-pane", "-p").splitlines() if row.strip()] != ["$"]:
            if time.monotonic() > deadline:
                raise AssertionError("the screen was not cleared")
            time.sleep(0.05)

    def test_tab(self):
        self.wait_for_empty_prompt_after_source()
        cases = [
            ("cpconv k", "cpconv KOI8 "),
            ("cpconv KOI8 utf", "cpconv KOI8 UTF8 "),
            ("cpconv cp", "cpconv CP_1251 "),
            ("cpconv KOI8 UTF8 my", "cpconv KOI8 UTF8 my\\ notes.txt "),
            ("cpconv KOI8 UTF8 my\\ notes.txt ot", "cpconv KOI8 UTF8 my\\ notes.txt other.txt "),
            ("cpconv KOI8 UTF8 fo", "cpconv KOI8 UTF8 folder/"),
            # neither files where a name belongs nor anything after the fourth word
            ("cpconv KOI8 my", "cpconv KOI8 my"),
            ("cpconv KOI8 UTF8 a b my", "cpconv KOI8 UTF8 a b my"),
            ("cpconv-detect my", "cpconv-detect my\\ notes.txt "),
            ("cpconv-detect other.txt fo", "cpconv-detect other.txt folder/"),
            ("cpconv-detect --v", "cpconv-detect --version "),
        ]
        for typed, expected in cases:
            with self.subTest(typed=typed):
                self.assertEqual(self.after_tab(typed), expected)

    def wait_for_empty_prompt_after_source(self):
        self.tmux("send-keys", "-l", "clear")
        self.tmux("send-keys", "Enter")
        self.wait_for_empty_prompt()


if __name__ == "__main__":
    unittest.main()
