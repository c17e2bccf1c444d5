"""The vendor-server simulator, seen by a real WinINet client under Wine (wininet_probe.exe),
for every fault mode, and its request log; its ranges, validators, cuts, stalls and statuses
through Python's own TLS client."""

import http.client
import os
import socket
import ssl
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


def fetch(sim, context, method, path, headers, timeout=30):
    """One request on a connection of its own: (status, headers, body, error). A body cut short
    or stalled past the timeout keeps what arrived and names the error."""
    connection = http.client.HTTPSConnection("localhost", sim.port, context=context,
                                             timeout=timeout)
    body = b""
    error = None
    try:
        connection.request(method, path, headers=headers)
        answer = connection.getresponse()
        status, answer_headers = answer.status, dict(answer.getheaders())
        if method != "HEAD":
            while True:
                try:
                    piece = answer.read1(65536)
                except http.client.IncompleteRead as cut:
                    body += cut.partial
                    error = "incomplete"
                    break
                if not piece:
                    break
                body += piece
            if error is None and len(body) < int(answer_headers.get("Content-Length", len(body))):
                error = "incomplete"
    except (ConnectionError, ssl.SSLError) as broken:
        return None, {}, body, type(broken).__name__
    except socket.timeout:
        error = "timeout"
        status, answer_headers = locals().get("status"), locals().get("answer_headers", {})
    finally:
        connection.close()
    return status, answer_headers, body, error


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
            # A reset may overtake the last bytes sent before it (the receiver's kernel drops
            # what it had not yet handed on): at most the bytes before the cut arrive.
            ("/cut", {"fault": "cut", "cut_after": 30000}, ("200", size, None)),
            ("/slow", {"fault": "slow", "chunk": 25000, "delay": 0.2}, ("200", size, size)),
        ]
        routes = {path: dict(route, body_file=self.blob) for path, route, _ in cases}
        routes["/html404"] = {"fault": "html404"}
        with VendorSim(self.pki_dir, routes) as sim:
            for path, route, (status, length, count) in cases:
                with self.subTest(path=path):
                    got = probe("get", sim.url(path))
                    if path == "/cut" and got.get("open") == "error":
                        # The reset overtook even the status line: the connection aborted.
                        self.assertEqual(got.get("error"), "12030", got)
                        continue
                    self.assertEqual(got.get("open"), "ok", got)
                    self.assertEqual(got["status"], status)
                    if length:
                        self.assertEqual(got["content_length"], length)
                    if count:
                        self.assertEqual(got["bytes"], count)
                    elif path == "/cut":
                        self.assertTrue(0 < int(got["bytes"]) <= 30000, got)
            html = probe("get", sim.url("/html404"))
            self.assertEqual(html["content_length"], html["bytes"])

            sent = {r["path"]: r["sent"] for r in sim.requests() if r["method"] == "GET"}
            self.assertEqual(sent["/extra_bytes"], BODY_SIZE + 5000)
            self.assertEqual(sent["/wrong_length"], BODY_SIZE)
            self.assertEqual(sent["/cut"], 30000)
            slow = sim.requests_for("/slow")[0]
            self.assertEqual(slow["fault"], "slow")

    def test_ranges_validators_cuts_stalls_and_statuses(self):
        """Each case: a route, then its requests in order: (method, request headers, expected
        status, expected body as a slice of the file or None for none, expected error).
        "{etag}" and "{modified}" in a header stand for the first answer's validators."""
        n = BODY_SIZE // 3
        whole = slice(0, BODY_SIZE)
        tail = slice(n, BODY_SIZE)
        get = lambda headers=None, status=200, body=whole, error=None: (
            "GET", headers or {}, status, body, error)
        cases = [
            ("plain, with validators", {}, [get()]),
            ("range from N", {}, [get({"Range": "bytes=%d-" % n}, 206, tail)]),
            ("range with the first answer's ETag", {},
             [get(), get({"Range": "bytes=%d-" % n, "If-Range": "{etag}"}, 206, tail)]),
            ("range with the first answer's date", {"validators": "last_modified"},
             [get(), get({"Range": "bytes=%d-" % n, "If-Range": "{modified}"}, 206, tail)]),
            ("stale If-Range: the whole file", {},
             [get({"Range": "bytes=%d-" % n, "If-Range": '"not-the-one"'})]),
            ("weak If-Range never matches", {},
             [get(), get({"Range": "bytes=%d-" % n, "If-Range": "W/{etag}"})]),
            ("closed range", {}, [get({"Range": "bytes=10-19"}, 206, slice(10, 20))]),
            ("last bytes", {}, [get({"Range": "bytes=-100"}, 206, slice(BODY_SIZE - 100, None))]),
            ("past the end", {}, [get({"Range": "bytes=%d-" % BODY_SIZE}, 416, None)]),
            ("ranges ignored", {"ignore_ranges": True},
             [get(), get({"Range": "bytes=%d-" % n, "If-Range": "{etag}"})]),
            ("file changed between requests", {"change_validator": True},
             [get(), get({"Range": "bytes=%d-" % n, "If-Range": "{etag}"})]),
            ("no validators", {"validators": "none"}, [get()]),
            ("cut on the first request only", {"cut_after": 30000, "cut_requests": 1},
             [get(body=slice(0, 30000), error="incomplete"),
              get({"Range": "bytes=30000-", "If-Range": "{etag}"}, 206, slice(30000, None))]),
            ("cut on every request", {"fault": "cut", "cut_after": 20000},
             [get(body=slice(0, 20000), error="incomplete"),
              get({"Range": "bytes=20000-"}, 206, slice(20000, 40000), "incomplete")]),
            ("stall once, then on", {"stall_after": 40000, "stall_seconds": 1,
                                     "stall_requests": 1}, [get(), get()]),
            ("stall before the headers", {"stall_before_headers": True, "stall_seconds": 1,
                                          "stall_requests": 1}, [get()]),
            ("stall past the client's patience", {"stall_after": 40000, "stall_seconds": 4},
             [get(body=slice(0, 40000), error="timeout")]),
            ("status twice, then 200", {"status": 503, "status_requests": 2},
             [get(status=503), get(status=503), get()]),
            ("any status", {"status": 418}, [get(status=418)]),
            ("HEAD has its own status", {"head_status": 404},
             [("HEAD", {}, 404, None, None), get()]),
        ]
        context = ssl.create_default_context(cafile=os.path.join(self.pki_dir, "root-ca.crt"))
        routes = {"/r%d" % i: dict(route, body_file=self.blob) for i, (_, route, _) in enumerate(cases)}
        with open(self.blob, "rb") as f:
            blob = f.read()

        def content_range(range_header):
            first, _, last = range_header[len("bytes="):].partition("-")
            if not first:
                return "bytes %d-%d/%d" % (BODY_SIZE - int(last), BODY_SIZE - 1, BODY_SIZE)
            return "bytes %s-%d/%d" % (first, int(last) if last else BODY_SIZE - 1, BODY_SIZE)

        with VendorSim(self.pki_dir, routes) as sim:
            for i, (name, route, requests) in enumerate(cases):
                with self.subTest(name):
                    path = "/r%d" % i
                    answers = []
                    for method, headers, status, body, error in requests:
                        if answers:
                            headers = {k: v.format(etag=answers[0].get("ETag", ""),
                                                   modified=answers[0].get("Last-Modified", ""))
                                       for k, v in headers.items()}
                        got_status, got_headers, got_body, got_error = fetch(
                            sim, context, method, path, headers, 2 if error == "timeout" else 30)
                        answers.append(got_headers)
                        self.assertEqual((got_status, got_error), (status, error))
                        self.assertEqual(got_body, blob[body] if body else b"")
                        if status == 206:
                            self.assertEqual(got_headers["Content-Range"],
                                             content_range(headers["Range"]))
                        if status == 416:
                            self.assertEqual(got_headers["Content-Range"], "bytes */%d" % BODY_SIZE)
                        validators = route.get("validators", "both")
                        if status in (200, 206):
                            self.assertEqual("ETag" in got_headers, validators in ("both", "etag"))
                            self.assertEqual("Last-Modified" in got_headers,
                                             validators in ("both", "last_modified"))
                            self.assertEqual(got_headers.get("Accept-Ranges"),
                                             None if route.get("ignore_ranges") else "bytes")
                        else:
                            self.assertNotIn("ETag", got_headers)
                    if route.get("change_validator"):
                        self.assertNotEqual(answers[0]["ETag"], answers[1]["ETag"])
                        self.assertNotEqual(answers[0]["Last-Modified"], answers[1]["Last-Modified"])

                    # The log (a stalled answer is logged when it ends): each request's Range
                    # and If-Range as sent, its index, the status, Content-Range and bytes sent.
                    deadline = time.monotonic() + 15
                    log = sim.requests_for(path)
                    while len(log) < len(requests) and time.monotonic() < deadline:
                        time.sleep(0.1)
                        log = sim.requests_for(path)
                    self.assertEqual(len(log), len(requests))
                    gets = 0
                    for record, (method, headers, status, body, error) in zip(log, requests):
                        self.assertEqual((record["method"], record["status"]), (method, status))
                        self.assertEqual(record["index"], gets)
                        gets += method == "GET"
                        for header in ("Range", "If-Range"):
                            self.assertEqual(record["headers"].get(header) is None,
                                             header not in headers)
                        if "If-Range" in headers and "{" not in headers["If-Range"]:
                            self.assertEqual(record["headers"]["If-Range"], headers["If-Range"])
                        self.assertEqual(record["sent"], len(blob[body]) if body else 0)
                        self.assertEqual(record.get("content_range"),
                                         content_range(headers["Range"]) if status == 206 else None)
                        self.assertEqual(bool(record.get("cut")), error == "incomplete")
                    stalled = [r.get("stalled") for r in log]
                    if "stall_after" in route or route.get("stall_before_headers"):
                        self.assertEqual(stalled[0], route.get("stall_seconds", 3600))
                        self.assertEqual(stalled[1:], [None] * (len(stalled) - 1))
                    else:
                        self.assertEqual(stalled, [None] * len(stalled))
                    if "If-Range" in requests[-1][1] and "{" in requests[-1][1]["If-Range"]:
                        self.assertEqual(log[-1]["headers"]["If-Range"].removeprefix("W/"),
                                         answers[0].get("ETag") or answers[0]["Last-Modified"])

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
