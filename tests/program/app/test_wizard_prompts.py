"""The prompts of the options page: the agreement warning, the refusal on Windows 8.1 and the
close-before-install hint. While one is open the wizard is disabled; closing it leaves the
wizard exactly as it was."""

import time
import unittest

import phwine
import wizard
from wizard import Wizard


def wait_enabled(w, enabled, timeout=10):
    return w.wait_rect(lambda r: r.enabled == enabled, timeout)


class WizardPromptTest(unittest.TestCase):
    def test_the_warning_closes_by_each_of_its_buttons_and_changes_nothing(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            w.rest_pointer()
            time.sleep(0.3)
            before_window = w.window()
            before = w.crop_bytes("before-warning")
            for button in (wizard.WARNING_CONFIRM, wizard.WARNING_CANCEL, wizard.WARNING_CLOSE):
                with self.subTest(button=button):
                    w.click(wizard.BTN_ACTION)
                    dialog = phwine.wait_window(*wizard.WARNING, timeout=20)
                    self.assertTrue(dialog.visible)
                    self.assertEqual((dialog.width, dialog.height), (360, 164))
                    # Centred over the wizard.
                    self.assertEqual(dialog.x, before_window.x + (600 - 360) // 2)
                    self.assertEqual(dialog.y, before_window.y + (400 - 164) // 2)
                    self.assertFalse(w.window().enabled)
                    # A click on the disabled wizard does nothing.
                    w.click(wizard.BTN_CUSTOM_INSTALL)
                    time.sleep(0.3)
                    w.click(button, window=wizard.WARNING)
                    self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))
                    wait_enabled(w, True)
                    w.rest_pointer()
                    time.sleep(0.3)
                    self.assertEqual(w.window(), before_window)
                    self.assertEqual(w.crop_bytes("after-warning"), before)
            # Nothing was resolved or started.
            self.assertFalse([l for l in w.lines() if l.startswith("[DEBUG] 用户输入路径")])
            self.assertTrue(w.program.running())

    def test_windows_8_1_is_refused_on_every_press(self):
        with phwine.windows_version(wizard.EXE_NAME, "win81"), phwine.dpi(96), \
                Wizard.start(96) as w:
            w.click(wizard.CHK_AGREE)
            w.rest_pointer()
            time.sleep(0.3)
            before_window = w.window()
            before = w.crop_bytes("before-refusal")
            for attempt in range(2):
                with self.subTest(attempt=attempt):
                    w.click(wizard.BTN_ACTION)
                    box = phwine.wait_window(*wizard.TOO_OLD_BOX, timeout=20)
                    self.assertTrue(box.visible)
                    self.assertFalse(w.window().enabled)
                    phwine.close_window(*wizard.TOO_OLD_BOX)
                    self.assertTrue(phwine.wait_gone(*wizard.TOO_OLD_BOX, timeout=10))
                    wait_enabled(w, True)
                    w.rest_pointer()
                    time.sleep(0.3)
                    self.assertEqual(w.window(), before_window)
                    self.assertEqual(w.crop_bytes("after-refusal"), before)
            self.assertFalse([l for l in w.lines() if l.startswith("[DEBUG] 用户输入路径")])

    def test_the_hint_keeps_the_wizard_on_cancel_and_ends_it_on_exit(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            # Unfold and untick a box first: cancelling must keep all of it.
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == 560)
            w.click(wizard.CHK_TASKBAR)
            w.rest_pointer()
            time.sleep(0.3)
            before_window = w.window()
            before = w.crop_bytes("before-hint")

            w.click(wizard.BTN_CLOSE)
            dialog = phwine.wait_window(*wizard.HINT, timeout=20)
            self.assertEqual((dialog.width, dialog.height), (460, 240))
            self.assertFalse(w.window().enabled)
            w.click(wizard.HINT_CANCEL, window=wizard.HINT)
            self.assertTrue(phwine.wait_gone(*wizard.HINT, timeout=10))
            wait_enabled(w, True)
            w.rest_pointer()
            time.sleep(0.3)
            self.assertEqual(w.window(), before_window)
            self.assertEqual(w.crop_bytes("after-hint"), before)

            w.click(wizard.BTN_CLOSE)
            phwine.wait_window(*wizard.HINT, timeout=20)
            w.click(wizard.HINT_EXIT, window=wizard.HINT)
            self.assertEqual(w.wait_exit(30), 0)

    def test_dialogs_follow_the_unsnapped_dpi(self):
        # 120 DPI: the wizard is drawn at 150 per cent, a dialog at 125 per cent.
        with phwine.dpi(120), Wizard.start(120) as w:
            w.click(wizard.BTN_ACTION)
            dialog = phwine.wait_window(*wizard.WARNING, timeout=20)
            self.assertEqual((dialog.width, dialog.height), (450, 205))
            w.click(wizard.WARNING_CONFIRM, window=wizard.WARNING, scale=125)
            self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))


if __name__ == "__main__":
    unittest.main()
