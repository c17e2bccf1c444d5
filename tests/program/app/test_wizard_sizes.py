"""The wizard's size at each screen DPI: snapped to 96, 144 or 192 (or the largest smaller step
whose unfolded window fits the screen), folded and unfolded, and folded again by the install
button; the panel's rows show only while it is unfolded."""

import time
import unittest

import phwine
import wizard
from wizard import Wizard

WM_DPICHANGED = 0x02E0


def inside(corner, size, area):
    """Where a grown window's corner goes: kept, or moved up (left) to stay in the work area."""
    fit = lambda start, length, low, high: start if start + length <= high else max(low, high - length)
    return (fit(corner[0], size[0], area[0], area[0] + area[2]),
            fit(corner[1], size[1], area[1], area[1] + area[3]))


# Screen DPI -> the step the wizard is drawn at on the test display: 1200 x 1120 (200 per cent
# unfolded) does not fit 1024 lines, so 168 and 192 are drawn at 144; on a roomy screen at 192.
CASES = [(96, 96), (120, 144), (144, 144), (168, 144), (192, 144)]
ROOMY_CASES = [(168, 192), (192, 192)]


def panel_visible(w, shot):
    """The divider under the agreement line and the install-folder row are on the screen."""
    image = phwine.load_png(shot)
    win = w.window()
    s = w.scale
    divider = image.pixel(win.x + phwine.scale(300, s), win.y + phwine.scale(400, s))
    edit = image.pixel(win.x + phwine.scale(200, s), win.y + phwine.scale(441, s))
    return phwine.near(divider, (0xD8, 0xD8, 0xD8), 12) and phwine.near(edit, (0xF6, 0xF8, 0xF9), 6)


class WizardSizeTest(unittest.TestCase):
    def check_dpi(self, dpi, step):
        with phwine.dpi(dpi), Wizard.start(dpi) as w:
            self.assertEqual(w.scale, step * 100 // 96)
            self.assertEqual([l for l in w.lines() if l.startswith("setDPI")],
                             ["setDPI: Received DPI = %d\n" % dpi,
                              "setDPI: Updated m_currentDPI = %d\n" % step])
            folded = w.window()
            self.assertEqual((folded.width, folded.height), w.size(400))

            w.click(wizard.BTN_CUSTOM_INSTALL)
            unfolded = w.wait_rect(lambda r: r.height != folded.height)
            width, height = w.size(560)
            self.assertEqual((unfolded.width, unfolded.height), (width, height))
            area = phwine.work_area(wizard.CLASS, wizard.TITLE)
            self.assertLessEqual(height, area[3], "the unfolded window fits the screen")
            self.assertEqual((unfolded.x, unfolded.y), inside((folded.x, folded.y), (width, height), area))
            w.rest_pointer()
            time.sleep(0.3)
            self.assertTrue(panel_visible(w, phwine.screenshot("unfolded-%d" % dpi)))

            w.click(wizard.BTN_CUSTOM_INSTALL)
            refolded = w.wait_rect(lambda r: r.height != unfolded.height)
            self.assertEqual((refolded.x, refolded.y, refolded.width, refolded.height),
                             (unfolded.x, unfolded.y, folded.width, folded.height))

            # The install button folds an unfolded panel before the installing page.
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == unfolded.height)
            w.click(wizard.CHK_AGREE)
            w.click(wizard.BTN_ACTION)
            w.program.wait_line(lambda l: l.startswith("[DEBUG] 尝试创建目录"), 30)
            installing = w.wait_rect(lambda r: r.height != unfolded.height)
            self.assertEqual((installing.x, installing.y, installing.width, installing.height),
                             (unfolded.x, unfolded.y) + w.size(400))
            time.sleep(0.5)
            image = phwine.load_png(phwine.screenshot("installing-%d" % dpi))
            # The installing page's banner is where the options page is white.
            banner = image.pixel(installing.x + phwine.scale(20, w.scale),
                                 installing.y + phwine.scale(20, w.scale))
            self.assertFalse(phwine.near(banner, (255, 255, 255), 40), banner)

    def test_each_dpi(self):
        for dpi, step in CASES:
            with self.subTest(dpi=dpi):
                self.check_dpi(dpi, step)

    def test_200_per_cent_on_a_roomy_screen(self):
        with phwine.own_screen(wizard.ROOMY_SCREEN):
            for dpi, step in ROOMY_CASES:
                with self.subTest(dpi=dpi):
                    self.check_dpi(dpi, step)


class WizardDpiChangeTest(unittest.TestCase):
    """WM_DPICHANGED as Windows sends it when the window moves to another monitor; the suggested
    rectangle is not used, so the test posts none."""

    def post_dpi(self, dpi):
        self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, WM_DPICHANGED, dpi | dpi << 16, 0))

    def test_the_window_takes_the_steps_size_with_its_corner_kept(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            start = w.window()
            self.post_dpi(144)
            line = w.program.wait_line(lambda l: l.startswith("AdjustWindowSize"), 20)
            self.assertEqual(line, "AdjustWindowSize: New Size = 900x600, Scale = 1.50, Page = 0\n")
            moved = w.wait_rect(lambda r: r.width == 900)
            self.assertEqual((moved.x, moved.y, moved.height), (start.x, start.y, 600))
            w.scale = 150

            # Unfolded, then a monitor whose DPI snaps to the same step: no new step, the same
            # size set again.
            w.click(wizard.BTN_CUSTOM_INSTALL)
            area = phwine.work_area(wizard.CLASS, wizard.TITLE)
            corner = inside((start.x, start.y), (900, 840), area)
            w.wait_rect(lambda r: r.height == 840 and (r.x, r.y) == corner)
            count = len(w.lines())
            self.post_dpi(120)
            w.program.wait_line(
                "AdjustWindowSize: New Size = 900x840, Scale = 1.50, Page = 0\n", 20)
            self.assertEqual(w.lines()[count:],
                             ["setDPI: Received DPI = 120\n",
                              "AdjustWindowSize: New Size = 900x840, Scale = 1.50, Page = 0\n"])
            # 200 per cent: 1200 x 1120 would not fit 1024 lines, so the step stays.
            count = len(w.lines())
            self.post_dpi(192)
            deadline = time.monotonic() + 20
            while len(w.lines()) < count + 2 and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertEqual(w.lines()[count:],
                             ["setDPI: Received DPI = 192\n",
                              "AdjustWindowSize: New Size = 900x840, Scale = 1.50, Page = 0\n"])
            w.wait_rect(lambda r: r.height == 840)

            # On the installing page the window stays folded though the panel's box is ticked.
            w.click(wizard.CHK_AGREE)
            w.click(wizard.BTN_ACTION)
            w.wait_rect(lambda r: r.height == 600)
            w.program.wait_line(lambda l: l.startswith("FetchJsonThread:"), 60)
            self.post_dpi(96)
            w.program.wait_line(
                "AdjustWindowSize: New Size = 600x400, Scale = 1.00, Page = 1\n", 20)
            final = w.wait_rect(lambda r: r.width == 600)
            # The corner the unfold chose, never moved back down.
            self.assertEqual((final.x, final.y, final.height), corner + (400,))
            self.assertIn("setDPI: Updated m_currentDPI = 96\n", w.lines())
            self.assertNotIn("setDPI: Updated m_currentDPI = 192\n", w.lines())


if __name__ == "__main__":
    unittest.main()
