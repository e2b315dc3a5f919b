"""Fault injection on a real file system: the run killed at random moments,
two runs racing for one output, a file-size limit onto an existing file, an
address-space limit swept across every block, a 2 GiB input, an endless
input, a named pipe fed by another process, and files and folders that an
unprivileged user may not use. Each case asserts the notice, the exit status and that no earlier data
is lost. The end-to-end suite (tests/e2e) covers the other faults.

Usage: faults_test.py PATH-OF-CPCONV
The random moments come from the seed in CPCONV_FAULT_SEED (default below)."""

import os
import random
import re
import signal
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import cpconv_run  # noqa: E402
from cpconv_run import CANNOT_CREATE, CANNOT_OPEN, COMPLETED, CONVERT_ERROR  # noqa: E402
from runs_test import RUSSIAN, Workspace  # noqa: E402

MIB = 1 << 20
SEED = int(os.environ.get("CPCONV_FAULT_SEED", "20261222"))
# The user that the permission cases run as when the tests run as root, who
# ignores permissions.
UNPRIVILEGED = 65534
# The name a replacement gets just before its rename: the output's name, the
# process and a count.
BEFORE_RENAME = re.compile(r"\.[0-9]+-[0-9]+\.cpconv-new\Z")


def start(args, cwd, as_unprivileged=False):
    """The program started as run() starts it, without waiting for it."""
    identity = {}
    if as_unprivileged and os.geteuid() == 0:
        identity = {"user": UNPRIVILEGED, "group": UNPRIVILEGED, "extra_groups": []}
    # A failed run ends without releasing its blocks, as run() knows too.
    environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    return subprocess.Popen([cpconv_run.BINARY] + list(args), cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                            env=environment, **identity)


def finish(process):
    stdout, stderr = process.communicate(timeout=120)
    return cpconv_run.Run(process.returncode, stdout, stderr)


def run_unprivileged(args, cwd):
    return finish(start(args, cwd, as_unprivileged=True))


class KilledRuns(Workspace):
    """SIGKILL leaves no chance to clean up: whatever moment it comes, the
    output is the whole old text or the whole new one, whether the file is
    converted onto itself, onto another file that holds an earlier text or
    onto a name where nothing is yet. The new file has no name until it is
    complete, so nothing else is left in the directory, but for one moment:
    Linux cannot link an unnamed file over an existing one, so a new file
    that replaces another gets its own name just before the rename that puts
    it in place. A kill between the two leaves it, complete, beside the old
    output. That takes microseconds of a run, so the kills may hit it once;
    a second hit means the window has grown (the file named early)."""

    ATTEMPTS = 42
    # (output, whether it holds the old text before the run)
    TARGETS = [("big.txt", True), ("out.txt", True), ("new.txt", False)]

    def test_the_output_is_never_half_written_and_nothing_is_left_beside_it(self):
        text = RUSSIAN * 120000  # about 16 MB in 866, twice that in UTF-8
        old = text.encode("cp866")
        new = text.encode("utf-8") + b"\0"
        self.write("big.txt", old)
        began = time.monotonic()
        self.assertCompleted(cpconv_run.run(["DOS", "UTF8", "big.txt", "big.txt"], cwd=self.dir))
        duration = time.monotonic() - began
        self.assertEqual(self.read("big.txt"), new)

        generator = random.Random(SEED)
        seen = {}
        strays = []
        before_rename = []  # complete new files killed just before their rename
        for attempt in range(self.ATTEMPTS):
            output, earlier = self.TARGETS[attempt % len(self.TARGETS)]
            self.write("big.txt", old)
            self.write("out.txt", old)
            if os.path.exists(self.path("new.txt")):
                os.remove(self.path("new.txt"))
            if attempt % 2:
                delay = generator.uniform(0, duration * 1.2)
            else:  # near the end, where the new file gets its name
                delay = generator.uniform(duration * 0.7, duration * 1.3)
            process = start(["DOS", "UTF8", "big.txt", output], cwd=self.dir)
            time.sleep(delay)
            process.kill()
            finish(process)
            where = "seed %d, attempt %d, killed after %.3f s" % (SEED, attempt, delay)
            after = self.read(output) if os.path.exists(self.path(output)) else None
            self.assertIn(after, (old, new) if earlier else (None, new), where)
            for untouched in ("big.txt", "out.txt"):
                if untouched != output:
                    self.assertEqual(self.read(untouched), old, where)
            key = (output, {old: "old", new: "new", None: "none"}[after])
            seen[key] = seen.get(key, 0) + 1
            for name in self.listing():
                if name not in ("big.txt", "out.txt", "new.txt"):
                    named = self.read(name)
                    replacement = name.startswith(output) and BEFORE_RENAME.match(name, len(output))
                    if replacement and earlier and after == old and named == new:
                        before_rename.append((where, name))
                    else:
                        strays.append((where, name, len(named)))
                    os.remove(self.path(name))  # so that each kill's leftovers count once
        print("\n%d kills (seed %d, a run takes %.3f s): %s; %d between naming and renaming" %
              (self.ATTEMPTS, SEED, duration, sorted(seen.items()), len(before_rename)), file=sys.stderr)
        self.assertEqual(strays, [], "%d files left by %d kills" % (len(strays), self.ATTEMPTS))
        self.assertLessEqual(len(before_rename), 1, before_rename)


