"""DLL loading of the wizard: DLLs planted beside the program are never loaded, through a whole
install over TLS against the simulator up to the hand-off, and Direct3D 9 counts only from the
system folder (its absence is reported before the wizard opens)."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from eventlog import read_events
import phwine
import pki
import wizard
from vendorsim import VendorSim
from wizard import Wizard

MARKER_DLL = "tests/wine/app/planted_marker.dll"
PROBE = "tests/wine/app/app_probe.exe"
SIM = "tools/fullsetup/fullsetup_sim.exe"
PORT = phwine.server_port()
# What the program and its parts load at run time (WinINet's TLS, the signature and the
# revocation check load most of them by themselves), and a static import of a careless build.
PLANTED = ["d3d9.dll", "version.dll", "shcore.dll", "wininet.dll", "crypt32.dll", "wintrust.dll",
           "cryptnet.dll", "msasn1.dll", "bcrypt.dll", "ncrypt.dll", "rsaenh.dll", "dssenh.dll",
           "secur32.dll", "sspicli.dll", "schannel.dll", "imagehlp.dll", "mpr.dll",
           "iphlpapi.dll", "dnsapi.dll", "nsi.dll", "mswsock.dll"]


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


class SystemFileAside:
    """The prefix's system-folder copy of a DLL (the 32-bit one) moved away for the with-block,
    as on a system that lacks it."""

    def __init__(self, name):
        windows = os.path.join(phwine.env()["WINEPREFIX"], "drive_c", "windows")
        folder = os.path.join(windows, "syswow64")
        if not os.path.isdir(folder):
            folder = os.path.join(windows, "system32")
        self.path = os.path.join(folder, name)
        self.aside = self.path + ".aside"

    def __enter__(self):
        os.rename(self.path, self.aside)
        return self

    def __exit__(self, *exc):
        os.rename(self.aside, self.path)
        return False


def prefer_planted(exe_name):
    # "native,builtin" makes Wine search the program's folder first, as Windows does.
    return AppDllOverrides(exe_name, {os.path.splitext(n)[0]: "native,builtin" for n in PLANTED})


def clear_download_state():
    """No earlier download to reuse and no revocation answer kept: the install connects, checks
    the signature and fetches the CRL for real."""
    users = os.path.join(phwine.env()["WINEPREFIX"], "drive_c", "users")
    for pattern in ("*/AppData/Roaming/Northquarry", "*/AppData/LocalLow/Microsoft/CryptnetUrlCache",
                    "*/AppData/Local/Microsoft/Windows/INetCache"):
        for folder in glob.glob(os.path.join(users, pattern)):
            shutil.rmtree(folder, ignore_errors=True)


class WizardDllLoadingTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="app-planted-")
        self.tmp = tempfile.mkdtemp(prefix="app-planted-setup-")
        for name in PLANTED:
            shutil.copyfile(phwine.tool(MARKER_DLL), os.path.join(self.folder, name))

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.tmp, ignore_errors=True)

    @classmethod
    def tearDownClass(cls):
        # Programs that took planted DLLs leave the prefix's desktop shell unreachable for the
        # tests after this one (RPC_S_SERVER_UNAVAILABLE): its wine server starts afresh.
        subprocess.run(["wineserver", "-k"], env=phwine.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineserver", "-w"], env=phwine.env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run([os.path.join(phwine.SOURCE_DIR, "tools", "wine", "env-setup"),
                        phwine.build_dir()], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)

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

        # A whole install: the manifest and the setup over TLS, the signature and revocation
        # check, the hand-off to the (signed) full setup.
        pki_dir = pki.build_pki(phwine.build_dir())
        signed = pki.sign(phwine.tool(SIM), os.path.join(self.tmp, "setup.exe"), "good", pki_dir)
        log = os.path.join(self.tmp, "sim.jsonl")
        config = os.path.join(self.tmp, "sim.cfg")
        with open(config, "w") as f:
            f.write("progress = 100\ninterval_ms = 100\nfinish = false\nwait_ms = 2000\n")
        env = {"PH_FULLSETUP_LOG": phwine.winpath(log), "PH_FULLSETUP_CONFIG": phwine.winpath(config)}
        clear_download_state()
        exe = wizard.start_copy(self.folder)
        with VendorSim(pki_dir, fullsetup=signed, port=PORT) as server, \
                prefer_planted(wizard.EXE_NAME), phwine.dpi(96), \
                Wizard.start(96, exe_path=exe, extra_env=env) as w:
            w.click(wizard.CHK_AGREE)
            w.click(wizard.BTN_ACTION)
            deadline = time.monotonic() + 180
            while not any(e["event"] == "start" for e in read_events(log)):
                # A planted DLL that got loaded usually ends the program.
                if not w.program.running() or time.monotonic() > deadline:
                    break
                time.sleep(0.2)
            started = any(e["event"] == "start" for e in read_events(log))
            lines = w.lines()
            requests = [(r.get("method"), r.get("path")) for r in server.requests()]
        loaded = self.loaded()
        self.assertEqual([n for n in loaded if n not in by_wine], [], lines)
        self.assertTrue(started, lines)
        self.assertIn(("GET", "/pixelharbour_version.json"), requests)
        self.assertIn(("GET", "/installer/pixelharbour-1.2.0.1-official-setup.exe"), requests)
        self.assertIn(("GET", pki.CRL_PATH), requests)
        self.assertTrue(set(loaded) <= {"version.dll", "shcore.dll"}, loaded)

    def test_without_direct3d_9_a_warning_comes_before_the_wizard(self):
        # As on a system without Direct3D 9: the system folder has no d3d9.dll.
        with SystemFileAside("d3d9.dll"), phwine.dpi(96):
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

    def test_the_direct3d_9_probe_starts_no_direct3d(self):
        # With d3d9.dll present no warning comes, and neither it nor what it would load itself
        # (wined3d, OpenGL) is loaded to find that out.
        with phwine.dpi(96):
            program = phwine.start(wizard.exe(), extra_env={"WINEDEBUG": "+loaddll"})
            try:
                phwine.wait_window(wizard.CLASS, wizard.TITLE, timeout=30)
                self.assertIsNone(phwine.find_window(*wizard.D3D9_BOX))
                loads = re.findall(r'Loaded L"[^"]*\\\\([^"\\]+)"', program.stderr_text())
                self.assertIn("user32.dll", [n.lower() for n in loads])
                for name in ("d3d9.dll", "wined3d.dll", "opengl32.dll"):
                    self.assertNotIn(name, [n.lower() for n in loads])
                phwine.close_window(wizard.CLASS, wizard.TITLE)
                self.assertEqual(program.wait(30), 0)
            finally:
                program.kill()


if __name__ == "__main__":
    unittest.main()
