"""Start and end of the wizard: the start-up trace, one copy at a time, Alt+F4."""

import time
import unittest

import phwine
import wizard
from wizard import Wizard


class WizardStartTest(unittest.TestCase):
    def test_starts_centred_at_96_dpi_with_both_dpi_lines(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            window = w.window()
            self.assertEqual((window.width, window.height), (600, 400))
            self.assertTrue(window.visible and window.enabled)
            # Centred on the 1280 x 1024 screen (the work area of a display without a taskbar).
            self.assertEqual((window.x, window.y), ((1280 - 600) // 2, (1024 - 400) // 2))
            dpi_lines = [l for l in w.lines() if l.startswith("setDPI")]
            self.assertEqual(dpi_lines, ["setDPI: Received DPI = 96\n",
                                         "setDPI: Updated m_currentDPI = 96\n"])

    def test_a_second_copy_exits_at_once_and_the_first_stays(self):
        with phwine.dpi(96), Wizard.start(96) as first:
            before = first.window()
            second = phwine.start(wizard.exe())
            self.assertEqual(second.wait(60), 0)
            # It ended before its own start-up: no DPI was ever applied.
            self.assertEqual(second.trace_lines(), [])
            self.assertEqual(first.window(), before)
            self.assertTrue(first.program.running())

    def test_copies_started_together_end_with_one_wizard(self):
        for round_number in range(4):
            with self.subTest(round=round_number), phwine.dpi(96):
                copies = [phwine.start(wizard.exe()) for _ in range(2)]
                try:
                    ended = self.first_to_end(copies, 60)
                    self.assertIsNotNone(ended, "both copies kept running")
                    # The copy that lost ended before its own start-up, with status 0.
                    self.assertEqual(ended.wait(10), 0)
                    self.assertEqual(ended.trace_lines(), [])
                    running = copies[1 - copies.index(ended)]
                    running.wait_line(lambda l: l.startswith("setDPI: Updated m_currentDPI"), 60)
                    time.sleep(1)  # time for a second window, should one come
                    wizards = [w for w in phwine.list_windows()
                               if (w.window_class, w.title) == (wizard.CLASS, wizard.TITLE)]
                    self.assertEqual(len(wizards), 1, wizards)
                    self.assertTrue(running.running())
                    self.assertTrue(phwine.close_window(wizard.CLASS, wizard.TITLE))
                    self.assertEqual(running.wait(30), 0)
                finally:
                    for copy in copies:
                        copy.kill()
                    phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)

    @staticmethod
    def first_to_end(programs, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for program in programs:
                if not program.running():
                    return program
            time.sleep(0.05)
        return None

    def test_arguments_and_show_commands_change_nothing(self):
        with phwine.dpi(96), Wizard.start(96, args=("/S", "--minimized")) as w:
            window = w.window()
            self.assertTrue(window.visible)
            self.assertEqual((window.width, window.height), (600, 400))

    def test_alt_f4_ends_the_program_with_status_0(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            w.rest_pointer()
            phwine.key("alt+F4")
            self.assertEqual(w.wait_exit(30), 0)
            self.assertTrue(phwine.wait_gone(wizard.CLASS, wizard.TITLE, 10))


if __name__ == "__main__":
    unittest.main()
