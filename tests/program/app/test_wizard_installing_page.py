"""The installing page with the real program and the vendor-server simulator: its text tells the
stages in order, with numbers that agree with the bytes sent, and its close icon (and Escape)
asks in the words of the moment while the download runs and once the full setup runs (every
answer and its effect), and closes at once after a failure."""

import glob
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
DOWNLOAD = re.compile(r"^正在下载 (\d+\.\d) MB(?: / (\d+\.\d) MB)?"
                      r"(?: · (\d+(?:\.\d)?) (MB|KB)/s)?(?: · 剩余约 .+)?$")


def routes(setup_route):
    return {"/pixelharbour_version.json": MANIFEST, SETUP_PATH: setup_route}


def cache_files():
    prefix = phwine.env()["WINEPREFIX"]
    return [p for p in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData",
                                              "Roaming", "Northquarry", "**"), recursive=True)
            if os.path.isfile(p)]


def clear_revocation_answers():
    """No CRL kept from an earlier check: the next check fetches it."""
    prefix = phwine.env()["WINEPREFIX"]
    users = os.path.join(prefix, "drive_c", "users")
    for pattern in ("*/AppData/LocalLow/Microsoft/CryptnetUrlCache",
                    "*/AppData/Local/Microsoft/Windows/INetCache"):
        for folder in glob.glob(os.path.join(users, pattern)):
            shutil.rmtree(folder, ignore_errors=True)


