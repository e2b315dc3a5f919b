"""The built program on real files: outcomes, output bytes, and the sound
behaviours where a plain reading of the run would lose or corrupt data.

Usage: runs_test.py PATH-OF-CPCONV"""

import fcntl
import os
import pty
import select
import signal
import stat
import subprocess
import tempfile
import threading
import time
import tty
import unittest

import cpconv_run
from cpconv_run import (CANNOT_CREATE, CANNOT_OPEN, COMPLETED, CONVERT_ERROR, UNKNOWN_SET, run)

# The four names and Python's codec for what each means on POSIX.
CODECS = {"DOS": "cp866", "KOI8": "koi8_r", "UTF8": "utf-8", "CP_1251": "cp1251"}

# Russian text that all four sets can hold.
RUSSIAN = ("Съешь же ещё этих мягких французских булок, да выпей чаю.\r\n"
           "ЁЖИК В ТУМАНЕ: 1234567890 (abc) [xyz]!?\n"
           "\tэхо-ответ; объём 100%\n")


def single_byte_page(codec):
    """Every byte of a page and its character, from Python's codec; 1251 leaves
    0x98 undefined and the system decodes it as U+0098."""
    characters = {}
    for byte in range(1, 256):
        try:
            characters[byte] = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            characters[byte] = chr(byte)
    return characters


class Workspace(unittest.TestCase):
    def setUp(self):
        self._directory = tempfile.TemporaryDirectory(prefix="cpconv-e2e-")
        self.dir = self._directory.name

    def tearDown(self):
        self._directory.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def listing(self):
        return sorted(os.listdir(self.dir))

    def assertCompleted(self, result):
        self.assertEqual(result.status, 0, result.stderr)
        self.assertRegex(result.stderr, COMPLETED)
        self.assertEqual(result.stdout, b"")

    def assertFailed(self, result, notice):
        self.assertEqual((result.status, result.stderr, result.stdout), (255, notice, b""))


class Outcomes(Workspace):
    """Each of the five outcomes: its notice on standard error, byte for byte,
    and its exit status; and what an error leaves of the output."""

    def error_runs(self):
        self.write("in.txt", "Привет".encode("cp866"))
        self.write("bad.txt", b"ok \xC3\x28 not UTF-8")
        return [
            ("unknown source", ["UTF-8", "DOS", "in.txt", "out.txt"], UNKNOWN_SET),
            ("unknown destination", ["DOS", "CP1251", "in.txt", "out.txt"], UNKNOWN_SET),
            ("names are tested before the input", ["KOI8-R", "DOS", "missing.txt", "out.txt"], UNKNOWN_SET),
            ("missing input", ["DOS", "UTF8", "missing.txt", "out.txt"], CANNOT_OPEN),
            ("input is a directory", ["DOS", "UTF8", ".", "out.txt"], CANNOT_OPEN),
            ("input does not decode", ["UTF8", "DOS", "bad.txt", "out.txt"], CONVERT_ERROR),
        ]

    def test_each_error_has_its_notice_and_status_255_and_creates_no_output(self):
        for what, args, notice in self.error_runs():
            with self.subTest(what):
                self.assertFailed(run(args, cwd=self.dir), notice)
                self.assertNotIn("out.txt", self.listing())

    def test_each_error_leaves_an_existing_output_untouched(self):
        for what, args, notice in self.error_runs():
            with self.subTest(what):
                self.write("out.txt", b"earlier content\0")
                os.chmod(self.path("out.txt"), 0o640)
                before = os.stat(self.path("out.txt"))
                self.assertFailed(run(args, cwd=self.dir), notice)
                self.assertEqual(self.read("out.txt"), b"earlier content\0")
                after = os.stat(self.path("out.txt"))
                self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))

    def test_output_in_a_missing_directory_cannot_be_created(self):
        original = self.write("in.txt", "Привет".encode("cp866"))
        result = run(["DOS", "UTF8", "in.txt", "no/such/dir/out.txt"], cwd=self.dir)
        self.assertFailed(result, CANNOT_CREATE)
        self.assertEqual(self.read("in.txt"), "Привет".encode("cp866"))
        self.assertEqual(self.listing(), ["in.txt"])
        self.assertTrue(os.path.exists(original))

    def test_output_that_is_a_directory_cannot_be_created(self):
        self.write("in.txt", b"text")
        os.mkdir(self.path("out"))
        self.assertFailed(run(["DOS", "UTF8", "in.txt", "out"], cwd=self.dir), CANNOT_CREATE)
        self.assertEqual(self.listing(), ["in.txt", "out"])
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_success_shows_the_running_time(self):
        self.write("in.txt", b"text")
        result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir)
        self.assertCompleted(result)
        elapsed = int(COMPLETED.match(result.stderr).group(1))
        self.assertTrue(0 <= elapsed < 60000, elapsed)


