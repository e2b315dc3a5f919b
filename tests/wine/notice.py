"""Runs cpconv.exe under Wine and answers its notice as a user would.

Every run of the program ends with one modal message box. `run_windows`
waits for that box on the session's virtual display, finds it by its caption,
checks that the run is still waiting on it, optionally keeps a screenshot,
dismisses it (Enter, or a click on OK) and returns what happened.

What the box says comes from Wine itself: the relay trace of the program's
call into user32.MessageBoxA gives the owner, the text bytes, the caption and
the style exactly as the program passed them.
"""

import dataclasses
import re
import subprocess
import tempfile
import time

import wine_session

CAPTIONS = ("ERROR", "All compleat")
CAPTION_PATTERN = "^(ERROR|All compleat)$"
BOX_TIMEOUT = 60.0
EXIT_TIMEOUT = 30.0

_CALL = re.compile(rb'Call user32\.MessageBoxA\(([0-9a-f]+),[0-9a-f]+ "(.*)",[0-9a-f]+ "(.*)",([0-9a-f]+)\)')
_SHOWN = re.compile(rb'trace:msgbox:MSGBOX_OnInit L"(.*)"')
# Every line of Wine's debug output starts with the thread id and a colon.
_TRACE_LINE = re.compile(rb"^[0-9a-f]{4}:.*\n?", re.S)
_ESCAPES = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"\\": b"\\", b'"': b'"'}


@dataclasses.dataclass
class Notice:
    owner: int
    text: bytes
    caption: bytes
    style: int


@dataclasses.dataclass
class WindowsRun:
    status: int
    notices: list  # every MessageBoxA call of the run, in order
    window_captions: list  # the caption of each box found on the display
    waiting_while_shown: bool  # the process was alive while its box was up
    shown_texts: list  # the text of each box as the box itself holds it, in UTF-16
    stdout: bytes
    stderr: bytes  # what the program itself wrote there: Wine's trace lines taken out


def _unescape(quoted):
    out = bytearray()
    i = 0
    while i < len(quoted):
        c = quoted[i : i + 1]
        if c != b"\\":
            out += c
            i += 1
            continue
        nxt = quoted[i + 1 : i + 2]
        if nxt == b"x":
            out.append(int(quoted[i + 2 : i + 4], 16))
            i += 4
        elif nxt in _ESCAPES:
            out += _ESCAPES[nxt]
            i += 2
        else:
            raise ValueError("unknown escape in relay trace: %r" % quoted)
    return bytes(out)


def _unescape_wide(quoted):
    # Wine writes a wide character outside printable ASCII as four hex digits.
    out = []
    i = 0
    while i < len(quoted):
        c = quoted[i : i + 1]
        if c != b"\\":
            out.append(c.decode("ascii"))
            i += 1
            continue
        nxt = quoted[i + 1 : i + 2]
        if nxt in _ESCAPES:
            out.append(_ESCAPES[nxt].decode("ascii"))
            i += 2
        else:
            out.append(chr(int(quoted[i + 1 : i + 5], 16)))
            i += 5
    return "".join(out)


def parse_shown_texts(trace):
    return [_unescape_wide(m.group(1)) for m in map(_SHOWN.search, trace.splitlines()) if m]


def parse_notices(trace):
    notices = []
    for line in trace.splitlines():
        match = _CALL.search(line)
        if match:
            owner, text, caption, style = match.groups()
            notices.append(Notice(int(owner, 16), _unescape(text), _unescape(caption), int(style, 16)))
    return notices


def _xdotool(env, *args, check=True):
    result = subprocess.run(["xdotool", *args], env=env, capture_output=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError("xdotool %s failed: %s" % (" ".join(args), result.stderr.decode(errors="replace")))
    return result.stdout.decode().split()


def _find_box(env, process):
    deadline = time.monotonic() + BOX_TIMEOUT
    while time.monotonic() < deadline:
        # Only a mapped window takes the focus and the keys.
        windows = _xdotool(env, "search", "--onlyvisible", "--name", CAPTION_PATTERN, check=False)
        if windows:
            return windows[0]
        if process.poll() is not None:
            return None
        time.sleep(0.05)
    return None


def screenshot(env, window, png_path):
    """Writes the box, frame and caption included, as a PNG."""
    xwd = subprocess.run(["xwd", "-silent", "-id", window], env=env, capture_output=True, timeout=30, check=True)
    subprocess.run(["convert", "xwd:-", str(png_path)], input=xwd.stdout, env=env, timeout=30, check=True)


def dismiss(env, window, how="key"):
    if how == "key":
        _xdotool(env, "windowfocus", "--sync", window, "key", "Return")
    elif how == "click":
        # The single OK button sits centred, its middle 22 pixels above the
        # bottom edge of the box's frame.
        geometry = dict(
            line.split("=", 1) for line in _xdotool(env, "getwindowgeometry", "--shell", window)
        )
        x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
        y = int(geometry["Y"]) + int(geometry["HEIGHT"]) - 22
        _xdotool(env, "mousemove", "--sync", str(x), str(y), "click", "1")
    else:
        raise ValueError(how)


def run_windows(exe, args, cwd, dismiss_by="key", screenshot_to=None, hold_seconds=0.0, while_shown=None):
    """Runs `wine exe args...` in cwd and answers every box it shows.

    hold_seconds keeps the first box up that long before it is answered;
    while_shown, if given, is called with no arguments while it is up.
    """
    env = wine_session.wine_env(debug="-all,+relay,+msgbox")
    # Files, not pipes, take the output: a wineserver started by the run
    # would inherit a pipe and hold it open long after the run.
    out = tempfile.TemporaryFile()
    err = tempfile.TemporaryFile()
    process = subprocess.Popen(
        ["wine", str(exe), *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err
    )

    try:
        captions = []
        waiting = True
        first = True
        while True:
            window = _find_box(env, process)
            if window is None:
                break
            captions.append(_xdotool(env, "getwindowname", window, check=False))
            alive = process.poll() is None
            if first:
                if hold_seconds:
                    time.sleep(hold_seconds)
                    alive = alive and process.poll() is None
                if while_shown:
                    while_shown()
                if screenshot_to:
                    time.sleep(0.3)  # let the box finish painting
                    screenshot(env, window, screenshot_to)
                first = False
            waiting = waiting and alive
            dismiss(env, window, dismiss_by)
            # Wait until this box is gone before looking for the next one.
            deadline = time.monotonic() + EXIT_TIMEOUT
            while window in _xdotool(env, "search", "--name", CAPTION_PATTERN, check=False):
                if time.monotonic() > deadline:
                    raise RuntimeError("the box %s did not go away" % window)
                time.sleep(0.05)

        status = process.wait(timeout=EXIT_TIMEOUT)
    finally:
        # A run that a failed step left waiting on its box must not leave
        # the box for the next run to find.
        if process.poll() is None:
            process.kill()
            process.wait()
    out.seek(0)
    err.seek(0)
    trace = err.read()
    stdout = out.read()
    out.close()
    err.close()
    return WindowsRun(
        status=status,
        notices=parse_notices(trace),
        shown_texts=parse_shown_texts(trace),
        window_captions=[" ".join(c) for c in captions],
        waiting_while_shown=waiting and bool(captions),
        stdout=stdout,
        stderr=b"".join(_TRACE_LINE.sub(b"", line) for line in trace.splitlines(True)),
    )
