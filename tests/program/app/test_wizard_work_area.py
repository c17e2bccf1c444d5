"""The wizard on small screens (1024 x 768 and 1280 x 1024, each a display and a prefix of the
test's own): at a DPI whose unfolded window would not fit the work area it takes the largest
smaller step at which it fits, so that every option and the close icon can be seen; when it
grows, by unfolding the panel or by a new DPI, it stays inside its monitor's work area, moving up
(and left) just enough; dragged past the screen's edge, it comes back for its close icon."""

import contextlib
import time
import unittest

import phwine
import wizard

WM_DPICHANGED = 0x02E0
# The kit's scale the wizard takes, by screen and DPI: the snapped step's, or the largest smaller
# one at which 600 x 560 fits (900 x 840 does not fit 768 lines, 1200 x 1120 not 1024).
FITTING_SCALE = {
    ("1024x768", 96): 100, ("1024x768", 144): 100, ("1024x768", 192): 100,
    ("1280x1024", 96): 100, ("1280x1024", 144): 150, ("1280x1024", 192): 150,
}
# The options page's close icon, in the layout's pixels.
CLOSE_ICON = (572, 16, 12, 12)


def fit(start, length, low, high):
    """Where an edge goes: kept when the window fits, else moved back, never before `low`."""
    return start if start + length <= high else max(low, high - length)


