"""Where the run writes and what a replaced output keeps, with real users, real
permissions and the machine's own file systems: run as root, the tests create
two users and a group of their own and remove them at the end.

Usage: replacement_test.py PATH-OF-CPCONV"""

import contextlib
import grp
import os
import pwd
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest

import cpconv_run
from cpconv_run import CANNOT_CREATE, COMPLETED, run

PREFIX = "cpcr%d" % (os.getpid() % 100000)
RUNNER = PREFIX + "r"  # the unprivileged user whose runs are tested
PLANTER = PREFIX + "p"  # another user: plants names, owns files in the shared folder
GROUP = PREFIX + "g"  # both are members
TOOLS = ("useradd", "userdel", "groupadd", "groupdel", "setfacl", "getfacl", "setfattr", "getfattr")
PROTECTIONS = ("/proc/sys/fs/protected_symlinks", "/proc/sys/fs/protected_regular")
# The file systems whose folders the cases run in: / is ext4 here, /dev/shm tmpfs.
FILE_SYSTEMS = ("/var/tmp", "/dev/shm")
TEXT = "Ёж".encode("cp866")
CONVERTED = "Ёж".encode("utf-8") + b"\0"

missing = [tool for tool in TOOLS if shutil.which(tool) is None]
SKIP = "needs root" if os.geteuid() != 0 else ("needs " + ", ".join(missing) if missing else None)


def setUpModule():
    if SKIP:
        return
    subprocess.run(["groupadd", GROUP], check=True)
    for user in (RUNNER, PLANTER):
        subprocess.run(["useradd", "-M", "-N", "-g", "nogroup", "-G", GROUP, "-s", "/usr/sbin/nologin", user],
                       check=True)


def tearDownModule():
    if SKIP:
        return
    for user in (RUNNER, PLANTER):
        subprocess.run(["userdel", user], check=False)
    subprocess.run(["groupdel", GROUP], check=False)


def identity(user):
    """uid, gid and groups of a test user, or root's."""
    if user is None:
        return 0, 0, []
    entry = pwd.getpwnam(user)
    return entry.pw_uid, entry.pw_gid, [grp.getgrnam(GROUP).gr_gid]