def tenths_of_mib(size):
    """What the page shows for a size in bytes: whole KiB, then MB of 1024 KiB, truncated."""
    return (size // 1024) * 10 // 1024 / 10


class InstallingPageTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-installing-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        raw = os.path.join(cls.tmp, "raw.exe")
        shutil.copyfile(phwine.tool(SIM), raw)
        with open(raw, "ab") as f:  # padding after the program, covered by the signature
            block = bytes(range(256)) * 4096
            for _ in range(8):
                f.write(block)
        cls.large = pki.sign(raw, os.path.join(cls.tmp, "large.exe"), "good", cls.pki_dir)
        cls.size = os.path.getsize(cls.large)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def wait_download(self, w):
        """Until bytes have arrived: the worker is in the transfer."""
        w.program.wait_line("Progress value: 1\n", 60)

    def test_stages_in_order_and_the_numbers_agree_with_the_bytes_sent(self):
        paced = routes({"body_file": self.large, "chunk": 65536, "delay": 0.04})
        # The check waits a while for the CRL: a reader that reads each text after its event,
        # as screen readers do, has time to read the short verifying stage too.
        clear_revocation_answers()
        paced[pki.CRL_PATH] = dict(pki.crl_route(self.pki_dir), stall_before_headers=True,
                                   stall_seconds=5)
        with VendorSim(self.pki_dir, paced, port=PORT) as server, phwine.dpi(96), \
                Wizard.start(96, extra_env=self.env) as w, sr.Events() as events:
            hwnd = w.window().hwnd
            sr.tree(hwnd)  # the wizard raises its events once a screen reader has asked
            # The reader's first event takes it a while in a fresh prefix: the download starts
            # once it has read one (the agreement box's).
            w.click(wizard.CHK_AGREE)
            events.wait(lambda e: e.event == "statechange" and e.role == sr.ROLE_CHECK, hwnd, 60)
            w.click(wizard.BTN_ACTION)
            w.rest_pointer()
            deadline = time.monotonic() + 180
            while not self.started():
                self.assertTrue(w.program.running(), w.lines())
                self.assertLess(time.monotonic(), deadline, w.lines())
                time.sleep(0.2)
            wizard.wait_installing_text(hwnd, lambda t: t == wizard.SETUP_RUNNING, 20)
            time.sleep(0.5)
            texts = [e.name for e in events.events(hwnd)
                     if e.event == "namechange" and e.role == sr.ROLE_STATIC and e.name and
                     e.name.startswith("正在")]
            sent = sum(r.get("sent", 0) for r in server.requests_for(SETUP_PATH, "GET"))
        # Repeats collapse: a reader may see one text twice.
        stages = []
        for text in texts:
            kind = "downloading" if text.startswith("正在下载") else text
            if not stages or stages[-1] != kind:
                stages.append(kind)
        self.assertEqual(stages, [wizard.CONNECTING, "downloading", wizard.VERIFYING,
                                  wizard.SETUP_RUNNING], texts)
        downloads = [DOWNLOAD.match(t) for t in texts if t.startswith("正在下载")]
        self.assertTrue(all(downloads), texts)
        self.assertGreaterEqual(len(downloads), 3, texts)
        received = [float(m.group(1)) for m in downloads]
        self.assertEqual(received, sorted(received), texts)
        for m in downloads:
            self.assertEqual(float(m.group(2)), tenths_of_mib(self.size), texts)
        self.assertEqual(sent, self.size)
        self.assertLessEqual(received[-1], tenths_of_mib(sent))
        # Once the reports span a second, the rate and the time left are shown.
        self.assertTrue(any(m.group(3) for m in downloads), texts)
        self.assertTrue(any("剩余约" in t for t in texts), texts)

    def press_on(self, window, key):
        """A key on a window: the pointer rests on it, where the keys go."""
        phwine.move(window.x + 5, window.y + 5)
        time.sleep(0.3)
        phwine.key(key)

    def ask(self, w, how, dialog):
        """Opens the installing page's question by its close icon or by Escape."""
        if how == "click":
            w.click(wizard.BTN_CLOSE_INSTALLING)
        else:
            self.press_on(w.window(), "Escape")
        return phwine.wait_window(*dialog, timeout=20)

    def test_close_icon_asks_in_the_words_of_each_stage(self):
        # stage, dialog, its words, its buttons (the primary one leaves), the server's route
        cases = [
            ("download", wizard.CLOSE_DOWNLOADING,
             ["提示", "安装尚未完成，确定要退出安装吗？", "已下载的部分会保留，下次安装时接着下载。"],
             ["退出", "继续安装"], {"body_file": self.large, "chunk": 65536, "delay": 0.5}),
            ("full setup", wizard.CLOSE_SETUP_RUNNING,
             ["提示", "安装正在进行，关闭窗口不会停止安装。",
              "安装会在后台继续完成，关闭后此处不再显示结果。"],
             ["关闭窗口", "继续等待"], {"body_file": self.large}),
        ]
        for stage, dialog, texts, buttons, route in cases:
            with self.subTest(stage):
                self.setUp()
                if stage == "full setup":
                    # The setup runs on for a while after it started, then ends by itself.
                    with open(os.path.join(self.tmp, "sim.cfg"), "w") as f:
                        f.write("progress =\nfinish = false\nfind_timeout_ms = 0\n"
                                "wait_ms = 40000\n")
                with VendorSim(self.pki_dir, routes(route), port=PORT), phwine.dpi(96), \
                        Wizard.start(96, extra_env=self.env) as w:
                    hwnd = w.window().hwnd
                    self.install(w)
                    if stage == "download":
                        self.wait_download(w)
                    else:
                        wizard.wait_installing_text(hwnd, lambda t: t == wizard.SETUP_RUNNING, 180)
                    # Enter and Escape keep the window; so does the second button.
                    for how, answer in (("click", "Return"), ("Escape", "Escape"),
                                        ("click", "keep")):
                        with self.subTest(stage=stage, ask=how, answer=answer):
                            shown = self.ask(w, how, dialog)
                            self.assertEqual(wizard.dialog_words(shown.hwnd), (texts, buttons))
                            phwine.screenshot("question-%s" % stage.replace(" ", "-"))
                            self.assertFalse(w.window().enabled)
                            if answer == "keep":
                                w.click(wizard.CLOSE_KEEP, window=dialog, scale=100)
                            else:
                                self.press_on(shown, answer)
                            self.assertTrue(phwine.wait_gone(*dialog, timeout=10))
                            time.sleep(0.5)
                            self.assertTrue(w.program.running())
                            label = wizard.installing_page(hwnd)["label"][0]
                            self.assertTrue(label.startswith(("正在下载", "正在连接"))
                                            if stage == "download" else
                                            label == wizard.SETUP_RUNNING, label)
                    # The primary button leaves: the program ends with 0.
                    self.ask(w, "click", dialog)
                    w.click(wizard.CLOSE_LEAVE, window=dialog, scale=100)
                    self.assertEqual(w.wait_exit(30), 0)
                if stage == "download":
                    # What arrived stays for the next run; nothing was started.
                    kept = sum(os.path.getsize(p) for p in cache_files())
                    self.assertGreater(kept, 0)
                    self.assertLess(kept, self.size)
                    self.assertEqual(self.started(), [])
                else:
                    # The setup was not told anything and runs on to its own end.
                    self.assertEqual(len(self.started()), 1)
                    events = [e["event"] for e in wizard.read_events(self.log)]
                    self.assertNotIn("received", events)
                    self.assertNotIn("timeout", events, "still running when the wizard ended")
                    deadline = time.monotonic() + 90
                    while "timeout" not in events:
                        self.assertLess(time.monotonic(), deadline, events)
                        time.sleep(0.5)
                        events = [e["event"] for e in wizard.read_events(self.log)]
                    self.assertNotIn("received", events)

    def test_close_icon_closes_at_once_after_a_failure(self):
        # No server: the failure shows after the retries.
        with phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w:
            self.install(w)
            page = wizard.wait_installing_text(
                w.window().hwnd, lambda t: t == "无法连接到服务器，请检查网络后重试", 120)
            self.assertTrue(page["close"][1])
            w.click(wizard.BTN_CLOSE_INSTALLING)
            self.assertEqual(w.wait_exit(15), 0)
            self.assertIsNone(phwine.find_window(*wizard.HINT))


if __name__ == "__main__":
    unittest.main()