class OutputBytes(Workspace):
    """The output is the text in the destination set and exactly one zero."""

    def convert(self, source, destination, data):
        self.write("in.txt", data)
        result = run([source, destination, "in.txt", "out.txt"], cwd=self.dir)
        self.assertCompleted(result)
        return self.read("out.txt")

    def test_russian_text_between_every_pair_of_sets(self):
        for source, source_codec in CODECS.items():
            for destination, destination_codec in CODECS.items():
                with self.subTest(source=source, destination=destination):
                    out = self.convert(source, destination, RUSSIAN.encode(source_codec))
                    self.assertEqual(out, RUSSIAN.encode(destination_codec) + b"\0")

    def test_every_byte_of_each_single_byte_page_decodes_to_its_character(self):
        for name in ("DOS", "KOI8", "CP_1251"):
            with self.subTest(name):
                page = single_byte_page(CODECS[name])
                out = self.convert(name, "UTF8", bytes(range(1, 256)))
                expected = "".join(page[b] for b in range(1, 256)).encode("utf-8") + b"\0"
                self.assertEqual(out, expected)

    def test_every_character_of_each_single_byte_page_encodes_to_its_byte(self):
        for name in ("DOS", "KOI8", "CP_1251"):
            with self.subTest(name):
                page = single_byte_page(CODECS[name])
                text = "".join(page[b] for b in range(1, 256))
                out = self.convert("UTF8", name, text.encode("utf-8"))
                self.assertEqual(out, bytes(range(1, 256)) + b"\0")

    def test_edge_texts(self):
        cases = [
            ("empty input is one zero byte", "DOS", "UTF8", b"", b"\0"),
            ("the text ends at its first zero", "DOS", "UTF8", b"ab\0\x80\x81", b"ab\0"),
            ("a BOM is kept", "UTF8", "UTF8", b"\xEF\xBB\xBFtext", b"\xEF\xBB\xBFtext\0"),
            ("no BOM is added", "DOS", "UTF8", b"\x80", "А".encode("utf-8") + b"\0"),
            ("a missing character becomes ?", "UTF8", "KOI8", "中x".encode("utf-8"), b"?x\0"),
            ("a character above U+FFFF is one ? per unit", "UTF8", "DOS", "😀".encode("utf-8"), b"??\0"),
            ("guillemets and dash keep a look-alike in 866", "UTF8", "DOS", "«—»".encode("utf-8"), b'<->\0'),
            ("line ends pass unchanged", "KOI8", "CP_1251", b"a\r\nb\rc\n", b"a\r\nb\rc\n\0"),
        ]
        for what, source, destination, data, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.convert(source, destination, data), expected)

    def test_a_longer_existing_output_is_replaced_whole(self):
        self.write("out.txt", b"x" * 10000)
        self.assertEqual(self.convert("DOS", "UTF8", b"short"), b"short\0")

    def test_a_file_converted_onto_itself(self):
        self.write("same.txt", RUSSIAN.encode("cp866"))
        result = run(["DOS", "KOI8", "same.txt", "same.txt"], cwd=self.dir)
        self.assertCompleted(result)
        self.assertEqual(self.read("same.txt"), RUSSIAN.encode("koi8_r") + b"\0")
        self.assertEqual(self.listing(), ["same.txt"])

    def test_arguments_after_the_fourth_are_ignored(self):
        self.write("in.txt", RUSSIAN.encode("cp1251"))
        result = run(["CP_1251", "UTF8", "in.txt", "out.txt", "KOI8", "other.txt", "--help"], cwd=self.dir)
        self.assertCompleted(result)
        self.assertEqual(self.read("out.txt"), RUSSIAN.encode("utf-8") + b"\0")
        self.assertEqual(self.listing(), ["in.txt", "out.txt"])

    def test_names_fold_ascii_case(self):
        self.write("in.txt", "Ёж".encode("koi8_r"))
        self.assertCompleted(run(["koi8", "Utf8", "in.txt", "out.txt"], cwd=self.dir))
        self.assertEqual(self.read("out.txt"), "Ёж".encode("utf-8") + b"\0")


