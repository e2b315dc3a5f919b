"""The first line of every results file: when, on what machine, and by which command.

A figure without them cannot be set beside another run, so every benchmark that writes bench/results/ opens its
output with this line (bench/README.md lists them).
"""

import os
import shlex
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return os.uname().machine


def memory_gib():
    try:
        with open("/proc/meminfo") as f:
            for line in f:
                if line.startswith("MemTotal:"):
                    return int(line.split()[1]) / (1 << 20)
    except (OSError, ValueError, IndexError):
        pass
    return None


def machine():
    memory = memory_gib()
    return (f"{cpu_model()}, {os.cpu_count()} logical processors"
            + (f", {memory:.0f} GiB" if memory is not None else "") + f", Linux {os.uname().release}")


def command(argv=None):
    """The command as run from the top of the tree: the script by its path in the tree, then its arguments."""
    argv = sys.argv if argv is None else argv
    script = os.path.abspath(argv[0])
    if script.startswith(ROOT + os.sep):
        script = os.path.relpath(script, ROOT)
    return "python3 " + shlex.join([script] + list(argv[1:]))


def header(prefix=""):
    """One line: the date and time in UTC, the machine and the command, after prefix (a comment mark, say)."""
    return f"{prefix}{time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())} on {machine()}: `{command()}`"
