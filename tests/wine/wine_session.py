#!/usr/bin/env python3
"""One Wine session for a whole test run: a fresh prefix and a virtual display.

    wine_session.py start SESSION_DIR PROBE_EXE
    wine_session.py stop SESSION_DIR

`start` throws away SESSION_DIR, starts Xvfb on a free display, makes a new
32-bit Wine prefix under SESSION_DIR with LC_ALL=ru_RU.UTF-8 and checks with
PROBE_EXE that the prefix's ANSI and OEM code pages are 1251 and 866, as on a
Russian Windows system; every later test relies on that. `stop` ends the
prefix's wineserver and the display.

The tests find the session through the environment variable
CPCONV_WINE_SESSION and take their environment from `wine_env`.
"""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

EXPECTED_CODE_PAGES = "ACP=1251 OEMCP=866"

# The prefix draws its own window frames (no window manager runs on the
# virtual display), so a box's caption shows in its screenshot; the relay
# trace is limited to the one call whose arguments the tests read.
PREFIX_SETTINGS = [
    (r"HKCU\Software\Wine\X11 Driver", "Managed", "N"),
    (r"HKCU\Software\Wine\Debug", "RelayInclude", "user32.MessageBoxA"),
]


def session_dir():
    path = os.environ.get("CPCONV_WINE_SESSION")
    if not path:
        raise RuntimeError("CPCONV_WINE_SESSION is not set: run these tests through ctest")
    return pathlib.Path(path)


def wine_env(session=None, debug="-all"):
    """The environment every Wine process of the session runs in."""
    session = pathlib.Path(session) if session else session_dir()
    env = dict(os.environ)
    env.update(
        WINEPREFIX=str(session / "prefix"),
        WINEARCH="win32",
        WINEDEBUG=debug,
        # No prompts to install Mono or Gecko into the fresh prefix, no desktop
        # menu entries made for it.
        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
        LC_ALL="ru_RU.UTF-8",
    )
    display_file = session / "display"
    if display_file.exists():
        env["DISPLAY"] = ":" + display_file.read_text().strip()
    return env


def _start_display(session):
    read_fd, write_fd = os.pipe()
    log = open(session / "xvfb.log", "wb")
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,),
        stdout=log,
        stderr=log,
        start_new_session=True,
    )
    os.close(write_fd)
    # Xvfb writes the display number once it accepts connections.
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        raise RuntimeError("Xvfb did not start; see " + str(session / "xvfb.log"))
    (session / "display").write_text(number + "\n")
    (session / "xvfb.pid").write_text(str(xvfb.pid) + "\n")


def _run(argv, env, timeout=180):
    """Runs argv to its end; returns its exit status and standard output.

    The output goes through a file, not a pipe: the Wine services that the
    first program of a session starts inherit its standard streams and live
    as long as the session, so a pipe would never reach its end.
    """
    with tempfile.TemporaryFile() as out:
        status = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out, timeout=timeout)
        out.seek(0)
        return status.returncode, out.read()


def start(session, probe_exe):
    session = pathlib.Path(session)
    stop(session)
    shutil.rmtree(session, ignore_errors=True)
    session.mkdir(parents=True)
    _start_display(session)
    env = wine_env(session)

    started = time.monotonic()
    _run(["wineboot", "-i"], env)
    for key, name, value in PREFIX_SETTINGS:
        _run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"], env)
    _run(["wineserver", "-w"], env)
    print("prefix made in %.1f s" % (time.monotonic() - started))

    # One wineserver for the whole session, so no run pays for starting one.
    subprocess.Popen(
        ["wineserver", "-p"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
    ).wait(timeout=60)

    _, reported = _run(["wine", str(probe_exe)], env)
    reported = reported.decode("ascii", "replace").strip()
    print(reported)
    if reported != EXPECTED_CODE_PAGES:
        print("the prefix must report %s; is the locale ru_RU.UTF-8 generated?" % EXPECTED_CODE_PAGES)
        return 1
    return 0


def stop(session):
    session = pathlib.Path(session)
    if (session / "prefix").exists():
        _run(["wineserver", "-k"], wine_env(session))
    pid_file = session / "xvfb.pid"
    if pid_file.exists():
        try:
            os.kill(int(pid_file.read_text()), signal.SIGTERM)
        except (ProcessLookupError, ValueError):
            pass
        pid_file.unlink()
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "start":
        return start(argv[2], argv[3])
    if len(argv) == 3 and argv[1] == "stop":
        return stop(argv[2])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
