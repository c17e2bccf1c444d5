"""A screen reader's view of a running program, from another process (tools/accprobe): the
accessible tree of a window, its focus, default actions, and the WinEvents it raises."""

import collections
import os
import signal
import subprocess
import threading
import time

import phwine

ROLE_CLIENT, ROLE_DIALOG, ROLE_LINK, ROLE_PAGE = 10, 18, 30, 38
ROLE_STATIC, ROLE_TEXT, ROLE_BUTTON, ROLE_CHECK, ROLE_PROGRESS = 41, 42, 43, 44, 48
UNAVAILABLE, FOCUSED, CHECKED, INVISIBLE, FOCUSABLE = 0x1, 0x4, 0x10, 0x8000, 0x100000

Node = collections.namedtuple("Node", "path role state x y width height name value description action")
Event = collections.namedtuple("Event", "event hwnd child role state name value")


def _probe(*args):
    result = phwine.wine(phwine.tool("tools/accprobe/accprobe.exe"), *[str(a) for a in args])
    return result.returncode, result.stdout.decode("utf-8")


def _text(field):
    return None if field == "-" else field.replace("\\n", "\n")


def _node(fields):
    location = fields[3].split() if fields[3] != "-" else ["0"] * 4
    return Node(fields[0], int(fields[1]), int(fields[2], 16), *(int(v) for v in location),
                *(_text(f) for f in fields[4:8]))


FAILED = 3  # accprobe's exit code when the window gave no accessible object
CLIENT_WAIT_S = 10


def tree(hwnd):
    """{path: Node} of the window's client object and everything below it. A window that gives
    no object is asked again for a while, as a screen reader does: on a loaded machine the
    cross-process call can fail while the program is busy (starting the install, say)."""
    deadline = time.monotonic() + CLIENT_WAIT_S
    code, out = _probe("tree", "%x" % hwnd)
    while code == FAILED and time.monotonic() < deadline:
        time.sleep(0.2)
        code, out = _probe("tree", "%x" % hwnd)
    if code != 0:
        raise AssertionError("accprobe tree failed (%d): %s" % (code, out))
    return {n.path: n for n in (_node(line.split("\t")) for line in out.splitlines())}


def focus(hwnd):
    """(role, name) of the object that has the focus, or None."""
    code, out = _probe("focus", "%x" % hwnd)
    line = out.strip()
    if code != 0 or line == "-":
        return None
    fields = line.split("\t")
    return int(fields[0]), _text(fields[3])


def hit(x, y):
    """(role, name) of the object at a screen point (AccessibleObjectFromPoint), or None."""
    code, out = _probe("hit", x, y)
    if code != 0:
        return None
    fields = out.strip().split("\t")
    return int(fields[0]), _text(fields[3])


def do_default_action(hwnd, path):
    code, out = _probe("do", "%x" % hwnd, path)
    return code == 0


class Events:
    """WinEvents of one process (0: of every process; events() filters by window), collected in
    the background while the test acts."""

    def __init__(self, pid=0, seconds=300):
        command = ["wine", phwine.tool("tools/accprobe/accprobe.exe"), "events", str(pid),
                   str(int(seconds * 1000))]
        self.process = subprocess.Popen(command, env=phwine.env(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        self.lines = []
        self._ready = threading.Event()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        if not self._ready.wait(60):
            self.stop()
            raise AssertionError("the event probe did not start")

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8").rstrip("\n")
            if line == "ready":
                self._ready.set()
                continue
            self.lines.append(line)

    def events(self, hwnd=None):
        out = []
        for line in list(self.lines):
            f = line.split("\t")
            if len(f) < 8 or (hwnd is not None and int(f[1], 16) != hwnd):
                continue
            out.append(Event(f[0], int(f[1], 16), int(f[3]), int(f[4]), int(f[5], 16), _text(f[6]),
                             _text(f[7])))
        return out

    def wait(self, predicate, hwnd=None, timeout=20):
        """The first event that satisfies predicate; AssertionError with all events on timeout."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for event in self.events(hwnd):
                if predicate(event):
                    return event
            time.sleep(0.1)
        raise AssertionError("no such event; seen:\n%s" % "\n".join(self.lines))

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(30)
        self._reader.join(10)
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False
