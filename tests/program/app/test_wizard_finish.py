"""The install pipeline's messages at the wizard: progress, the finished page, and the finished
page's buttons answering the full setup (here the full-setup simulator) before the stub quits."""

import os
import shutil
import tempfile
import time
import unittest

import phwine
from eventlog import read_events, wait_event
import wizard
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"


def finished_page_shown(w, name):
    image = phwine.load_png(phwine.screenshot(name))
    win = w.window()
    at = lambda x, y: image.pixel(win.x + phwine.scale(x, w.scale), win.y + phwine.scale(y, w.scale))
    # White where the installing page has its banner, the blue button, and no agreement line.
    return (phwine.near(at(20, 20), (255, 255, 255), 4) and
            phwine.near(at(240, 273), (0x1C, 0x91, 0xFF), 24) and
            not wizard.ink(image, win.x + 20, win.y + 355, win.x + 300, win.y + 385))


class WizardFinishTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="app-finish-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def answer_with(self, button):
        log = os.path.join(self.tmp, "sim-%d.jsonl" % button[0])
        config = os.path.join(self.tmp, "sim.cfg")
        with open(config, "w") as f:
            f.write("progress = 55, 80, 100\ninterval_ms = 50\nfinish = true\nwait_ms = 60000\n")
        env = {"PH_FULLSETUP_LOG": phwine.winpath(log), "PH_FULLSETUP_CONFIG": phwine.winpath(config)}
        with phwine.dpi(96), Wizard.start(96) as w:
            sim = phwine.start(phwine.tool(SIM), "/silent", extra_env=env)
            try:
                wait_event(log, "finished")
                time.sleep(0.5)
                self.assertTrue(finished_page_shown(w, "finished-%d" % button[0]))
                self.assertEqual([l for l in w.lines() if l.startswith("Progress value")],
                                 ["Progress value: 55\n", "Progress value: 80\n",
                                  "Progress value: 100\n"])
                w.click(button)
                self.assertEqual(w.wait_exit(30), 0)
                self.assertEqual(sim.wait(60), 0)
            finally:
                sim.kill()
        return [e for e in read_events(log) if e["event"] == "received"]

    def test_use_now_tells_the_full_setup_3026(self):
        received = self.answer_with(wizard.BTN_USE)
        self.assertEqual([e["message"] for e in received], [wizard.WM_SETUP_USE_NOW])

    def test_the_close_icon_tells_the_full_setup_3027(self):
        received = self.answer_with(wizard.BTN_CLOSE_SUCCESS)
        self.assertEqual([e["message"] for e in received], [wizard.WM_SETUP_CLOSE])

    def test_without_a_full_setup_each_button_still_ends_the_stub(self):
        for button in (wizard.BTN_USE, wizard.BTN_CLOSE_SUCCESS):
            with self.subTest(button=button), phwine.dpi(96), Wizard.start(96) as w:
                self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_INSTALL_FINISHED))
                time.sleep(0.5)
                self.assertTrue(finished_page_shown(w, "finished-alone"))
                w.click(button)
                self.assertEqual(w.wait_exit(30), 0)

    def test_progress_moves_the_bar_only_within_its_range(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            # Reach the installing page; with no vendor server the pipeline stops quietly there.
            w.click(wizard.CHK_AGREE)
            w.click(wizard.BTN_ACTION)
            w.program.wait_line(lambda l: l.startswith("FetchJsonThread:") or
                                l.startswith("DownloadThread:"), 60)

            def bar(name):
                image = phwine.load_png(phwine.screenshot(name))
                win = w.window()
                return [image.pixel(win.x + x, win.y + 346) for x in (60, 200, 400, 540)]

            empty = bar("progress-0")
            for value, name in ((37, "progress-37"), (150, "progress-150"), (-1, "progress-minus1")):
                self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_INSTALL_PROGRESS,
                                            value & 0xFFFFFFFF))
                w.program.wait_line("Progress value: %d\n" % value, 20)
                time.sleep(0.3)
                shown = bar(name)
                # 37 % fills the first two probes (60 and 200 of 40..560), not the others; 150
                # and -1 leave the bar as it was.
                self.assertNotEqual(shown[:2], empty[:2])
                self.assertEqual(shown[2:], empty[2:])
            self.assertTrue(w.program.running())


if __name__ == "__main__":
    unittest.main()
