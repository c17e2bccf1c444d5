"""Keys as people expect them, pressed for real: Enter presses the main button of the page or
dialog when the focus is on no button, Escape answers as the options page's close icon and as the
hint's keep-installing 取消; and the focus cue, a solid ring at least 2 pixels wide that stands out
from what lies under it, at 100 and 200 per cent."""

import time
import unittest

import phwine
import wizard
from wizard import Wizard

BLUE = (0x1C, 0x91, 0xFF)
WHITE = (255, 255, 255)


def rest_on(window, x=5, y=5):
    phwine.move(window.x + x, window.y + y)
    time.sleep(0.3)


class WizardKeysTest(unittest.TestCase):
    def press(self, key):
        phwine.key(key)
        time.sleep(0.5)

    def test_enter_and_escape_on_every_page_and_dialog(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            # (what is shown, key, what must follow); the pointer rests on the shown window,
            # where the keys go, and the focus is on no button.
            w.rest_pointer()
            self.press("Return")
            warning = phwine.wait_window(*wizard.WARNING, timeout=20)  # 立即安装, unticked
            rest_on(warning)
            self.press("Return")  # 确认
            self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))

            # Enter in the install folder's edit box: the same button.
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == 560)
            w.click((200, 441))
            time.sleep(0.3)
            self.press("Return")
            warning = phwine.wait_window(*wizard.WARNING, timeout=20)
            rest_on(warning)
            self.press("Escape")  # the close icon
            self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))

            for key in ("Escape", "Return"):
                with self.subTest(hint=key):
                    w.rest_pointer()
                    self.press("Escape")  # the close icon, which asks first
                    hint = phwine.wait_window(*wizard.HINT, timeout=20)
                    rest_on(hint)
                    self.press(key)  # 取消: the installation goes on
                    self.assertTrue(phwine.wait_gone(*wizard.HINT, timeout=10))
                    self.assertTrue(w.program.running())
                    self.assertTrue(w.window().enabled)

            # Ticked, with the focus taken off the box by a click on the page: Enter installs.
            w.click(wizard.CHK_AGREE)
            w.click(wizard.REST)
            w.rest_pointer()
            self.press("Return")
            w.program.wait_line(lambda l: l.startswith("[DEBUG] 尝试创建目录"), 30)
            w.program.wait_line(lambda l: l.startswith("FetchJsonThread:"), 60)

            # The installing page has no main button: Escape does nothing. (Its first shown
            # control, the close icon, has the focus, so Enter would press that.)
            w.rest_pointer()
            self.press("Escape")
            time.sleep(0.5)
            self.assertIsNone(phwine.find_window(*wizard.HINT))
            self.assertIsNone(phwine.find_window(*wizard.WARNING))
            self.assertTrue(w.program.running())

            # The finished page: Escape nothing, Enter 立即体验, which ends the program.
            phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_INSTALL_FINISHED)
            time.sleep(0.5)
            w.rest_pointer()
            self.press("Escape")
            self.assertTrue(w.program.running())
            self.press("Return")
            self.assertEqual(w.wait_exit(30), 0)

    def test_the_focus_cue_at_100_and_200_per_cent(self):
        for dpi in (96, 192):
            with self.subTest(dpi=dpi), phwine.dpi(dpi), Wizard.start(dpi) as w:
                s = w.scale
                ring = max(2, phwine.scale(2, s))
                win = w.window()
                w.rest_pointer()
                time.sleep(0.3)

                def rows(name, x, y0, count):
                    image = phwine.load_png(phwine.screenshot("%s-%d" % (name, dpi)))
                    return [image.pixel(win.x + x, win.y + y0 + i) for i in range(count)]

                # 立即安装, a blue plate: the ring lies inside it, 2 logical pixels in, white.
                x = phwine.scale(218 + 20, s)
                top = phwine.scale(251, s) + phwine.scale(2, s)
                before = rows("before", x, top - 1, ring + 2)
                self.assertTrue(all(phwine.near(p, BLUE, 24) for p in before), before)
                phwine.key("Tab")
                phwine.key("Tab")
                time.sleep(0.5)
                after = rows("action", x, top - 1, ring + 2)
                self.assertTrue(phwine.near(after[0], BLUE, 24), after)
                self.assertTrue(all(phwine.near(p, WHITE, 24) for p in after[1:-1]), after)
                self.assertTrue(phwine.near(after[-1], BLUE, 24), after)

                # The agreement box, no plate: the ring surrounds it on the white page, in blue.
                phwine.key("Tab")
                time.sleep(0.5)
                x = phwine.scale(31, s)
                outer = phwine.scale(363, s) - phwine.scale(1, s) - ring
                around = rows("agree", x, outer - 1, ring + 2)
                self.assertTrue(phwine.near(around[0], WHITE, 24), around)
                self.assertTrue(all(phwine.near(p, BLUE, 24) for p in around[1:-1]), around)
                self.assertTrue(phwine.near(around[-1], WHITE, 24), around)


if __name__ == "__main__":
    unittest.main()
