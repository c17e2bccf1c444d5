"""When the download cannot finish: the real program against the vendor-server simulator (or no
server at all) shows on the installing page, without a message box, in one line what went
wrong, shows the retry button and its close icon, starts nothing and keeps its trace; a retry
after the server is mended installs. A failure message that another program posts while the
worker runs changes nothing."""

import contextlib
import os
import shutil
import tempfile
import time
import unittest

import phwine
import pki
import screen_reader as sr
import wizard
from vendorsim import VendorSim
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
DLL = "tests/wine/app/planted_marker.dll"
PORT = phwine.server_port()
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
MANIFEST = {
    "body": '{"version": "1.2.0.1", "download_url": "https://localhost:{port}%s"}\n' % SETUP_PATH,
    "content_type": "application/json",
}
ERROR_PAGE = "<!DOCTYPE html><html><body><h1>Error</h1></body></html>\n"
# The worker's attempts at one transfer: the first and three retries.
ATTEMPTS = 4
# The pauses between them (about 1, 2 and 4 s) and a margin for Wine.
RETRY_PAUSES = 7
MARGIN = 60
NOT_FOUND = "服务器上找不到安装程序（HTTP 404），请稍后重试或从官网下载"
UNTRUSTED = "安装程序未通过安全校验，请重新下载或从官网下载"


def stall_seconds():
    return int(phwine.build_setting("PIXELHARBOUR_STALL_SECONDS") or 30)


def routes(setup_route):
    return {"/pixelharbour_version.json": MANIFEST, SETUP_PATH: setup_route}


def subsequence(wanted, lines):
    """Whether the lines hold every wanted line, in that order (others may come between)."""
    it = iter(lines)
    return all(any(line == w for line in it) for w in wanted)


def spec_lines(lines):
    """The trace lines of the manifest fetch and the download worker the program always wrote."""
    prefixes = ("FetchVersionJson:", "FetchJsonThread:", "DownloadThread: Dynamic URL",
                "DownloadThread: File name extracted", "InstallStart:")
    return [l for l in lines if l.startswith(prefixes)]


def line_ink(w):
    """What colour the installing page's line is drawn in: "warning" (red) or "status" (grey)."""
    image = phwine.load_png(phwine.screenshot("failure-line"))
    win = w.window()
    s = w.scale
    reds = greys = 0
    for y in range(phwine.scale(316, s), phwine.scale(332, s)):
        for x in range(phwine.scale(40, s), phwine.scale(520, s)):
            r, g, b = image.pixel(win.x + x, win.y + y)[:3]
            if r > 150 and r - g > 60 and r - b > 60:
                reds += 1
            elif max(r, g, b) < 120 and max(r, g, b) - min(r, g, b) < 20:
                greys += 1
    return "warning" if reds > 20 and reds > greys else "status" if greys > 20 else "none"


class WizardFailureTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-failures-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        sign = lambda source, name, which: pki.sign(source, os.path.join(cls.tmp, name), which,
                                                    cls.pki_dir)
        cls.good = sign(phwine.tool(SIM), "good.exe", "good")
        cls.other = sign(phwine.tool(SIM), "other.exe", "other")
        cls.tampered = os.path.join(cls.tmp, "tampered.exe")
        shutil.copyfile(cls.good, cls.tampered)
        with open(cls.tampered, "r+b") as f:  # one byte of the program's code, after signing
            f.seek(0x400)
            byte = f.read(1)
            f.seek(0x400)
            f.write(bytes([byte[0] ^ 0xFF]))
        # A really signed program that no system starts as a process: a library.
        cls.library = sign(phwine.tool(DLL), "library.exe", "good")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def check_failure_shown(self, w, text, timeout):
        hwnd = w.window().hwnd
        page = wizard.wait_installing_text(hwnd, lambda t: t == text, timeout)
        # The retry says what it does: for an untrusted file a fresh download.
        retry = "重新下载" if text == UNTRUSTED else "重试"
        self.assertEqual(page["retry"], (retry, True))
        self.assertEqual(page["close"], ("关闭", True))
        # A way forward: the vendor's site; Enter retries from the focused 重试.
        self.assertEqual(page["site"], ("前往官网下载", True))
        self.assertEqual(sr.focus(hwnd), (sr.ROLE_BUTTON, retry))
        # The line in the warning colour, not the status line's dark grey (once the pointer has
        # left the page and it is drawn again).
        w.rest_pointer()
        deadline = time.monotonic() + 10
        while line_ink(w) != "warning" and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertEqual(line_ink(w), "warning", text)
        # No message box: the page says it all.
        self.assertEqual([x for x in phwine.list_windows()
                          if x.visible and x.window_class == "#32770"], [])
        # The bar and its percent keep the last value the worker gave.
        values = [int(l.split(":")[1]) for l in w.lines() if l.startswith("Progress value")]
        last = values[-1] if values else 0
        self.assertEqual(page["percent"][0], "%d%%" % last)
        self.assertEqual(page["bar"][0], "%d%%" % last)
        # The bar in the error look: its filled part (all of it when nothing was) turns red.
        shot = phwine.screenshot("failure-bar-%s-%s" % (self.id().rsplit(".", 1)[-1],
                                                         text.split("，")[0]))
        r, g, b = w.pixel(shot, (42, 346))[:3]
        self.assertTrue(r > 160 and g < 120 and b < 120, (r, g, b))
        return page

    def test_failure_table(self):
        stall = stall_seconds()
        cases = [
            # name, setup route (None: no server at all), text, seconds to wait for it
            ("404", {"status": 404, "body": ERROR_PAGE, "content_type": "text/html"},
             "服务器上找不到安装程序（HTTP 404），请稍后重试或从官网下载", MARGIN),
            ("403", {"status": 403, "body": ERROR_PAGE, "content_type": "text/html"},
             "服务器拒绝提供安装程序（HTTP 403），请稍后重试或从官网下载", MARGIN),
            ("500 on every attempt", {"status": 500, "body": ERROR_PAGE},
             "服务器暂时无法提供安装程序（HTTP 500），请稍后重试", RETRY_PAUSES + MARGIN),
            ("no server", None, "无法连接到服务器，请检查网络后重试", RETRY_PAUSES + MARGIN),
            ("stall past the limit",
             {"body_file": self.good, "fault": "slow", "chunk": 65536, "delay": 3600},
             "服务器长时间没有响应，请检查网络后重试", ATTEMPTS * stall + RETRY_PAUSES + MARGIN),
            ("another publisher", {"body_file": self.other}, UNTRUSTED, MARGIN),
            ("tampered", {"body_file": self.tampered}, UNTRUSTED, MARGIN),
        ]
        self.check_failure_table(cases)

    def test_a_setup_the_system_cannot_start(self):
        self.check_failure_table([("the setup cannot be started", {"body_file": self.library},
                                   "无法启动安装程序，请重试或从官网下载", MARGIN)])

    def check_failure_table(self, cases):
        for name, route, text, timeout in cases:
            with self.subTest(name):
                self.setUp()
                server = VendorSim(self.pki_dir, routes(route), port=PORT) if route else None
                with server or contextlib.nullcontext(), phwine.dpi(96), \
                        Wizard.start(96, extra_env=self.env) as w:
                    self.install(w)
                    self.check_failure_shown(w, text, timeout)
                    self.assertTrue(w.program.running())
                    lines = w.lines()
                    requests = server.requests() if server else []
                self.assertEqual(self.started(), [], "nothing is started")
                fallback = route is None
                wanted = (["FetchVersionJson: InternetOpenUrl failed.\n",
                           "FetchJsonThread: Failed to fetch download URL, using fallback.\n"]
                          if fallback else
                          ["FetchVersionJson: Parsed download_url = https://localhost:%d%s\n"
                           % (PORT, SETUP_PATH)])
                wanted += ["DownloadThread: Dynamic URL = https://localhost:%d%s\n"
                           % (PORT, SETUP_PATH),
                           "DownloadThread: File name extracted: "
                           "pixelharbour-1.2.0.1-official-setup.exe\n"]
                self.assertTrue(subsequence(wanted, spec_lines(lines)), lines)
                gets = [r for r in requests if r.get("method") == "GET" and
                        r.get("path") == SETUP_PATH]
                if name == "500 on every attempt":
                    self.assertEqual(len(gets), ATTEMPTS, requests)
                if route is not None and route.get("status", 200) != 200:
                    # An error page's size is never taken for the setup's.
                    self.assertFalse(any(l.startswith("DownloadThread: Remote file size")
                                         for l in lines), lines)

    def test_retry_after_the_server_is_mended_installs(self):
        for press in ("click", "Return"):
            with self.subTest(press=press):
                self.setUp()
                self.check_retry_installs(press)

    def check_retry_installs(self, press):
        broken = routes({"status": 404, "body": ERROR_PAGE, "content_type": "text/html"})
        with phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w, sr.Events() as events:
            hwnd = w.window().hwnd
            sr.tree(hwnd)  # the wizard raises its events once a screen reader has asked
            with VendorSim(self.pki_dir, broken, port=PORT):
                self.install(w)
                page = self.check_failure_shown(w, NOT_FOUND, MARGIN)
            # A screen reader hears the failure, then the button that has the focus.
            alert = events.wait(lambda e: e.event == "alert" and e.role == sr.ROLE_STATIC, hwnd)
            self.assertEqual(alert.name, page["label"][0])
            events.wait(lambda e: e.event == "focus" and e.name == "重试", hwnd)
            with VendorSim(self.pki_dir, routes({"body_file": self.good}), port=PORT) as server:
                if press == "click":
                    w.click(wizard.BTN_RETRY)
                    w.rest_pointer()
                else:
                    w.rest_pointer()
                    phwine.key(press)
                deadline = time.monotonic() + 120
                while not self.started():
                    self.assertTrue(w.program.running(), w.lines())
                    self.assertLess(time.monotonic(), deadline, w.lines())
                    time.sleep(0.2)
                page = wizard.wait_installing_text(w.window().hwnd,
                                                   lambda t: t == wizard.SETUP_RUNNING, 20)
                self.assertFalse(page["retry"][1], page)
                requests = [(r["method"], r["path"]) for r in server.requests() if "method" in r]
        # The retry runs the pipeline again from the manifest.
        self.assertEqual(requests[0], ("GET", "/pixelharbour_version.json"))
        self.assertIn(("GET", SETUP_PATH), requests)
        self.assertEqual(len(self.started()), 1)

    def test_a_retry_after_an_untrusted_file_downloads_it_afresh(self):
        with phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w:
            with VendorSim(self.pki_dir, routes({"body_file": self.tampered}), port=PORT):
                self.install(w)
                self.check_failure_shown(w, UNTRUSTED, MARGIN)
            with VendorSim(self.pki_dir, routes({"body_file": self.good}), port=PORT) as server:
                w.click(wizard.BTN_RETRY)
                w.rest_pointer()
                deadline = time.monotonic() + 120
                while not self.started():
                    self.assertTrue(w.program.running(), w.lines())
                    self.assertLess(time.monotonic(), deadline, w.lines())
                    time.sleep(0.2)
                gets = server.requests_for(SETUP_PATH, "GET")
        # What "重新下载" says: the whole file again, no range of the deleted one.
        self.assertEqual(len(gets), 1, gets)
        self.assertNotIn("Range", gets[0].get("headers", {}), gets)
        self.assertEqual(gets[0]["sent"], os.path.getsize(self.good))
        self.assertEqual(len(self.started()), 1)

    def test_a_failure_posted_by_another_program_while_the_worker_runs_changes_nothing(self):
        # A transfer that keeps the worker busy: one block every few seconds.
        slow = routes({"body_file": self.good, "fault": "slow", "chunk": 4096, "delay": 2})
        with VendorSim(self.pki_dir, slow, port=PORT) as server, phwine.dpi(96), \
                Wizard.start(96, extra_env=self.env) as w:
            hwnd = w.window().hwnd
            # Before the installation: the options page stays as it is.
            self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_PIPELINE_FAILED, 1, 0))
            self.install(w)
            # Bytes arrive: the worker is in the transfer.
            w.program.wait_line("Progress value: 1\n", 60)
            before = wizard.installing_page(hwnd)
            for failure, status in ((1, 0), (2, 404), (6, 0), (0xFFFFFFFF, 0xFFFFFFFF)):
                self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_PIPELINE_FAILED,
                                            failure, status))
            time.sleep(1)
            after = wizard.installing_page(hwnd)
            self.assertFalse(after["retry"][1], after)
            self.assertTrue(after["label"][0].startswith(("正在连接", "正在下载")), (before, after))
            # The retry button cannot be reached: a click there does nothing.
            w.click(wizard.BTN_RETRY)
            time.sleep(1)
            self.assertEqual(len(server.requests_for("/pixelharbour_version.json")), 1)
            self.assertTrue(w.program.running())


if __name__ == "__main__":
    unittest.main()
