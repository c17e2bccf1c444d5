"""Folders typed near the path limit: the folder the install button makes is the one handed on
to the full setup (/directory=), whole, with the real program, the simulator and a signed
full-setup simulator that records its command line."""

import os
import re
import shutil
import tempfile
import time
import unittest

import phwine
import pki
import wizard
from vendorsim import VendorSim
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
PORT = phwine.server_port()
EDIT_PATH = (282, 441)  # the path edit, on the unfolded panel
BASE = "C:\\ph-long"
DEFAULT = "C:\\Program Files\\Pixelharbour"


def typed_folder(length, with_product_folder):
    """An absolute folder of exactly `length` characters under BASE, in components of at most
    100 characters, ending in "\\Pixelharbour" when asked."""
    tail = "\\Pixelharbour" if with_product_folder else ""
    path = BASE
    while len(path) + len(tail) < length:
        room = length - len(tail) - len(path) - 1
        path += "\\" + "d" * min(100, room) if room > 0 else "\\"
    path += tail
    assert len(path) == length and not path.endswith("\\"), (len(path), path)
    return path


def host_folder(windows_path):
    return os.path.join(phwine.env()["WINEPREFIX"], "drive_c",
                        *windows_path[3:].split("\\"))


class FolderHandOffTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-folder-hand-off-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        cls.good = pki.sign(phwine.tool(SIM), os.path.join(cls.tmp, "good.exe"), "good",
                            cls.pki_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def passed_on(self, w):
        deadline = time.monotonic() + 120
        while not self.started():
            self.assertTrue(w.program.running(), w.lines())
            self.assertLess(time.monotonic(), deadline, w.lines())
            time.sleep(0.2)
        command = self.started()[0]["cmdline"]
        match = re.search(r' /directory="([^"]*)"$', command)
        self.assertIsNotNone(match, command)
        return match.group(1)

    def test_typed_folders_near_the_limit_are_handed_on_whole(self):
        cases = [
            # typed length, typed with "\Pixelharbour", the folder expected to be made
            (240, False, lambda t: t + "\\Pixelharbour"),  # 253
            (250, True, lambda t: t),
            (259, True, lambda t: t),
            # 259 + "\Pixelharbour" is past what a folder may be: the default is made instead
            (259, False, lambda t: DEFAULT),
        ]
        for length, product, expected in cases:
            with self.subTest(length=length, product_folder=product):
                self.setUp()
                shutil.rmtree(host_folder(BASE + "\\"), ignore_errors=True)
                typed = typed_folder(length, product)
                made = expected(typed)
                with VendorSim(self.pki_dir, fullsetup=self.good, port=PORT), \
                        phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w:
                    w.click(wizard.BTN_CUSTOM_INSTALL)
                    w.wait_rect(lambda r: r.height == 560)
                    w.click(EDIT_PATH)
                    phwine.key("End", "shift+Home", "BackSpace")
                    phwine.type_text(typed)
                    w.click(wizard.CHK_AGREE)
                    w.click(wizard.BTN_ACTION)
                    w.rest_pointer()
                    directory = self.passed_on(w)
                    lines = w.lines()
                # The resolution read the whole typed text (its trace line is cut at 255).
                typed_lines = [l for l in lines if l.startswith("[DEBUG] 用户输入路径: ")]
                self.assertTrue(typed_lines and typed.startswith(
                    typed_lines[0][len("[DEBUG] 用户输入路径: "):].rstrip("\n")), typed_lines)
                self.assertEqual(directory, made, lines)
                self.assertTrue(os.path.isdir(host_folder(made)), made)
                if made != DEFAULT:
                    self.assertEqual(len(directory), len(made))


if __name__ == "__main__":
    unittest.main()
