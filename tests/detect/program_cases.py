"""The program's side of cpconv-detect as a table, shared by the native and the Windows tests: what a run prints
when its answers cannot be written, when a file cannot be read, when a name would break the lines, and which
name it gives where DOS and CP_1251 are other pages than 866 and 1251.

Each case lays out files in an empty folder, runs the program there with its arguments and standard output as
given, and states the exit status, the exact standard output (when it can be read) and what standard error
must match, line by line. The expectations depend on the system a case runs on: `System` says what it is.
"""

import collections
import os
import subprocess

import detect_cases

PROSE = detect_cases.PROSE

# Standard output of a run: a pipe the test reads, /dev/full, closed (">&-"), or a pipe whose reader is gone.
PIPE, FULL, CLOSED, GONE = "pipe", "full", "closed", "gone"
DIRECTORY = object()  # in `files`: make a folder of that name
UNREADABLE = "unreadable"  # a file without read permission, read by a user who is not its owner

System = collections.namedtuple("System", "windows oem_page ansi_page")
POSIX = System(windows=False, oem_page=866, ansi_page=1251)

Case = collections.namedtuple("Case", "name files args stdout status out err needs")


def case(name, files, args, status, out, err, stdout=PIPE, needs=None):
    """`out`: standard output's bytes (None: not read); `err`: a regular expression per line of standard error."""
    return Case(name, files, args, stdout, status, out, err, needs)


def run(case, argv, work, env, timeout):
    """Runs `argv` in `work` with standard output as `case` says; returns the exit status, standard output
    (None when it is not a pipe the test reads) and standard error's bytes."""
    stdout = subprocess.PIPE
    if case.stdout == FULL:
        stdout = os.open("/dev/full", os.O_WRONLY)
    elif case.stdout == GONE:
        read_end, stdout = os.pipe()
        os.close(read_end)
    elif case.stdout == CLOSED:
        argv = ["sh", "-c", 'exec "$0" "$@" >&-'] + argv  # as a shell closes it
    try:
        result = subprocess.run(argv, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                stderr=subprocess.PIPE, timeout=timeout)
    finally:
        if stdout != subprocess.PIPE:
            os.close(stdout)
    return result.returncode, result.stdout, result.stderr


def message(system, posix, windows):
    """The system's words for an error: as the C library says them on POSIX, and a pattern that covers what
    Windows and Wine say (Wine's texts are shorter than Windows' own)."""
    return windows if system.windows else posix