class RacingRuns(Workspace):
    """Two runs at once onto one output path: each writes a file of its own
    and renames it into place, so the output is one run's whole text."""

    ATTEMPTS = 20

    def test_the_output_is_one_runs_complete_text_never_a_mixture(self):
        first = RUSSIAN * 20000
        second = ("Другой текст того же размера. " * 100000)[:len(first)]
        self.write("first.txt", first.encode("cp866"))
        self.write("second.txt", second.encode("koi8_r"))
        outputs = {"first": first.encode("utf-8") + b"\0", "second": second.encode("utf-8") + b"\0"}
        began = time.monotonic()
        self.assertCompleted(cpconv_run.run(["DOS", "UTF8", "first.txt", "out.txt"], cwd=self.dir))
        duration = time.monotonic() - began
        generator = random.Random(SEED)
        seen = {}
        for attempt in range(self.ATTEMPTS):
            with self.subTest(attempt=attempt):
                if attempt % 2:
                    self.write("out.txt", b"earlier content\0")
                elif "out.txt" in self.listing():
                    os.remove(self.path("out.txt"))
                processes = {"first": start(["DOS", "UTF8", "first.txt", "out.txt"], cwd=self.dir)}
                # The second starts a little later, so that either may finish last.
                time.sleep(generator.uniform(0, duration))
                processes["second"] = start(["KOI8", "UTF8", "second.txt", "out.txt"], cwd=self.dir)
                results = {name: finish(process) for name, process in processes.items()}
                winner = [name for name, output in outputs.items() if self.read("out.txt") == output]
                self.assertEqual(len(winner), 1, "the output is neither run's whole text")
                self.assertCompleted(results[winner[0]])
                for name, result in results.items():
                    # A run that loses the race for the lock says so and leaves no file.
                    if result.status != 0:
                        self.assertFailed(result, CANNOT_CREATE)
                    else:
                        self.assertCompleted(result)
                self.assertEqual(self.listing(), ["first.txt", "out.txt", "second.txt"])
                key = (winner[0], "both completed" if all(r.status == 0 for r in results.values()) else "one refused")
                seen[key] = seen.get(key, 0) + 1
        print("\n%d races: %s" % (self.ATTEMPTS, sorted(seen.items())), file=sys.stderr)


