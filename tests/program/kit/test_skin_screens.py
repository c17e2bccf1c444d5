"""Screenshots of the real skin drawn by the kit: the three wizard pages (the options page also
unfolded) and the prompt dialogs at 100, 150 and 200 %, each checked by pixel probes at the
places that the layouts give, and kept in <build>/artifacts/screens/."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import phwine

BUILD_DIR = os.environ["PH_BUILD_DIR"]
SOURCE_DIR = os.environ.get("PH_SOURCE_DIR", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..")))
RUN = os.path.join(SOURCE_DIR, "tools", "wine", "run")
SKINVIEW = os.path.join(BUILD_DIR, "tools", "skinview", "skinview.exe")
SKIN_ZIP = os.path.join(BUILD_DIR, "skin", "skin.zip")
SCREENS = os.path.join(BUILD_DIR, "artifacts", "screens")

BLUE = (0x1C, 0x91, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF)
DIVIDER = (0xD8, 0xD8, 0xD8)


def display():
    with open(os.path.join(BUILD_DIR, "wine-env", "env.sh")) as env:
        for line in env:
            if line.startswith("export DISPLAY="):
                return line.split("=", 1)[1].strip().strip("'")
    raise RuntimeError("no DISPLAY in the wine environment")


def scaled(v, scale):
    """The kit's scaling: v x s / 100, halves away from zero, never 0 for v != 0."""
    if v == 0:
        return 0
    r = int(abs(v) * scale / 100 + 0.5)
    return max(r, 1) * (1 if v > 0 else -1)


class Shot:
    """One screenshot of a window, probed in logical pixels of the layout."""

    def __init__(self, pixels, scale):
        self.pixels = pixels
        self.scale = scale

    def at(self, x, y):
        return self.pixels[(scaled(x, self.scale), scaled(y, self.scale))][:3]

    def box(self, x, y, w, h):
        """Every pixel of a logical rectangle."""
        l, t = scaled(x, self.scale), scaled(y, self.scale)
        r, b = l + scaled(w, self.scale), t + scaled(h, self.scale)
        return [self.pixels[(px, py)][:3] for px in range(l, r) for py in range(t, b)]