def cases(system):
    """The cases and their expectations on `system`."""
    koi8 = PROSE.encode("koi8_r")
    write_failed = r"cpconv-detect: cannot write the answers: .+"
    no_file = message(system, "No such file or directory", "(File not found|cannot find the file)")
    no_path = message(system, "No such file or directory", "(Path not found|cannot find the path)")
    table = [
        # 9. Output errors are errors, and a file that cannot be read says why.
        case("9 answer into a full disk", {"t.txt": koi8}, ["t.txt"], 2, None,
             [message(system, r"cpconv-detect: cannot write the answers: No space left on device",
                      r"cpconv-detect: cannot write the answers: (Disk full|There is not enough space on the disk)")],
             stdout=FULL),
        case("9 answers of several files into a full disk", {"a.txt": koi8, "b.txt": koi8}, ["a.txt", "b.txt"], 2,
             None, [write_failed], stdout=FULL),
        case("9 answer into a closed standard output", {"t.txt": koi8}, ["t.txt"], 2, None, [write_failed],
             stdout=CLOSED),
        case("9 answer into a pipe whose reader is gone", {"t.txt": koi8}, ["t.txt"], 2, None, [write_failed],
             stdout=GONE),
        case("9 help into a full disk", {}, ["--help"], 2, None, [write_failed], stdout=FULL),
        case("9 missing file", {}, ["missing.txt"], 1, b"unknown\n", ["cpconv-detect: missing.txt: " + no_file]),
        case("9 file in a missing folder", {}, ["none/x.txt"], 1, b"unknown\n",
             ["cpconv-detect: none/x.txt: " + no_path]),
        case("9 directory", {"folder": DIRECTORY}, ["folder"], 1, b"unknown\n",
             ["cpconv-detect: folder: Is a directory"]),
        case("9 file without read permission", {"locked.txt": UNREADABLE}, ["locked.txt"], 1, b"unknown\n",
             ["cpconv-detect: locked.txt: Permission denied"], needs=UNREADABLE),
        case("9 unreadable files among readable ones", {"a.txt": koi8, "folder": DIRECTORY},
             ["a.txt", "missing.txt", "folder", "a.txt"], 1,
             b"a.txt: KOI8\nmissing.txt: unknown\nfolder: unknown\na.txt: KOI8\n",
             ["cpconv-detect: missing.txt: " + no_file, "cpconv-detect: folder: Is a directory"]),
        # 11. Names that cannot break the lines. Windows has no file of a name with a line feed or an escape,
        # but the name still reaches the program, and the lines that name it must stay whole.
        case("11 name with spaces", {"my file.txt": koi8, "a.txt": koi8}, ["my file.txt", "a.txt"], 0,
             b"'my file.txt': KOI8\na.txt: KOI8\n", []),
        case("11 name with an apostrophe", {"it's.txt": koi8, "a.txt": koi8}, ["it's.txt", "a.txt"], 0,
             b"\"it's.txt\": KOI8\na.txt: KOI8\n", []),
    ]
    if not system.windows:
        # Linux reads a process's own memory from its address 0, never mapped: the read itself fails.
        table.append(case("9 file whose read fails", {}, ["/proc/self/mem"], 1, b"unknown\n",
                          ["cpconv-detect: /proc/self/mem: Input/output error"]))
    if system.windows:
        table += [
            case("11 name with a line feed and a colon", {"a.txt": koi8}, ["a\nb: KOI8", "a.txt"], 1,
                 b"'a'$'\\n''b: KOI8': unknown\na.txt: KOI8\n", [r"cpconv-detect: 'a'\$'\\n''b: KOI8': .+"]),
            case("11 name with a terminal's escape", {"a.txt": koi8}, ["\x1b[31mred", "a.txt"], 1,
                 b"''$'\\033''[31mred': unknown\na.txt: KOI8\n", [r"cpconv-detect: ''\$'\\033''\[31mred': .+"]),
        ]
    else:
        table += [
            case("11 name with a line feed and a colon", {"a\nb: KOI8": b"ASCII\n", "a.txt": koi8},
                 ["a\nb: KOI8", "a.txt"], 0, b"'a'$'\\n''b: KOI8': UTF8\na.txt: KOI8\n", []),
            case("11 name with a terminal's escape", {"\x1b[31mred": koi8, "a.txt": koi8}, ["\x1b[31mred", "a.txt"],
                 0, b"''$'\\033''[31mred': KOI8\na.txt: KOI8\n", []),
            case("11 one file alone prints only its answer", {"a\nb: KOI8": koi8}, ["a\nb: KOI8"], 0, b"KOI8\n", []),
        ]
    table += [
        case("11 message about a name with a line feed", {}, ["no\nsuch"], 1, b"unknown\n",
             [r"cpconv-detect: 'no'\$'\\n''such': .+"]),
        case("11 message about a name with a tab and a quote", {}, ["x'\ty"], 1, b"unknown\n",
             [r"cpconv-detect: 'x'\\'''\$'\\t''y': .+"]),
        case("11 unknown option with a line feed", {}, ["-\n"], 2, b"",
             [r"cpconv-detect: unknown option '-'\$'\\n'", r"Usage: cpconv-detect \[--\] FILE\.\.\."]),
    ]
    # 12. The name cpconv takes on this system: DOS and CP_1251 are the system's OEM and ANSI pages.
    for text_page, name, system_page, codec in ((866, "DOS", system.oem_page, "cp866"),
                                                 (1251, "CP_1251", system.ansi_page, "cp1251")):
        files = {"t.txt": PROSE.encode(codec)}
        if system_page == text_page:
            table.append(case("12 %d text where %s is %d" % (text_page, name, system_page), files, ["t.txt"], 0,
                              (name + "\n").encode(), []))
        else:
            table.append(case("12 %d text where %s is %d" % (text_page, name, system_page), files, ["t.txt"], 1,
                              b"unknown\n", ["cpconv-detect: t.txt: code page %d text; %s is code page %d on this "
                                             "system" % (text_page, name, system_page)]))
    table += [
        case("12 KOI8-R and UTF-8 are the same everywhere",
             {"k.txt": koi8, "u.txt": PROSE.encode("utf-8")}, ["k.txt", "u.txt"], 0,
             b"k.txt: KOI8\nu.txt: UTF8\n", []),
    ]
    return table
