"""The program's signature check (tools/pki/verify_probe's "trusted" line, the product's own
code) on setups really signed with the test PKI: expired certificates with and without time
stamps, and the signer key pin of the tree built beside this one with PIXELHARBOUR_SIGNER_KEY.

usage: test_setup_signature.py   (PH_BUILD_DIR names the win32 build tree)
"""

import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

import phwine
import pki

PROBE = "tools/pki/verify_probe.exe"
PIN_TREE = "signer-key-pin"
PINNED_PROBE = PIN_TREE + "/" + PROBE


def verdict(probe, path):
    """What verify_probe (a build tree's, given by its path relative to PH_BUILD_DIR) says."""
    return phwine.probe(probe, phwine.winpath(path))


class SignatureCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.build = phwine.build_dir()
        cls.pki_dir = pki.build_pki(cls.build)
        cls.program = phwine.tool("tools/fullsetup/fullsetup_sim.exe")
        cls.tmp = tempfile.mkdtemp(prefix="signature-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def signed(self, name, which, stamp_time=None, last_write=None):
        path = pki.sign(self.program, os.path.join(self.tmp, name + ".exe"), which, self.pki_dir,
                        stamp_time)
        if last_write is not None:
            os.utime(path, (last_write, last_write))
        return path


class TimeStampTest(SignatureCase):
    def test_signatures_are_judged_at_the_reported_counter_signer_or_now(self):
        born, died = pki.validity(self.pki_dir, "expired")
        alive = (born + died) // 2
        now = int(time.time())
        cases = [
            # name, signer, time stamp, file's last-write time, trusted
            ("valid, unstamped", "good", None, None, "yes"),
            ("valid, stamped now", "good", now, None, "yes"),
            ("expired, unstamped", "expired", None, None, "no"),
            # Wine judges an unstamped signature at the file's last-write time, which whoever
            # wrote the file sets: the check judges it now.
            ("expired, unstamped, written while valid", "expired", None, alive, "no"),
            ("expired, stamped after it expired", "expired", now, None, "no"),
            # Windows reports a stamp it has checked as a counter signer, and the chain is judged
            # at the stamp's time; Wine 8 reports none, so there the signature is judged now.
            ("expired, stamped while valid", "expired", alive, None, "no"),
        ]
        for name, which, stamp, last_write, trusted in cases:
            with self.subTest(name):
                path = self.signed(name.replace(",", "").replace(" ", "-"), which, stamp,
                                   last_write)
                got = verdict(PROBE, path)
                self.assertEqual(got["result"], "0x00000000", got)  # Wine passes them all
                self.assertEqual(got["counter_signer"], "no", got)  # Wine reports none
                self.assertEqual(got["valid_at_judged_time"], trusted, got)
                self.assertEqual(got["trusted"], trusted, got)


class SignerKeyPinTest(SignatureCase):
    """The tree signer-key-pin beside this one: configured as this one plus the pin of the
    'good' key, spelled as openssl -c prints a hash (upper case, colons), it builds its
    verify_probe with this tree."""

    def test_the_pinned_key_is_needed_as_well_as_the_name(self):
        pin = pki.key_sha256(self.pki_dir, "good")
        tree = os.path.join(self.build, PIN_TREE)
        spelled = ":".join(pin[i:i + 2] for i in range(0, 64, 2)).upper()
        self.assertEqual(pki.cache_value(tree, "PIXELHARBOUR_SIGNER_KEY"), spelled)
        names_checked = pki.required_signer(self.build) != ""
        cases = [
            # signer, trusted without the pin, trusted with it
            ("good", "yes", "yes"),
            ("rekeyed", "yes", "no"),  # the expected name on another key
            # Another name on a key of the same root; a tree that names no signer takes it.
            ("other", "no" if names_checked else "yes", "no"),
        ]
        for which, without_pin, with_pin in cases:
            with self.subTest(which):
                path = self.signed("pin-" + which, which)
                unpinned = verdict(PROBE, path)
                # The program hashes the same bytes as the README's openssl command.
                self.assertEqual(unpinned["signer_key"], pki.key_sha256(self.pki_dir, which))
                self.assertEqual(unpinned["trusted"], without_pin)
                pinned = verdict(PINNED_PROBE, path)
                self.assertEqual(pinned["trusted"], with_pin)
                # A refusal says which rule refused: the name first, then the key against the pin.
                if which == "rekeyed":
                    self.assertEqual(pinned["refusal"], "DownloadThread: Signer key %s is not the "
                                     "pinned %s." % (pki.key_sha256(self.pki_dir, which), pin))
                elif which == "other":
                    self.assertEqual(pinned["refusal"], 'DownloadThread: Signer name "Someone '
                                     'Else Ltd" is not the required "%s".'
                                     % pki.required_signer(self.build))
                else:
                    self.assertEqual(pinned["refusal"], "none")

    def test_the_readme_pin_command_prints_a_pin_the_configure_takes(self):
        with open(os.path.join(phwine.SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            command = next(line for line in f if line.startswith("openssl x509 -in vendor.crt"))
        certificate = shlex.quote(os.path.join(self.pki_dir, "good.crt"))
        printed = subprocess.run(["bash", "-c", command.replace("vendor.crt", certificate)],
                                 check=True, capture_output=True, text=True).stdout
        pin = pki.key_sha256(self.pki_dir, "good")
        self.assertEqual(printed, pin + "\n")
        with tempfile.TemporaryDirectory() as tree:
            result = subprocess.run(["cmake", "-S", phwine.SOURCE_DIR, "-B", tree,
                                     "-DPIXELHARBOUR_SIGNER_KEY=" + printed.strip()],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(tree, "common", "generated", "common", "build_settings.h"),
                      encoding="utf-8") as f:
                settings = f.read()
        self.assertIn("kSignerKeyPinned = true", settings)
        self.assertIn(", ".join("0x" + pin[i:i + 2] for i in range(0, 64, 2)), settings)

    def test_a_malformed_pin_fails_the_configure(self):
        for pin in ("3303d5", "z" * 64, pki.key_sha256(self.pki_dir, "good") + "00"):
            with self.subTest(pin), tempfile.TemporaryDirectory() as tree:
                result = subprocess.run(["cmake", "-S", phwine.SOURCE_DIR, "-B", tree,
                                         "-DPIXELHARBOUR_SIGNER_KEY=" + pin],
                                        capture_output=True, text=True)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("PIXELHARBOUR_SIGNER_KEY must be empty or a SHA-256 hash",
                              result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
