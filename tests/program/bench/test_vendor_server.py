"""The vendor-server simulator, seen by a real WinINet client under Wine (wininet_probe.exe),
for every fault mode, and its request log."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import phwine
import pki
from vendorsim import SERVER, VendorSim

BODY_SIZE = 100000
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"


def probe(*args, agent=None):
    env = {"PH_PROBE_AGENT": agent} if agent else None
    return phwine.probe("tools/vendor_server/wininet_probe.exe", *args, extra_env=env)


class VendorServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        cls.tmp = tempfile.TemporaryDirectory(prefix="bench-vendor-")
        cls.blob = os.path.join(cls.tmp.name, "blob.bin")
        with open(cls.blob, "wb") as f:
            f.write(bytes((i * 31 + 7) & 0xFF for i in range(BODY_SIZE)))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_default_routes_serve_the_demo(self):
        with VendorSim(self.pki_dir, fullsetup=self.blob) as sim:
            manifest_file = os.path.join(self.tmp.name, "manifest.json")
            got = probe("get", sim.url("/pixelharbour_version.json"), phwine.winpath(manifest_file),
                        agent="VersionFetcher")
            self.assertEqual(got["status"], "200")
            with open(manifest_file, "rb") as f:
                manifest = f.read()
            self.assertIn(('"download_url": "%s"' % sim.url(SETUP_PATH)).encode(), manifest)

            setup_file = os.path.join(self.tmp.name, "setup.bin")
            got = probe("get", sim.url(SETUP_PATH), phwine.winpath(setup_file))
            self.assertEqual((got["status"], got["content_length"], got["bytes"]),
                             ("200", str(BODY_SIZE), str(BODY_SIZE)))
            with open(setup_file, "rb") as f, open(self.blob, "rb") as g:
                self.assertEqual(f.read(), g.read())

            got = probe("get", sim.url("/useragreement.html"))
            self.assertEqual(got["status"], "200")
            self.assertEqual(probe("get", sim.url("/nothing-here"))["status"], "404")

            log = sim.requests()
            self.assertEqual([(r["method"], r["path"], r["status"]) for r in log],
                             [("GET", "/pixelharbour_version.json", 200), ("GET", SETUP_PATH, 200),
                              ("GET", "/useragreement.html", 200), ("GET", "/nothing-here", 404)])
            self.assertEqual(log[0]["headers"]["User-Agent"], "VersionFetcher")
            self.assertEqual(log[0]["headers"]["Host"], "localhost:%d" % sim.port)
            self.assertEqual(log[1]["sent"], BODY_SIZE)

    def test_head_answers_get_headers_without_body(self):
        routes = {"/file": {"body_file": self.blob}, "/nolength": {"body_file": self.blob, "fault": "no_length"}}
        with VendorSim(self.pki_dir, routes) as sim:
            got = probe("head", sim.url("/file"), agent="DuiLib Download")
            self.assertEqual((got["head"], got["status"], got["content_length"]), ("ok", "200", str(BODY_SIZE)))
            got = probe("head", sim.url("/nolength"))
            self.assertEqual((got["status"], got["content_length"]), ("200", "none"))
            heads = sim.requests_for("/file", "HEAD")
            self.assertEqual(len(heads), 1)
            self.assertEqual(heads[0]["sent"], 0)
            self.assertEqual(heads[0]["headers"]["User-Agent"], "DuiLib Download")

    def test_fault_modes_as_wininet_sees_them(self):
        size = str(BODY_SIZE)
        # route, then what a GET through WinINet reports: status, content length, bytes read
        cases = [
            ("/ok", {}, ("200", size, size)),
            ("/html404", {"fault": "html404"}, ("404", None, None)),
            ("/no_length", {"fault": "no_length"}, ("200", "none", size)),
            ("/no_length_http10", {"fault": "no_length", "http10": True}, ("200", "none", size)),
            ("/wrong_length", {"fault": "wrong_length", "announce": 150000}, ("200", "150000", size)),
            # WinINet stops at the announced length.
            ("/extra_bytes", {"fault": "extra_bytes", "extra": 5000}, ("200", size, size)),
            ("/cut", {"fault": "cut", "cut_after": 30000}, ("200", size, "30000")),
            ("/slow", {"fault": "slow", "chunk": 25000, "delay": 0.2}, ("200", size, size)),
        ]
        routes = {path: dict(route, body_file=self.blob) for path, route, _ in cases}
        routes["/html404"] = {"fault": "html404"}
        with VendorSim(self.pki_dir, routes) as sim:
            for path, route, (status, length, count) in cases:
                with self.subTest(path=path):
                    got = probe("get", sim.url(path))
                    self.assertEqual(got.get("open"), "ok", got)
                    self.assertEqual(got["status"], status)
                    if length:
                        self.assertEqual(got["content_length"], length)
                    if count:
                        self.assertEqual(got["bytes"], count)
            html = probe("get", sim.url("/html404"))
            self.assertEqual(html["content_length"], html["bytes"])

            sent = {r["path"]: r["sent"] for r in sim.requests() if r["method"] == "GET"}
            self.assertEqual(sent["/extra_bytes"], BODY_SIZE + 5000)
            self.assertEqual(sent["/wrong_length"], BODY_SIZE)
            self.assertEqual(sent["/cut"], 30000)
            slow = sim.requests_for("/slow")[0]
            self.assertEqual(slow["fault"], "slow")

    def test_certificate_names_localhost_only(self):
        with VendorSim(self.pki_dir, {"/x": {"body": "x"}}) as sim:
            got = probe("get", sim.url("/x", host="127.0.0.1"))
            # ERROR_INTERNET_SEC_CERT_CN_INVALID: the name is checked, not waved through.
            self.assertEqual((got.get("open"), got.get("error")), ("error", "12038"))
            self.assertEqual(probe("get", sim.url("/x"))["bytes"], "1")

    def test_stops_by_itself(self):
        with VendorSim(self.pki_dir, {"/x": {"body": "x"}}, lifetime=1) as sim:
            sim.process.wait(timeout=20)
            self.assertEqual(sim.process.returncode, 0)

    def test_bad_configuration_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            config = os.path.join(tmp, "c.json")
            with open(config, "w") as f:
                f.write('{"cert": "%s/server.crt", "key": "%s/server.key", "port": 0, '
                        '"routes": {"/x": {"fault": "sometimes"}}}' % (self.pki_dir, self.pki_dir))
            result = subprocess.run([sys.executable, SERVER, "--config", config], capture_output=True,
                                    text=True, timeout=30)
            self.assertEqual(result.returncode, 2)
            self.assertIn("unknown fault", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