class FileSizeLimit(Workspace):
    """A file-size limit below the output, with SIGXFSZ ignored, makes the
    write fail part way; the file that was there survives it whole. The
    large text's output (over 16 MiB) is written in whole blocks straight to
    the device, and the limit falls in the middle of a block."""

    def test_the_earlier_file_survives_a_write_that_fails(self):
        earlier = b"earlier content of the output\0"
        texts = [("small", RUSSIAN * 2000), ("large", RUSSIAN * 100000)]
        for size, text in texts:
            data = text.encode("cp866")
            # Above the input, so the limit hits the new output, not the reading.
            limit = len(data) + 12345
            self.assertGreater(len(text.encode("utf-8")), limit)
            if size == "large":
                self.assertGreater(len(text.encode("utf-8")), 16 * MIB)
            for what, output in [("onto another file", "out.txt"), ("onto itself", "in.txt")]:
                with self.subTest(size=size, output=what):
                    self.write("in.txt", data)
                    self.write("out.txt", earlier)
                    os.chmod(self.path(output), 0o640)
                    before = os.stat(self.path(output))
                    result = cpconv_run.run(["DOS", "UTF8", "in.txt", output], cwd=self.dir, file_size=limit)
                    self.assertFailed(result, CANNOT_CREATE)
                    self.assertEqual(self.read("out.txt"), earlier)
                    self.assertEqual(self.read("in.txt"), data)
                    after = os.stat(self.path(output))
                    self.assertEqual((after.st_ino, after.st_mode), (before.st_ino, before.st_mode))
                    self.assertEqual(self.listing(), ["in.txt", "out.txt"])


