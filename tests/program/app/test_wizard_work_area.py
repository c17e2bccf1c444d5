"""The wizard on a small screen (1024 x 768, a display and a prefix of the test's own): when it
grows, by unfolding the panel or by a larger DPI, it stays inside its monitor's work area, moving
up (and left) just enough, or to the work area's top when it cannot fit."""

import contextlib
import time
import unittest

import phwine
import wizard

WM_DPICHANGED = 0x02E0


def fit(start, length, low, high):
    """Where an edge goes: kept when the window fits, else moved back, never before `low`."""
    return start if start + length <= high else max(low, high - length)


class WizardWorkAreaTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.screen = contextlib.ExitStack()
        cls.screen.enter_context(phwine.own_screen("1024x768x24"))

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()

    def start(self, dpi):
        program = phwine.start(wizard.exe())
        w = wizard.Wizard(program, dpi)
        program.wait_line(lambda line: line.startswith("setDPI: Updated m_currentDPI"), 60)
        w.wait_rect(lambda r: r.width > 0)
        w.wait_stable()
        return w

    def expected(self, before, size, area):
        x, y, width, height = area
        return (fit(before.x, size[0], x, x + width), fit(before.y, size[1], y, y + height))

    def grow(self, w, how, area, unfolded):
        before = w.window()
        if how == "unfold":
            w.click(wizard.BTN_CUSTOM_INSTALL)
            size = w.size(560)
        else:
            w.scale = phwine.scale_for_dpi(how)
            size = w.size(560 if unfolded else 400)
            phwine.post(wizard.CLASS, wizard.TITLE, WM_DPICHANGED, how | how << 16)
            w.program.wait_line("AdjustWindowSize: New Size = %dx%d, Scale = %.2f, Page = 0\n"
                                % (size[0], size[1], w.scale / 100), 20)
        corner = self.expected(before, size, area)
        after = w.wait_rect(lambda r: (r.x, r.y) == corner)
        return before, after, size

    def test_the_window_stays_inside_the_work_area_at_three_dpis(self):
        # start DPI, then each growth in turn: "unfold" or a new DPI (WM_DPICHANGED).
        cases = [
            (96, ["unfold", 144]),   # 600 x 560 fits; then 900 x 840 does not: to the top
            (96, [144]),             # 900 x 600 from the centre of 600 x 400: up and left
            (144, ["unfold"]),       # 900 x 840 on 768 lines: the top
            (144, [192]),            # 1200 x 800: the work area's top-left corner
            (192, ["unfold"]),       # larger than the screen folded already
        ]
        for dpi, steps in cases:
            with self.subTest(dpi=dpi, steps=steps), phwine.dpi(dpi):
                w = self.start(dpi)
                try:
                    area = phwine.work_area(wizard.CLASS, wizard.TITLE)
                    self.assertLessEqual(area[2], 1024)
                    self.assertLessEqual(area[3], 768)
                    unfolded = False
                    for how in steps:
                        before, after, size = self.grow(w, how, area, unfolded)
                        unfolded = unfolded or how == "unfold"
                        # Inside the work area, or at its top when it cannot fit.
                        self.assertGreaterEqual(after.y, area[1])
                        if size[1] <= area[3]:
                            self.assertLessEqual(after.y + size[1], area[1] + area[3])
                            self.assertLessEqual(after.y, before.y, "only ever up")
                        else:
                            self.assertEqual(after.y, area[1])
                        if size[0] <= area[2]:
                            self.assertLessEqual(after.x + size[0], area[0] + area[2])
                        else:
                            self.assertEqual(after.x, area[0])
                    time.sleep(0.3)
                finally:
                    w.kill()
                    phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)

    def test_folding_keeps_the_corner_the_unfold_chose(self):
        with phwine.dpi(144):
            w = self.start(144)
            try:
                folded = w.window()
                w.click(wizard.BTN_CUSTOM_INSTALL)
                unfolded = w.wait_rect(lambda r: r.height != folded.height)
                self.assertEqual((unfolded.x, unfolded.y), (folded.x, 0))
                w.click(wizard.BTN_CUSTOM_INSTALL)
                refolded = w.wait_rect(lambda r: r.height == folded.height)
                self.assertEqual((refolded.x, refolded.y, refolded.width),
                                 (folded.x, 0, folded.width))
            finally:
                w.kill()
                phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)


if __name__ == "__main__":
    unittest.main()
