"""The installing page's line over a shaped download, with the real program and the
vendor-server simulator: steady, alternating fast and slow, a stall then recovery, a cut and a
retry, and no Content-Length. The line's texts are read as a screen reader gets them (the
label's name changes, stamped as they arrive) and held against the rules: the time left does not
swing, a wait says it waits (no rate, no time left) and the old line comes back with the first
bytes, a reconnection says which attempt of how many, the taskbar pauses while it waits, and
without a total the bar moves without a percent."""

import os
import re
import shutil
import tempfile
import time
import unittest

import phwine
import pki
import screen_reader as sr
import wizard
from test_wizard_taskbar import standin_taskbar_list
from vendorsim import VendorSim
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
PORT = phwine.server_port()
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
MANIFEST = {
    "body": '{"version": "1.2.0.1", "download_url": "https://localhost:{port}%s"}\n' % SETUP_PATH,
    "content_type": "application/json",
}
MIB = 1024 * 1024
# Slow enough for a screen reader under load to read the line many times over.
RATE = 0.5 * MIB
WM_PIPELINE_STAGE = 2028
RECONNECTING = 4
ATTEMPTS = 4
PAUSED, INDETERMINATE, NORMAL = 8, 1, 2
DOWNLOAD = re.compile(r"^正在下载 (\d+\.\d) MB(?: / (\d+\.\d) MB)?"
                      r"(?: · (\d+(?:\.\d)?) (MB|KB)/s)?(?: · 剩余约 (.+))?$")
WAITING = re.compile(r"^网络连接缓慢或已中断，正在等待数据 · 已下载 \d+\.\d MB(?: / \d+\.\d MB)?$")
RECONNECT = re.compile(r"^正在重新连接服务器（第 ([234]) 次，共 4 次）(?: · 已下载 .+)?$")
LEFT = re.compile(r"^(?:(\d+) 小时)? ?(?:(\d+) 分钟)? ?(?:(\d+) 秒)?$")


def routes(setup_route):
    return {"/pixelharbour_version.json": MANIFEST, SETUP_PATH: setup_route}


def seconds_left(text):
    """The seconds a download text's time left says, or None."""
    m = DOWNLOAD.match(text)
    if not m or not m.group(5):
        return None
    h, mi, s = (int(x or 0) for x in LEFT.match(m.group(5)).groups())
    return h * 3600 + mi * 60 + s


class StampedEvents(sr.Events):
    """The events with the moment each line came from the probe. The probe reads the label's
    name when it takes the event, so under load the texts are samples of the line, each true
    at its moment, rather than every text."""

    def _read(self):
        self.stamps = []
        for raw in self.process.stdout:
            line = raw.decode("utf-8").rstrip("\n")
            if line == "ready":
                self._ready.set()
                continue
            self.stamps.append(time.monotonic())
            self.lines.append(line)

    def texts(self, hwnd):
        """[(moment, label text)] of the installing page's label, repeats collapsed."""
        out = []
        for stamp, line in zip(list(self.stamps), list(self.lines)):
            f = line.split("\t")
            if len(f) < 8 or int(f[1], 16) != hwnd or f[0] != "namechange":
                continue
            event = sr.Event(f[0], int(f[1], 16), int(f[3]), int(f[4]), int(f[5], 16),
                             sr._text(f[6]), sr._text(f[7]))
            if event.role != sr.ROLE_STATIC or not event.name:
                continue
            if event.name.endswith("%") or (out and out[-1][1] == event.name):
                continue
            out.append((stamp, event.name))
        return out


class DownloadLineTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-line-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        raw = os.path.join(cls.tmp, "raw.exe")
        shutil.copyfile(phwine.tool(SIM), raw)
        with open(raw, "ab") as f:  # padding after the program, covered by the signature
            block = bytes(range(256)) * 4096
            for _ in range(4):
                f.write(block)
        cls.large = pki.sign(raw, os.path.join(cls.tmp, "large.exe"), "good", cls.pki_dir)
        cls.size = os.path.getsize(cls.large)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def taskbar_calls(self):
        if not os.path.exists(self.taskbar_log):
            return []
        with open(self.taskbar_log) as f:
            return [line.split() for line in f.read().splitlines()]

    def run_line(self, route, during=None, timeout=240):
        """Installs over the route; returns the label's stamped texts, the taskbar's calls, the
        simulator's requests and what `during(w, events)` returned."""
        self.taskbar_log = os.path.join(self.tmp, "taskbar-%s.log" % self.id().rsplit(".", 1)[-1])
        if os.path.exists(self.taskbar_log):
            os.unlink(self.taskbar_log)
        env = dict(self.env, PH_TASKBAR_LOG=phwine.winpath(self.taskbar_log))
        seen = None
        with standin_taskbar_list(), VendorSim(self.pki_dir, routes(route), port=PORT) as server, \
                phwine.dpi(96), Wizard.start(96, extra_env=env) as w, StampedEvents() as events:
            hwnd = w.window().hwnd
            sr.tree(hwnd)  # the wizard raises its events once a screen reader has asked
            self.assertTrue(phwine.post_named(wizard.CLASS, wizard.TITLE, "TaskbarButtonCreated"))
            self.install(w)
            if during:
                seen = during(w, events)
            deadline = time.monotonic() + timeout
            while not self.started():
                self.assertTrue(w.program.running(), w.lines())
                self.assertLess(time.monotonic(), deadline, w.lines())
                time.sleep(0.2)
            final = wizard.wait_installing_text(hwnd, lambda t: t == wizard.SETUP_RUNNING, 20)
            time.sleep(0.5)
            texts = events.texts(hwnd)
            requests = server.requests_for(SETUP_PATH, "GET")
        self.final_page = final
        return texts, self.taskbar_calls(), requests, seen

    def check_download_texts(self, texts, with_total=True):
        """Every text is a stage, a download, a wait or a reconnection; the received part never
        goes backwards; the time left never jumps by more than 1.5 times from one text to the
        next (read within a second and a half) while 10 s or more are left."""
        downloads = []
        stamped = []
        for stamp, text in texts:
            if text in (wizard.CONNECTING, wizard.VERIFYING, wizard.SETUP_RUNNING):
                continue
            self.assertTrue(DOWNLOAD.match(text) or WAITING.match(text) or RECONNECT.match(text),
                            text)
            if DOWNLOAD.match(text):
                downloads.append(text)
                stamped.append((stamp, seconds_left(text)))
                self.assertEqual(bool(DOWNLOAD.match(text).group(2)), with_total, text)
        self.assertGreaterEqual(len(downloads), 3, texts)
        received = [float(DOWNLOAD.match(t).group(1)) for t in downloads]
        self.assertEqual(received, sorted(received), downloads)
        lefts = [(t, s) for t, s in stamped if s is not None]
        for (t0, before), (t1, after) in zip(lefts, lefts[1:]):
            if before >= 10 and after >= 10 and t1 - t0 <= 1.5:
                self.assertLessEqual(max(before / after, after / before), 1.5, downloads)
        return downloads

    def shown_vs_true(self, texts):
        """(seconds since the first byte, shown, true) per time-left text; the download ended
        when the check began (the next stage read, since the check can be too short to see)."""
        first = next(s for s, t in texts if t.startswith("正在下载"))
        end = next(s for s, t in texts if t in (wizard.VERIFYING, wizard.SETUP_RUNNING))
        return [(round(s - first, 1), seconds_left(t), round(end - s, 1))
                for s, t in texts if seconds_left(t) is not None]

    def test_steady(self):
        texts, calls, _, _ = self.run_line({"body_file": self.large, "chunk": 16384,
                                            "rates": [[1, RATE]]})
        downloads = self.check_download_texts(texts)
        self.assertFalse([t for _, t in texts if WAITING.match(t) or RECONNECT.match(t)], texts)
        self.assertTrue(any(seconds_left(t) for t in downloads), downloads)
        self.assertNotIn(str(PAUSED), [c[2] for c in calls if c[0] == "SetProgressState"])

    def test_alternating_fast_and_slow(self):
        texts, _, _, _ = self.run_line({"body_file": self.large, "chunk": 16384,
                                        "rates": [[2, 0.9 * MIB], [2, 0.15 * MIB]]})
        self.check_download_texts(texts)
        self.assertFalse([t for _, t in texts if WAITING.match(t)], texts)
        figures = self.shown_vs_true(texts)
        self.assertTrue(figures, texts)
        # For the record: the shown time left against the end that came.
        print("\nshown vs true time left (s since the first byte, shown, true):")
        for figure in figures:
            print("  %6.1f  %5d  %6.1f" % figure)

    def test_a_stall_then_recovery(self):
        # Longer than the build's stall limit (5 s): the line says it waits after about 3 s, the
        # worker gives the attempt up and the next one goes on where it stopped.
        texts, calls, requests, _ = self.run_line(
            {"body_file": self.large, "chunk": 16384, "rates": [[1, RATE]],
             "stall_after": 1 * MIB, "stall_seconds": 12, "stall_requests": 1})
        self.check_download_texts(texts)
        waits = [i for i, (_, t) in enumerate(texts) if WAITING.match(t)]
        self.assertTrue(waits, texts)
        # It says nothing of a rate or time left, and the old line comes back with the bytes.
        wait = waits[-1]
        self.assertTrue(texts[waits[0] - 1][1].startswith("正在下载"), texts)
        later = [t for _, t in texts[wait + 1:] if not RECONNECT.match(t)]
        self.assertTrue(later and DOWNLOAD.match(later[0]), texts)
        # The taskbar: paused while it waits, then the value again.
        states = [c[2] for c in calls if c[0] == "SetProgressState"]
        self.assertIn(str(PAUSED), states, calls)
        after = [s for s in states[states.index(str(PAUSED)):] if s != str(PAUSED)]
        self.assertEqual(after[:1], [str(NORMAL)], calls)
        self.assertEqual(len(requests), 2, requests)
        self.assertTrue(requests[1].get("content_range", "").startswith("bytes "), requests)

    def test_a_cut_then_a_retry_and_a_reconnection_told(self):
        def reconnect(w, events):
            hwnd = w.window().hwnd
            w.program.wait_line("Progress value: 1\n", 60)
            # The cut's own reconnection, told as the worker's pause before its second attempt
            # begins; no byte comes until that attempt has reconnected.
            events.wait(lambda e: e.event == "namechange" and e.name and
                        RECONNECT.match(e.name) and RECONNECT.match(e.name).group(1) == "2",
                        hwnd, 60)
            # Meanwhile a reconnection as the worker tells it: its attempt of four, shown until
            # bytes come.
            self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, WM_PIPELINE_STAGE,
                                        RECONNECTING, 3))
            events.wait(lambda e: e.event == "namechange" and e.name and
                        RECONNECT.match(e.name) and RECONNECT.match(e.name).group(1) == "3",
                        hwnd, 20)

        texts, _, requests, _ = self.run_line(
            {"body_file": self.large, "chunk": 16384, "rates": [[1, RATE]],
             "cut_after": 2 * MIB, "cut_requests": 1}, during=reconnect)
        self.check_download_texts(texts)
        told = [i for i, (_, t) in enumerate(texts) if RECONNECT.match(t)]
        self.assertTrue(told, texts)
        for i in told:
            nxt = texts[i + 1][1]
            self.assertTrue(nxt.startswith("正在下载") or RECONNECT.match(nxt), texts)
        # The retry resumed where the cut left off.
        self.assertEqual(len(requests), 2, requests)
        self.assertTrue(requests[1].get("content_range", "").startswith("bytes "), requests)

    def test_no_content_length(self):
        def watch_the_bar(w, events):
            hwnd = w.window().hwnd
            page = wizard.wait_installing_text(hwnd, lambda t: t.startswith("正在下载"), 60)
            # The percent goes; the bar moves: two moments show its segment in two places.
            deadline = time.monotonic() + 20
            while page["percent"][1] and time.monotonic() < deadline:
                page = wizard.installing_page(hwnd)
            self.assertFalse(page["percent"][1], page)
            rows = []
            for n in range(3):
                image = phwine.load_png(phwine.screenshot("line-no-length-%d" % n))
                win = w.window()
                rows.append([image.pixel(win.x + phwine.scale(x, w.scale),
                                         win.y + phwine.scale(346, w.scale))
                             for x in range(40, 560, 4)])
                time.sleep(0.3)
            return rows

        texts, calls, _, rows = self.run_line(
            {"body_file": self.large, "fault": "no_length", "chunk": 16384,
             "rates": [[1, RATE]]}, during=watch_the_bar)
        self.check_download_texts(texts, with_total=False)
        self.assertTrue(len({tuple(r) for r in rows}) > 1, "the bar never moved")
        # The taskbar moves without a value once the bytes tell there is no total.
        states = [c[2] for c in calls if c[0] == "SetProgressState"]
        self.assertIn(str(INDETERMINATE), states[states.index(str(NORMAL)):], calls)
        self.assertTrue(self.final_page["percent"][1], "the full setup's values are shown again")


if __name__ == "__main__":
    unittest.main()
