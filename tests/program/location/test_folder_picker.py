"""The install folder picker (BrowseInstallFolder) in the real Common Item Dialog under Wine:
a probe opens it in a start folder, xdotool picks a folder or cancels, the probe prints the
text that would go into the path edit."""

import os
import shutil
import subprocess
import time
import unittest

BUILD_DIR = os.environ["PH_BUILD_DIR"]
SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RUN = os.path.join(SOURCE_DIR, "tools", "wine", "run")
PROBE = os.path.join(BUILD_DIR, "tests", "program", "location", "location_picker_probe.exe")
# The dialog's title follows the prefix's language.
TITLES = ("Select Folder", "选择文件夹")
# The file-name edit, relative to the dialog's top left corner (770 x 525 at 96 DPI).
NAME_EDIT = (496, 479)


def ensure_environment():
    subprocess.run([os.path.join(SOURCE_DIR, "tools", "wine", "env-setup"), BUILD_DIR],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(BUILD_DIR, "wine-env", "display")) as f:
        return f.read().strip()


DISPLAY = ensure_environment()
DRIVE_C = os.path.join(BUILD_DIR, "wineprefix", "drive_c")


def xdotool(*args):
    env = dict(os.environ, DISPLAY=DISPLAY)
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)


def wait_for_dialog(timeout=30):
    # Titles are compared here: xdotool's own pattern match misses non-ASCII names.
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for window in xdotool("search", "--name", ".").stdout.split():
            if xdotool("getwindowname", window).stdout.strip() in TITLES:
                return window
        time.sleep(0.2)
    raise AssertionError("the folder dialog did not open")


class Picker:
    """One run of the probe with its dialog."""

    def __init__(self, start_folder):
        self.process = subprocess.Popen([RUN, BUILD_DIR, PROBE, start_folder], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, encoding="utf-8")
        try:
            self.window = wait_for_dialog()
        except AssertionError:
            self.process.kill()
            self.process.communicate()
            raise
        # Wine runs the program in a process of its own; the dialog's window names it.
        self.pid = xdotool("getwindowpid", self.window).stdout.strip()
        time.sleep(0.5)  # the dialog fills its view after it shows

    def pick(self, typed):
        # Keys go to the window under the pointer: click into the file-name edit, then type.
        xdotool("mousemove", "--window", self.window, str(NAME_EDIT[0]), str(NAME_EDIT[1]), "click", "1")
        time.sleep(0.2)
        xdotool("type", "--delay", "20", typed)
        xdotool("key", "Return")
        return self.result()

    def cancel(self):
        xdotool("mousemove", "--window", self.window, str(NAME_EDIT[0]), str(NAME_EDIT[1]))
        xdotool("key", "Escape")
        return self.result()

    def result(self):
        try:
            out, _ = self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            if self.pid.isdigit():
                subprocess.run(["kill", self.pid])
            self.process.kill()
            self.process.communicate()
            raise AssertionError("the dialog did not close")
        lines = [line for line in out.splitlines() if line.startswith("result")]
        self.assert_one(lines)
        return None if lines[0] == "result-none" else lines[0][len("result="):]

    @staticmethod
    def assert_one(lines):
        if len(lines) != 1:
            raise AssertionError("probe printed %r" % lines)


class FolderPickerTest(unittest.TestCase):
    def setUp(self):
        self.scratch = os.path.join(DRIVE_C, "ph-picker-%d" % os.getpid())
        os.makedirs(os.path.join(self.scratch, "Pixelharbour"), exist_ok=True)
        self.scratch_win = "C:\\" + os.path.basename(self.scratch)

    def tearDown(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def test_opens_in_the_start_folder_and_appends_the_product_folder(self):
        # A name relative to the opened folder proves where the dialog opened.
        self.assertEqual(Picker("C:\\windows\\system32").pick("wbem"),
                         "C:\\windows\\system32\\wbem\\Pixelharbour")

    def test_default_start_folder_is_program_files(self):
        self.assertEqual(Picker("C:\\Program Files\\").pick("Common Files"),
                         "C:\\Program Files\\Common Files\\Pixelharbour")

    def test_drive_root_gets_no_doubled_backslash(self):
        self.assertEqual(Picker("C:\\windows").pick("C:\\"), "C:\\Pixelharbour")

    def test_folder_already_named_pixelharbour_still_gets_it(self):
        picked = self.scratch_win + "\\Pixelharbour"
        self.assertEqual(Picker("C:\\windows").pick(picked), picked + "\\Pixelharbour")

    def test_missing_start_folder_still_opens_the_dialog(self):
        missing = self.scratch_win + "\\not-yet\\Pixelharbour"
        self.assertEqual(Picker(missing).pick(self.scratch_win), self.scratch_win + "\\Pixelharbour")

    def test_cancel_gives_nothing(self):
        self.assertIsNone(Picker("C:\\windows").cancel())


if __name__ == "__main__":
    unittest.main(verbosity=2)
