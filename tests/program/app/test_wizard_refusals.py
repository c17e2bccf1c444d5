"""Why a setup was refused, in the real program's trace: each refusal against the simulator
ends with a line naming the rule and what it found (the verifier's answer, the chain's error
status, the name found against the name wanted, the judged time), after the lines that were
there before, which stay as they were. The key pin's line is shown by the signature test's
pinned tree (tests/wine/pipeline/test_setup_signature.py)."""

import glob
import os
import re
import shutil
import tempfile
import unittest

import phwine
import pki
import wizard
from vendorsim import VendorSim
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
PORT = phwine.server_port()
UNTRUSTED_TEXT = "安装程序未通过安全校验，请重新下载或从官网下载"
REVOKED = "DownloadThread: Signer certificate is revoked.\n"
UNKNOWN = "DownloadThread: Revocation status unknown, not refused for it.\n"


def clear_revocation_caches():
    """Wine keeps fetched CRLs and its revocation answers in the prefix, and answers a second
    check of a revoked certificate as not revoked from there."""
    users = os.path.join(phwine.env()["WINEPREFIX"], "drive_c", "users")
    for pattern in ("*/AppData/LocalLow/Microsoft/CryptnetUrlCache",
                    "*/AppData/Local/Microsoft/Windows/INetCache"):
        for folder in glob.glob(os.path.join(users, pattern)):
            shutil.rmtree(folder, ignore_errors=True)


class WizardRefusalTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-refusals-")
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        program = phwine.tool(SIM)
        sign = lambda name, which: pki.sign(program, os.path.join(cls.tmp, name + ".exe"), which,
                                            cls.pki_dir)
        cls.setups = {which: sign(which, which)
                      for which in ("good", "other", "untrusted", "expired", "revoked")}
        tampered = os.path.join(cls.tmp, "tampered.exe")
        shutil.copyfile(cls.setups["good"], tampered)
        with open(tampered, "r+b") as f:  # one byte of the program's code, after signing
            f.seek(0x400)
            byte = f.read(1)
            f.seek(0x400)
            f.write(bytes([byte[0] ^ 0xFF]))
        cls.setups["tampered"] = tampered
        cls.setups["unsigned"] = program

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def refused_trace(self, which):
        clear_revocation_caches()
        with VendorSim(self.pki_dir, fullsetup=self.setups[which], port=PORT), \
                phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w:
            self.install(w)
            wizard.wait_installing_text(w.window().hwnd, lambda t: t == UNTRUSTED_TEXT, 120)
            lines = w.lines()
        self.assertEqual(self.started(), [])
        return lines

    def test_each_refusal_names_its_rule(self):
        required = pki.required_signer(phwine.build_dir())
        chain_error = lambda which: phwine.probe("tools/pki/verify_probe.exe",
                                                 phwine.winpath(self.setups[which]))
        cases = [
            # served, the refusal's line (None: none of its own), the lines before it
            ("other", 'DownloadThread: Signer name "Someone Else Ltd" is not the required '
                      '"%s".\n' % required, []),
            ("untrusted", "DownloadThread: Signer chain refused, error status %s.\n"
             % chain_error("untrusted")["chain_error"].upper().replace("0X", "0x"), []),
            ("expired", "DownloadThread: Signer chain not valid at the time it is judged at.\n",
             []),
            ("tampered", "DownloadThread: Signature refused by WinVerifyTrust (%s).\n"
             % chain_error("tampered")["result"].upper().replace("0X", "0x"), []),
            ("unsigned", "DownloadThread: Signature refused by WinVerifyTrust (0x800B0100).\n", []),
            ("revoked", None, [REVOKED]),
        ]
        shapes = {}
        for which, line, before in cases:
            with self.subTest(which):
                self.setUp()
                lines = self.refused_trace(which)
                worker = [l for l in lines if l.startswith("DownloadThread: ")]
                check = [l for l in worker if l in (REVOKED, UNKNOWN) or
                         l.startswith(("DownloadThread: Signer ", "DownloadThread: Signature ",
                                       "DownloadThread: No certificate"))]
                self.assertEqual([l for l in check if l != UNKNOWN],
                                 before + ([line] if line else []), worker)
                if line:
                    # The new line comes last, once.
                    self.assertEqual(worker[-1], line, worker)
                    self.assertEqual(worker.count(line), 1)
                # Without it (and the revocation lines, which depend on the signer), the worker's
                # lines are the same for every refusal: those of before, in their order.
                shapes[which] = [re.sub(r"[0-9]+", "N", l) for l in worker
                                 if l != line and l not in (REVOKED, UNKNOWN)]
        self.assertEqual(len({tuple(shape) for shape in shapes.values()}), 1, shapes)

if __name__ == "__main__":
    unittest.main()
