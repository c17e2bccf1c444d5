"""The program's signature check (tools/pki/verify_probe's "trusted" line, the product's own
code) on setups really signed with the test PKI: time stamps against expired certificates, and
the signer key pin of a tree configured with PIXELHARBOUR_SIGNER_KEY.

usage: test_setup_signature.py   (PH_BUILD_DIR names the win32 build tree)
"""

import os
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
RFC3161_STAMP = bytes.fromhex("060a2b060104018237030301")  # the attribute's OID, DER
DAY = 86400


def der_end(data, at):
    """Where the DER element at `at` ends."""
    length = data[at + 1]
    if length < 0x80:
        return at + 2 + length
    count = length & 0x7f
    return at + 2 + count + int.from_bytes(data[at + 2:at + 2 + count], "big")


def stamp_token(data):
    """(start, end) of the signature's time-stamp token: the value of the RFC 3161 attribute,
    whose main signature does not cover it."""
    value_set = data.index(RFC3161_STAMP) + len(RFC3161_STAMP)
    assert data[value_set] == 0x31
    length = data[value_set + 1]
    start = value_set + 2 + (length & 0x7f if length & 0x80 else 0)
    assert data[start] == 0x30
    return start, der_end(data, start)


def gen_time(seconds):
    """A time stamp's genTime as osslsigncode writes it: DER GeneralizedTime."""
    return b"\x18\x0f" + time.strftime("%Y%m%d%H%M%SZ", time.gmtime(seconds)).encode()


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

    def signed(self, name, which, stamp_time=None, last_write=None, stamped_by="tsa"):
        path = pki.sign(self.program, os.path.join(self.tmp, name + ".exe"), which, self.pki_dir,
                        stamp_time, stamped_by)
        if last_write is not None:
            os.utime(path, (last_write, last_write))
        return path


class TimeStampTest(SignatureCase):
    def test_signatures_are_judged_at_their_time_stamp_or_now(self):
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
            # Windows checks the stamp itself; Wine 8 reads no RFC 3161 time stamp (it reports
            # no counter signer), and the program checks it then.
            ("expired, stamped while valid", "expired", alive, None, "yes"),
        ]
        for name, which, stamp, last_write, trusted in cases:
            with self.subTest(name):
                path = self.signed(name.replace(",", "").replace(" ", "-"), which, stamp,
                                   last_write)
                got = verdict(PROBE, path)
                self.assertEqual(got["result"], "0x00000000", got)  # Wine passes them all
                self.assertEqual(got["valid_at_signature_time"], trusted, got)
                self.assertEqual(got["trusted"], trusted, got)

    def test_a_foreign_or_altered_time_stamp_dates_nothing(self):
        """Stamps that would date the expired signature while it was valid, were they taken at
        their word: each is refused, as the signature is judged now."""
        born, died = pki.validity(self.pki_dir, "expired")
        alive = (born + died) // 2
        later = alive + 365 * DAY  # after it expired, and before now
        untrusted = self.signed("untrusted-authority", "expired", alive, stamped_by="untrusted-tsa")

        # The stamp's time moved back a year, into the certificate's life: the token's signature
        # no longer covers its content.
        altered = self.signed("altered-time", "expired", later)
        with open(altered, "rb") as f:
            data = f.read()
        start, end = stamp_token(data)
        token = data[start:end]
        self.assertEqual(token.count(gen_time(later)), 1)
        with open(altered, "wb") as f:
            f.write(data[:start] + token.replace(gen_time(later), gen_time(later - 365 * DAY))
                    + data[end:])

        # A sound stamp of the right time, made for another signature (on another key: "good"
        # shares the expired certificate's key, and so its signature of the same file): its
        # imprint does not match. Tokens differ in length with their serial numbers; one of equal length is
        # swapped in so that nothing else in the file moves.
        foreign = self.signed("foreign-stamp", "expired", later)
        with open(foreign, "rb") as f:
            data = f.read()
        start, end = stamp_token(data)
        for attempt in range(20):
            with open(self.signed("stamp-source", "rekeyed", alive), "rb") as f:
                source = f.read()
            source_start, source_end = stamp_token(source)
            if source_end - source_start == end - start:
                break
        self.assertEqual(source_end - source_start, end - start)
        with open(foreign, "wb") as f:
            f.write(data[:start] + source[source_start:source_end] + data[end:])

        for name, path in [("by an authority of an untrusted root", untrusted),
                           ("with its time altered", altered),
                           ("made for another signature", foreign)]:
            with self.subTest(name):
                got = verdict(PROBE, path)
                self.assertEqual(got["result"], "0x00000000", got)  # outside the signed bytes
                self.assertEqual(got["valid_at_signature_time"], "no", got)
                self.assertEqual(got["trusted"], "no", got)


class SignerKeyPinTest(SignatureCase):
    """A tree beside this one, configured as this one plus the pin of the 'good' key."""

    @classmethod
    def pinned_probe(cls, pin):
        """Configures the tree with the pin and builds its verify_probe."""
        tree = os.path.join(cls.build, PIN_TREE)
        settings = ["-D%s=%s" % (name, pki.cache_value(cls.build, name)) for name in
                    ("CMAKE_TOOLCHAIN_FILE", "CMAKE_BUILD_TYPE", "PIXELHARBOUR_SERVER",
                     "PIXELHARBOUR_SIGNER")]
        subprocess.run(["cmake", "-S", phwine.SOURCE_DIR, "-B", tree, *settings,
                        "-DPIXELHARBOUR_SIGNER_KEY=" + pin], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", tree, "--target", "verify_probe", "-j", "4"],
                       check=True, stdout=subprocess.DEVNULL)

    def test_the_pinned_key_is_needed_as_well_as_the_name(self):
        pin = pki.key_sha256(self.pki_dir, "good")
        # Upper case and colons, as openssl -c prints a hash, are the same pin.
        spelled = ":".join(pin[i:i + 2] for i in range(0, 64, 2)).upper()
        self.pinned_probe(spelled)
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
                self.assertEqual(verdict(PINNED_PROBE, path)["trusted"], with_pin)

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
