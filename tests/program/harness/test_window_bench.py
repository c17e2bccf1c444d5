"""The bench on the test window at 96 and 144 DPI: clicks at logical positions land on the
scaled client coordinates, screenshots show the painted colours with the areas' edges where the
scaling puts them, and wintool finds, posts to and closes the window by its Chinese title."""

import unittest

import phwine

TESTWINDOW = "tools/testwindow/testwindow.exe"
CLASS = "PhTestWindow"
TITLE = "像素港湾 测试窗口"
WM_APP_TRACE = 0x8001
VK_A = 0x41

# Mirrors tools/testwindow/pattern.h: name, Chinese label, logical rectangle, colour.
AREAS = (
    ("red", "红", (0, 0, 200, 150), (220, 40, 40)),
    ("green", "绿", (200, 0, 400, 150), (40, 180, 60)),
    ("blue", "蓝", (0, 150, 200, 300), (40, 80, 220)),
    ("quit", "退出", (200, 150, 400, 300), (240, 200, 40)),
)


class TestWindow:
    """testwindow.exe under the trace capture, shown and found."""

    def __init__(self, *args):
        self.program = phwine.start(phwine.tool(TESTWINDOW), *args)
        try:
            self.program.wait_line("testwindow: shown\n")
            self.window = phwine.wait_window(CLASS, TITLE)
            self.client = phwine.client_rect(CLASS, TITLE)
        except Exception:
            self.program.kill()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.program.kill()
        return False


class WindowBenchTest(unittest.TestCase):
    def test_clicks_land_on_scaled_client_coordinates(self):
        # Logical points 31,57 into each area; at 150 % the halves round away from zero.
        cases = (
            (96, (400, 300), ((31, 57), (231, 57), (31, 207), (231, 207))),
            (144, (600, 450), ((47, 86), (347, 86), (47, 311), (347, 311))),
        )
        for dpi, client_size, device_points in cases:
            scale = phwine.scale_for_dpi(dpi)
            with self.subTest(dpi=dpi), phwine.dpi(dpi), TestWindow("--exit-code", "17") as tw:
                self.assertEqual((tw.client.width, tw.client.height), client_size)
                for (name, label, (left, top, _, _), _), (dx, dy) in zip(AREAS, device_points):
                    phwine.click_in(CLASS, TITLE, left + 31, top + 57, scale)
                    tw.program.wait_line("testwindow: click %d %d\n" % (dx, dy))
                    tw.program.wait_line("testwindow: 区域 %s\n" % label)
                self.assertEqual(tw.program.wait(30), 17)
                self.assertEqual(tw.program.trace_lines()[-1], "testwindow: quit 17\n")

    def test_screenshot_shows_the_painted_areas(self):
        for dpi in (96, 144):
            scale = phwine.scale_for_dpi(dpi)
            with self.subTest(dpi=dpi), phwine.dpi(dpi), TestWindow() as tw:
                image = phwine.load_png(phwine.screenshot("testwindow-%d" % dpi))
                origin = tw.client
                for name, _, (left, top, right, bottom), colour in AREAS:
                    # First and last device pixel of each area, both ways.
                    for lx, ly in ((left, top), (right, bottom)):
                        dx = phwine.scale(lx, scale) - (1 if lx == right else 0)
                        dy = phwine.scale(ly, scale) - (1 if ly == bottom else 0)
                        pixel = image.pixel(origin.x + dx, origin.y + dy)
                        self.assertTrue(phwine.near(pixel, colour),
                                        "%s at %d,%d (dpi %d): %s" % (name, dx, dy, dpi, pixel))

    def test_wintool_finds_posts_and_closes(self):
        with TestWindow() as tw:
            self.assertTrue(tw.window.visible and tw.window.enabled)
            self.assertEqual((tw.window.x, tw.window.y), (100, 100))
            self.assertEqual(phwine.find_window(CLASS, TITLE), tw.window)
            self.assertEqual(phwine.find_window(tw.window.hwnd), tw.window)
            # Class and title must both match.
            self.assertIsNone(phwine.find_window(CLASS, TITLE + "x"))
            self.assertIsNone(phwine.find_window("PhOtherWindow", TITLE))
            listed = [w for w in phwine.list_windows() if w.hwnd == tw.window.hwnd]
            self.assertEqual([(w.window_class, w.title) for w in listed], [(CLASS, TITLE)])

            self.assertTrue(phwine.post(CLASS, TITLE, WM_APP_TRACE, 7, -9))
            tw.program.wait_line("testwindow: posted 7 -9\n")
            self.assertFalse(phwine.wait_gone(CLASS, TITLE, timeout=0.5))

            self.assertTrue(phwine.close_window(CLASS, TITLE))
            self.assertTrue(phwine.wait_gone(CLASS, TITLE, timeout=10))
            self.assertEqual(tw.program.wait(30), 0)
            self.assertEqual(tw.program.trace_lines()[-1], "testwindow: closed\n")
        self.assertFalse(phwine.post(CLASS, TITLE, WM_APP_TRACE, 0, 0))

    def test_keys_reach_the_window_under_the_pointer(self):
        with TestWindow() as tw:
            phwine.move(tw.client.x + 20, tw.client.y + 20)
            phwine.key("a")
            tw.program.wait_line("testwindow: key %d\n" % VK_A)
            phwine.key("alt+F4")
            self.assertTrue(phwine.wait_gone(CLASS, TITLE, timeout=10))
            self.assertEqual(tw.program.wait(30), 0)

    def test_registry_values_are_put_back(self):
        key = r"HKCU\Software\Pixelharbour Bench"
        phwine.reg_delete(key)
        with phwine.reg_value(key, "InstallDir", r"D:\像素港湾"):
            self.assertEqual(phwine.reg_query(key, "InstallDir"), r"D:\像素港湾")
        self.assertIsNone(phwine.reg_query(key, "InstallDir"))
        before = phwine.reg_query(phwine.DESKTOP_KEY, "LogPixels")
        with phwine.dpi(192):
            self.assertEqual(phwine.reg_query(phwine.DESKTOP_KEY, "LogPixels"), "0xc0")
        self.assertEqual(phwine.reg_query(phwine.DESKTOP_KEY, "LogPixels"), before)
        phwine.reg_delete(key)


if __name__ == "__main__":
    unittest.main()
