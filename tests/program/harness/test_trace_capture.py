"""tracecap: the debug strings come out byte for byte (Chinese included, a line written in two
pieces stays one line), first-chance exceptions reach the program's own handler, the exit code
passes through, and a program that outlives --timeout is ended."""

import unittest

import phwine

TESTWINDOW = "tools/testwindow/testwindow.exe"


class TraceCaptureTest(unittest.TestCase):
    def test_lines_are_exact_and_exit_code_passes_through(self):
        for exit_code in (0, 42, 255):
            with self.subTest(exit_code=exit_code):
                with phwine.start(phwine.tool(TESTWINDOW), "--trace-only", "--raise",
                                  "--exit-code", exit_code) as program:
                    self.assertEqual(program.wait(60), exit_code, program.stderr_text())
                    self.assertEqual(
                        program.trace_bytes(),
                        "testwindow: start\n"
                        "testwindow: 像素港湾-在线安装 测试\n"
                        "testwindow: dpi 96, scale 100\n"
                        "testwindow: handler saw e0000001\n"
                        "testwindow: after raise\n".encode("utf-8"))

    def test_windows_version_of_one_program(self):
        cases = (("win81", "testwindow: windows 6.3\n"), ("win10", "testwindow: windows 10.0\n"))
        for version, line in cases:
            with self.subTest(version=version):
                with phwine.windows_version("testwindow.exe", version):
                    with phwine.start(phwine.tool(TESTWINDOW), "--trace-only",
                                      "--version") as program:
                        self.assertEqual(program.wait(60), 0)
                        self.assertIn(line, program.trace_lines())

    def test_timeout_ends_the_program(self):
        with phwine.start(phwine.tool(TESTWINDOW), timeout=3) as program:
            program.wait_line("testwindow: shown\n")
            self.assertEqual(program.wait(60), 252)
            self.assertIn("timeout", program.stderr_text())
            self.assertTrue(phwine.wait_gone("PhTestWindow", None, timeout=10))


if __name__ == "__main__":
    unittest.main()
