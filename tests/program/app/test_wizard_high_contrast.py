"""The real program and the system's colours. Wine keeps no high-contrast state (SPI_GETHIGHCONTRAST
always reports it off, SPI_SETHIGHCONTRAST fails), so here the scheme stays off: the program must
keep the skin's look pixel for pixel while the system's colours change to a high-contrast set
(WM_SYSCOLORCHANGE reaches it), and after they change back. The scheme itself is drawn by the
kit: tests/wine/kit/high_contrast_test.cpp (the flag stood in for) and the host table on the real
skin (tests/host/app/high_contrast_test.cpp)."""

import time
import unittest

import phwine
from wizard import Wizard

COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT = 5, 8, 13, 14
COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_GRAYTEXT, COLOR_HOTLIGHT = 15, 18, 17, 26
HIGH_CONTRAST_BLACK = {COLOR_WINDOW: 0x000000, COLOR_WINDOWTEXT: 0xFFFFFF, COLOR_HIGHLIGHT: 0x1AEBFF,
                       COLOR_HIGHLIGHTTEXT: 0x000000, COLOR_BTNFACE: 0x000000, COLOR_BTNTEXT: 0xFFFFFF,
                       COLOR_GRAYTEXT: 0x3FF23F, COLOR_HOTLIGHT: 0xFFFF00}


class WizardSystemColoursTest(unittest.TestCase):
    def test_the_skin_stays_while_the_scheme_is_off(self):
        for dpi in (96, 192):
            with self.subTest(dpi=dpi), phwine.dpi(dpi), Wizard.start(dpi) as w:
                w.rest_pointer()
                time.sleep(0.5)
                skin = w.crop_bytes("skin-%d" % dpi)
                with phwine.system_colours(HIGH_CONTRAST_BLACK):
                    time.sleep(1)
                    self.assertEqual(w.crop_bytes("system-colours-%d" % dpi), skin)
                time.sleep(1)
                self.assertEqual(w.crop_bytes("back-%d" % dpi), skin)
                self.assertTrue(w.program.running())


if __name__ == "__main__":
    unittest.main()
