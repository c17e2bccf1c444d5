"""The wizard's size at each screen DPI: snapped to 96, 144 or 192, folded and unfolded, and
folded again by the install button; the panel's rows show only while it is unfolded."""

import time
import unittest

import phwine
import wizard
from wizard import Wizard

# Screen DPI -> the step the wizard is drawn at.
CASES = [(96, 96), (120, 144), (144, 144), (168, 192), (192, 192)]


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
            self.assertEqual((unfolded.width, unfolded.height), w.size(560))
            self.assertEqual((unfolded.x, unfolded.y), (folded.x, folded.y))
            w.rest_pointer()
            time.sleep(0.3)
            self.assertTrue(panel_visible(w, phwine.screenshot("unfolded-%d" % dpi)))

            w.click(wizard.BTN_CUSTOM_INSTALL)
            refolded = w.wait_rect(lambda r: r.height != unfolded.height)
            self.assertEqual(refolded, folded)

            # The install button folds an unfolded panel before the installing page.
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == unfolded.height)
            w.click(wizard.CHK_AGREE)
            w.click(wizard.BTN_ACTION)
            w.program.wait_line(lambda l: l.startswith("[DEBUG] 尝试创建目录"), 30)
            installing = w.wait_rect(lambda r: r.height != unfolded.height)
            self.assertEqual((installing.x, installing.y, installing.width, installing.height),
                             (folded.x, folded.y) + w.size(400))
            time.sleep(0.5)
            image = phwine.load_png(phwine.screenshot("installing-%d" % dpi))
            # The installing page's banner is where the options page is white.
            banner = image.pixel(installing.x + phwine.scale(20, w.scale),
                                 installing.y + phwine.scale(20, w.scale))
            self.assertFalse(phwine.near(banner, (255, 255, 255), 40), banner)

    def test_each_dpi_on_a_large_screen(self):
        with wizard.LargeScreen():
            for dpi, step in CASES:
                with self.subTest(dpi=dpi):
                    self.check_dpi(dpi, step)

    def test_a_screen_lower_than_the_unfolded_window_clips_it(self):
        # 192 DPI on 1280 x 1024: Windows keeps a sizable window within the screen's height and
        # frame, so the unfolded wizard is cut there; folded it still fits.
        with phwine.dpi(192), Wizard.start(192) as w:
            folded = w.window()
            self.assertEqual((folded.width, folded.height), (1200, 800))
            w.click(wizard.BTN_CUSTOM_INSTALL)
            unfolded = w.wait_rect(lambda r: r.height != 800)
            self.assertEqual(unfolded.width, 1200)
            self.assertGreaterEqual(unfolded.height, 1024)
            self.assertLess(unfolded.height, 1120)


if __name__ == "__main__":
    unittest.main()