class MissingArguments(Workspace):
    """A missing argument is never read: it is a name not in the table, an
    input that cannot be opened, an output that cannot be created."""

    def test_fewer_than_four_arguments(self):
        self.write("in.txt", b"text")
        cases = [
            ([], UNKNOWN_SET),
            (["DOS"], UNKNOWN_SET),
            (["DOS", "UTF8"], CANNOT_OPEN),
            (["DOS", "UTF8", "in.txt"], CANNOT_CREATE),
        ]
        for args, notice in cases:
            with self.subTest(args=args):
                self.assertFailed(run(args, cwd=self.dir), notice)
                self.assertEqual(self.listing(), ["in.txt"])


class LargeAndShortInputs(Workspace):
    def sparse(self, name, size):
        with open(self.path(name), "wb") as f:
            f.truncate(size)

    def test_inputs_of_4_GiB_or_more_are_refused_before_any_allocation(self):
        # Read by its low 32 bits, 4 GiB + 3 would have become a 3-byte text;
        # the address-space limit shows that no block of its size is taken.
        for size in (1 << 32, (1 << 32) + 3, (1 << 32) - 1, 1 << 40):
            with self.subTest(size=size):
                self.sparse("huge.txt", size)
                limit = None if cpconv_run.SANITIZED else 64 << 20
                result = run(["DOS", "UTF8", "huge.txt", "out.txt"], cwd=self.dir, address_space=limit)
                self.assertFailed(result, CANNOT_OPEN)
                self.assertNotIn("out.txt", self.listing())

    def test_a_read_shorter_than_the_size_is_refused(self):
        # Files under /sys claim a size of a page and hold less.
        candidates = ["/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                      "/sys/power/state", "/sys/kernel/uevent_seqnum"]
        for candidate in candidates:
            try:
                size = os.stat(candidate).st_size
                with open(candidate, "rb") as f:
                    content = f.read()
            except OSError:
                continue
            if 0 < len(content) < size:
                result = run(["DOS", "UTF8", candidate, "out.txt"], cwd=self.dir)
                self.assertFailed(result, CANNOT_OPEN)
                self.assertNotIn("out.txt", self.listing())
                return
        self.skipTest("no file here reads shorter than its size")

    def test_an_input_read_from_a_pipe_to_its_end(self):
        data = (RUSSIAN * 5000).encode("cp866")  # several reads of a pipe
        result = run(["DOS", "UTF8", "/dev/stdin", "out.txt"], cwd=self.dir, input_bytes=data)
        self.assertCompleted(result)
        self.assertEqual(self.read("out.txt"), (RUSSIAN * 5000).encode("utf-8") + b"\0")


@unittest.skipIf(cpconv_run.SANITIZED, "the sanitizers' shadow memory does not fit under an address-space limit")
class FailedAllocations(Workspace):
    """With the address space limited, the block that does not fit fails the
    run with its notice instead of being written through."""

    MIB = 1 << 20

    @classmethod
    def setUpClass(cls):
        # What the program and its libraries take before the first block: the
        # smallest limit under which a tiny run completes, with room to spare.
        with tempfile.TemporaryDirectory(prefix="cpconv-e2e-") as directory:
            with open(os.path.join(directory, "in.txt"), "wb") as f:
                f.write(b"text")
            for megabytes in range(4, 257, 4):
                result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=directory,
                             address_space=megabytes * cls.MIB)
                if result.completed:
                    cls.BASELINE = (megabytes + 8) * cls.MIB
                    return
        raise unittest.SkipTest("the program does not run under any address-space limit")

    def test_no_room_for_the_input_block(self):
        with open(self.path("in.txt"), "wb") as f:
            f.truncate(256 * self.MIB)
        result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                     address_space=self.BASELINE + 64 * self.MIB)
        self.assertFailed(result, CANNOT_OPEN)
        self.assertNotIn("out.txt", self.listing())

    def test_no_room_for_the_wide_block(self):
        self.write("in.txt", b"a" * (64 * self.MIB))
        # The input fits; twice its size in UTF-16 does not.
        result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                     address_space=self.BASELINE + 96 * self.MIB)
        self.assertFailed(result, CONVERT_ERROR)
        self.assertNotIn("out.txt", self.listing())

    def test_no_room_for_the_output_block(self):
        # 32 MiB of Cyrillic: input 32, wide 64, UTF-8 output 64 MiB. Input and
        # wide (96) fit together; wide and output (128) do not.
        self.write("in.txt", b"\xAE" * (32 * self.MIB))
        self.write("out.txt", b"earlier\0")
        result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                     address_space=self.BASELINE + 104 * self.MIB)
        self.assertFailed(result, CONVERT_ERROR)
        self.assertEqual(self.read("out.txt"), b"earlier\0")

    def test_the_same_limit_with_room_enough_succeeds(self):
        # The limits above fail for the blocks, not for the program itself.
        self.write("in.txt", b"\xAE" * self.MIB)
        result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                     address_space=self.BASELINE + 64 * self.MIB)
        self.assertCompleted(result)
        self.assertEqual(self.read("out.txt"), "о".encode("utf-8") * self.MIB + b"\0")


