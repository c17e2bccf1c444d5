"""The hand-off to the full setup, with the real program, the vendor-server simulator and a
really signed full-setup simulator: the program started is the verified launch copy, made and
checked by the worker while the wizard keeps answering, and a WM_DOWNLOAD_COMPLETE that some
other program posts with a made-up payload is ignored."""

import glob
import os
import shutil
import tempfile
import time
import unittest

import phwine
from eventlog import read_events
import pki
import wizard
from vendorsim import VendorSim
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
PORT = phwine.server_port()  # the build's PIXELHARBOUR_SERVER
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
WM_DOWNLOAD_COMPLETE = 2027
LAUNCH_COPY = (r"(?i)^C:\\windows\\temp\\Pixelharbour-\{[0-9A-F-]{36}\}\\"
               r"pixelharbour-1\.2\.0\.1-official-setup\.exe$")
# Values another program could post as lParam: null, small numbers, a pattern, all ones, the
# program's image base, a heap-looking address.
FOREIGN_PAYLOADS = (0, 1, 0x41414141, 0xFFFFFFFF, 0x00400000, 0x00520000)


class WizardHandOffTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-hand-off-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        small = pki.sign(phwine.tool(SIM), os.path.join(cls.tmp, "small.exe"), "good", cls.pki_dir)
        raw = os.path.join(cls.tmp, "raw.exe")
        shutil.copyfile(phwine.tool(SIM), raw)
        with open(raw, "ab") as f:  # padding after the program, covered by the signature
            block = bytes(range(256)) * 4096
            for _ in range(200):
                f.write(block)
        large = pki.sign(raw, os.path.join(cls.tmp, "large.exe"), "good", cls.pki_dir)
        cls.setups = {"small": small, "large": large}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        prefix = phwine.env()["WINEPREFIX"]
        for cache in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData",
                                            "Roaming", "Northquarry")):
            shutil.rmtree(cache, ignore_errors=True)

    def install(self, setup, foreign):
        log = os.path.join(self.tmp, "sim.jsonl")
        if os.path.exists(log):
            os.unlink(log)
        config = os.path.join(self.tmp, "sim.cfg")
        with open(config, "w") as f:
            f.write("progress =\nfinish = false\nfind_timeout_ms = 0\nwait_ms = 0\n")
        env = {"PH_FULLSETUP_LOG": phwine.winpath(log), "PH_FULLSETUP_CONFIG": phwine.winpath(config)}
        with VendorSim(self.pki_dir, fullsetup=setup, port=PORT) as server, \
                phwine.dpi(96), Wizard.start(96, extra_env=env) as w:
            for value in foreign:
                self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, WM_DOWNLOAD_COMPLETE, 0,
                                            value))
            with phwine.pinging(wizard.CLASS, wizard.TITLE, 5000) as ping:
                w.click(wizard.CHK_AGREE)
                w.click(wizard.BTN_ACTION)
                deadline = time.monotonic() + 240
                while not any(e["event"] == "start" for e in read_events(log)):
                    self.assertTrue(w.program.running(), w.lines())
                    self.assertLess(time.monotonic(), deadline, w.lines())
                    time.sleep(0.2)
            self.assertTrue(w.program.running())
            # The CRL that the system fetches for the signature check is not the program's.
            requests = [(r["method"], r["path"]) for r in server.requests()
                        if "method" in r and r["path"] != pki.CRL_PATH]
        start = [e for e in read_events(log) if e["event"] == "start"]
        return start, ping, requests

    def test_hand_off_table(self):
        cases = [
            # name, setup served, payloads posted by another program before the install
            ("foreign payloads, then the real one", "small", FOREIGN_PAYLOADS),
            ("a large setup checked and copied", "large", ()),
        ]
        for name, setup, foreign in cases:
            with self.subTest(name):
                start, ping, requests = self.install(self.setups[setup], foreign)
                self.assertEqual(requests, [("GET", "/pixelharbour_version.json"),
                                            ("HEAD", SETUP_PATH), ("GET", SETUP_PATH)])
                # Started once, from the launch copy, never from the user-writable cache.
                self.assertEqual(len(start), 1, start)
                program = start[0]["cmdline"].partition('" ')[0].lstrip('"')
                self.assertRegex(program, LAUNCH_COPY)
                # The wizard answered every message while the worker checked and copied.
                self.assertGreater(ping["answered"], 0, ping)
                self.assertEqual(ping["unanswered"], 0, ping)


if __name__ == "__main__":
    unittest.main()
