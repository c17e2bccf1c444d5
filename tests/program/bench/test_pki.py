"""The test PKI: the stub's own signature check under Wine (verify_probe.exe) on unsigned, signed,
other-signer, re-keyed, expired, untrusted-root and tampered copies of a real program, and
make-pki.sh's reuse of its output."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import phwine
import pki

TRUST_E_NOSIGNATURE = "0x800b0100"
TRUST_E_BAD_DIGEST = "0x80096010"
CERT_TRUST_IS_NOT_TIME_VALID = "0x00000001"
CERT_TRUST_IS_UNTRUSTED_ROOT = "0x00000020"


def verify(path):
    return phwine.probe("tools/pki/verify_probe.exe", phwine.winpath(path))


class PkiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        cls.signer = pki.signer_name(phwine.build_dir())
        # A build that names no signer takes any trusted one.
        cls.any_signer = not pki.required_signer(phwine.build_dir())
        cls.tmp = tempfile.TemporaryDirectory(prefix="bench-pki-")
        cls.program = phwine.tool("tools/fullsetup/fullsetup_sim.exe")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def copy(self, name):
        return os.path.join(self.tmp.name, name)

    def test_verification_results(self):
        unsigned = shutil.copyfile(self.program, self.copy("unsigned.exe"))
        signed = {which: pki.sign(self.program, self.copy(which + ".exe"), which, self.pki_dir)
                  for which in pki.SIGNERS}
        tampered = shutil.copyfile(signed["good"], self.copy("tampered.exe"))
        with open(tampered, "r+b") as f:
            f.seek(0x400)  # inside the code, covered by the digest
            byte = f.read(1)[0]
            f.seek(0x400)
            f.write(bytes([byte ^ 0x01]))

        other_trusted = "yes" if self.any_signer else "no"
        cases = [
            # file, WinVerifyTrust result, signer chain status, signer, the stub's verdict
            (unsigned, TRUST_E_NOSIGNATURE, "none", "none", "no"),
            (signed["good"], "0x00000000", "0x00000000", self.signer, "yes"),
            (signed["other"], "0x00000000", "0x00000000", "Someone Else Ltd", other_trusted),
            (signed["rekeyed"], "0x00000000", "0x00000000", self.signer, "yes"),
            # Wine passes an expired signer too (judged at the file's last-write time, now).
            (signed["expired"], "0x00000000", CERT_TRUST_IS_NOT_TIME_VALID, self.signer, "no"),
            # Wine passes an untrusted root; only the chain status shows it.
            (signed["untrusted"], "0x00000000", CERT_TRUST_IS_UNTRUSTED_ROOT, self.signer, "no"),
            (tampered, TRUST_E_BAD_DIGEST, None, None, "no"),
        ]
        for path, result, chain, signer, trusted in cases:
            with self.subTest(file=os.path.basename(path)):
                got = verify(path)
                self.assertEqual(got["result"], result)
                if chain is not None:
                    self.assertEqual(got["chain_error"], chain)
                if signer is not None:
                    self.assertEqual(got["signer"], signer)
                self.assertEqual(got["trusted"], trusted)

    def test_sign_refuses_an_unknown_signer(self):
        with self.assertRaises(ValueError):
            pki.sign(self.program, self.copy("x.exe"), "nobody", self.pki_dir)
        result = subprocess.run(
            [os.path.join(pki.PKI_TOOLS, "sign.sh"), self.program, self.copy("y.exe"), "nobody", self.pki_dir],
            capture_output=True, text=True)
        self.assertEqual(result.returncode, 2)
        self.assertFalse(os.path.exists(self.copy("y.exe")))

    def test_make_pki_keeps_a_complete_set_and_renews_for_another_signer(self):
        out = self.copy("pki")
        pki.make_pki(out, "First Signer")
        stamps = {name: os.stat(os.path.join(out, name)).st_mtime_ns for name in os.listdir(out)}
        with open(os.path.join(out, "root-ca.crt"), "rb") as f:
            root = f.read()
        pki.make_pki(out, "First Signer")
        self.assertEqual({name: os.stat(os.path.join(out, name)).st_mtime_ns for name in os.listdir(out)}, stamps)

        pki.make_pki(out, "Second Signer")
        with open(os.path.join(out, "signer-cn.txt")) as f:
            self.assertEqual(f.read().strip(), "Second Signer")
        with open(os.path.join(out, "root-ca.crt"), "rb") as f:
            self.assertNotEqual(f.read(), root)

        os.remove(os.path.join(out, "other.key"))
        pki.make_pki(out, "Second Signer")
        self.assertTrue(os.path.isfile(os.path.join(out, "other.key")))

    def test_the_publisher_certificates_name_the_crl_of_their_server(self):
        out = self.copy("crl-pki")
        pki.make_pki(out, "First Signer", "localhost:12345")
        for which in ("good", "other", "rekeyed", "expired", "revoked"):
            with self.subTest(which):
                self.assertEqual(distribution_points(out, which),
                                 ["http://localhost:12345" + pki.CRL_PATH])
        self.assertEqual(distribution_points(out, "server"), [])
        cases = [
            # CRL, certificate, openssl's verdict with the CRL
            ("revoking", "revoked", "certificate revoked"),
            ("revoking", "good", "OK"),
            ("empty", "revoked", "OK"),
        ]
        for crl, which, verdict in cases:
            with self.subTest(crl=crl, which=which):
                self.assertIn(verdict, crl_verdict(out, crl, which))
        with open(os.path.join(out, "revoked.crt")) as f:
            self.assertIn("First Signer", subprocess.run(
                ["openssl", "x509", "-noout", "-subject"], stdin=f, capture_output=True,
                text=True, check=True).stdout)

        # Another port (a tree configured anew) renews the set; no server names no CRL.
        pki.make_pki(out, "First Signer", "localhost:23456")
        self.assertEqual(distribution_points(out, "good"), ["http://localhost:23456" + pki.CRL_PATH])
        pki.make_pki(out, "First Signer")
        self.assertEqual(distribution_points(out, "good"), [])


def distribution_points(pki_dir, which):
    text = subprocess.run(["openssl", "x509", "-in", os.path.join(pki_dir, which + ".crt"),
                           "-noout", "-text"], capture_output=True, text=True, check=True).stdout
    return re.findall(r"URI:(\S+)", text)


def crl_verdict(pki_dir, crl, which):
    with tempfile.TemporaryDirectory() as tmp:
        pem = os.path.join(tmp, "crl.pem")
        subprocess.run(["openssl", "crl", "-inform", "DER", "-in",
                        os.path.join(pki_dir, pki.CRLS[crl]), "-out", pem], check=True)
        return subprocess.run(["openssl", "verify", "-crl_check", "-CAfile",
                               os.path.join(pki_dir, "root-ca.crt"), "-CRLfile", pem,
                               os.path.join(pki_dir, which + ".crt")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True).stdout


if __name__ == "__main__":
    unittest.main(verbosity=2)
