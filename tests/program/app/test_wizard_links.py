"""Both agreement links of the options page open the one agreement address in the browser (here
a recorder registered for https), and the failure line's link opens the vendor's site, each
started by the desktop's shell rather than by the elevated wizard (without that shell, the link
starts nothing: tests/wine/app/unelevated_open_test.cpp); clicks on the option boxes only toggle
them."""

import os
import shutil
import tempfile
import time
import unittest

import phwine
import pki
import wizard
from vendorsim import VendorSim
from wizard import Wizard

PROBE = "tests/wine/app/app_probe.exe"
# Wine's HKEY_CLASSES_ROOT does not look at HKCU\Software\Classes: the machine's handler is
# replaced for the test and put back from an export afterwards.
HTTPS_COMMAND = r"HKLM\Software\Classes\https\shell\open\command"
ADDRESS = "https://localhost:%d/useragreement.html" % phwine.server_port()
SITE = "https://localhost:%d/" % phwine.server_port()
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
NO_SHELL_LINE = "OpenUnelevated: No desktop shell to open the link as the user"


class WizardLinksTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="app-links-")
        self.record = os.path.join(self.tmp, "opened.txt")
        self.saved = os.path.join(self.tmp, "https-handler.reg")
        result = phwine.wine("reg", "export", HTTPS_COMMAND, phwine.winpath(self.saved), "/y")
        self.assertEqual(result.returncode, 0, result.stderr)

    def tearDown(self):
        phwine.wine("reg", "import", phwine.winpath(self.saved))
        shutil.rmtree(self.tmp, ignore_errors=True)

    def opened(self, count, timeout=30, trace=list):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(self.record):
                with open(self.record, encoding="utf-8") as f:
                    lines = f.read().splitlines()
                if len(lines) >= count:
                    return lines
            time.sleep(0.2)
        raise AssertionError("the browser was not started %d times; the wizard's trace: %r"
                             % (count, trace()))

    def register_recorder(self):
        probe = phwine.tool(PROBE)
        command = '"%s" record "%s" "%%1"' % (phwine.winpath(probe), phwine.winpath(self.record))
        result = phwine.wine("reg", "add", HTTPS_COMMAND, "/ve", "/d", command, "/f",
                             locale=phwine.ARGS_LOCALE)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_every_link_opens_its_page_through_the_desktop_shell(self):
        self.register_recorder()
        pki_dir = pki.build_pki(phwine.build_dir())
        # The setup is missing on the server: the failure line and its link show at once.
        missing = {"/pixelharbour_version.json": {"status": 404, "body": "missing\n"},
                   SETUP_PATH: {"status": 404, "body": "missing\n"}}
        # (link, where it is, the page it shows on, the address opened)
        links = [
            ("用户协议", (163, 371), "options", ADDRESS),
            ("隐私政策", (243, 371), "options", ADDRESS),
            ("前往官网下载", wizard.LINK_OFFICIAL_SITE, "failure", SITE),
        ]
        expected = []
        with VendorSim(pki_dir, missing, port=phwine.server_port()), phwine.dpi(96), \
                Wizard.start(96) as w:
            # The window settles (first DPI step, shadow) before it is clicked.
            w.rest_pointer()
            time.sleep(0.5)
            for name, where, page, address in links:
                with self.subTest(name):
                    if page == "failure" and not wizard.failure_shown(
                            wizard.installing_page(w.window().hwnd)):
                        w.click(wizard.CHK_AGREE)
                        w.click(wizard.BTN_ACTION)
                        w.rest_pointer()
                        shown = wizard.wait_failure(w.window().hwnd, 120)
                        self.assertEqual(shown["site"], (name, True))
                        time.sleep(0.5)
                    w.click(where)
                    # Wine gives the wizard an elevated token with a linked one, as UAC does:
                    # the recorder is started by Explorer, not as the wizard's child.
                    expected.append(address + "\texplorer.exe")
                    self.assertEqual(self.opened(len(expected), trace=w.lines), expected)
            self.assertTrue(w.program.running())
            self.assertFalse([l for l in w.lines() if l.startswith("OpenUnelevated")])

    def test_option_boxes_only_toggle(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == 560)
            before = w.window()
            boxes = (wizard.CHK_DESKTOP, wizard.CHK_TASKBAR, wizard.CHK_STARTMENU,
                     wizard.CHK_EXPERIENCE)
            w.rest_pointer()
            time.sleep(0.3)
            ticked = [w.pixel(phwine.screenshot("boxes-ticked"), b) for b in boxes]
            for box in boxes:
                w.click(box)
            w.rest_pointer()
            time.sleep(0.3)
            cleared = [w.pixel(phwine.screenshot("boxes-cleared"), b) for b in boxes]
            for a, b in zip(ticked, cleared):
                self.assertFalse(phwine.near(a, b, 30), (a, b))
            self.assertEqual(w.window(), before)
            self.assertFalse(phwine.find_window(*wizard.WARNING))
            self.assertEqual([l for l in w.lines() if not l.startswith(("[DEBUG]", "setDPI"))], [])


if __name__ == "__main__":
    unittest.main()
