#!/usr/bin/env python3
"""cpconv-detect.exe under Wine on the table of cases of the native tests, and its exit status and messages.

Standard output must be exactly what the native program prints: the name and a line feed alone (no carriage
return), so that a script can hand it to cpconv.
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

import wine_session
from test_exclusive_use import held

sys.path.insert(0, os.path.join(os.environ["CPCONV_E2E_DIR"], "..", "detect"))
import detect_cases  # noqa: E402
import model_cases  # noqa: E402
import program_cases  # noqa: E402

# A Russian system (the session's) and an English one, whose OEM and ANSI pages are 437 and 1252: Wine takes
# them from the locale each process starts in.
LOCALES = {"ru_RU.UTF-8": "ACP=1251 OEMCP=866", "en_US.UTF-8": "ACP=1252 OEMCP=437"}


def work_dir():
    root = os.environ.get("CPCONV_WORK")
    if root:
        os.makedirs(root, exist_ok=True)
    return tempfile.TemporaryDirectory(dir=root)


def run_windows(args, cwd):
    result = subprocess.run(["wine", os.environ["CPCONV_DETECT_EXE"]] + args, cwd=cwd,
                            env=wine_session.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=180)
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def system_of(locale):
    """The system a Windows process sees in `locale`, as the probe reports its pages."""
    env = dict(wine_session.wine_env(), LC_ALL=locale)
    with tempfile.TemporaryFile() as out:
        subprocess.run(["wine", os.environ["CPCONV_CODE_PAGE_PROBE"]], env=env, stdin=subprocess.DEVNULL,
                       stdout=out, stderr=subprocess.DEVNULL, timeout=180)
        out.seek(0)
        reported = out.read().decode("ascii", "replace").strip()
    pages = dict(part.split("=") for part in reported.split())
    return reported, program_cases.System(windows=True, oem_page=int(pages["OEMCP"]), ansi_page=int(pages["ACP"]))


def run_case(case, work, locale):
    """Runs `case` as program_cases.py lays it out; standard output as the case says."""
    env = dict(wine_session.wine_env(), LC_ALL=locale)
    argv = ["wine", os.environ["CPCONV_DETECT_EXE"]] + case.args
    status, out, err = program_cases.run(case, argv, work, env, timeout=180)
    return status, out, err.decode("utf-8", "replace")


class ProgramCasesUnderWine(unittest.TestCase):
    """The native table of output errors, unreadable files, names and the system's pages, on a Russian and an
    English Windows."""

    def test_the_table_on_each_system(self):
        for locale, expected_pages in LOCALES.items():
            reported, system = system_of(locale)
            self.assertEqual(reported, expected_pages, "is the locale %s generated?" % locale)
            for case in program_cases.cases(system):
                if case.needs == program_cases.UNREADABLE:
                    continue  # the prefix is root's, and root reads any file
                with self.subTest(locale=locale, case=case.name), work_dir() as work:
                    for name, content in case.files.items():
                        if content is program_cases.DIRECTORY:
                            os.mkdir(os.path.join(work, name))
                        else:
                            with open(os.path.join(work, name), "wb") as f:
                                f.write(content)
                    status, out, err = run_case(case, work, locale)
                    self.assertEqual(status, case.status, err)
                    if case.out is not None:
                        self.assertEqual(out, case.out)
                    lines = [line for line in err.splitlines() if line.startswith(("cpconv-detect", "Usage"))]
                    self.assertEqual(len(lines), len(case.err), err)
                    for line, pattern in zip(lines, case.err):
                        self.assertRegex(line, "^" + pattern + "$")


    def test_a_file_that_another_process_holds(self):
        # The reason is the system's own, as Windows tells it, where POSIX has no such case.
        with work_dir() as work:
            path = pathlib.Path(work, "held.txt")
            path.write_bytes(detect_cases.PROSE.encode("koi8_r"))
            with held(path):
                status, out, err = run_case(program_cases.case("", {}, [path.name], 1, None, []), work,
                                            "ru_RU.UTF-8")
            self.assertEqual((status, out), (1, b"unknown\n"), err)
            self.assertRegex(err, r"cpconv-detect: held\.txt: (Sharing violation|.*being used by another process)")


class DetectUnderWine(unittest.TestCase):
    def test_is_a_standalone_32_bit_console_program(self):
        objdump = os.environ.get("CPCONV_OBJDUMP") or "objdump"
        headers = subprocess.run([objdump, "-p", os.environ["CPCONV_DETECT_EXE"]], stdout=subprocess.PIPE,
                                 check=True, universal_newlines=True).stdout
        self.assertIn("file format pei-i386", headers)
        self.assertRegex(headers, r"Subsystem\s+00000003\s+\(Windows CUI\)")
        imported = {line.split(":", 1)[1].strip().lower() for line in headers.splitlines() if "DLL Name:" in line}
        self.assertLessEqual(imported, {"kernel32.dll", "user32.dll", "msvcrt.dll"})

    def test_the_table_in_one_run(self):
        with work_dir() as work:
            paths = []
            for number, (_, data, _, _) in enumerate(detect_cases.CASES):
                paths.append("case-%02d.txt" % number)
                with open(os.path.join(work, paths[-1]), "wb") as f:
                    f.write(data)
            status, out, err = run_windows(paths, work)
            expected = "".join("%s: %s\n" % (p, c[2] or "unknown") for p, c in zip(paths, detect_cases.CASES))
            self.assertEqual(out.decode(), expected)
            self.assertEqual(status, 1)
            unknown = [p for p, c in zip(paths, detect_cases.CASES) if not c[2]]
            named = [line.split(": ")[1] for line in err.splitlines() if line.startswith("cpconv-detect: ")]
            self.assertEqual(named, unknown)

    def test_the_model_cases_on_each_system(self):
        # The native table of the decision's cases in one run, on a Russian and an English system. Where the
        # system's OEM or ANSI page is not 866 or 1251, DOS or CP_1251 would convert the text through another
        # page: the answer is unknown, and the reason names the page.
        for locale in LOCALES:
            _, system = system_of(locale)
            with self.subTest(locale=locale), work_dir() as work:
                paths = []
                for number, (_, data, _, _) in enumerate(model_cases.CASES):
                    paths.append("case-%02d.txt" % number)
                    with open(os.path.join(work, paths[-1]), "wb") as f:
                        f.write(data)
                status, out, err = run_case(program_cases.case("", {}, paths, 1, None, []), work, locale)
                reasons = dict(line[len("cpconv-detect: "):].split(": ", 1) for line in err.splitlines()
                               if line.startswith("cpconv-detect: case-"))
                for path, (name, _, expected, reason) in zip(paths, model_cases.CASES):
                    pages = {"DOS": (system.oem_page, 866), "CP_1251": (system.ansi_page, 1251)}
                    if expected in pages and pages[expected][0] != pages[expected][1]:
                        expected, reason = None, "code page %d text" % pages[expected][1]
                    with self.subTest(locale=locale, case=name):
                        self.assertIn("%s: %s\n" % (path, expected or "unknown"), out.decode())
                        if expected:
                            self.assertNotIn(path, reasons)
                        elif reason:
                            self.assertRegex(reasons.get(path, ""), reason)

    def test_one_file_prints_the_name_and_a_line_feed(self):
        with work_dir() as work:
            for name, codec in (("DOS", "cp866"), ("KOI8", "koi8_r"), ("CP_1251", "cp1251"), ("UTF8", "utf-8")):
                with open(os.path.join(work, "text.txt"), "wb") as f:
                    f.write(detect_cases.PROSE.encode(codec))
                self.assertEqual(run_windows(["text.txt"], work)[:2], (0, (name + "\n").encode()))

    def test_missing_file_and_usage_error(self):
        with work_dir() as work:
            status, out, err = run_windows(["missing.txt"], work)
            self.assertEqual((status, out), (1, b"unknown\n"))
            self.assertTrue(re.search(r"cpconv-detect: missing\.txt: (File not found|.*cannot find the file)", err), err)
            status, out, err = run_windows([], work)
            self.assertEqual((status, out), (2, b""))
            self.assertIn("Usage: cpconv-detect [--] FILE...", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
