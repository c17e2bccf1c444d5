"""One whole installation against the vendor-server simulator: the install button, the download
of the signed full-setup simulator, its start with the user's choices, its progress and finish,
and the answer of the finished page."""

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
# The program is built against https://localhost:<port> (the tree's PIXELHARBOUR_SERVER).
PORT = phwine.server_port()


class WizardFullInstallTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="app-install-")
        prefix = phwine.env()["WINEPREFIX"]
        # No earlier download to reuse: the download itself is part of the test.
        for cache in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData",
                                            "Roaming", "Northquarry")):
            shutil.rmtree(cache, ignore_errors=True)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_the_full_setup_gets_the_choices_and_the_answer(self):
        pki_dir = pki.build_pki(phwine.build_dir())
        signed = pki.sign(phwine.tool(SIM), os.path.join(self.tmp, "setup.exe"), "good", pki_dir)
        log = os.path.join(self.tmp, "sim.jsonl")
        config = os.path.join(self.tmp, "sim.cfg")
        with open(config, "w") as f:
            f.write("progress = 60, 100\ninterval_ms = 100\nfinish = true\nwait_ms = 60000\n")
        # The stub hands its environment on to the full setup it starts.
        env = {"PH_FULLSETUP_LOG": phwine.winpath(log), "PH_FULLSETUP_CONFIG": phwine.winpath(config)}
        server = VendorSim(pki_dir, fullsetup=signed, port=PORT).__enter__()
        try:
            with phwine.dpi(96), Wizard.start(96, extra_env=env) as w:
                w.click(wizard.BTN_CUSTOM_INSTALL)
                w.wait_rect(lambda r: r.height == 560)
                w.click(wizard.CHK_TASKBAR)
                w.click(wizard.CHK_EXPERIENCE)
                w.click(wizard.CHK_AGREE)
                w.click(wizard.BTN_ACTION)
                w.program.wait_line("Progress value: 100\n", 120)
                deadline = time.monotonic() + 30
                while not any(e["event"] == "finished" for e in read_events(log)):
                    self.assertLess(time.monotonic(), deadline, read_events(log))
                    time.sleep(0.2)
                time.sleep(0.5)
                w.click(wizard.BTN_USE)
                self.assertEqual(w.wait_exit(30), 0)
                progress = [int(l.split(":")[1]) for l in w.lines() if l.startswith("Progress value")]
        finally:
            server.__exit__(None, None, None)

        # The download fills the first half, the full setup the rest.
        self.assertEqual(progress[-3:], [50, 60, 100])
        self.assertEqual(progress, sorted(progress))
        deadline = time.monotonic() + 30
        while not any(e["event"] == "exit" for e in read_events(log)):
            self.assertLess(time.monotonic(), deadline, read_events(log))
            time.sleep(0.2)
        events = read_events(log)
        self.assertIn('/silent /desktop=true /taskbar=false /startmenu=true /agree=false '
                      '/directory="C:\\Program Files (x86)\\Pixelharbour"', events[0]["cmdline"])
        self.assertEqual([e["message"] for e in events if e["event"] == "received"],
                         [wizard.WM_SETUP_USE_NOW])


if __name__ == "__main__":
    unittest.main()
