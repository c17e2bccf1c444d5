"""The wizard's first frame: the options page appears whole, never as an empty or half-drawn
window, wherever it is on the screen (at the top-left corner, then centred)."""

import unittest

import phwine
import wizard


class WizardFirstFrameTest(unittest.TestCase):
    def test_every_picture_shows_the_window_whole_or_not_at_all(self):
        probe = phwine.tool("tests/program/app/first_frame_probe.exe")
        with phwine.dpi(96):
            for attempt in range(3):
                result = phwine.wine(probe, wizard.exe(), timeout=120)
                report = result.stdout.decode("utf-8", "replace")
                print(report)
                # 2: the probe could not watch (for instance the screen was busy); try again.
                if result.returncode != 2:
                    break
        self.assertEqual(result.returncode, 0, report)


if __name__ == "__main__":
    unittest.main()
