"""One case, run by both builds: the Windows program under Wine and the native one.

Each build runs in a directory of its own that starts with the same files.
Afterwards the two directories must hold the same files with the same bytes,
the exit statuses must agree, and the notice must say the same thing: the
native program writes it to standard error as one line "CAPTION: TEXT"
(there is no terminal to draw a box on), the Windows program passes it to
MessageBoxA, where the relay trace shows it.
"""

import dataclasses
import os
import pathlib
import re
import shutil
import subprocess

import notice

# Completion text: "Время работы: " in Windows-1251, the elapsed
# milliseconds, " ms.".
COMPLETION_PREFIX = bytes.fromhex("C2F0E5ECFF20F0E0E1EEF2FB3A20")
COMPLETION_TEXT = re.compile(re.escape(COMPLETION_PREFIX) + rb"(-?[0-9]+) ms\.")
MB_ICONERROR = 0x10
MB_SYSTEMMODAL = 0x1000
FAILED = 255  # -1 as a process exit code, as Wine and POSIX both report it


def exe():
    return os.environ["CPCONV_EXE"]


def reference():
    return os.environ["CPCONV_REFERENCE"]


def work_root(name):
    root = pathlib.Path(os.environ["CPCONV_WORK"]) / name
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    return root


@dataclasses.dataclass
class BothRuns:
    windows: notice.WindowsRun
    linux_status: int
    linux_stderr: bytes
    linux_stdout: bytes
    windows_files: dict
    linux_files: dict


def snapshot(directory):
    """Every file under directory, by its relative path, with its bytes."""
    files = {}
    for path in sorted(pathlib.Path(directory).rglob("*")):
        if path.is_file():
            files[path.relative_to(directory).as_posix()] = path.read_bytes()
    return files


def populate(directory, files):
    directory.mkdir(parents=True)
    for name, content in files.items():
        path = directory / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)


def run_linux(args, cwd):
    # A session of its own has no controlling terminal, so the native notice
    # is the one line on standard error and the run does not wait.
    result = subprocess.run(
        [reference(), *args],
        cwd=cwd,
        stdin=subprocess.DEVNULL,
        capture_output=True,
        start_new_session=True,
        timeout=120,
    )
    return result.returncode, result.stdout, result.stderr


def run_both(root, args, files):
    """Runs args with both builds, each in its own copy of files under root."""
    windows_dir = root / "windows"
    linux_dir = root / "linux"
    populate(windows_dir, files)
    populate(linux_dir, files)
    windows = notice.run_windows(exe(), args, windows_dir)
    status, stdout, stderr = run_linux(args, linux_dir)
    return BothRuns(windows, status, stderr, stdout, snapshot(windows_dir), snapshot(linux_dir))


def notice_line(n):
    """The one line the native program writes for the same notice."""
    line = n.caption + b": " + n.text
    if not line.endswith(b"\n"):
        line += b"\n"
    return line.decode("cp1251").encode("utf-8")


def without_time(line):
    return re.sub(rb"-?[0-9]+ ms\.", b"N ms.", line)


def differences(both):
    """What differs between the two runs, as readable lines; empty if nothing."""
    found = []
    w = both.windows
    if w.status != both.linux_status:
        found.append("exit status: windows %d, linux %d" % (w.status, both.linux_status))
    if len(w.notices) != 1:
        found.append("windows showed %d notices" % len(w.notices))
    else:
        windows_line = without_time(notice_line(w.notices[0]))
        if windows_line != without_time(both.linux_stderr):
            found.append("notice: windows %r, linux %r" % (windows_line, both.linux_stderr))
    if w.stdout or w.stderr or both.linux_stdout:
        found.append("console output: windows %r %r, linux %r" % (w.stdout, w.stderr, both.linux_stdout))
    for name in sorted(set(both.windows_files) | set(both.linux_files)):
        a = both.windows_files.get(name)
        b = both.linux_files.get(name)
        if a != b:
            found.append("file %s: %s" % (name, describe_difference(a, b)))
    return found


def describe_difference(a, b):
    if a is None or b is None:
        return "only the %s build has it" % ("linux" if a is None else "windows")
    at = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
    return "%d bytes on windows, %d on linux, first difference at %d: windows %s, linux %s" % (
        len(a),
        len(b),
        at,
        a[max(0, at - 8) : at + 8].hex(" "),
        b[max(0, at - 8) : at + 8].hex(" "),
    )
