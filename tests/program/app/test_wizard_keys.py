"""Keys as people expect them, pressed for real: Enter presses the main button of the page or
dialog when the focus is on no button or on a check box (Space toggles the box), Escape answers
as the shown page's close icon and as the questions' keep-installing button; a failure takes the
focus to 重试, where Enter retries; and the focus cue, a solid ring at least 2 pixels wide that
stands out from what lies under it (the banner too), at 100 and 200 per cent."""

import contextlib
import time
import unittest

import phwine
import pki
import screen_reader as sr
import wizard
from vendorsim import VendorSim
from wizard import Wizard

BLUE = (0x1C, 0x91, 0xFF)
WHITE = (255, 255, 255)
AGREE = "已阅读并同意用户协议和隐私政策"
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
SLOW = {
    "/pixelharbour_version.json": {
        "body": '{"version": "1.2.0.1", "download_url": "https://localhost:{port}%s"}\n' % SETUP_PATH,
        "content_type": "application/json"},
    SETUP_PATH: {"body": "x" * 1048576, "fault": "slow", "chunk": 4096, "delay": 0.5},
}


def fetch_count(w):
    """How often the pipeline has begun: its manifest fetch's first line."""
    return len([l for l in w.lines() if l.startswith("FetchJsonThread:")])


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

            # A focused check box: Enter presses 立即安装 and leaves the box as it is (here the
            # warning, the box still clear); Space ticks it; then Enter installs.
            hwnd = w.window().hwnd
            w.rest_pointer()
            for _ in range(20):
                if sr.focus(hwnd) == (sr.ROLE_CHECK, AGREE):
                    break
                self.press("Tab")
            self.assertEqual(sr.focus(hwnd), (sr.ROLE_CHECK, AGREE))
            self.press("Return")
            warning = phwine.wait_window(*wizard.WARNING, timeout=20)
            self.assertFalse(sr.tree(hwnd)["1.4"].state & sr.CHECKED)
            rest_on(warning)
            self.press("Return")
            self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))
            w.rest_pointer()
            self.press("space")
            self.assertTrue(sr.tree(hwnd)["1.4"].state & sr.CHECKED)
            self.assertEqual(sr.focus(hwnd), (sr.ROLE_CHECK, AGREE))
            # A download that runs slowly until the server goes away.
            with VendorSim(pki.build_pki(phwine.build_dir()), SLOW, port=phwine.server_port()):
                self.press("Return")
                w.program.wait_line(lambda l: l.startswith("[DEBUG] 尝试创建目录"), 30)
                wizard.wait_installing_text(hwnd, lambda t: t.startswith("正在下载"), 60)

                # The installing page: Escape is its close icon, which asks while the download
                # runs; Escape there keeps it going.
                w.rest_pointer()
                self.press("Escape")
                question = phwine.wait_window(*wizard.CLOSE_DOWNLOADING, timeout=20)
                rest_on(question)
                self.press("Escape")
                self.assertTrue(phwine.wait_gone(*wizard.CLOSE_DOWNLOADING, timeout=10))
                self.assertTrue(w.program.running())
                self.assertFalse(wizard.failure_shown(wizard.installing_page(hwnd)))

            # A failure (the server gone): the focus moves to 重试 and Enter retries.
            for attempt in range(2):
                with self.subTest(failure=attempt):
                    wizard.wait_failure(hwnd, 120)
                    self.assertEqual(sr.focus(hwnd), (sr.ROLE_BUTTON, "重试"))
                    fetches = fetch_count(w)
                    w.rest_pointer()
                    self.press("Return")
                    deadline = time.monotonic() + 60
                    while fetch_count(w) == fetches:
                        self.assertLess(time.monotonic(), deadline, "Enter did not retry")
                        time.sleep(0.2)
                    self.assertFalse(wizard.installing_page(hwnd)["retry"][1])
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
            # 200 per cent needs a screen the unfolded window fits.
            screen = (phwine.own_screen(wizard.ROOMY_SCREEN) if dpi == 192 else
                      contextlib.nullcontext())
            with self.subTest(dpi=dpi), screen, phwine.dpi(dpi), Wizard.start(dpi) as w:
                self.assertEqual(w.scale, phwine.scale_for_dpi(dpi))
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

                # A failure (no server): the ring on 重试, white inside its blue plate.
                w.click(wizard.CHK_AGREE)
                w.click(wizard.BTN_ACTION)
                w.rest_pointer()
                wizard.wait_failure(win.hwnd, 120)
                time.sleep(0.5)
                x = phwine.scale(480 + 20, s)
                top = phwine.scale(360, s) + phwine.scale(2, s)
                retry = rows("retry", x, top - 1, ring + 2)
                self.assertTrue(phwine.near(retry[0], BLUE, 24), retry)
                self.assertTrue(all(phwine.near(p, WHITE, 24) for p in retry[1:-1]), retry)
                # Back to the close icon on the banner: a white ring over the dark blue.
                phwine.key("shift+Tab")
                time.sleep(0.5)
                x = phwine.scale(578, s)
                outer = phwine.scale(16, s) - phwine.scale(1, s) - ring
                banner = rows("banner", x, outer - 1, ring + 2)
                self.assertTrue(all(phwine.near(p, WHITE, 24) for p in banner[1:-1]), banner)
                for p in (banner[0], banner[-1]):
                    self.assertGreater(wizard.contrast(p, WHITE), 3.0, banner)


if __name__ == "__main__":
    unittest.main()