class ScreenCase(unittest.TestCase):
    SCREEN = None

    @classmethod
    def setUpClass(cls):
        cls.screen = contextlib.ExitStack()
        cls.screen.enter_context(phwine.own_screen(cls.SCREEN + "x24"))

    @classmethod
    def tearDownClass(cls):
        cls.screen.close()

    def start(self, dpi):
        program = phwine.start(wizard.exe())
        w = wizard.Wizard(program, dpi)
        w.scale = FITTING_SCALE[(self.SCREEN, dpi)]
        program.wait_line("setDPI: Updated m_currentDPI = %d\n" % (w.scale * 96 // 100), 60)
        w.wait_rect(lambda r: (r.width, r.height) == w.size(400))
        w.wait_stable()
        return w

    def grow(self, w, how, area, unfolded):
        before = w.window()
        if how == "unfold":
            w.click(wizard.BTN_CUSTOM_INSTALL)
            size = w.size(560)
        else:
            w.scale = FITTING_SCALE[(self.SCREEN, how)]
            size = w.size(560 if unfolded else 400)
            phwine.post(wizard.CLASS, wizard.TITLE, WM_DPICHANGED, how | how << 16)
            w.program.wait_line("AdjustWindowSize: New Size = %dx%d, Scale = %.2f, Page = 0\n"
                                % (size[0], size[1], w.scale / 100), 20)
        x, y, width, height = area
        corner = (fit(before.x, size[0], x, x + width), fit(before.y, size[1], y, y + height))
        after = w.wait_rect(lambda r: (r.x, r.y) == corner)
        return before, after, size

    def check_whole_and_close_icon_seen(self, w, area):
        win = w.window()
        x, y, width, height = area
        self.assertGreaterEqual(win.x, x)
        self.assertGreaterEqual(win.y, y)
        self.assertLessEqual(win.x + win.width, x + width)
        self.assertLessEqual(win.y + win.height, y + height)
        # The close icon is drawn where the screen shows it.
        w.rest_pointer()
        time.sleep(0.3)
        image = phwine.load_png(phwine.screenshot("close-icon-%s-%d" % (self.SCREEN, w.scale)))
        left, top, size = (phwine.scale(v, w.scale) for v in CLOSE_ICON[:3])
        self.assertTrue(wizard.ink(image, win.x + left, win.y + top, win.x + left + size,
                                   win.y + top + size), "no close icon on the screen")

    def check_growth(self, cases):
        # start DPI, then each growth in turn: "unfold" or a new DPI (WM_DPICHANGED).
        for dpi, steps in cases:
            with self.subTest(screen=self.SCREEN, dpi=dpi, steps=steps), phwine.dpi(dpi):
                w = self.start(dpi)
                try:
                    area = phwine.work_area(wizard.CLASS, wizard.TITLE)
                    screen = tuple(int(v) for v in self.SCREEN.split("x"))
                    self.assertLessEqual(area[2], screen[0])
                    self.assertLessEqual(area[3], screen[1])
                    unfolded = False
                    for how in steps:
                        before, after, size = self.grow(w, how, area, unfolded)
                        unfolded = unfolded or how == "unfold"
                        # Inside the work area: it always fits now; it only ever moves up.
                        self.assertLessEqual(after.y, before.y)
                        self.check_whole_and_close_icon_seen(w, area)
                    time.sleep(0.3)
                finally:
                    w.kill()
                    phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)


    def check_drag_keeps_the_close_icon(self, dpi):
        """Dragged by its caption past the top and the right edge, the window comes back just
        enough for its close icon."""
        with phwine.dpi(dpi):
            w = self.start(dpi)
            try:
                area = phwine.work_area(wizard.CLASS, wizard.TITLE)
                win = w.window()
                # Grabbed low in the caption band (60 logical pixels), left of the middle.
                grab = (win.x + phwine.scale(200, w.scale), win.y + phwine.scale(50, w.scale))
                phwine.move(*grab)
                time.sleep(0.3)
                phwine.xdotool("mousedown", "1")
                for step in range(1, 11):
                    phwine.move(grab[0] + step * (area[0] + area[2] - 1 - grab[0]) // 10,
                                grab[1] + step * (area[1] - grab[1]) // 10)
                    time.sleep(0.05)
                phwine.xdotool("mouseup", "1")
                inset, size = phwine.scale(16, w.scale), phwine.scale(12, w.scale)
                after = w.wait_rect(lambda r: r.y + inset >= area[1] and
                                    r.x + r.width - inset <= area[0] + area[2])
                # Moved back just enough: the icon's top and right edge on the work area's.
                self.assertEqual(after.y + inset, area[1])
                self.assertEqual(after.x + after.width - inset, area[0] + area[2])
                image = phwine.load_png(phwine.screenshot("dragged-%d" % dpi))
                left = after.x + after.width - inset - size
                self.assertTrue(wizard.ink(image, left, after.y + inset, left + size,
                                           after.y + inset + size), "no close icon on the screen")
            finally:
                w.kill()
                phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)


class SmallScreenTest(ScreenCase):
    SCREEN = "1024x768"

    def test_every_dpi_gives_a_window_that_fits(self):
        self.check_growth([
            (96, ["unfold", 144]),   # 900 x 840 would not fit: it stays at 600 x 560
            (144, ["unfold"]),       # drawn at 100 per cent from the start
            (192, ["unfold"]),
        ])

    def test_a_drag_keeps_the_close_icon_on_the_screen(self):
        for dpi in (96, 144):
            with self.subTest(dpi=dpi):
                self.check_drag_keeps_the_close_icon(dpi)


class LargerScreenTest(ScreenCase):
    SCREEN = "1280x1024"

    def test_every_dpi_gives_a_window_that_fits(self):
        self.check_growth([
            (144, ["unfold"]),       # 900 x 840 fits
            (192, ["unfold"]),       # 1200 x 1120 would not: 150 per cent
            (96, [144, "unfold", 192]),
        ])

    def test_folding_keeps_the_corner_the_unfold_chose(self):
        with phwine.dpi(192):
            w = self.start(192)
            try:
                area = phwine.work_area(wizard.CLASS, wizard.TITLE)
                folded = w.window()
                w.click(wizard.BTN_CUSTOM_INSTALL)
                unfolded = w.wait_rect(lambda r: r.height != folded.height)
                # 900 x 600 centred on 1024 lines: unfolded to 840, it moves up just enough.
                self.assertEqual((unfolded.x, unfolded.y),
                                 (folded.x, min(folded.y, area[1] + area[3] - unfolded.height)))
                self.assertLess(unfolded.y, folded.y)
                w.click(wizard.BTN_CUSTOM_INSTALL)
                refolded = w.wait_rect(lambda r: r.height == folded.height)
                self.assertEqual((refolded.x, refolded.y, refolded.width),
                                 (folded.x, unfolded.y, folded.width))
            finally:
                w.kill()
                phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)


if __name__ == "__main__":
    unittest.main()
