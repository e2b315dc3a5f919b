"""Runs the built cpconv the way a script would: in a new session, so that it
has no controlling terminal and every notice is one line on standard error."""

import os
import re
import resource
import signal
import subprocess
import sys

import unittest

BINARY = None

UNKNOWN_SET = b"ERROR: unknow char set\n"
CANNOT_OPEN = b"ERROR: can'nt open file\n"
CONVERT_ERROR = b"ERROR: Convert Error\n"
CANNOT_CREATE = b"ERROR: Can'nt create file\n"
# "Время работы: N ms." in UTF-8, under "All compleat".
COMPLETED = re.compile(
    "^All compleat: Время работы: (-?[0-9]+) ms\\.\n$".encode("utf-8"))

SANITIZED = os.environ.get("CPCONV_SANITIZED") == "1"


class Run:
    def __init__(self, status, stdout, stderr):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr

    @property
    def completed(self):
        return self.status == 0 and COMPLETED.match(self.stderr) is not None


def run(args, cwd=None, stdin=subprocess.DEVNULL, address_space=None, file_size=None,
        umask=None, input_bytes=None):
    def limits():
        if address_space is not None:
            resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        if file_size is not None:
            # Ignored, a file-size limit makes write fail instead of killing.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
        if umask is not None:
            os.umask(umask)

    if input_bytes is not None:
        stdin = None
    # After an error notice the run returns without releasing its blocks, as
    # the process ends right after; the leak checker would call that a fault.
    # The line is in the locale's character set: the expectations are UTF-8.
    environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")
    completed = subprocess.run([BINARY] + list(args), cwd=cwd, stdin=stdin, input=input_bytes, env=environment,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True, preexec_fn=limits, timeout=120)
    return Run(completed.returncode, completed.stdout, completed.stderr)


def main():
    """The test scripts' entry: the path of the built program comes first."""
    global BINARY
    BINARY = os.path.abspath(sys.argv.pop(1))
    unittest.main()