def near(a, b, tolerance=8):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class SkinScreens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for path in (SKINVIEW, SKIN_ZIP):
            if not os.path.isfile(path):
                raise unittest.SkipTest("%s is not built" % path)
        os.makedirs(SCREENS, exist_ok=True)
        cls.env = dict(os.environ, DISPLAY=display())
        from PIL import Image  # python3-pil
        cls.Image = Image

    def shoot(self, name, layout, dpi, *extra):
        ready = tempfile.NamedTemporaryFile(suffix=".txt", delete=False).name
        os.unlink(ready)
        # The pointer stays away from every control: no hot states in the pictures.
        subprocess.run(["xdotool", "mousemove", "1270", "1015"], env=self.env, check=True)
        process = subprocess.Popen([RUN, BUILD_DIR, SKINVIEW, phwine.winpath(SKIN_ZIP), layout, str(dpi),
                                    "--at", "40,40", "--ready", phwine.winpath(ready), *extra],
                                   env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            for _ in range(300):
                if os.path.exists(ready) and os.path.getsize(ready) > 0:
                    break
                if process.poll() is not None:
                    self.fail("skinview ended with %s" % process.returncode)
                time.sleep(0.1)
            else:
                self.fail("skinview showed no window")
            time.sleep(0.7)  # let the X server show what was painted
            with open(ready) as f:
                left, top, right, bottom = (int(v) for v in f.read().split())
            full = os.path.join(SCREENS, "_root.png")
            subprocess.run(["import", "-window", "root", full], env=self.env, check=True)
            image = self.Image.open(full).convert("RGB").crop((left, top, right, bottom))
            image.save(os.path.join(SCREENS, name + ".png"))
            os.unlink(full)
            return Shot(image.load(), dpi * 100 // 96), image.size
        finally:
            process.kill()
            process.wait()
            if os.path.exists(ready):
                os.unlink(ready)

    def assertColour(self, shot, x, y, colour, tolerance=8):
        got = shot.at(x, y)
        self.assertTrue(near(got, colour, tolerance), "(%d,%d) is %s, not %s" % (x, y, got, colour))

    def assertTextIn(self, shot, rect, colour, tolerance=40):
        """Some pixel of the text's colour lies in the rectangle."""
        self.assertTrue(any(near(p, colour, tolerance) for p in shot.box(*rect)),
                        "no %s text in %s" % (colour, rect))

    def assertImageIn(self, shot, rect):
        """The rectangle shows a drawing: neither the page's white nor uniform."""
        pixels = shot.box(*rect)
        self.assertGreater(len(set(pixels)), 10, "flat area %s" % (rect,))
        self.assertGreater(sum(1 for p in pixels if p != WHITE), len(pixels) // 4)

    def test_wizard_pages(self):
        for dpi in (96, 144, 192):
            scale = dpi * 100 // 96
            with self.subTest(page="options", dpi=dpi):
                shot, size = self.shoot("wizard-options-%d" % scale, "installDlg.xml", dpi)
                self.assertEqual(size, (scaled(600, scale), scaled(400, scale)))
                self.assertColour(shot, 10, 10, WHITE)
                self.assertColour(shot, 224, 256, BLUE)                  # btnAction fill
                self.assertTextIn(shot, (218, 251, 164, 46), WHITE)      # its text
                self.assertTextIn(shot, (252, 188, 96, 26), (0x33, 0x33, 0x33))
                self.assertImageIn(shot, (270, 90, 60, 60))              # the logo
                self.assertTextIn(shot, (46, 363, 90, 14), (0x33, 0x33, 0x33))
                self.assertTextIn(shot, (23, 363, 16, 16), (0x33, 0x33, 0x33))  # chkAgree ring
            with self.subTest(page="options unfolded", dpi=dpi):
                shot, size = self.shoot("wizard-options-unfolded-%d" % scale, "installDlg.xml", dpi,
                                        "--unfold")
                self.assertEqual(size[1], int(scale / 100 * 560))
                self.assertColour(shot, 300, 400, DIVIDER)               # divider line
                self.assertColour(shot, 460, 441, (0xF6, 0xF8, 0xF9))    # the edit's fill
                self.assertColour(shot, 92, 426, DIVIDER)                # and its border
                self.assertTextIn(shot, (100, 430, 200, 22), (0x4D, 0x4D, 0x4D))
                self.assertColour(shot, 496, 432, BLUE)                  # btnBrowse
                self.assertTextIn(shot, (92, 478, 16, 16), (0x23, 0x93, 0xFF), 30)  # ticked box
                self.assertTextIn(shot, (482, 360, 89, 17), (0x3E, 0xA8, 0xFF), 30)  # Group_hov
            with self.subTest(page="installing", dpi=dpi):
                shot, _ = self.shoot("wizard-installing-%d" % scale, "installDlg.xml", dpi,
                                     "--page", "1")
                self.assertImageIn(shot, (0, 0, 600, 292))               # the banner
                self.assertColour(shot, 300, 346, (0xEE, 0xEE, 0xEE))    # progress track
                self.assertColour(shot, 300, 370, WHITE)
                self.assertTextIn(shot, (40, 316, 181, 16), (0x33, 0x33, 0x33))
                self.assertTextIn(shot, (531, 316, 50, 14), (0, 0, 0), 30)  # "0%" in black
                self.assertTextIn(shot, (572, 16, 12, 12), WHITE, 40)    # the white close cross
                self.assertColour(shot, 484, 364, WHITE)                 # btnRetry still hidden
            with self.subTest(page="finished", dpi=dpi):
                shot, _ = self.shoot("wizard-finished-%d" % scale, "installDlg.xml", dpi,
                                     "--page", "2")
                self.assertColour(shot, 10, 300, WHITE)
                self.assertColour(shot, 224, 255, BLUE)                  # btnUse
                self.assertTextIn(shot, (218, 250, 164, 46), WHITE)
                self.assertTextIn(shot, (252, 184, 96, 26), (0x33, 0x33, 0x33))
                self.assertImageIn(shot, (270, 90, 60, 60))
                self.assertTextIn(shot, (572, 16, 12, 12), (0x33, 0x33, 0x33), 60)  # close cross

    def test_dialogs(self):
        for dpi in (96, 144, 192):
            scale = dpi * 100 // 96
            with self.subTest(dialog="warning", dpi=dpi):
                shot, size = self.shoot("dialog-warning-%d" % scale, "warningDialog.xml", dpi)
                self.assertEqual(size, (scaled(360, scale), scaled(164, scale)))
                self.assertColour(shot, 20, 100, WHITE)
                self.assertColour(shot, 86, 120, BLUE)                   # btnConfirm
                self.assertColour(shot, 240, 114, DIVIDER)               # btnCancel's border
                self.assertColour(shot, 240, 120, WHITE)                 # and its white fill
                self.assertTextIn(shot, (30, 60, 300, 22), (0x66, 0x66, 0x66))
                self.assertTextIn(shot, (30, 32, 300, 16), (0x33, 0x33, 0x33))
            with self.subTest(dialog="cancel hint", dpi=dpi):
                shot, size = self.shoot("dialog-cancelhint-%d" % scale, "CancelInstallTintDialog.xml", dpi)
                self.assertEqual(size, (scaled(460, scale), scaled(240, scale)))
                self.assertColour(shot, 230, 168, DIVIDER)               # lblLine
                self.assertColour(shot, 230, 150, WHITE)
                self.assertImageIn(shot, (60, 62, 60, 60))               # the bell icon
                self.assertColour(shot, 256, 196, BLUE)                  # btnCancel
                self.assertColour(shot, 170, 190, DIVIDER)               # btnExit's border
                self.assertTextIn(shot, (140, 70, 272, 20), (0x33, 0x33, 0x33))
            # The installing page's questions: the primary button leaves (blue), the other keeps.
            for name, layout in (("download", "cancelInstallDlg.xml"),
                                 ("setup running", "setupRunningDlg.xml")):
                with self.subTest(dialog=name, dpi=dpi):
                    shot, size = self.shoot("dialog-%s-%d" % (name.replace(" ", ""), scale),
                                            layout, dpi)
                    self.assertEqual(size, (scaled(420, scale), scaled(200, scale)))
                    self.assertImageIn(shot, (40, 70, 48, 48))           # the bell icon
                    self.assertColour(shot, 116, 150, BLUE)              # btnExit
                    self.assertTextIn(shot, (110, 146, 80, 30), WHITE)
                    self.assertColour(shot, 236, 150, WHITE)             # btnCancel, white
                    self.assertTextIn(shot, (230, 146, 80, 30), (0x33, 0x33, 0x33))
                    self.assertTextIn(shot, (104, 74, 290, 20), (0x33, 0x33, 0x33))
                    self.assertTextIn(shot, (104, 98, 290, 18), (0x66, 0x66, 0x66))


if __name__ == "__main__":
    unittest.main(verbosity=2)