class FailedWrites(Workspace):
    def test_a_full_device(self):
        self.write("in.txt", b"text")
        self.assertFailed(run(["DOS", "UTF8", "in.txt", "/dev/full"], cwd=self.dir), CANNOT_CREATE)

    def test_a_pipe_without_a_reader(self):
        # Reported like any failed write, not by dying of SIGPIPE.
        self.write("in.txt", b"text")
        reading, writing = os.pipe()
        os.close(reading)
        try:
            completed = subprocess.run([cpconv_run.BINARY, "DOS", "UTF8", "in.txt", "/dev/stdout"], cwd=self.dir,
                                       stdin=subprocess.DEVNULL, stdout=writing, stderr=subprocess.PIPE,
                                       start_new_session=True, timeout=60,
                                       env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        finally:
            os.close(writing)
        self.assertEqual((completed.returncode, completed.stderr), (255, CANNOT_CREATE))

    def test_a_file_converted_onto_itself_survives_a_write_that_fails(self):
        # The UTF-8 output is twice the 866 input: under a file-size limit
        # between the two, the write fails half way.
        original = (RUSSIAN * 2000).encode("cp866")
        self.write("same.txt", original)
        os.chmod(self.path("same.txt"), 0o600)
        result = run(["DOS", "UTF8", "same.txt", "same.txt"], cwd=self.dir,
                     file_size=len(original) + len(original) // 2)
        self.assertFailed(result, CANNOT_CREATE)
        self.assertEqual(self.read("same.txt"), original)
        self.assertEqual(self.listing(), ["same.txt"])

    def test_a_new_output_that_fails_leaves_nothing(self):
        self.write("in.txt", (RUSSIAN * 2000).encode("cp866"))
        result = run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir, file_size=4096)
        self.assertFailed(result, CANNOT_CREATE)
        self.assertEqual(self.listing(), ["in.txt"])


class SafeReplacement(Workspace):
    def test_permission_bits_are_kept(self):
        self.write("in.txt", b"text")
        for mode in (0o600, 0o640, 0o604, 0o755, 0o444 if os.geteuid() == 0 else 0o700):
            with self.subTest(mode=oct(mode)):
                self.write("out.txt", b"old")
                os.chmod(self.path("out.txt"), mode)
                self.assertCompleted(run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir))
                self.assertEqual(stat.S_IMODE(os.stat(self.path("out.txt")).st_mode), mode)
                self.assertEqual(self.read("out.txt"), b"text\0")
                self.assertEqual(self.listing(), ["in.txt", "out.txt"])

    def test_a_new_output_gets_0666_less_the_umask(self):
        self.write("in.txt", b"text")
        for umask, mode in ((0o022, 0o644), (0o027, 0o640), (0o077, 0o600), (0, 0o666)):
            with self.subTest(umask=oct(umask)):
                self.assertCompleted(run(["DOS", "UTF8", "in.txt", "new.txt"], cwd=self.dir, umask=umask))
                self.assertEqual(stat.S_IMODE(os.stat(self.path("new.txt")).st_mode), mode)
                os.unlink(self.path("new.txt"))

    def test_a_symbolic_link_is_followed_not_replaced(self):
        self.write("in.txt", "Ёж".encode("cp866"))
        os.mkdir(self.path("real"))
        self.write("real/target.txt", b"old content that is longer")
        os.chmod(self.path("real/target.txt"), 0o640)
        os.symlink("real/target.txt", self.path("link.txt"))
        os.symlink("link.txt", self.path("link2.txt"))
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "link2.txt"], cwd=self.dir))
        self.assertTrue(os.path.islink(self.path("link.txt")))
        self.assertTrue(os.path.islink(self.path("link2.txt")))
        self.assertEqual(self.read("real/target.txt"), "Ёж".encode("utf-8") + b"\0")
        self.assertEqual(stat.S_IMODE(os.stat(self.path("real/target.txt")).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.path("real"))), ["target.txt"])

    def test_a_hard_linked_output_gets_the_new_content_under_its_name(self):
        self.write("in.txt", b"new")
        self.write("out.txt", b"old")
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir))
        self.assertEqual(self.read("out.txt"), b"new\0")

    def test_a_dangling_link_creates_the_file_it_names(self):
        # As a shell's redirection does; the links stay links.
        self.write("in.txt", "Ёж".encode("cp866"))
        os.mkdir(self.path("real"))
        cases = [
            ("a name in the same directory", [("link", "target.txt")], "target.txt"),
            ("a name in another directory", [("link", "real/target.txt")], "real/target.txt"),
            ("an absolute name", [("link", self.path("real/absolute.txt"))], "real/absolute.txt"),
            ("a chain of links", [("first", "second"), ("second", "real/chained.txt")], "real/chained.txt"),
            ("a link inside the directory it points into", [("real/inner", "inner.txt")], "real/inner.txt"),
        ]
        for what, links, created in cases:
            with self.subTest(what):
                for name, points_to in links:
                    os.symlink(points_to, self.path(name))
                self.assertCompleted(run(["DOS", "UTF8", "in.txt", links[0][0]], cwd=self.dir))
                self.assertEqual(self.read(created), "Ёж".encode("utf-8") + b"\0")
                for name, points_to in links:
                    self.assertEqual(os.readlink(self.path(name)), points_to)
                    os.remove(self.path(name))
                os.remove(self.path(created))
                self.assertEqual(self.listing(), ["in.txt", "real"])
                self.assertEqual(os.listdir(self.path("real")), [])

    def test_a_link_that_leads_nowhere_cannot_be_created(self):
        self.write("in.txt", b"text")
        cases = [
            ("a loop", [("loop", "loop2"), ("loop2", "loop")]),
            ("a link to itself", [("loop", "loop")]),
            ("a link into a missing directory", [("loop", "no/such/dir/out.txt")]),
        ]
        for what, links in cases:
            with self.subTest(what):
                for name, points_to in links:
                    os.symlink(points_to, self.path(name))
                self.assertFailed(run(["DOS", "UTF8", "in.txt", "loop"], cwd=self.dir), CANNOT_CREATE)
                self.assertEqual(self.listing(), sorted(["in.txt"] + [name for name, _ in links]))
                for name, points_to in links:
                    self.assertEqual(os.readlink(self.path(name)), points_to)
                    os.remove(self.path(name))

    def test_other_hard_links_keep_the_old_content(self):
        # The output becomes a new file under its name; the file it replaced lives on under its other names.
        self.write("in.txt", b"new")
        self.write("out.txt", b"old")
        os.link(self.path("out.txt"), self.path("other.txt"))
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir))
        self.assertEqual(self.read("out.txt"), b"new\0")
        self.assertEqual(self.read("other.txt"), b"old")
        self.assertEqual(os.stat(self.path("out.txt")).st_nlink, 1)

    def test_devices_are_written_directly(self):
        self.write("in.txt", b"text")
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "/dev/null"], cwd=self.dir))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    def test_standard_output_as_a_pipe(self):
        self.write("in.txt", "Ёж".encode("koi8_r"))
        result = run(["KOI8", "UTF8", "in.txt", "/dev/stdout"], cwd=self.dir)
        self.assertEqual(result.status, 0, result.stderr)
        self.assertRegex(result.stderr, COMPLETED)
        self.assertEqual(result.stdout, "Ёж".encode("utf-8") + b"\0")

    def test_a_named_pipe_is_written_not_renamed_over(self):
        self.write("in.txt", b"through the pipe")
        os.mkfifo(self.path("fifo"))
        received = []

        def reader():
            with open(self.path("fifo"), "rb") as f:
                received.append(f.read())

        thread = threading.Thread(target=reader)
        thread.start()
        result = run(["DOS", "UTF8", "in.txt", "fifo"], cwd=self.dir)
        thread.join(timeout=60)
        self.assertCompleted(result)
        self.assertEqual(received, [b"through the pipe\0"])
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("fifo")).st_mode))
        self.assertEqual(self.listing(), ["fifo", "in.txt"])


