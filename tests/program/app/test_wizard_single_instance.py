"""One wizard at a time, and nothing an unelevated program of the user makes stops it: a window
of the wizard's class and title, the session's mutex. A second copy brings the running wizard
forward before it exits. (Two copies started together: test_wizard_start.)"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import phwine
import wizard
from wizard import Wizard

PROBE = "tests/program/app/instance_probe.exe"
WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020


class Unelevated:
    """instance_probe <mode> run with the linked (limited) token until the block ends."""

    def __init__(self, mode, folder):
        self.stop = os.path.join(folder, mode + ".stop")
        self.process = subprocess.Popen(
            ["wine", phwine.tool(PROBE), "unelevated", mode, phwine.winpath(self.stop)],
            env=phwine.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL)
        self.elevated = self.process.stdout.readline().decode().strip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        open(self.stop, "w").close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
        return False


def window_state():
    return phwine.probe(PROBE, "window-state")


def wizards():
    return [w for w in phwine.list_windows()
            if (w.window_class, w.title) == (wizard.CLASS, wizard.TITLE)]


def wait_for(predicate, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return predicate()


class WizardSingleInstanceTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="app-instance-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_a_window_squatted_by_an_unelevated_program_does_not_stop_the_wizard(self):
        with Unelevated("squat-window", self.tmp) as squatter:
            self.assertEqual(squatter.elevated, "elevated=0")
            phwine.wait_window(wizard.CLASS, wizard.TITLE)
            with phwine.dpi(96), phwine.start(wizard.exe()) as program:
                program.wait_line(lambda l: l.startswith("setDPI: Updated m_currentDPI"), 60)
                shown = wait_for(lambda: [w for w in wizards() if (w.width, w.height) == (600, 400)])
                self.assertEqual(len(shown), 1, wizards())
                self.assertEqual(len(wizards()), 2)
                self.assertTrue(program.running())
        phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)

    def test_a_mutex_squatted_by_an_unelevated_program(self):
        namespace = phwine.probe(PROBE, "namespace")["namespace"] == "1"
        with Unelevated("squat-mutex", self.tmp) as squatter:
            self.assertEqual(squatter.elevated, "elevated=0")
            time.sleep(1)  # the mutex exists once the child runs its loop
            with phwine.dpi(96), phwine.start(wizard.exe()) as program:
                if namespace:
                    # The wizard's mutex is in the administrators' namespace: the squatted name
                    # is another object.
                    program.wait_line(lambda l: l.startswith("setDPI: Updated m_currentDPI"), 60)
                    self.assertTrue(program.running())
                else:
                    # Wine 8 has no private namespaces: the session's mutex is all there is, and
                    # whoever holds it keeps the wizard out, as before.
                    self.assertEqual(program.wait(60), 0)
                    self.assertEqual(program.trace_lines(), [])
                    self.assertEqual(wizards(), [])
        phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)

    def test_a_second_copy_restores_the_wizard_and_brings_it_forward(self):
        cases = ("minimised", "behind another window")
        for case in cases:
            with self.subTest(case=case), phwine.dpi(96), Wizard.start(96) as first:
                hwnd = "0x%08x" % first.window().hwnd
                if case == "minimised":
                    self.assertTrue(phwine.post(wizard.CLASS, wizard.TITLE, WM_SYSCOMMAND,
                                                SC_MINIMIZE))
                    self.assertTrue(wait_for(lambda: window_state()["iconic"] == "1"))
                    other = None
                else:
                    other = phwine.start(phwine.tool("tools/testwindow/testwindow.exe"))
                    other.wait_line("testwindow: shown\n", 30)
                    self.assertTrue(wait_for(lambda: window_state()["foreground"] != hwnd))
                try:
                    second = phwine.start(wizard.exe())
                    self.assertEqual(second.wait(60), 0)
                    self.assertEqual(second.trace_lines(), [])
                    state = wait_for(lambda: (lambda s: s if s["iconic"] == "0" and
                                              s["foreground"] == hwnd else None)(window_state()))
                    self.assertIsNotNone(state, window_state())
                    self.assertEqual(len(wizards()), 1)
                    self.assertTrue(first.program.running())
                finally:
                    if other:
                        other.kill()


if __name__ == "__main__":
    unittest.main()