def run_as(user, args, cwd, file_size=None):
    """The program run as `user` (None: root), as cpconv_run.run runs it."""
    uid, gid, groups = identity(user)
    command = [cpconv_run.BINARY] + list(args)
    if file_size is not None:
        # SIGXFSZ at its default: the run itself must keep it from ending the run.
        command = ["sh", "-c", 'ulimit -f %d; exec "$@"' % (file_size // 512), "sh"] + command
    environment = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", LC_ALL="C.UTF-8")
    completed = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=environment, start_new_session=True, timeout=120,
                               user=uid, group=gid, extra_groups=groups)
    return cpconv_run.Run(completed.returncode, completed.stdout, completed.stderr)


def shell_as(user, command, cwd):
    uid, gid, groups = identity(user)
    return subprocess.run(["sh", "-c", command], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                          user=uid, group=gid, extra_groups=groups).returncode


def stop_group(process):
    """Kills a process started in a session of its own with all it started, and waits until none is left."""
    os.killpg(process.pid, signal.SIGKILL)
    process.wait()
    for _ in range(500):
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            return
        time.sleep(0.01)


def access_of(path):
    """What a file grants, as a user sees it: mode and owners, ACL, attributes."""
    info = os.stat(path)
    acl = subprocess.run(["getfacl", "-cp", path], capture_output=True).stdout
    attributes = subprocess.run(["getfattr", "-d", "-m", "^user\\.", path], capture_output=True).stdout
    return {"mode": oct(stat.S_IMODE(info.st_mode)), "owner": info.st_uid, "group": info.st_gid,
            "acl": acl, "attributes": attributes}


@contextlib.contextmanager
def protections(value):
    """The machine's fs.protected_symlinks and fs.protected_regular set to `value`, then restored."""
    saved = []
    try:
        for setting in PROTECTIONS:
            with open(setting) as f:
                saved.append((setting, f.read()))
            with open(setting, "w") as f:
                f.write(value)
        yield
    finally:
        for setting, old in saved:
            with open(setting, "w") as f:
                f.write(old)


def protections_settable():
    try:
        for setting in PROTECTIONS:
            with open(setting) as f:
                old = f.read()
            with open(setting, "w") as f:
                f.write(old)
        return True
    except OSError:
        return False


@unittest.skipIf(SKIP, SKIP)
class Folder(unittest.TestCase):
    def folder(self, under="/var/tmp", mode=0o755, owner=0, group=0):
        path = tempfile.mkdtemp(prefix="cpconv-replacement-", dir=under)
        self.addCleanup(shutil.rmtree, path, True)
        os.chown(path, owner, group)
        os.chmod(path, mode)
        return path

    def put(self, path, data, mode=0o644, owner=0, group=0):
        with open(path, "wb") as f:
            f.write(data)
        os.chown(path, owner, group)
        os.chmod(path, mode)

    @staticmethod
    def read(path):
        with open(path, "rb") as f:
            return f.read()

    def assertCompleted(self, result):
        self.assertEqual(result.status, 0, result.stderr)
        self.assertRegex(result.stderr, COMPLETED)

    def assertFailed(self, result):
        self.assertEqual((result.status, result.stderr), (255, CANNOT_CREATE))


class PlantedNames(Folder):
    """A sticky folder that everybody may write, as /tmp: a link or a file that another user planted there is not
    followed or written, whatever the machine's settings; the run's own link, or one in a folder that is not
    sticky, is followed."""

    def setUp(self):
        self.planter = pwd.getpwnam(PLANTER).pw_uid
        self.outside = self.folder()
        self.victim = os.path.join(self.outside, "victim.txt")
        self.put(self.victim, b"root's own", mode=0o600)
        self.shared = self.folder(mode=0o1777)
        self.put(os.path.join(self.shared, "in.txt"), TEXT)

    def check_planted(self):
        out = os.path.join(self.shared, "out")
        shell_as(PLANTER, "ln -s '%s' out" % self.victim, self.shared)
        self.assertFailed(run(["DOS", "UTF8", "in.txt", "out"], cwd=self.shared))
        self.assertEqual(self.read(self.victim), b"root's own")
        self.assertEqual(os.readlink(out), self.victim)
        os.unlink(out)
        shell_as(PLANTER, "echo planted > out && chmod 666 out", self.shared)
        self.assertFailed(run(["DOS", "UTF8", "in.txt", "out"], cwd=self.shared))
        self.assertEqual((self.read(out), os.stat(out).st_uid), (b"planted\n", self.planter))
        self.assertEqual(sorted(os.listdir(self.shared)), ["in.txt", "out"])
        os.unlink(out)
        # A planted FIFO is not written either (as fs.protected_fifos), and the run does not wait on it.
        shell_as(PLANTER, "mkfifo -m 666 out", self.shared)
        self.assertFailed(run(["DOS", "UTF8", "in.txt", "out"], cwd=self.shared))
        self.assertTrue(stat.S_ISFIFO(os.lstat(out).st_mode))
        os.unlink(out)

    def test_refused_whatever_the_machine_says(self):
        if not protections_settable():
            self.check_planted()
            self.skipTest("fs.protected_* cannot be set here: only the machine's own setting was tried")
        for value in ("0", "1"):
            with self.subTest(protections=value), protections(value):
                self.check_planted()
        # With the protections on, the shell is refused the same way.
        with protections("1"):
            shell_as(PLANTER, "ln -s '%s' out" % self.victim, self.shared)
            self.assertNotEqual(shell_as(None, "cat in.txt > out", self.shared), 0)
            self.assertEqual(self.read(self.victim), b"root's own")

    def test_own_links_and_links_in_other_folders_are_followed(self):
        os.symlink(self.victim, os.path.join(self.shared, "own"))
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "own"], cwd=self.shared))
        self.assertEqual(self.read(self.victim), CONVERTED)
        open_folder = self.folder(mode=0o777)
        self.put(os.path.join(open_folder, "in.txt"), TEXT)
        shell_as(PLANTER, "ln -s '%s' theirs" % self.victim, open_folder)
        self.put(self.victim, b"old")
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "theirs"], cwd=open_folder))
        self.assertEqual(self.read(self.victim), CONVERTED)

    def test_a_name_swapped_while_the_run_converts_never_leads_outside(self):
        # The planter swaps `race` between a link to the victim and a file of its own, as fast as it can; the
        # name is always there, always the planter's, and each run is refused whatever it finds.
        race = os.path.join(self.shared, "race")
        shell_as(PLANTER, "echo x > race", self.shared)
        racer = subprocess.Popen(
            ["sh", "-c", "while :; do ln -sfn '%s' l; mv -fT l race; echo x > f; mv -fT f race; done" % self.victim],
            cwd=self.shared, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True,
            user=self.planter, group=pwd.getpwnam(PLANTER).pw_gid)
        try:
            for _ in range(40):
                self.assertFailed(run(["DOS", "UTF8", "in.txt", "race"], cwd=self.shared))
                self.assertEqual(self.read(self.victim), b"root's own")
                self.assertEqual(os.lstat(race).st_uid, self.planter)
        finally:
            stop_group(racer)
        self.assertEqual(os.listdir(self.outside), ["victim.txt"])


