"""The taskbar button and the user's attention, on the real program: a stand-in for the shell's
taskbar list (tools/taskbar_standin, registered in the prefix for the test) records every call,
because Wine has no taskbar; the shell's "TaskbarButtonCreated" message is posted as the shell
would. FlashWindowEx is seen where Wine's X11 driver carries it: a _NET_WM_STATE request that adds
_NET_WM_STATE_DEMANDS_ATTENTION, sent to the root window (read with Xlib)."""

import contextlib
import ctypes.util
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import phwine
import wizard
from wizard import Wizard

TASKBAR_LIST = r"HKLM\Software\Classes\CLSID\{56FDF344-FD6D-11d0-958A-006097C9A090}\InprocServer32"
WM_PIPELINE_STAGE, WM_PIPELINE_FAILED = 2028, 2030
CONNECTING, DOWNLOADING, VERIFYING = 1, 2, 3
NOPROGRESS, INDETERMINATE, NORMAL, ERROR = 0, 1, 2, 4


def _reg(*args):
    return subprocess.run(["wine", "reg", *args, "/reg:32"], env=phwine.env(),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=120)


@contextlib.contextmanager
def standin_taskbar_list():
    """The 32-bit class of CLSID_TaskbarList points at the stand-in for the block."""
    out = _reg("query", TASKBAR_LIST, "/ve").stdout.decode("utf-8", "replace")
    match = re.search(r"REG_SZ\s+(.+)", out)
    before = match.group(1).strip() if match else None
    dll = phwine.winpath(phwine.tool("tools/taskbar_standin/taskbar_standin.dll"))
    _reg("add", TASKBAR_LIST, "/ve", "/d", dll, "/f")
    _reg("add", TASKBAR_LIST, "/v", "ThreadingModel", "/d", "Apartment", "/f")
    try:
        yield
    finally:
        if before is None:
            _reg("delete", TASKBAR_LIST, "/f")
        else:
            _reg("add", TASKBAR_LIST, "/ve", "/d", before, "/f")


class RootWatch:
    """The client messages sent to the root window, read with Xlib (ctypes) on a thread of its
    own: the X11 driver asks for attention with _NET_WM_STATE, data (1: add, the attention atom)."""

    CLIENT_MESSAGE = 33
    SUBSTRUCTURE_NOTIFY = 1 << 19

    def __init__(self):
        import ctypes
        import threading
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(phwine.env()["DISPLAY"].encode())
        if not self.display:
            raise AssertionError("cannot open the test display")
        self.state = self.x.XInternAtom(self.display, b"_NET_WM_STATE", 0)
        self.attention = self.x.XInternAtom(self.display, b"_NET_WM_STATE_DEMANDS_ATTENTION", 0)
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display),
                            self.SUBSTRUCTURE_NOTIFY)
        self.requests = []  # X window ids that asked for attention
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        import ctypes
        event = (ctypes.c_long * 24)()
        while self.running:
            if not self.x.XPending(self.display):
                time.sleep(0.05)
                continue
            self.x.XNextEvent(self.display, event)
            if ctypes.c_int.from_buffer(event).value != self.CLIENT_MESSAGE:
                continue
            # window, message_type, format, data.l[0..4] after type, serial, send_event, display
            window, message_type, data = event[4], event[5], list(event[7:12])
            if message_type == self.state and data[0] == 1 and self.attention in data[1:3]:
                self.requests.append(window)

    def attention_requests(self):
        return len(self.requests)

    def read(self):
        return repr(self.requests)

    def stop(self):
        self.running = False
        self.thread.join(5)


class WizardTaskbarTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="app-taskbar-")
        self.log = os.path.join(self.tmp, "taskbar.log")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split() for line in f.read().splitlines()]

    def wait_calls(self, count, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            calls = self.calls()
            if len(calls) >= count:
                time.sleep(0.3)
                return self.calls()
            time.sleep(0.1)
        self.fail("the taskbar list got %r, not %d calls" % (self.calls(), count))

    def test_the_taskbar_button_follows_the_pipeline(self):
        env = {"PH_TASKBAR_LOG": phwine.winpath(self.log)}
        with standin_taskbar_list(), phwine.dpi(96), \
                Wizard.start(96, extra_env=env) as w:
            hwnd = "%x" % w.window().hwnd
            post = lambda message, wparam=0: phwine.post(wizard.CLASS, wizard.TITLE, message,
                                                         wparam)
            # Before the shell announces the button nothing is called.
            post(WM_PIPELINE_STAGE, CONNECTING)
            time.sleep(0.5)
            self.assertEqual(self.calls(), [])

            # The announcement: the list is made and the state asked for meanwhile applied.
            self.assertTrue(phwine.post_named(wizard.CLASS, wizard.TITLE, "TaskbarButtonCreated"))
            self.assertEqual(self.wait_calls(2)[:2],
                             [["HrInit"], ["SetProgressState", hwnd, str(INDETERMINATE)]])

            # (message, wParam) -> the calls it makes, in order.
            table = [
                ((wizard.WM_INSTALL_PROGRESS, 0),
                 [["SetProgressState", hwnd, str(NORMAL)], ["SetProgressValue", hwnd, "0", "100"]]),
                ((WM_PIPELINE_STAGE, DOWNLOADING), []),
                ((wizard.WM_INSTALL_PROGRESS, 37),
                 [["SetProgressState", hwnd, str(NORMAL)], ["SetProgressValue", hwnd, "37", "100"]]),
                ((wizard.WM_INSTALL_PROGRESS, 150), []),  # ignored, as by the bar
                ((WM_PIPELINE_STAGE, VERIFYING), [["SetProgressState", hwnd, str(INDETERMINATE)]]),
                ((wizard.WM_INSTALL_PROGRESS, 50),
                 [["SetProgressState", hwnd, str(NORMAL)], ["SetProgressValue", hwnd, "50", "100"]]),
                ((WM_PIPELINE_FAILED, 1),
                 [["SetProgressState", hwnd, str(ERROR)], ["SetProgressValue", hwnd, "50", "100"]]),
                ((wizard.WM_INSTALL_FINISHED, 0), [["SetProgressState", hwnd, str(NOPROGRESS)]]),
            ]
            seen = len(self.calls())
            for (message, wparam), expected in table:
                with self.subTest(message=message, wparam=wparam):
                    post(message, wparam)
                    if message == wizard.WM_INSTALL_PROGRESS:
                        w.program.wait_line("Progress value: %d\n" % wparam, 20)
                    calls = self.wait_calls(seen + len(expected)) if expected else (
                        time.sleep(0.7) or self.calls())
                    self.assertEqual(calls[seen:], expected)
                    seen = len(calls)

            # The shell restarted: a new list gets the state again.
            self.assertTrue(phwine.post_named(wizard.CLASS, wizard.TITLE, "TaskbarButtonCreated"))
            self.assertEqual(self.wait_calls(seen + 2)[seen:],
                             [["HrInit"], ["SetProgressState", hwnd, str(NOPROGRESS)]])

    def test_the_finished_page_or_a_failure_asks_for_attention_in_the_background(self):
        watch = RootWatch()
        try:
            for message, wparam in ((wizard.WM_INSTALL_FINISHED, 0), (WM_PIPELINE_FAILED, 1)):
                with self.subTest(message=message), phwine.dpi(96), Wizard.start(96) as w:
                    hwnd = w.window().hwnd
                    # In front: no flash.
                    w.click(wizard.REST)
                    time.sleep(0.5)
                    self.assertEqual(phwine.foreground(), hwnd)
                    before = watch.attention_requests()
                    phwine.post(wizard.CLASS, wizard.TITLE, message, wparam)
                    time.sleep(1.5)
                    self.assertEqual(watch.attention_requests(), before, "in front already")

                    # Another program in front: the message flashes the wizard.
                    other = phwine.start(phwine.tool("tools/testwindow/testwindow.exe"))
                    try:
                        deadline = time.monotonic() + 20
                        while phwine.foreground() in (0, hwnd) and time.monotonic() < deadline:
                            time.sleep(0.2)
                        self.assertNotEqual(phwine.foreground(), hwnd)
                        before = watch.attention_requests()
                        phwine.post(wizard.CLASS, wizard.TITLE, message, wparam)
                        deadline = time.monotonic() + 10
                        while watch.attention_requests() == before and time.monotonic() < deadline:
                            time.sleep(0.2)
                        self.assertGreater(watch.attention_requests(), before, watch.read()[-2000:])
                    finally:
                        other.kill()
        finally:
            watch.stop()


if __name__ == "__main__":
    unittest.main()