@unittest.skipIf(cpconv_run.SANITIZED, "the sanitizers' shadow memory does not fit under an address-space limit")
class AddressSpaceSweep(Workspace):
    """Every limit from too small for the program to room for all its blocks:
    no limit crashes the run, the outcome only improves as the limit grows
    (input block, then wide and output blocks, then success), and every
    failure leaves the earlier output as it was."""

    STEP = 2 * MIB
    ORDER = [CANNOT_OPEN, CONVERT_ERROR, "completed"]

    def outcome(self, result):
        self.assertIn(result.status, (0, 255), "the run died: %r" % result.stderr)
        if result.status == 0:
            self.assertRegex(result.stderr, COMPLETED)
            return "completed"
        self.assertIn(result.stderr, (CANNOT_OPEN, CONVERT_ERROR))
        return result.stderr

    def smallest_working_limit(self):
        """The limit under which the program and its libraries run a tiny text."""
        self.write("tiny.txt", b"text")
        for limit in range(self.STEP, 512 * MIB, self.STEP):
            result = cpconv_run.run(["DOS", "UTF8", "tiny.txt", "tiny.out"], cwd=self.dir, address_space=limit)
            if result.completed:
                os.remove(self.path("tiny.txt"))
                os.remove(self.path("tiny.out"))
                return limit
        self.skipTest("the program does not run under any address-space limit")

    def test_each_block_fails_in_turn_as_the_limit_grows(self):
        # 16 MiB of Cyrillic in 866: a 16 MiB input block, a 32 MiB wide
        # block and a 32 MiB UTF-8 output block.
        data = b"\xAE" * (16 * MIB)
        converted = "о".encode("utf-8") * (16 * MIB) + b"\0"
        self.write("in.txt", data)
        earlier = b"earlier\0"
        limit = self.smallest_working_limit()
        outcomes = []
        while limit < 1024 * MIB:
            self.write("out.txt", earlier)
            result = cpconv_run.run(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir, address_space=limit)
            outcome = self.outcome(result)
            outcomes.append((limit // MIB, outcome))
            self.assertEqual(self.read("out.txt"), converted if outcome == "completed" else earlier, limit)
            self.assertEqual(self.listing(), ["in.txt", "out.txt"])
            if outcome == "completed":
                break
            limit += self.STEP
        seen = [outcome for _, outcome in outcomes]
        self.assertEqual(seen, sorted(seen, key=self.ORDER.index), outcomes)
        self.assertEqual(sorted(set(seen), key=self.ORDER.index), self.ORDER, outcomes)
        # "Convert Error" begins where the input block fits and ends where the
        # wide and output blocks fit together, 48 MiB later; the wide block
        # alone would end it after 32: the output block failed in between.
        first_convert_error = min(mib for mib, outcome in outcomes if outcome == CONVERT_ERROR)
        first_success = min(mib for mib, outcome in outcomes if outcome == "completed")
        self.assertGreaterEqual(first_success - first_convert_error, 40, outcomes)


class TwoGibInput(Workspace):
    """A 2 GiB file is below the 4 GiB refusal: it is read whole (2 GiB of
    memory) and its text ends at its first zero byte."""

    def test_a_sparse_2_GiB_file_is_read_and_converted_up_to_its_first_zero(self):
        with open(self.path("big.txt"), "wb") as f:
            f.write("Привет".encode("cp1251"))
            f.truncate(1 << 31)
        limit = None if cpconv_run.SANITIZED else (1 << 31) + 512 * MIB
        result = cpconv_run.run(["CP_1251", "UTF8", "big.txt", "out.txt"], cwd=self.dir, address_space=limit)
        self.assertCompleted(result)
        self.assertEqual(self.read("out.txt"), "Привет".encode("utf-8") + b"\0")
        self.assertEqual(self.listing(), ["big.txt", "out.txt"])


class EndlessInput(Workspace):
    """An input that never ends is refused once it fills the largest block a
    text may have (4 GiB), and the growing block never holds the old and the
    new copy of its content at once: the peak resident set stays near 4 GiB."""

    GIB = 1 << 30

    def test_dev_zero_is_refused_within_about_4_GiB(self):
        self.write("out.txt", b"earlier\0")
        process = start(["DOS", "UTF8", "/dev/zero", "out.txt"], cwd=self.dir)
        stderr = process.stderr.read()
        _, status, usage = os.wait4(process.pid, 0)
        process.stdout.close()
        process.stderr.close()
        process.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual((process.returncode, stderr), (255, CANNOT_OPEN))
        self.assertEqual(self.read("out.txt"), b"earlier\0")
        peak = usage.ru_maxrss * 1024  # kilobytes on Linux
        print("\n/dev/zero: peak resident set %.2f GiB" % (peak / self.GIB), file=sys.stderr)
        self.assertLess(peak, 4.5 * self.GIB)


class NamedPipeInput(Workspace):
    """A named pipe has no size: the run reads it to its end, however the
    process at the other end hands its bytes over."""

    WRITER = ("import sys, time\n"
              "data = sys.stdin.buffer.read()\n"
              "time.sleep(0.2)\n"  # the run opens first and waits
              "with open(sys.argv[1], 'wb', buffering=0) as pipe:\n"
              "    for size in (1, 4095, 65536, 70000, 3, 250000):\n"
              "        pipe.write(data[:size]); data = data[size:]; time.sleep(0.01)\n"
              "    pipe.write(data)\n")

    def feed_and_convert(self, data):
        os.mkfifo(self.path("in.fifo"))
        writer = subprocess.Popen([sys.executable, "-c", self.WRITER, self.path("in.fifo")], stdin=subprocess.PIPE)
        process = start(["DOS", "UTF8", "in.fifo", "out.txt"], cwd=self.dir)
        writer.communicate(data, timeout=60)
        result = finish(process)
        self.assertEqual(writer.returncode, 0)
        self.assertTrue(stat.S_ISFIFO(os.stat(self.path("in.fifo")).st_mode))
        return result

    def test_a_pipe_fed_in_pieces_is_read_to_its_end(self):
        text = RUSSIAN * 4000  # about 500 KB, several times the first block
        result = self.feed_and_convert(text.encode("cp866"))
        self.assertCompleted(result)
        self.assertEqual(self.read("out.txt"), text.encode("utf-8") + b"\0")

    def test_a_pipe_closed_at_once_is_an_empty_text(self):
        result = self.feed_and_convert(b"")
        self.assertCompleted(result)
        self.assertEqual(self.read("out.txt"), b"\0")


class FullFileSystem(Workspace):
    """A real file system that fills up part way through the output (a 24 MiB
    tmpfs; root only, skipped where mounting is not allowed): the file that
    was there survives, onto itself or onto another file, and the partly
    written new file is gone. The small text fills what a filler file
    leaves free; the large one's output (over 16 MiB) fills the rest in
    whole blocks written straight to the device."""

    def setUp(self):
        super().setUp()
        os.mkdir(self.path("small"))
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=24m", "tmpfs", self.path("small")],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
        if not mounted:
            self.skipTest("cannot mount a small file system here")

    def tearDown(self):
        subprocess.run(["umount", self.path("small")], check=True)
        super().tearDown()

    def test_the_earlier_file_survives_a_full_disk(self):
        earlier = b"earlier content\0"
        # 520 KB in 866 and 870 KB in UTF-8 in the 1 MiB the filler leaves;
        # 12.2 MB and 19.2 MB in the whole 24 MiB.
        texts = [("small", RUSSIAN * 4000, 23 * MIB), ("large", RUSSIAN * 100000, 0)]
        for size, text, filler in texts:
            data = text.encode("cp866")
            self.write("small/filler", b"\1" * filler)
            for what, output in [("onto itself", "small/in.txt"), ("onto another file", "small/out.txt")]:
                with self.subTest(size=size, output=what):
                    self.write("small/in.txt", data)
                    self.write("small/out.txt", earlier)
                    result = cpconv_run.run(["DOS", "UTF8", "small/in.txt", output], cwd=self.dir)
                    self.assertFailed(result, CANNOT_CREATE)
                    self.assertEqual(self.read("small/in.txt"), data)
                    self.assertEqual(self.read("small/out.txt"), earlier)
                    self.assertEqual(sorted(os.listdir(self.path("small"))), ["filler", "in.txt", "out.txt"])


class Permissions(Workspace):
    """Files and folders that the user may not use, as an unprivileged user
    (root ignores permissions): refused with the notice, and nothing that
    was there is lost."""

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)  # the unprivileged user may enter the workspace

    def own(self, name, mode):
        if os.geteuid() == 0:
            os.chown(self.path(name), UNPRIVILEGED, UNPRIVILEGED)
        os.chmod(self.path(name), mode)

    def test_an_input_that_cannot_be_read(self):
        self.write("in.txt", "Привет".encode("cp866"))
        os.chmod(self.path("in.txt"), 0o200)
        os.mkdir(self.path("out"))
        self.own("out", 0o755)
        result = run_unprivileged(["DOS", "UTF8", "in.txt", "out/out.txt"], cwd=self.dir)
        self.assertFailed(result, CANNOT_OPEN)
        self.assertEqual(os.listdir(self.path("out")), [])

    def test_an_output_that_may_not_be_written(self):
        # Renaming over it would need no write permission on the file itself:
        # a write-protected output is refused like one that cannot be created.
        self.write("in.txt", "Привет".encode("cp866"))
        self.write("out.txt", b"write-protected\0")
        self.own("in.txt", 0o644)
        self.own("out.txt", 0o444)
        os.chmod(self.dir, 0o777)
        result = run_unprivileged(["DOS", "UTF8", "in.txt", "out.txt"], cwd=self.dir)
        self.assertFailed(result, CANNOT_CREATE)
        self.assertEqual(self.read("out.txt"), b"write-protected\0")
        self.assertEqual(stat.S_IMODE(os.stat(self.path("out.txt")).st_mode), 0o444)
        self.assertEqual(self.listing(), ["in.txt", "out.txt"])

    def test_an_output_in_a_read_only_folder(self):
        # The new content is written beside the output and renamed over it, so
        # a folder that takes no new file refuses even an output file that
        # could itself be written: it stays as it was, and so does the input.
        os.mkdir(self.path("ro"))
        self.write("ro/in.txt", "Привет".encode("cp866"))
        self.write("ro/old.txt", b"earlier content\0")
        self.own("ro/in.txt", 0o644)
        self.own("ro/old.txt", 0o644)
        self.own("ro", 0o555)
        cases = [("a new output", "ro/new.txt"), ("an existing writable output", "ro/old.txt"),
                 ("the input itself", "ro/in.txt")]
        try:
            for what, output in cases:
                with self.subTest(what):
                    result = run_unprivileged(["DOS", "UTF8", "ro/in.txt", output], cwd=self.dir)
                    self.assertFailed(result, CANNOT_CREATE)
                    self.assertEqual(sorted(os.listdir(self.path("ro"))), ["in.txt", "old.txt"])
                    self.assertEqual(self.read("ro/in.txt"), "Привет".encode("cp866"))
                    self.assertEqual(self.read("ro/old.txt"), b"earlier content\0")
        finally:
            os.chmod(self.path("ro"), 0o755)  # so that the workspace can be removed

if __name__ == "__main__":
    cpconv_run.main()