class KeptAccess(Folder):
    """A replaced output keeps what the old file granted: mode, owner, group, ACL and attributes are the same
    after, or the run failed and nothing changed; never wider. Run as root and as a member of a shared group, on
    ext4 and tmpfs."""

    def cases(self, runner):
        me = identity(runner)[0]
        other = pwd.getpwnam(PLANTER).pw_uid
        group = identity(RUNNER)[2][0]
        # name, owner, group, mode, ACL entries, attributes, what is expected
        return [
            ("0600", me, group, 0o600, None, None, "same"),
            ("0640", me, group, 0o640, None, None, "same"),
            ("0664", me, group, 0o664, None, None, "same"),
            ("4755", me, group, 0o4755, None, None, "same"),
            ("ACL with a named user and a mask", me, group, 0o600, "u:nobody:r", None, "same"),
            ("user attributes", me, group, 0o644, None, {"user.tag": "x", "user.other": "y"}, "same"),
            # The group's member may write it; the owner cannot be given back by a user, the group is.
            ("another user's file in the group folder", other, group, 0o664, None, {"user.tag": "x"},
             "same" if runner is None else "owner becomes the runner"),
            ("another user's set-user-ID file", other, group, 0o4775, None, None,
             "same" if runner is None else "fails"),
            ("another user's file with an ACL", other, group, 0o664, "u:nobody:r", None,
             "same" if runner is None else "fails"),
        ]

    def check(self, under, runner):
        folder = self.folder(under, mode=0o2775, group=identity(RUNNER)[2][0])
        self.put(os.path.join(folder, "in.txt"), TEXT)
        for what, owner, group, mode, acl, attributes, expected in self.cases(runner):
            for through_link in (False, True):
                with self.subTest(under=under, runner=runner or "root", case=what, through_link=through_link):
                    out = os.path.join(folder, "out")
                    target = os.path.join(folder, "target") if through_link else out
                    for name in ("out", "target"):  # what a failed case before left
                        with contextlib.suppress(FileNotFoundError):
                            os.unlink(os.path.join(folder, name))
                    self.put(target, b"old", mode=mode, owner=owner, group=group)
                    if acl is not None and subprocess.run(["setfacl", "-m", acl, target]).returncode != 0:
                        self.skipTest("no ACLs on " + under)
                    for name, value in (attributes or {}).items():
                        os.setxattr(target, name, value.encode())
                    if through_link:
                        os.symlink("target", out)
                    before = access_of(target)
                    result = run_as(runner, ["DOS", "UTF8", "in.txt", "out"], folder)
                    after = access_of(target)
                    if expected == "fails":
                        self.assertFailed(result)
                        self.assertEqual(self.read(target), b"old")
                    else:
                        self.assertCompleted(result)
                        self.assertEqual(self.read(target), CONVERTED)
                    if expected == "owner becomes the runner":
                        self.assertEqual(after["owner"], identity(runner)[0])
                        after["owner"] = before["owner"]
                    self.assertEqual(after, before)
                    if through_link:
                        self.assertTrue(os.path.islink(out))
                    self.assertEqual(sorted(os.listdir(folder)),
                                     sorted(["in.txt", "out"] + (["target"] if through_link else [])))

    def test_as_root(self):
        for under in FILE_SYSTEMS:
            self.check(under, None)

    def test_as_a_member_of_the_group(self):
        for under in FILE_SYSTEMS:
            self.check(under, RUNNER)

    def test_a_private_file_with_an_acl_keeps_it(self):
        # Before: only `nobody` may read beside the owner; the group may not.
        folder = self.folder()
        self.put(os.path.join(folder, "in.txt"), TEXT)
        self.put(os.path.join(folder, "p"), b"secret", mode=0o600)
        subprocess.run(["setfacl", "-m", "u:nobody:r", os.path.join(folder, "p")], check=True)
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "p"], cwd=folder))
        acl = subprocess.run(["getfacl", "-c", "p"], cwd=folder, capture_output=True, text=True).stdout
        self.assertIn("user:nobody:r--", acl)
        self.assertIn("group::---", acl)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(folder, "p")).st_mode), 0o640)  # the mask's bits


    def test_a_folders_default_acl_does_not_reach_a_replacement(self):
        # A new file in a folder with a default ACL gets that ACL; a replacement gets only the old file's.
        folder = self.folder()
        subprocess.run(["setfacl", "-d", "-m", "u:nobody:rwx", folder], check=True)
        self.put(os.path.join(folder, "in.txt"), TEXT)
        for acl in (None, "u:daemon:r"):
            with self.subTest(acl=acl):
                out = os.path.join(folder, "out")
                self.put(out, b"old", mode=0o640)
                subprocess.run(["setfacl", "-b", out], check=True)
                if acl is not None:
                    subprocess.run(["setfacl", "-m", acl, out], check=True)
                before = access_of(out)
                self.assertCompleted(run(["DOS", "UTF8", "in.txt", "out"], cwd=folder))
                self.assertEqual(access_of(out), before)
                os.unlink(out)