class StreamsNamedAsFiles(Workspace):
    """An output path that names a descriptor the run already holds is written through that descriptor, as a shell
    set it up: at its offset, appending where it appends, never cut or replaced, whatever stands behind it. Each
    case is a real shell's command line; "$CPCONV" is the program and a.txt and b.txt are two texts."""

    A = "Первый текст.\n"
    B = "Второй текст.\n"

    def setUp(self):
        super().setUp()
        self.write("a.txt", self.A.encode("cp866"))
        self.write("b.txt", self.B.encode("cp866"))
        self.a = self.A.encode("utf-8") + b"\0"
        self.b = self.B.encode("utf-8") + b"\0"

    def shell(self, script, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL):
        environment = dict(os.environ, CPCONV=cpconv_run.BINARY, ASAN_OPTIONS="detect_leaks=0")
        return subprocess.run(["sh", "-c", script], cwd=self.dir, env=environment, stdin=stdin, stdout=stdout,
                              stderr=subprocess.PIPE, start_new_session=True, timeout=120)

    def test_regular_files_behind_the_streams_keep_every_writers_bytes(self):
        notice = "All compleat: ".encode("utf-8")
        cases = [
            ("appending standard output", 'echo earlier > log; "$CPCONV" DOS UTF8 a.txt /dev/stdout >> log',
             b"earlier\n" + self.a),
            ("a group's standard output, in order",
             '{ echo header; "$CPCONV" DOS UTF8 a.txt /dev/stdout; "$CPCONV" DOS UTF8 b.txt /dev/stdout;'
             ' echo footer; } > log', b"header\n" + self.a + self.b + b"footer\n"),
            ("a descriptor the shell opened for appending",
             'echo earlier > log; "$CPCONV" DOS UTF8 a.txt /dev/fd/3 3>> log', b"earlier\n" + self.a),
            ("the same through /proc",
             'echo earlier > log; "$CPCONV" DOS UTF8 a.txt /proc/self/fd/3 3>> log', b"earlier\n" + self.a),
            ("standard output cut by the shell, then written at its offset",
             '{ printf 12345; "$CPCONV" DOS UTF8 a.txt /dev/stdout; } > log', b"12345" + self.a),
            ("a symbolic link to standard output",
             'ln -s /dev/stdout link; echo earlier > log; "$CPCONV" DOS UTF8 a.txt link >> log; rm link',
             b"earlier\n" + self.a),
        ]
        for what, script, expected in cases:
            with self.subTest(what):
                result = self.shell(script)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.read("log"), expected)
                # Every run completed, the second of the group too.
                self.assertEqual(result.stderr.count(notice), script.count("$CPCONV"), result.stderr)
                self.assertEqual(self.listing(), ["a.txt", "b.txt", "log"])
                os.remove(self.path("log"))

    def test_standard_error_holds_the_text_then_the_notice(self):
        self.write("log", b"earlier\n")
        result = self.shell('"$CPCONV" DOS UTF8 a.txt /dev/stderr 2>> log')
        self.assertEqual(result.returncode, 0)
        content = self.read("log")
        self.assertEqual(content[:8 + len(self.a)], b"earlier\n" + self.a)
        self.assertRegex(content[8 + len(self.a):], COMPLETED)

    def test_a_held_file_is_written_in_place_not_replaced(self):
        # Another name of the file and its inode see the conversion: nothing was renamed over it.
        self.write("log", b"earlier\n")
        os.link(self.path("log"), self.path("other-name"))
        before = os.stat(self.path("log"))
        result = self.shell('"$CPCONV" DOS UTF8 a.txt /dev/stdout >> log')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.stat(self.path("log")).st_ino, before.st_ino)
        self.assertEqual(self.read("other-name"), b"earlier\n" + self.a)

    def test_pipes_terminals_and_the_null_device(self):
        result = self.shell('"$CPCONV" DOS UTF8 a.txt /dev/stdout | cat > piped')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("piped"), self.a)
        result = self.shell('"$CPCONV" DOS UTF8 a.txt /dev/stdout > /dev/null')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(self.listing(), ["a.txt", "b.txt", "piped"])

    def test_a_terminal_as_standard_output(self):
        # A pseudo-terminal in raw mode hands the bytes over as they were written.
        leader, follower = pty.openpty()
        try:
            tty.setraw(follower)
            result = self.shell('"$CPCONV" DOS UTF8 a.txt /dev/stdout', stdout=follower)
            self.assertEqual(result.returncode, 0, result.stderr)
            received = b""
            while len(received) < len(self.a) and select.select([leader], [], [], 10)[0]:
                received += os.read(leader, 4096)
            self.assertEqual(received, self.a)
        finally:
            os.close(leader)
            os.close(follower)

    def test_a_descriptor_that_cannot_be_written_is_refused_and_its_file_kept(self):
        self.write("log", b"earlier\n")
        cases = [
            ("standard input read from a file", '"$CPCONV" DOS UTF8 a.txt /dev/stdin < log'),
            ("a descriptor opened for reading", '"$CPCONV" DOS UTF8 a.txt /dev/fd/3 3< log'),
            ("a descriptor that is not open", '"$CPCONV" DOS UTF8 a.txt /dev/fd/7'),
            # The link stays: nothing is made of the name where a closed descriptor's link points. (Through
            # /dev/stdout itself, a run as root could replace the system's own link if this went wrong.)
            ("a link to a closed standard output", 'ln -s /dev/stdout link; "$CPCONV" DOS UTF8 a.txt link >&-'),
        ]
        for what, script in cases:
            with self.subTest(what):
                result = self.shell(script)
                self.assertEqual((result.returncode, result.stderr), (255, CANNOT_CREATE))
                self.assertEqual(self.read("log"), b"earlier\n")
                if "link" in script:
                    self.assertEqual(os.readlink(self.path("link")), "/dev/stdout")
                    os.remove(self.path("link"))
                self.assertEqual(self.listing(), ["a.txt", "b.txt", "log"])

    def test_standard_input_is_still_read_whole_from_its_start(self):
        # Read, /dev/stdin opens the file behind it anew, as before: what the shell read of it first is not lost.
        result = self.shell('{ head -c 3 > /dev/null; "$CPCONV" DOS UTF8 /dev/stdin out.txt; } < a.txt')
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("out.txt"), self.a)


