#!/usr/bin/env python3
"""The Windows executable is a standalone 32-bit console program.

Read from the PE headers with objdump: the image is PE32 for i386, its
subsystem is the console (CUI), and every DLL it imports is one that Windows
itself ships, so it runs on a bare system with nothing installed beside it.
"""

import os
import shutil
import subprocess
import unittest

# kernel32 and user32 are the program's own; msvcrt is what the mingw-w64 C
# runtime is built on and ships with every Windows since NT 4.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "msvcrt.dll"}


def private_headers(exe):
    objdump = os.environ.get("CPCONV_OBJDUMP") or "objdump"
    return subprocess.run([objdump, "-p", exe], capture_output=True, check=True, text=True).stdout


class ExecutableFormat(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.exe = os.environ["CPCONV_EXE"]
        cls.headers = private_headers(cls.exe)
        cls.fields = {}
        for line in cls.headers.splitlines():
            parts = line.split(None, 1)
            if len(parts) == 2 and parts[0] not in cls.fields:
                cls.fields[parts[0]] = parts[1].strip()

    def test_is_32_bit_pe_for_i386(self):
        self.assertIn("file format pei-i386", self.headers)
        self.assertTrue(self.fields["Magic"].startswith("010b"), self.fields["Magic"])  # PE32, not PE32+

    def test_runs_in_the_console_subsystem(self):
        self.assertEqual(self.fields["Subsystem"], "00000003\t(Windows CUI)")

    def test_imports_only_system_dlls(self):
        imported = [line.split(":", 1)[1].strip() for line in self.headers.splitlines() if "DLL Name:" in line]
        print("imports:", ", ".join(imported))
        self.assertIn("kernel32.dll", [name.lower() for name in imported])
        self.assertIn("user32.dll", [name.lower() for name in imported])
        self.assertLessEqual({name.lower() for name in imported}, SYSTEM_DLLS)

    def test_file_agrees(self):
        if not shutil.which("file"):
            self.skipTest("file(1) is not installed")
        result = subprocess.run(["file", "-b", self.exe], capture_output=True, text=True, check=True)
        print("file:", result.stdout.strip())
        self.assertRegex(result.stdout, r"^PE32 executable \(console\) Intel 80386")


if __name__ == "__main__":
    unittest.main(verbosity=2)