class PathsAsTheShellTakesThem(Folder):
    """Links into another file system, long names and deep folders work wherever `iconv > name` does; a file-size
    limit is an error like any other."""

    def test_a_dangling_link_into_tmpfs(self):
        folder = self.folder()
        shm = self.folder("/dev/shm")
        self.put(os.path.join(folder, "in.txt"), TEXT)
        os.symlink(os.path.join(shm, "t.txt"), os.path.join(folder, "l"))
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "l"], cwd=folder))
        self.assertEqual(self.read(os.path.join(shm, "t.txt")), CONVERTED)
        self.put(os.path.join(shm, "t.txt"), b"old", mode=0o640)
        self.assertCompleted(run(["DOS", "UTF8", "in.txt", "l"], cwd=folder))
        self.assertEqual(self.read(os.path.join(shm, "t.txt")), CONVERTED)
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(shm, "t.txt")).st_mode), 0o640)
        self.assertEqual((os.listdir(shm), sorted(os.listdir(folder))), (["t.txt"], ["in.txt", "l"]))

    def test_names_of_255_bytes_new_and_replaced(self):
        folder = self.folder()
        self.put(os.path.join(folder, "in.txt"), TEXT)
        for name in ("n" * 255, "ё" * 127 + "n"):
            with self.subTest(length=len(name.encode())):
                self.assertEqual(shell_as(None, "cat in.txt > '%s'" % name, folder), 0)
                os.unlink(os.path.join(folder, name))
                for _ in ("new", "replaced"):
                    self.assertCompleted(run(["DOS", "UTF8", "in.txt", name], cwd=folder))
                    self.assertEqual(self.read(os.path.join(folder, name)), CONVERTED)
                    self.assertEqual(sorted(os.listdir(folder)), sorted(["in.txt", name]))
                os.unlink(os.path.join(folder, name))

    def test_a_replacement_5000_bytes_deep(self):
        deep = self.folder()
        relative = ["d" * 200] * (5000 // 201 + 1)
        # Deeper than a path can name: made and used one folder at a time, as a shell can.
        descriptor = os.open(deep, os.O_RDONLY)
        try:
            for part in relative:
                with contextlib.suppress(FileExistsError):
                    os.mkdir(part, dir_fd=descriptor)
                inner = os.open(part, os.O_RDONLY, dir_fd=descriptor)
                os.close(descriptor)
                descriptor = inner
            for name, data in (("in.txt", TEXT), ("out.txt", b"old content")):
                fd = os.open(name, os.O_WRONLY | os.O_CREAT, 0o640, dir_fd=descriptor)
                os.write(fd, data)
                os.close(fd)
            pid = os.fork()
            if pid == 0:
                os.fchdir(descriptor)
                code = 0
                try:
                    result = run(["DOS", "UTF8", "in.txt", "out.txt"])
                    with open("out.txt", "rb") as f:
                        code = 0 if result.status == 0 and f.read() == CONVERTED else 1
                    code = code or (0 if sorted(os.listdir(".")) == ["in.txt", "out.txt"] else 2)
                    code = code or (0 if stat.S_IMODE(os.stat("out.txt").st_mode) == 0o640 else 3)
                finally:
                    os._exit(code)
            self.assertEqual(os.waitpid(pid, 0)[1], 0)
        finally:
            os.close(descriptor)
            subprocess.run(["rm", "-rf", os.path.join(deep, relative[0])], check=False)

    def test_a_file_size_limit_is_the_notice(self):
        folder = self.folder()
        self.put(os.path.join(folder, "in.txt"), TEXT * 200000)
        self.put(os.path.join(folder, "out.txt"), b"old", mode=0o600)
        result = run_as(None, ["DOS", "UTF8", "in.txt", "out.txt"], folder, file_size=100 * 1024)
        self.assertFailed(result)
        self.assertEqual(self.read(os.path.join(folder, "out.txt")), b"old")
        self.assertEqual(sorted(os.listdir(folder)), ["in.txt", "out.txt"])


if __name__ == "__main__":
    cpconv_run.main()