class ExclusiveUse(Workspace):
    """Share mode 0: a file that another holder keeps locked is not used."""

    def test_a_locked_input_cannot_be_opened(self):
        self.write("in.txt", b"text")
        with open(self.path("in.txt"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            self.assertFailed(run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir), CANNOT_OPEN)
        self.assertNotIn("out.txt", self.listing())

    def test_a_locked_output_is_not_replaced(self):
        self.write("in.txt", b"text")
        self.write("out.txt", b"held")
        with open(self.path("out.txt"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            self.assertFailed(run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir), CANNOT_CREATE)
        self.assertEqual(self.read("out.txt"), b"held")
        self.assertEqual(self.listing(), ["in.txt", "out.txt"])


class InterruptedWrites(Workspace):
    """A run asked to stop while its new file exists deletes that file: the earlier output stays, and nothing
    else is left beside it."""

    def setUp(self):
        super().setUp()
        # Big enough that the new file exists for a while (its write alone
        # takes milliseconds), small enough for valgrind.
        megabytes = 4 if cpconv_run.SANITIZED else 24
        text = RUSSIAN * (megabytes * 8600)
        self.write("in.txt", text.encode("cp1251"))
        self.whole_size = len(text.encode("utf-8")) + 1

    def new_file_sizes(self, pid):
        """The sizes of the files the run holds open in the workspace that are not in place there: its new file,
        unnamed, or beside the output where the file system cannot make unnamed files."""
        sizes = []
        listing = os.listdir(self.dir)
        descriptors = "/proc/%d/fd" % pid
        try:
            entries = os.listdir(descriptors)
        except FileNotFoundError:
            return sizes
        for entry in entries:
            try:
                target = os.readlink(os.path.join(descriptors, entry))
                name = os.path.basename(target).split(" ")[0]
                if os.path.dirname(target) == self.dir and (name.endswith(".cpconv-new") or name not in listing):
                    sizes.append(os.stat(os.path.join(descriptors, entry)).st_size)
            except FileNotFoundError:
                continue
        return sizes

    @staticmethod
    def stop_signals_at_their_defaults():
        """In the run, before it starts: the stop signals end a process. A run keeps a signal that it finds
        ignored (under nohup, or as a background job of a shell without job control) ignored, and these tests
        may be started that way themselves."""
        for stop in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            signal.signal(stop, signal.SIG_DFL)

    def interrupt_while_writing(self, signal_number):
        """Stops the run the moment it holds its new file open, checks it is short, then sends the signal.
        Returns the exit status, or None when the run had written its new file whole before it was stopped:
        from then on the replacement goes ahead."""
        process = subprocess.Popen([cpconv_run.BINARY, "CP_1251", "UTF8", "in.txt", "out.txt"], cwd=self.dir,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"),
                                   preexec_fn=self.stop_signals_at_their_defaults)
        try:
            deadline = time.monotonic() + 120
            while not self.new_file_sizes(process.pid) and process.poll() is None and time.monotonic() < deadline:
                pass
            process.send_signal(signal.SIGSTOP)
            caught = any(size < self.whole_size for size in self.new_file_sizes(process.pid))
            process.send_signal(signal_number)
            process.send_signal(signal.SIGCONT)
            status = process.wait(timeout=120)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        return status if caught else None

    def assertInterrupted(self, signal_number, earlier):
        """Interrupts a run onto out.txt, which holds earlier first (None: no out.txt), until one is caught."""
        for attempt in range(20):
            if earlier is not None:
                self.write("out.txt", earlier)
            status = self.interrupt_while_writing(signal_number)
            if status is not None:
                self.assertEqual(status, -signal_number)
                return
            os.remove(self.path("out.txt"))
        self.fail("the run was never caught while its new file existed")

    def test_an_earlier_output_survives_each_stop_signal(self):
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=signal.Signals(signal_number).name):
                self.assertInterrupted(signal_number, b"earlier content")
                self.assertEqual(self.read("out.txt"), b"earlier content")
                self.assertEqual(self.listing(), ["in.txt", "out.txt"])

    def test_a_new_output_leaves_nothing(self):
        self.assertInterrupted(signal.SIGINT, None)
        self.assertEqual(self.listing(), ["in.txt"])

if __name__ == "__main__":
    cpconv_run.main()
