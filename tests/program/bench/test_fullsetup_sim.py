"""The full-setup simulator against a stand-in wizard window (wizard_standin.exe): what it
records of its command line, what it posts, and its answer to the finished page; also served
signed by the vendor simulator and downloaded through WinINet, as the stub will get it."""

import os
import shutil
import tempfile
import unittest

import phwine
import pki
from eventlog import read_events, wait_event
from vendorsim import VendorSim

SIM = "tools/fullsetup/fullsetup_sim.exe"
STANDIN = "tools/fullsetup/wizard_standin.exe"
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
STUB_PARAMETERS = ['/silent', '/desktop=true', '/taskbar=false', '/startmenu=true', '/agree=false',
                   '/directory="C:\\Program Files\\Pixelharbour\\"']


class FullSetupSimTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="bench-fullsetup-")
        self.sim_log = os.path.join(self.tmp, "sim.jsonl")
        self.standin_log = os.path.join(self.tmp, "standin.jsonl")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def config(self, text):
        path = os.path.join(self.tmp, "sim.cfg")
        with open(path, "w") as f:
            f.write(text)
        return path

    def standin(self, answer):
        """The wizard's stand-in (ended when the block ends), once it is ready."""
        standin = phwine.start(phwine.tool(STANDIN), phwine.winpath(self.standin_log), answer,
                               "30000")
        try:
            wait_event(self.standin_log, "ready", timeout=20)
        except BaseException:
            standin.kill()
            raise
        return standin

    def run_pair(self, answer, config_text, sim_exe=None):
        with self.standin(answer) as standin:
            env = {"PH_FULLSETUP_LOG": phwine.winpath(self.sim_log),
                   "PH_FULLSETUP_CONFIG": phwine.winpath(self.config(config_text))}
            result = phwine.wine(sim_exe or phwine.tool(SIM), *STUB_PARAMETERS, extra_env=env,
                                 timeout=60)
            self.assertEqual(result.returncode, 0)
            standin.wait(60)
        return read_events(self.sim_log), read_events(self.standin_log)

    def test_reports_progress_and_takes_each_answer(self):
        for answer, message, name in (("use", 3026, "WM_SETUP_USE_NOW"), ("close", 3027, "WM_SETUP_CLOSE")):
            with self.subTest(answer=answer):
                for log in (self.sim_log, self.standin_log):
                    if os.path.exists(log):
                        os.remove(log)
                sim, standin = self.run_pair(answer, "progress = 60, 150 -1 100\ninterval_ms = 20\n")
                self.assertEqual([e["event"] for e in sim],
                                 ["start", "window", "wizard_found"] + ["progress"] * 4 +
                                 ["finished", "received", "exit"])
                self.assertEqual([(e["value"], e["posted"]) for e in sim if e["event"] == "progress"],
                                 [(60, True), (150, True), (-1, True), (100, True)])
                self.assertEqual([e for e in sim if e["event"] == "received"],
                                 [{"event": "received", "message": message, "name": name}])
                self.assertEqual([e.get("value") for e in standin if e["event"] in ("progress", "finished")],
                                 [60, 150, -1, 100, None])
                self.assertIn("/silent /desktop=true /taskbar=false /startmenu=true /agree=false",
                              sim[0]["cmdline"])
                self.assertIn("C:\\Program Files\\Pixelharbour\\", sim[0]["cmdline"])

    def test_without_finish_it_waits_and_gives_up(self):
        sim, standin = self.run_pair("use", "progress = 70\ninterval_ms = 10\nfinish = false\nwait_ms = 1500\n")
        self.assertEqual([e["event"] for e in sim],
                         ["start", "window", "wizard_found", "progress", "timeout", "exit"])
        # The stand-in never heard of the end, so it answered nothing and timed out itself.
        self.assertNotIn("answered", [e["event"] for e in standin])

    def test_without_a_wizard_it_gives_up_looking(self):
        env = {"PH_FULLSETUP_LOG": phwine.winpath(self.sim_log),
               "PH_FULLSETUP_CONFIG": phwine.winpath(self.config(
                   "find_timeout_ms = 300\nwait_ms = 300\nnot a setting\n"))}
        result = phwine.wine(phwine.tool(SIM), "/silent", extra_env=env, timeout=60)
        self.assertEqual(result.returncode, 0)
        events = read_events(self.sim_log)
        self.assertEqual([e["event"] for e in events],
                         ["start", "config_error", "window", "wizard_not_found", "timeout", "exit"])
        self.assertEqual(events[1]["line"], 3)

    def test_config_and_log_beside_the_program(self):
        # How the demo runs it: no environment, a .cfg next to the downloaded file.
        exe = shutil.copyfile(phwine.tool(SIM), os.path.join(self.tmp, "setup copy.exe"))
        with open(exe + ".cfg", "w") as f:
            f.write("progress = 90\ninterval_ms = 10\n")
        with self.standin("close") as standin:
            env = {"PH_FULLSETUP_LOG": "", "PH_FULLSETUP_CONFIG": ""}
            self.assertEqual(phwine.wine(exe, "/silent", extra_env=env, timeout=60).returncode, 0)
            standin.wait(60)
        events = read_events(exe + ".log")
        self.assertEqual(events[0]["config"], phwine.winpath(exe + ".cfg"))
        self.assertEqual([e.get("value") for e in events if e["event"] == "progress"], [90])
        self.assertEqual(events[-2]["message"], 3027)

    def test_served_signed_and_still_works(self):
        pki_dir = pki.build_pki(phwine.build_dir())
        signed = pki.sign(phwine.tool(SIM), os.path.join(self.tmp, "signed.exe"), "good", pki_dir)
        downloaded = os.path.join(self.tmp, "pixelharbour-1.2.0.1-official-setup.exe")
        with VendorSim(pki_dir, fullsetup=signed) as server:
            got = phwine.probe("tools/vendor_server/wininet_probe.exe", "get",
                               server.url(SETUP_PATH), phwine.winpath(downloaded))
            self.assertEqual(got["bytes"], str(os.path.getsize(signed)))
        verdict = phwine.probe("tools/pki/verify_probe.exe", phwine.winpath(downloaded))
        self.assertEqual((verdict["result"], verdict["chain_error"], verdict["signer"],
                          verdict["trusted"]),
                         ("0x00000000", "0x00000000", pki.signer_name(phwine.build_dir()), "yes"))
        sim, _ = self.run_pair("use", "progress = 100\ninterval_ms = 10\n", sim_exe=downloaded)
        self.assertEqual(sim[-2]["message"], 3026)


if __name__ == "__main__":
    unittest.main(verbosity=2)
