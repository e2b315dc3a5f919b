#!/usr/bin/env python3
"""Runs tools/generate_tables.py on broken copies of data/ and checks that each is refused
with a nonzero exit and that the output file is left as it was.

Usage: python3 generator_rejects_bad_facts.py SOURCE_DIR
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def replace_line(text, old, new):
    assert old in text.splitlines(), old
    return "\n".join(new if line == old else line for line in text.splitlines()) + "\n"


# (file, how it is broken, edit of its text)
BREAKAGES = [
    ("cp866.map", "a record missing", lambda t: replace_line(t, "80 0410", "")),
    ("cp866.map", "a byte twice", lambda t: replace_line(t, "80 0410", "81 0410")),
    ("cp866.map", "a byte out of range", lambda t: replace_line(t, "80 0410", "100 0410")),
    ("cp866.map", "a count that does not match", lambda t: replace_line(t, "decode 256", "decode 255")),
    ("koi8r.map", "two bytes to one character", lambda t: replace_line(t, "C1 0430", "C1 0431")),
    ("iso8859_5.map", "a record missing", lambda t: replace_line(t, "A1 0401", "")),
    ("cp1251.map", "a decoding pair not reversed in the encoding", lambda t: replace_line(t, "0410 C0", "0410 C1")),
    ("cp1251.map", "a code point encoded twice", lambda t: replace_line(t, "0411 C1", "0410 C0")),
    ("compositions.map", "a composite twice", lambda t: replace_line(t, "0419 0418 0306", "0419 0418 0308")),
    ("nonspacing_marks.map", "overlapping ranges", lambda t: t.replace("0300 036F", "0300 0490", 1)),
    ("lookalikes.map", "not hexadecimal", lambda t: replace_line(t, "2014 002D", "2014 00ZZ")),
]


def main():
    source = Path(sys.argv[1])
    failures = []
    for name, what, edit in BREAKAGES:
        with tempfile.TemporaryDirectory() as work:
            data = Path(work) / "data"
            shutil.copytree(source / "data", data)
            path = data / name
            path.write_text(edit(path.read_text(encoding="ascii")), encoding="ascii")
            output = Path(work) / "tables.cpp"
            output.write_text("untouched", encoding="ascii")
            run = subprocess.run([sys.executable, str(source / "tools" / "generate_tables.py"), str(data), str(output)],
                                 capture_output=True, text=True)
            if run.returncode == 0 or output.read_text(encoding="ascii") != "untouched":
                failures.append("%s with %s was not refused" % (name, what))
            else:
                print("refused %s with %s: %s" % (name, what, run.stderr.strip()))
    if failures:
        sys.exit("\n".join(failures))


if __name__ == "__main__":
    main()
