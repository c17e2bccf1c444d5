"""DLL loading of the wizard: DLLs planted beside the program are never loaded, and Direct3D 9
counts only from the system folder (its absence is reported before the wizard opens)."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import phwine
import wizard
from wizard import Wizard

MARKER_DLL = "tests/wine/app/planted_marker.dll"
PROBE = "tests/wine/app/app_probe.exe"
# What the program and its parts load at run time, and a static import of a careless build.
PLANTED = ["d3d9.dll", "wininet.dll", "version.dll", "wintrust.dll", "crypt32.dll", "shcore.dll"]


WINE_DLLS = "/usr/lib/i386-linux-gnu/wine/i386-windows"


def imports_of(path):
    out = subprocess.run(["i686-w64-mingw32-objdump", "-p", path], check=True,
                         capture_output=True, text=True).stdout
    return {m.group(1).lower() for m in re.finditer(r"DLL Name:\s*(\S+)", out)}


def wine_builtin_dependencies(exe):
    """The planted names that Wine's builtin DLLs, imported by the program, import themselves."""
    found = set()
    for dll in imports_of(exe):
        builtin = os.path.join(WINE_DLLS, dll)
        if os.path.exists(builtin):
            found |= imports_of(builtin) & set(PLANTED)
    return found


class AppDllOverrides:
    """Per-program Wine DLL overrides (AppDefaults\\<exe>\\DllOverrides) for the with-block."""

    def __init__(self, exe_name, overrides):
        self.key = r"HKCU\Software\Wine\AppDefaults" + "\\" + exe_name
        self.overrides = overrides

    def __enter__(self):
        for name, mode in self.overrides.items():
            phwine.reg_add(self.key + r"\DllOverrides", name, mode)
        return self

    def __exit__(self, *exc):
        phwine.reg_delete(self.key)
        return False


def prefer_planted(exe_name):
    # "native,builtin" makes Wine search the program's folder first, as Windows does.
    return AppDllOverrides(exe_name, {os.path.splitext(n)[0]: "native,builtin" for n in PLANTED})


class WizardDllLoadingTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="app-planted-")
        for name in PLANTED:
            shutil.copyfile(phwine.tool(MARKER_DLL), os.path.join(self.folder, name))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def loaded(self):
        return sorted(n[:-len(".loaded")] for n in os.listdir(self.folder) if n.endswith(".loaded"))

    def test_planted_dlls_beside_the_program_are_not_loaded(self):
        # Wine's own user32.dll and shlwapi.dll import version.dll and shcore.dll: under a
        # native-first override Wine resolves those before the program's first instruction, for
        # any program that imports them (Windows does not: user32 has no such import, shcore is
        # a KnownDLL). Those few are set apart; everything the program loads itself is checked.
        by_wine = wine_builtin_dependencies(phwine.tool("app/" + wizard.EXE_NAME))
        # First show that the planted copies are live for a program that loads them plainly.
        probe = os.path.join(self.folder, "app_probe.exe")
        shutil.copyfile(phwine.tool(PROBE), probe)
        with prefer_planted("app_probe.exe"):
            result = phwine.wine(probe, "load-plain", "version.dll")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(self.loaded(), ["version.dll"])
        os.remove(os.path.join(self.folder, "version.dll.loaded"))

        exe = wizard.start_copy(self.folder)
        with prefer_planted(wizard.EXE_NAME), phwine.dpi(96), Wizard.start(96, exe_path=exe) as w:
            # The install runs the pipeline, which loads WinINet (and fails on the network).
            w.click(wizard.CHK_AGREE)
            w.click(wizard.BTN_ACTION)
            w.program.wait_line(lambda l: l.startswith("DownloadThread:"), 60)
            time.sleep(1)
        loaded = self.loaded()
        self.assertEqual([n for n in loaded if n not in by_wine], [])
        self.assertTrue(set(loaded) <= {"version.dll", "shcore.dll"}, loaded)

    def test_without_direct3d_9_a_warning_comes_before_the_wizard(self):
        # Disabling d3d9 for the program is what a system without it looks like.
        with AppDllOverrides(wizard.EXE_NAME, {"d3d9": ""}), phwine.dpi(96):
            program = phwine.start(wizard.exe())
            try:
                # Looked up by class first: a lookup by title while the box is still being
                # created asks it for its text and can block there.
                phwine.wait_window("#32770", None, timeout=30)
                time.sleep(1)
                box = phwine.wait_window(*wizard.D3D9_BOX, timeout=30)
                self.assertTrue(box.visible)
                self.assertIsNone(phwine.find_window(wizard.CLASS, wizard.TITLE))
                phwine.close_window(*wizard.D3D9_BOX)
                phwine.wait_window(wizard.CLASS, wizard.TITLE, timeout=30)
                phwine.close_window(wizard.CLASS, wizard.TITLE)
                self.assertEqual(program.wait(30), 0)
            finally:
                program.kill()


if __name__ == "__main__":
    unittest.main()
