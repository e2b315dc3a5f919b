#!/usr/bin/env python3
"""The native end-to-end table, run by the Windows program under Wine.

The classes of tests/e2e/runs_test.py that describe the run itself (the five
outcomes, the output bytes, missing arguments) are loaded as they stand and
pointed at cpconv.exe: each run goes through Wine, its box is answered on the
virtual display, and the notice it passed to MessageBoxA is handed to the
unchanged assertions as the one line that the native program would write on
standard error. Their expectations come from Python's codecs, so this is a
check of the Windows build against the same oracle, not against the native
build. The classes about POSIX matters (resource limits, permission bits,
symbolic links, advisory locks) stay with the native build;
test_exclusive_use.py holds the Windows form of the locked-file cases.
"""

import os
import sys
import unittest

import notice
import runs

sys.path.insert(0, os.environ["CPCONV_E2E_DIR"])
import cpconv_run  # noqa: E402
import runs_test  # noqa: E402

CLASSES = ("Outcomes", "OutputBytes", "MissingArguments")


def run_on_windows(args, cwd=None, **options):
    if any(value is not None for key, value in options.items() if key != "stdin"):
        raise unittest.SkipTest("a POSIX resource limit has no Windows form here")
    result = notice.run_windows(runs.exe(), list(args), cwd)
    stderr = b"".join(runs.notice_line(n) for n in result.notices)
    return cpconv_run.Run(result.status, result.stdout, stderr)


def load_tests(loader, tests, pattern):
    runs_test.run = run_on_windows
    suite = unittest.TestSuite()
    for name in CLASSES:
        suite.addTests(loader.loadTestsFromTestCase(getattr(runs_test, name)))
    return suite


if __name__ == "__main__":
    unittest.main(verbosity=2)
