"""The launch folder and the cache with the real program against the vendor-server simulator:
file names at the launch path's limit (the longest is started, one more is refused before any
request), a setup the system cannot start takes its launch folder with it, a finished install
leaves neither the cached setup, its record nor the launch folder, and an exit mid-download
keeps the partial in the cache but no launch copy."""

import glob
import os
import shutil
import tempfile
import time
import unittest

import phwine
from eventlog import read_events
import pki
import wizard
from vendorsim import VendorSim
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
DLL = "tests/wine/app/planted_marker.dll"
PORT = phwine.server_port()
RECORD_KEY = "HKLM\\Software\\Northquarry\\Pixelharbour"
# <Windows>\Temp\ under Wine is C:\windows\Temp\ (16 characters); the launch folder adds
# "Pixelharbour-{GUID}\" (52): the longest name keeps the path at 259 characters.
LONGEST_NAME = 259 - 16 - 52


def prefix():
    return phwine.env()["WINEPREFIX"]


def launch_folders():
    return glob.glob(os.path.join(prefix(), "drive_c", "windows", "temp", "Pixelharbour-*"))


def launch_files():
    return [os.path.join(d, f) for d in launch_folders() for f in os.listdir(d)]


def cache_files():
    return [f for d in glob.glob(os.path.join(prefix(), "drive_c", "users", "*", "AppData",
                                              "Roaming", "Northquarry", "Pixelharbour"))
            for f in os.listdir(d)]


def record_values():
    result = phwine.wine("reg", "query", RECORD_KEY, "/reg:32", timeout=60)
    text = result.stdout.decode("utf-8", "replace")
    return sorted(line.split()[0] for line in text.splitlines()
                  if line.startswith("    ") and line.split())


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError("%s never came" % what)
        time.sleep(0.2)


def manifest_for(path):
    return {"body": '{"download_url": "https://localhost:{port}%s"}\n' % path,
            "content_type": "application/json"}


class LaunchFolderTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-launch-folder-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        cls.good = pki.sign(phwine.tool(SIM), os.path.join(cls.tmp, "good.exe"), "good",
                            cls.pki_dir)
        # A really signed program that no system starts as a process: a library.
        cls.library = pki.sign(phwine.tool(DLL), os.path.join(cls.tmp, "library.exe"), "good",
                               cls.pki_dir)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        super().setUp()
        phwine.wine("reg", "delete", RECORD_KEY, "/reg:32", "/f", timeout=60)
        for folder in launch_folders():
            shutil.rmtree(folder, ignore_errors=True)

    def run_install(self, name, setup, until):
        """Installs from /dl/<name>; returns the trace, the requests and the page when
        `until(w)` holds."""
        path = "/dl/" + name
        routes = {"/pixelharbour_version.json": manifest_for(path), path: {"body_file": setup}}
        with VendorSim(self.pki_dir, routes, port=PORT) as server, phwine.dpi(96), \
                Wizard.start(96, extra_env=self.env) as w:
            self.install(w)
            wait_for(lambda: until(w), 120, "the expected state")
            page = wizard.installing_page(w.window().hwnd)
            requests = [(r["method"], r["path"]) for r in server.requests()
                        if "method" in r and r["path"] != pki.CRL_PATH]
            return w.lines(), requests, page

    def test_file_names_at_the_launch_paths_limit(self):
        longest = "a" * (LONGEST_NAME - 4) + ".exe"
        trace, requests, page = self.run_install(longest, self.good,
                                                 lambda w: self.started())
        program = self.started()[0]["cmdline"].partition('" ')[0].lstrip('"')
        self.assertEqual(len(program), 259, program)
        self.assertTrue(program.endswith("\\" + longest), program)

        one_more = "a" * (LONGEST_NAME - 3) + ".exe"
        self.setUp()
        refused = "DownloadThread: File name is not a plain file name.\n"
        trace, requests, page = self.run_install(
            one_more, self.good, lambda w: refused in w.lines() and
            wizard.installing_page(w.window().hwnd)["retry"][1])
        self.assertEqual(requests, [("GET", "/pixelharbour_version.json")])
        self.assertEqual(self.started(), [])
        self.assertEqual(launch_folders(), [])

    def test_a_setup_that_cannot_start_takes_its_launch_folder_with_it(self):
        trace, requests, page = self.run_install(
            "setup.exe", self.library,
            lambda w: wizard.installing_page(w.window().hwnd)["label"][0].startswith(
                "无法启动安装程序"))
        self.assertEqual(self.started(), [])
        self.assertEqual(launch_folders(), [], trace)

    def test_a_finished_install_leaves_nothing_behind(self):
        config = os.path.join(self.tmp, "finish.cfg")
        with open(config, "w") as f:
            f.write("progress = 60, 100\ninterval_ms = 100\nfinish = true\nwait_ms = 3000\n")
        self.env["PH_FULLSETUP_CONFIG"] = phwine.winpath(config)
        path = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
        routes = {"/pixelharbour_version.json": manifest_for(path), path: {"body_file": self.good}}
        with VendorSim(self.pki_dir, routes, port=PORT), phwine.dpi(96), \
                Wizard.start(96, extra_env=self.env) as w:
            self.install(w)
            w.program.wait_line("Progress value: 100\n", 120)
            wait_for(lambda: any(e["event"] == "finished" for e in read_events(self.log)), 30,
                     "the full setup's finish")
            # Finished: the cached setup and its record go while the full setup still runs.
            wait_for(lambda: cache_files() == [], 30, "an empty cache")
            self.assertEqual(record_values(), [])
            self.assertEqual(len(launch_files()), 1)
            # The full setup's process ends: its launch folder goes too.
            wait_for(lambda: any(e["event"] == "exit" for e in read_events(self.log)), 30,
                     "the full setup's end")
            wait_for(lambda: launch_folders() == [], 30, "the launch folder's removal")
            self.assertTrue(w.program.running())

    def test_an_exit_mid_download_keeps_the_partial_in_the_cache_only(self):
        path = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
        slow = {"body_file": self.good, "fault": "slow", "chunk": 4096, "delay": 1}
        routes = {"/pixelharbour_version.json": manifest_for(path), path: slow}
        with VendorSim(self.pki_dir, routes, port=PORT), phwine.dpi(96), \
                Wizard.start(96, extra_env=self.env) as w:
            self.install(w)
            w.program.wait_line("Progress value: 1\n", 60)
            self.assertEqual(len(launch_files()), 1)
            w.click(wizard.BTN_CLOSE_INSTALLING)
            phwine.wait_window(*wizard.CLOSE_DOWNLOADING, timeout=20)
            w.click(wizard.CLOSE_LEAVE, window=wizard.CLOSE_DOWNLOADING, scale=100)
            self.assertEqual(w.wait_exit(30), 0)
        sizes = [os.path.getsize(os.path.join(d, f)) for d in glob.glob(os.path.join(
            prefix(), "drive_c", "users", "*", "AppData", "Roaming", "Northquarry",
            "Pixelharbour")) for f in os.listdir(d)]
        self.assertEqual(len(sizes), 1)
        self.assertGreater(sizes[0], 0)
        self.assertIn("PartialAddress", record_values())
        self.assertEqual(launch_files(), [])
        self.assertEqual(self.started(), [])


if __name__ == "__main__":
    unittest.main()
