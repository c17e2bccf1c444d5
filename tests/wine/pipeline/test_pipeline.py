"""The install pipeline under Wine against the vendor-server simulator on the build's port:
the manifest fetch, the download worker and the hand-off to the full setup, each checked by its
exact trace lines (captured with tracecap), the posts that reached the wizard stand-in, the
server's request log and the files left behind.

usage: test_pipeline.py <pipeline_probe.exe>   (PH_BUILD_DIR names the win32 build tree)
"""

import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pki
from eventlog import has_event, read_events
import phwine
from phwine import tool, winpath
from vendorsim import VendorSim

BUILD_DIR = os.environ["PH_BUILD_DIR"]
SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RUN = os.path.join(SOURCE_DIR, "tools", "wine", "run")
PROBE = None  # set from the command line
PORT = phwine.server_port()
HOST = "https://localhost:%d" % PORT
MANIFEST = "/pixelharbour_version.json"
FALLBACK_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
FALLBACK = HOST + FALLBACK_PATH
FALLBACK_LINE = "FetchJsonThread: Failed to fetch download URL, using fallback."
TARGET_PATH = "/dl/from-manifest.exe"
TARGET = HOST + TARGET_PATH
SMALL_BODY = b"MZ" + bytes(range(256)) * 40  # 10242 bytes, not signed


def prefix():
    return os.path.join(BUILD_DIR, "wineprefix")


def cache_dirs():
    return glob.glob(os.path.join(prefix(), "drive_c", "users", "*", "AppData", "Roaming",
                                  "Northquarry", "Pixelharbour"))


def host_path(windows_path):
    """The host file behind a C:\\ path of the prefix."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    parts = windows_path[3:].split("\\")
    path = os.path.join(prefix(), "drive_c")
    for part in parts:  # Wine matches names without regard to case
        names = {n.lower(): n for n in os.listdir(path)} if os.path.isdir(path) else {}
        path = os.path.join(path, names.get(part.lower(), part))
    return path


LAUNCH_COPY = r"(?i)^C:\\windows\\temp\\Pixelharbour-\{[0-9A-F-]{36}\}\\%s\.exe$"
RECORD_KEY = "HKLM\\Software\\Northquarry\\Pixelharbour"


def clear_cache():
    """No earlier download and no record of one."""
    for folder in glob.glob(os.path.join(prefix(), "drive_c", "users", "*", "AppData", "Roaming",
                                         "Northquarry")):
        if os.path.islink(folder):
            os.unlink(folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    subprocess.run([RUN, BUILD_DIR, "reg", "delete", RECORD_KEY, "/reg:32", "/f"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def inet_cache_files():
    """What WinINet keeps in its cache for the prefix's user: the program asks it to keep nothing."""
    return [os.path.join(root, name)
            for folder in glob.glob(os.path.join(prefix(), "drive_c", "users", "*", "AppData",
                                                 "Local", "Microsoft", "Windows", "INetCache"))
            for root, _, names in os.walk(folder) for name in names
            if os.path.getsize(os.path.join(root, name)) > 0]


def clear_inet_cache():
    for path in inet_cache_files():
        os.unlink(path)


def roaming_dir():
    found = glob.glob(os.path.join(prefix(), "drive_c", "users", "*", "AppData", "Roaming"))
    found = [f for f in found if "Public" not in f]
    assert len(found) == 1, found
    return found[0]


def launch_folders():
    return [d for d in glob.glob(os.path.join(prefix(), "drive_c", "windows", "temp",
                                              "Pixelharbour-{*}"))]


def run_probe(*args, env=None):
    """Runs pipeline_probe under tracecap: (trace lines, probe records)."""
    out = tempfile.NamedTemporaryFile(prefix="probe-", suffix=".jsonl", delete=False)
    out.close()
    try:
        command = [RUN, BUILD_DIR, tool("tools/tracecap/tracecap.exe"), "--timeout", "150",
                   PROBE, *args, winpath(out.name)]
        result = subprocess.run(command, env=dict(os.environ, **(env or {})),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=200)
        if result.returncode != 0:
            raise AssertionError("probe failed (%d): %s" % (result.returncode,
                                                            result.stderr.decode("utf-8", "replace")))
        text = result.stdout.decode("utf-8")
        with open(out.name, encoding="utf-8") as f:
            records = [json.loads(line) for line in f if line.strip()]
    finally:
        os.unlink(out.name)
    assert text == "" or text.endswith("\n"), repr(text)
    return text.split("\n")[:-1], records


def program_requests(sim):
    """The program's own requests: the CRL that the system fetches for the signature check (once,
    then from its cache) is not one of them."""
    return [r for r in sim.requests() if "method" in r and r.get("path") != pki.CRL_PATH]


def progress(records):
    return [r["progress"] for r in records if "progress" in r]


def completions(records):
    return [r["complete"] for r in records if "complete" in r]


def failures(records):
    return [r["failed"] for r in records if "failed" in r]


def stall_seconds():
    """The tree's stall limit (PIXELHARBOUR_STALL_SECONDS), as its trace lines give it."""
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("PIXELHARBOUR_STALL_SECONDS:"):
                return int(line.split("=", 1)[1])
    raise AssertionError("no PIXELHARBOUR_STALL_SECONDS in the build tree")


def download_lines(url, name, size=None):
    lines = ["DownloadThread: Dynamic URL = " + url, "DownloadThread: File name extracted: " + name]
    if size is not None:
        lines.append("DownloadThread: Remote file size = %d bytes." % size)
    return lines


# The last line of a refused check names the rule that refused it.
UNSIGNED_REFUSED = "DownloadThread: Signature refused by WinVerifyTrust (0x800B0100)."


def refusal_line(which):
    return {
        "unsigned": UNSIGNED_REFUSED,
        "tampered": "DownloadThread: Signature refused by WinVerifyTrust (0x80096010).",
        "untrusted": "DownloadThread: Signer chain refused, error status 0x00000020.",
        "other": 'DownloadThread: Signer name "Someone Else Ltd" is not the required "%s".'
                 % pki.required_signer(BUILD_DIR),
    }[which]


class PipelineCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pki_dir = pki.build_pki(BUILD_DIR)
        cls.tmp = tempfile.mkdtemp(prefix="pipeline-wine-")
        sim = tool("tools/fullsetup/fullsetup_sim.exe")
        cls.files = {}
        for which in pki.SIGNERS:
            cls.files[which] = pki.sign(sim, os.path.join(cls.tmp, which + ".exe"), which,
                                        cls.pki_dir)
        cls.files["unsigned"] = os.path.join(cls.tmp, "unsigned.exe")
        shutil.copyfile(sim, cls.files["unsigned"])
        with open(cls.files["good"], "rb") as f:
            good = bytearray(f.read())
        good[len(good) // 3] ^= 0x01  # one byte of the signed code, after signing
        cls.files["tampered"] = os.path.join(cls.tmp, "tampered.exe")
        with open(cls.files["tampered"], "wb") as f:
            f.write(good)
        # Another program of the same size, signed by the same publisher.
        with open(sim, "rb") as f:
            other_program = bytearray(f.read())
        marker = other_program.find(b"Pixelharbour_FullSetup_Sim".decode().encode("utf-16-le"))
        other_program[marker] ^= 0x01
        unsigned2 = os.path.join(cls.tmp, "unsigned2.exe")
        with open(unsigned2, "wb") as f:
            f.write(other_program)
        cls.files["good2"] = pki.sign(unsigned2, os.path.join(cls.tmp, "good2.exe"), "good",
                                      cls.pki_dir)
        cls.small = os.path.join(cls.tmp, "small.bin")
        with open(cls.small, "wb") as f:
            f.write(SMALL_BODY)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        clear_cache()

    def size(self, which):
        return os.path.getsize(self.files[which])

    def read(self, which):
        with open(self.files[which], "rb") as f:
            return f.read()

    def sim(self, routes):
        return VendorSim(self.pki_dir, routes=routes, port=PORT)

    def cached(self, name):
        folders = cache_dirs()
        self.assertEqual(len(folders), 1, folders)
        return os.path.join(folders[0], name)

    def download(self, routes, url, record_pauses=False):
        with self.sim(routes) as sim:
            options = ["--record-pauses"] if record_pauses else []
            trace, records = run_probe(*options, "download", url)
            requests = [(r.get("method"), r.get("path")) for r in program_requests(sim)]
        return trace, records, requests

    def assert_requests(self, sim, expected):
        got = [(r.get("method"), r.get("path"), r["headers"].get("User-Agent"))
               for r in program_requests(sim)]
        self.assertEqual(got, expected)


class ManifestTest(PipelineCase):
    """FetchJsonThread and FetchVersionJson: the address used, by trace and by request."""

    def fetch(self, manifest_route, used_path, fetch_lines):
        routes = {MANIFEST: manifest_route,
                  used_path.split("?")[0]: {"body_file": self.small},
                  FALLBACK_PATH: {"body_file": self.small}}
        clear_inet_cache()
        with self.sim(routes) as sim:
            trace, records = run_probe("fetch")
            requests = sim
            self.assert_requests(requests, [("GET", MANIFEST, "VersionFetcher"),
                                            ("HEAD", used_path, "DuiLib Download"),
                                            ("GET", used_path, "DuiLib Download")])
        used = HOST + used_path
        self.assertEqual(trace, fetch_lines + download_lines(used, used_path.rsplit("/", 1)[1],
                                                             len(SMALL_BODY)) + [UNSIGNED_REFUSED])
        # The small body is not signed: the bar moved, nothing was handed on, nothing kept.
        self.assertEqual(progress(records)[-1], 50)
        self.assertEqual(completions(records), [])
        self.assertFalse(os.path.exists(self.cached(used_path.rsplit("/", 1)[1])))
        # The manifest, the size query and the transfer: nothing of them in WinINet's cache.
        self.assertEqual(inet_cache_files(), [])

    def test_manifest_table(self):
        key = '"download_url":'
        split_body = " " * 4090 + '{' + key + ' "%s"}' % TARGET
        exact = '{' + key + '"%s"}' % TARGET
        exact = " " * (1024 * 1024 - len(exact)) + exact
        cases = [
            ("valid", {"body": '{"version": "1.2.0.1", %s "%s"}' % (key, TARGET)},
             TARGET_PATH, ["FetchVersionJson: Parsed download_url = " + TARGET]),
            ("blank before the colon", {"body": '{"download_url" : "%s"}' % TARGET},
             FALLBACK_PATH, ["FetchVersionJson: download_url key not found.", FALLBACK_LINE]),
            ("line break before the value", {"body": '{%s\n"%s"}' % (key, TARGET)},
             FALLBACK_PATH, [FALLBACK_LINE]),
            ("null", {"body": '{%s null}' % key}, FALLBACK_PATH, [FALLBACK_LINE]),
            ("number", {"body": '{%s 12}' % key}, FALLBACK_PATH, [FALLBACK_LINE]),
            ("object", {"body": '{%s {"u": "%s"}}' % (key, TARGET)}, FALLBACK_PATH,
             [FALLBACK_LINE]),
            ("empty string", {"body": '{%s ""}' % key}, FALLBACK_PATH,
             ["FetchVersionJson: Parsed download_url = ", FALLBACK_LINE]),
            ("no closing quote", {"body": '{%s "%s' % (key, TARGET)}, FALLBACK_PATH,
             ["FetchVersionJson: Failed to find end of download_url.", FALLBACK_LINE]),
            ("404 html", {"fault": "html404"}, FALLBACK_PATH,
             ["FetchVersionJson: download_url key not found.", FALLBACK_LINE]),
            ("key split across reads", {"body": split_body, "chunk": 1000, "delay": 0.01},
             TARGET_PATH, ["FetchVersionJson: Parsed download_url = " + TARGET]),
            ("first of two keys",
             {"body": '{"mirror": {%s "%s"}, %s "%s"}' % (key, TARGET, key, FALLBACK)},
             TARGET_PATH, ["FetchVersionJson: Parsed download_url = " + TARGET]),
            ("exactly 1 MiB", {"body": exact}, TARGET_PATH,
             ["FetchVersionJson: Parsed download_url = " + TARGET]),
            ("over 1 MiB", {"body": exact + " "}, FALLBACK_PATH,
             ["FetchVersionJson: Manifest larger than 1 MiB.", FALLBACK_LINE]),
            ("byte above 0x7F", {"body": '{%s "%s/dl/像.exe"}' % (key, HOST)},
             "/dl/%E5%83%8F.exe",
             ["FetchVersionJson: Parsed download_url = %s/dl/%%E5%%83%%8F.exe" % HOST]),
        ]
        for name, route, used_path, lines in cases:
            with self.subTest(name):
                clear_cache()
                self.fetch(route, used_path, lines)

    def test_escapes_are_taken_verbatim(self):
        # "\/" stays in the address; "\"" ends the value right after its backslash.
        cases = [
            ('https:\\/\\/localhost:%d\\/dl\\/a.exe' % PORT,
             'https:\\/\\/localhost:%d\\/dl\\/a.exe' % PORT),
            ('%s/dl/q\\"x.exe' % HOST, '%s/dl/q\\' % HOST),
        ]
        for raw, value in cases:
            with self.subTest(raw):
                clear_cache()
                routes = {MANIFEST: {"body": '{"download_url": "%s"}' % raw}}
                with self.sim(routes) as sim:
                    trace, _ = run_probe("fetch")
                    requests = program_requests(sim)
                self.assertEqual(trace[0], "FetchVersionJson: Parsed download_url = " + value)
                self.assertEqual(trace[1], "DownloadThread: Dynamic URL = " + value)
                name = value[max(value.rfind("/"), value.rfind("\\")) + 1:]
                self.assertEqual(trace[2], "DownloadThread: File name extracted: " + name)
                self.assertEqual(requests[0]["path"], MANIFEST)
                self.assertNotIn(FALLBACK_PATH, [r["path"] for r in requests])

    def test_manifest_retry_table(self):
        """The manifest is asked for again like the download: no connection, a stall, a reset,
        408, 429 and 5xx get up to three more attempts after 1, 2 and 4 s; the last answer is
        then read as ever (its body searched, the fallback when no address is found)."""
        manifest = '{"download_url": "%s"}' % TARGET
        parsed = "FetchVersionJson: Parsed download_url = " + TARGET
        not_found = "FetchVersionJson: download_url key not found."
        status_500 = "FetchVersionJson: HTTP status 500."
        stall = "FetchVersionJson: Stalled, no data for %d seconds." % stall_seconds()

        def attempt(n):
            return "FetchVersionJson: Attempt %d of 4." % n

        cases = [
            # name, manifest route, trace up to the download's lines, manifest GETs, pauses,
            # address used
            ("reset once", {"body": manifest, "reset_requests": 1},
             [attempt(2), parsed], 2, [1000], TARGET_PATH),
            ("500 four times", {"body": "server error", "status": 500},
             [status_500, attempt(2), status_500, attempt(3), status_500, attempt(4), status_500,
              not_found, FALLBACK_LINE], 4, [1000, 2000, 4000], FALLBACK_PATH),
            ("500 then 200", {"body": manifest, "status": 500, "status_requests": 1},
             [status_500, attempt(2), parsed], 2, [1000], TARGET_PATH),
            ("404", {"fault": "html404"}, [not_found, FALLBACK_LINE], 1, [], FALLBACK_PATH),
            ("stalls once before answering",
             {"body": manifest, "stall_before_headers": True, "stall_requests": 1,
              "stall_seconds": stall_seconds() + 2},
             [stall, attempt(2), parsed], 2, [1000], TARGET_PATH),
        ]
        for name, route, lines, manifest_gets, pauses, used_path in cases:
            with self.subTest(name):
                clear_cache()
                routes = {MANIFEST: route, used_path: {"body_file": self.small}}
                with self.sim(routes) as sim:
                    trace, records = run_probe("--record-pauses", "fetch")
                    # A stalled answer is logged once the server has ended it.
                    deadline = time.monotonic() + 30
                    while True:
                        asked = [r for r in program_requests(sim) if r.get("path") == MANIFEST]
                        if len(asked) >= manifest_gets or time.monotonic() > deadline:
                            break
                        time.sleep(0.1)
                used = HOST + used_path
                # The small body is unsigned: its check refuses it.
                self.assertEqual(trace, lines + download_lines(used, used_path.rsplit("/", 1)[1],
                                                               len(SMALL_BODY)) + [UNSIGNED_REFUSED])
                self.assertEqual(len(asked), manifest_gets, asked)
                self.assertTrue(all(r["headers"].get("User-Agent") == "VersionFetcher"
                                    for r in asked), asked)
                # Each retry's reconnect is posted as its pause begins.
                retries = [r for r in records if "pause" in r or r.get("stage") == 4]
                self.assertEqual(retries, [item for n, pause in enumerate(pauses, 2)
                                           for item in ({"stage": 4, "attempt": n},
                                                        {"pause": pause})])

    def test_unreachable_server_falls_back(self):
        # Nothing listens on the port: the manifest is tried four times and then the fallback
        # fails to open; its size query too is tried three more times before the failure is
        # posted.
        trace, records = run_probe("--record-pauses", "fetch")
        self.assertEqual(trace, ["FetchVersionJson: Attempt %d of 4." % n for n in (2, 3, 4)]
                         + ["FetchVersionJson: InternetOpenUrl failed.", FALLBACK_LINE]
                         + download_lines(FALLBACK, "pixelharbour-1.2.0.1-official-setup.exe")
                         + ["DownloadThread: HEAD attempt %d of 4." % n for n in (2, 3, 4)]
                         + ["DownloadThread: HEAD request failed."])
        # Each retry: the wizard hears of the reconnect as its pause begins.
        retries = [{"stage": 4, "attempt": 2}, {"pause": 1000}, {"stage": 4, "attempt": 3},
                   {"pause": 2000}, {"stage": 4, "attempt": 4}, {"pause": 4000}]
        self.assertEqual(records, retries + [{"stage": 1}] + retries +
                         [{"failed": [1, 0], "running": False}, {"exit": 0}])


class DownloadTest(PipelineCase):
    """DownloadThread given an address directly."""

    def assert_block_posts(self, values, size):
        self.assertGreaterEqual(len(values), (size + 4095) // 4096)
        self.assertEqual(values, sorted(values))
        self.assertTrue(all(0 <= v <= 50 for v in values), values)

    def test_complete_download_is_handed_on(self):
        size = self.size("good")
        trace, records, requests = self.download({"/dl/good.exe": {"body_file": self.files["good"]}},
                                                 HOST + "/dl/good.exe")
        self.assertEqual(trace, download_lines(HOST + "/dl/good.exe", "good.exe", size))
        self.assertEqual(requests, [("HEAD", "/dl/good.exe"), ("GET", "/dl/good.exe")])
        values = progress(records)
        self.assert_block_posts(values, size)
        self.assertEqual(values[-1], 50)
        path = completions(records)
        self.assertEqual(len(path), 1)
        # The launch copy, in a folder of its own; the cache keeps the download for reuse.
        self.assertRegex(path[0], LAUNCH_COPY % "good")
        self.assertEqual(records[-1:], [{"complete": path[0]}])  # after the last progress
        for copy in (host_path(path[0]), self.cached("good.exe")):
            with open(copy, "rb") as f:
                self.assertEqual(f.read(), self.read("good"))

    def test_faulty_transfers(self):
        size = self.size("good")
        good = self.files["good"]
        url = HOST + "/dl/good.exe"
        sized = download_lines(url, "good.exe", size)
        cases = [
            # name, route, trace after the size, failure posted, cache file left
            ("announces more than it sends", {"body_file": good, "fault": "wrong_length"},
             download_lines(url, "good.exe", size + 4096)[2:] + [
                 "DownloadThread: Transfer broken after %d bytes." % size,
                 "DownloadThread: Attempt 2 of 4.", "DownloadThread: Resuming at %d bytes." % size,
                 "DownloadThread: HTTP status 416."], [2, 416], False),
            # WinINet stops at Content-Length, so the extra bytes never reach the file.
            ("sends more than it announces", {"body_file": good, "fault": "extra_bytes"},
             sized[2:], None, True),
            # What arrived stays for the next run (the lines: below).
            ("cut connection, every time", {"body_file": good, "fault": "cut"}, None, [9, 0],
             True),
        ]
        for name, route, lines, failed, kept in cases:
            with self.subTest(name):
                clear_cache()
                trace, records, requests = self.download(
                    {"/dl/good.exe": route}, url, record_pauses=True)
                if lines is None:
                    lines = sized[2:] + self.cut_lines(trace[3:], size)
                self.assertEqual(trace, download_lines(url, "good.exe") + lines)
                self.assertEqual(requests[:2], [("HEAD", "/dl/good.exe"), ("GET", "/dl/good.exe")])
                values = progress(records)
                self.assertTrue(all(0 <= v <= 50 for v in values), values)
                self.assertEqual(len(completions(records)), 0 if failed else 1)
                self.assertEqual(failures(records), [failed] if failed else [])
                self.assertEqual(os.path.exists(self.cached("good.exe")), kept)

    def cut_lines(self, trace, size):
        """The lines of four attempts each cut at half of what they are sent. Wine's WinINet may
        drop the last partial block when the connection is reset, so each break is taken from
        the trace and checked to lie within a block below the cut."""
        lines = []
        received = 0
        for attempt in range(1, 5):
            if attempt > 1:
                lines += ["DownloadThread: Attempt %d of 4." % attempt,
                          "DownloadThread: Resuming at %d bytes." % received]
            cut = received + (size - received) // 2
            broken = trace[len(lines)] if len(trace) > len(lines) else ""
            got = int(broken.rsplit(" ", 2)[1]) if broken.startswith(
                "DownloadThread: Transfer broken after ") else -1
            self.assertTrue(cut - 4096 < got <= cut, (broken, cut))
            received = got
            lines.append("DownloadThread: Transfer broken after %d bytes." % received)
        return lines

    def test_no_content_length_posts_zero_and_trusts_the_signature(self):
        for which, handed_on in (("good", True), ("unsigned", False)):
            with self.subTest(which):
                clear_cache()
                route = {"body_file": self.files[which], "fault": "no_length"}
                trace, records, _ = self.download({"/dl/nl.exe": route}, HOST + "/dl/nl.exe")
                self.assertEqual(trace, download_lines(HOST + "/dl/nl.exe", "nl.exe") +
                                 ([] if handed_on else [UNSIGNED_REFUSED]))
                values = progress(records)
                self.assertGreaterEqual(len(values), (self.size(which) + 4095) // 4096)
                self.assertEqual(set(values), {0})
                self.assertEqual(len(completions(records)), 1 if handed_on else 0)
                self.assertEqual(os.path.exists(self.cached("nl.exe")), handed_on)

    def test_files_that_fail_verification_are_deleted(self):
        for which in ("unsigned", "untrusted", "other", "tampered"):
            with self.subTest(which):
                clear_cache()
                trace, records, _ = self.download(
                    {"/dl/setup.exe": {"body_file": self.files[which]}}, HOST + "/dl/setup.exe")
                self.assertEqual(trace, download_lines(HOST + "/dl/setup.exe", "setup.exe",
                                                       self.size(which)) + [refusal_line(which)])
                self.assertEqual(progress(records)[-1], 50)
                self.assertEqual(completions(records), [])
                self.assertFalse(os.path.exists(self.cached("setup.exe")))

    def test_complete_earlier_download_is_reused(self):
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        self.download(routes, HOST + "/dl/good.exe")
        before = os.stat(self.cached("good.exe")).st_mtime_ns
        trace, records, requests = self.download(routes, HOST + "/dl/good.exe")
        self.assertEqual(trace, download_lines(HOST + "/dl/good.exe", "good.exe", self.size("good")))
        self.assertEqual(requests, [("HEAD", "/dl/good.exe")])
        self.assertEqual(progress(records), list(range(51)))
        self.assertEqual(len(completions(records)), 1)
        self.assertEqual(os.stat(self.cached("good.exe")).st_mtime_ns, before)

    def test_reuse_pauses_30_ms_after_each_post(self):
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        _, records, _ = self.download(routes, HOST + "/dl/good.exe", record_pauses=True)
        self.assertEqual([r for r in records if "pause" in r], [])  # a transfer never pauses
        # Recorded, not waited, each in its place among the posts; the last post pauses too.
        _, records, _ = self.download(routes, HOST + "/dl/good.exe", record_pauses=True)
        paced = []
        for value in range(51):
            paced += [{"progress": value}, {"pause": 30}]
        path = completions(records)
        self.assertEqual(len(path), 1)
        self.assertRegex(path[0], LAUNCH_COPY % "good")  # each run's copy has a folder of its own
        self.assertEqual(records, [{"stage": 1}] + paced +
                         [{"stage": 3}, {"complete": path[0]}])

    def test_reuse_table(self):
        """Only the very file this program verified earlier is reused; any other file of the
        right size, signed or not, is downloaded again as a file of the wrong size is."""
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        url = HOST + "/dl/good.exe"
        self.assertEqual(self.size("good2"), self.size("good"))

        def plant(which):
            return lambda: shutil.copyfile(self.files[which], self.cached("good.exe"))

        def forget_record():
            subprocess.run([RUN, BUILD_DIR, "reg", "delete", RECORD_KEY, "/reg:32", "/f"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

        def record_of_another_address():
            subprocess.run([RUN, BUILD_DIR, "reg", "add", RECORD_KEY, "/reg:32", "/v",
                            "VerifiedAddress", "/d", HOST + "/dl/other/good.exe", "/f"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

        cases = [
            # name, what happens between the runs, reused
            ("our own earlier file", lambda: None, True),
            ("another file signed by the same publisher", plant("good2"), False),
            ("the same size, one byte changed", plant("tampered"), False),
            ("our file, but no record of it", forget_record, False),
            ("our file, recorded for another address", record_of_another_address, False),
        ]
        for name, between, reused in cases:
            with self.subTest(name):
                clear_cache()
                self.download(routes, url)
                between()
                trace, records, requests = self.download(routes, url)
                self.assertEqual(trace, download_lines(url, "good.exe", self.size("good")))
                if reused:
                    self.assertEqual(requests, [("HEAD", "/dl/good.exe")])
                    self.assertEqual(progress(records), list(range(51)))
                else:
                    self.assertEqual(requests, [("HEAD", "/dl/good.exe"), ("GET", "/dl/good.exe")])
                    self.assertEqual(progress(records)[-1], 50)
                self.assertEqual(len(completions(records)), 1)
                with open(self.cached("good.exe"), "rb") as f:
                    self.assertEqual(f.read(), self.read("good"))

    def test_earlier_file_of_another_size_is_downloaded_again(self):
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        for delta in (-1, +1):
            with self.subTest(delta):
                clear_cache()
                self.download(routes, HOST + "/dl/good.exe")
                data = self.read("good")
                with open(self.cached("good.exe"), "wb") as f:
                    f.write(data[:-1] if delta < 0 else data + b"\0")
                trace, records, requests = self.download(routes, HOST + "/dl/good.exe")
                self.assertEqual(requests, [("HEAD", "/dl/good.exe"), ("GET", "/dl/good.exe")])
                self.assertEqual(progress(records)[-1], 50)
                self.assertEqual(len(completions(records)), 1)
                with open(self.cached("good.exe"), "rb") as f:
                    self.assertEqual(f.read(), data)

    def test_addresses_that_give_up(self):
        good = {"body_file": self.files["good"]}
        cases = [
            # name, address, file name, lines after the first two, requests, failure
            ("bare file name", "setup.exe", "default_file.exe",
             ["DownloadThread: InternetCrackUrl failed."], [], [9, 0]),
        ]
        for name, url, file_name, lines, expected_requests, failed in cases:
            with self.subTest(name):
                clear_cache()
                trace, records, requests = self.download({"/dl/good.exe": good}, url)
                self.assertEqual(trace, download_lines(url, file_name) + lines)
                self.assertEqual(requests, expected_requests)
                self.assertEqual(records, [{"stage": 1}, {"failed": failed, "running": False}])
                # The cache folders were made before the address was split; nothing in them.
                self.assertEqual(len(cache_dirs()), 1)
                self.assertEqual(os.listdir(cache_dirs()[0]), [])

    def test_file_names_that_are_not_plain(self):
        """The name taken from the address must name one plain file: anything else gives up
        before any request, with its own line and the failure posted to the wizard."""
        good = {"body_file": self.files["good"]}
        refused = "DownloadThread: File name is not a plain file name."
        bad_file_name = 7  # PipelineFailure::kBadFileName
        cases = [
            # name taken from the address, refused
            ("x.exe:evil.exe", True),  # an NTFS stream of x.exe
            ("NUL", True),
            ("con.exe", True),
            ("a.exe.", True),
            ("setup.exe?v=1", True),
            ("", True),  # the address ends in "/"
            ("a" * 197 + ".exe", True),  # 201 characters
            ("good-name.exe", False),
        ]
        for name, is_refused in cases:
            with self.subTest(name[:40]):
                clear_cache()
                url = HOST + "/dl/" + name
                routes = {"/dl/" + name: good} if name else {"/dl/": good}
                trace, records, requests = self.download(routes, url)
                if is_refused:
                    self.assertEqual(trace, download_lines(url, name) + [refused])
                    self.assertEqual(requests, [])
                    self.assertEqual(records, [{"failed": [bad_file_name, 0], "running": False}])
                    self.assertEqual([os.listdir(d) for d in cache_dirs()], [[]] * len(cache_dirs()))
                else:
                    self.assertEqual(trace, download_lines(url, name, self.size("good")))
                    self.assertEqual(requests, [("HEAD", "/dl/" + name), ("GET", "/dl/" + name)])
                    self.assertEqual(len(completions(records)), 1)

    def test_empty_address(self):
        trace, records = run_probe("download", "")
        self.assertEqual(trace, ["DownloadThread: Download URL is empty."])
        self.assertEqual(records, [{"failed": [9, 0], "running": False}])


class CacheRedirectionTest(PipelineCase):
    """The cache folder can be written by any program of the user: a folder or the file made a
    link to somewhere else makes the worker give up, and nothing there is deleted or written."""

    def test_redirection_table(self):
        url = HOST + "/dl/good.exe"
        routes = {"/dl/good.exe": {"body_file": self.files["good"], "fault": "cut"}}
        head = download_lines(url, "good.exe")
        sized = download_lines(url, "good.exe", self.size("good"))
        folder_line = "DownloadThread: Cache folder is redirected."
        cases = [
            # name, link (relative to Roaming), target (relative to the outside folder),
            # victim file inside the outside folder, expected trace
            ("vendor folder", "Northquarry", "", "Pixelharbour/good.exe", head + [folder_line]),
            ("product folder", "Northquarry/Pixelharbour", "", "good.exe", head + [folder_line]),
            ("file, as large as the download", "Northquarry/Pixelharbour/good.exe",
             "victim.exe", "victim.exe", sized + [folder_line]),
            ("file, of another size", "Northquarry/Pixelharbour/good.exe", "victim.dat",
             "victim.dat", sized + [folder_line]),
        ]
        for name, link, target, victim, expected in cases:
            with self.subTest(name):
                clear_cache()
                outside = tempfile.mkdtemp(prefix="outside-", dir=self.tmp)
                victim_path = os.path.join(outside, victim)
                os.makedirs(os.path.dirname(victim_path), exist_ok=True)
                content = self.read("good") if "large" in name else b"precious\n" * 100
                with open(victim_path, "wb") as f:
                    f.write(content)
                before = sorted(os.path.relpath(os.path.join(d, n), outside)
                                for d, _, names in os.walk(outside) for n in names)
                stamp = os.stat(victim_path).st_mtime_ns
                link_path = os.path.join(roaming_dir(), link)
                os.makedirs(os.path.dirname(link_path), exist_ok=True)
                os.symlink(os.path.join(outside, target) if target else outside, link_path)
                try:
                    with self.sim(routes) as sim:
                        trace, records = run_probe("download", url)
                        gets = [r for r in program_requests(sim) if r.get("method") == "GET"]
                    self.assertEqual(trace, expected)
                    self.assertEqual(records, ([{"stage": 1}] if name.startswith("file") else []) +
                                     [{"failed": [8, 0], "running": False}])
                    self.assertEqual(gets, [])
                    after = sorted(os.path.relpath(os.path.join(d, n), outside)
                                   for d, _, names in os.walk(outside) for n in names)
                    self.assertEqual(after, before)
                    with open(victim_path, "rb") as f:
                        self.assertEqual(f.read(), content)
                    self.assertEqual(os.stat(victim_path).st_mtime_ns, stamp)
                finally:
                    os.unlink(link_path)


class OversizeTest(PipelineCase):
    """A body longer than the size announced ends the transfer at once: a trace line, the file
    deleted, nothing handed on, and the percent never leaves 0..50."""

    def test_oversize_table(self):
        size = self.size("good")
        url = HOST + "/dl/good.exe"
        cases = [
            # announced on HEAD, progress values expected
            (1, []),
            (5000, [40]),
            (size - 1, None),
        ]
        for announced, values in cases:
            with self.subTest(announced):
                clear_cache()
                for folder in launch_folders():
                    shutil.rmtree(folder, ignore_errors=True)
                route = {"body_file": self.files["good"], "head_announce": announced}
                with self.sim({"/dl/good.exe": route}) as sim:
                    trace, records = run_probe("download", url)
                    requests = [(r.get("method"), r.get("path")) for r in program_requests(sim)]
                self.assertEqual(requests, [("HEAD", "/dl/good.exe"), ("GET", "/dl/good.exe")])
                self.assertEqual(trace, download_lines(url, "good.exe", announced) +
                                 ["DownloadThread: More data than announced."])
                got = progress(records)
                if values is not None:
                    self.assertEqual(got, values)
                self.assertTrue(all(0 <= v <= 50 for v in got), got)
                self.assertEqual(completions(records), [])
                self.assertEqual(failures(records), [[9, 0]])  # PipelineFailure::kBroken
                self.assertFalse(os.path.exists(self.cached("good.exe")))
                self.assertEqual(launch_folders(), [])


class HandOffTest(PipelineCase):
    """The worker verifies the launch copy in an administrators-only folder once, holds it shut
    against writers and hands it over; what is started is that copy and nothing else."""

    PARAMETERS = ('/silent /desktop=true /taskbar=false /startmenu=true /agree=false '
                  '/directory="C:\\Program Files (x86)\\像素港湾\\"')

    def install(self, routes, url, swap=None):
        log = os.path.join(self.tmp, "fullsetup.log")
        config = os.path.join(self.tmp, "fullsetup.cfg")
        if os.path.exists(log):
            os.unlink(log)
        with open(config, "w") as f:
            f.write("progress =\nfinish = false\nfind_timeout_ms = 0\nwait_ms = 0\n")
        parameters = os.path.join(self.tmp, "parameters.txt")
        with open(parameters, "w", encoding="utf-8") as f:
            f.write(self.PARAMETERS)
        env = {"PH_FULLSETUP_LOG": winpath(log), "PH_FULLSETUP_CONFIG": winpath(config)}
        args = ["install", url, winpath(parameters)] + ([winpath(swap)] if swap else [])
        with self.sim(routes) as sim:
            trace, records = run_probe(*args, env=env)
            requests = [(r.get("method"), r.get("path")) for r in program_requests(sim)]
        if any("launched" in r for r in records):
            has_event(log, "exit", 20)
        return trace, records, read_events(log), requests

    def started_program(self, events):
        starts = [e for e in events if e.get("event") == "start"]
        self.assertEqual(len(starts), 1, events)
        program, _, parameters = starts[0]["cmdline"].partition('" ')
        self.assertEqual(parameters, self.PARAMETERS)
        return program.lstrip('"')

    def test_hand_off_table(self):
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        url = HOST + "/dl/good.exe"
        launch_copy = LAUNCH_COPY % "good"
        cases = [
            # name, earlier download in the cache, file swapped into the cache after the check
            ("fresh download", False, None),
            ("fresh download, cache swapped after the check", False, "unsigned"),
            ("reused download", True, None),
            ("reused download, cache swapped after the check", True, "other"),
        ]
        for name, earlier, swap in cases:
            with self.subTest(name):
                clear_cache()
                if earlier:
                    self.install(routes, url)
                trace, records, events, requests = self.install(
                    routes, url, self.files[swap] if swap else None)
                self.assertEqual(requests, [("HEAD", "/dl/good.exe")] if earlier else
                                 [("HEAD", "/dl/good.exe"), ("GET", "/dl/good.exe")])
                self.assertEqual(trace, download_lines(url, "good.exe", self.size("good")))
                complete = completions(records)
                self.assertEqual(len(complete), 1)
                self.assertRegex(complete[0], launch_copy)
                if swap:
                    self.assertIn({"swapped": True}, records)
                # Nobody can write the copy between the check and the start.
                self.assertIn({"copy_writable": False}, records)
                self.assertIn({"launched": complete[0]}, records)
                program = self.started_program(events)
                self.assertEqual(program.lower(), complete[0].lower())
                with open(host_path(program), "rb") as f:
                    self.assertEqual(f.read(), self.read("good"))
                cached = self.cached("good.exe")
                with open(cached, "rb") as f:  # the cache keeps it for reuse (or the swap)
                    self.assertEqual(f.read(), self.read(swap or "good"))

    def test_launch_folders_do_not_pile_up(self):
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        for folder in launch_folders():
            shutil.rmtree(folder, ignore_errors=True)
        for run in range(10):
            trace, records, events, _ = self.install(routes, HOST + "/dl/good.exe")
            self.assertEqual(len(completions(records)), 1, (run, trace, records[-3:]))
            # The full setup's process ends a moment after its last log line; until then its
            # folder is in use and rightly stays.
            time.sleep(2)
            self.assertLessEqual(len(launch_folders()), 1, (run, launch_folders()))
        self.assertEqual(len(launch_folders()), 1)

    def test_a_file_that_fails_leaves_no_launch_folder(self):
        for folder in launch_folders():
            shutil.rmtree(folder, ignore_errors=True)
        for which in ("unsigned", "other"):
            with self.subTest(which):
                clear_cache()
                _, records, events, _ = self.install(
                    {"/dl/setup.exe": {"body_file": self.files[which]}}, HOST + "/dl/setup.exe")
                self.assertEqual(completions(records), [])
                self.assertEqual(events, [])
                self.assertEqual(launch_folders(), [])
                self.assertFalse(os.path.exists(self.cached("setup.exe")))


class RedirectTest(PipelineCase):
    """Redirects are followed by the program, for the size query and the transfer alike: at most
    ten (absolute, absolute-path and relative Locations), never a loop, never from https to
    http (the port answers plain http too, so a followed downgrade would show in its log)."""

    def hops(self, count, target="/dl/good.exe"):
        """count redirects from /hop0/good.exe to target, in three spellings of Location."""
        routes = {"/dl/good.exe": {"body_file": self.files["good"]}}
        for i in range(count):
            following = "/hop%d/good.exe" % (i + 1) if i + 1 < count else target
            location = [HOST + following, following, ".." + following][i % 3]
            routes["/hop%d/good.exe" % i] = {"status": 302, "headers": {"Location": location}}
        return routes

    def test_redirect_table(self):
        start = HOST + "/hop0/good.exe"
        head_failed = "DownloadThread: HEAD request failed."
        loop = {"/loop/a.exe": {"status": 301, "headers": {"Location": "/loop/b.exe"}},
                "/loop/b.exe": {"status": 307, "headers": {"Location": HOST + "/loop/a.exe"}}}
        down = {"/dl/down.exe": {"status": 302,
                                 "headers": {"Location": "http://localhost:%d/dl/plain.exe" % PORT}},
                "/dl/plain.exe": {"body_file": self.files["good"]}}
        cases = [
            # name, routes, address, trace after the first two lines, requests, failure posted
            ("ten redirects", self.hops(10), start,
             ["DownloadThread: Remote file size = %d bytes." % self.size("good")],
             [("HEAD", "/hop%d/good.exe" % i) for i in range(10)] + [("HEAD", "/dl/good.exe")]
             + [("GET", "/hop%d/good.exe" % i) for i in range(10)] + [("GET", "/dl/good.exe")],
             None),
            ("eleven redirects", self.hops(11), start,
             ["OpenAddress: More than 10 redirects, giving up.", head_failed],
             [("HEAD", "/hop%d/good.exe" % i) for i in range(11)], 302),
            ("a loop", loop, HOST + "/loop/a.exe",
             ["OpenAddress: Redirect loop, giving up.", head_failed],
             [("HEAD", "/loop/a.exe"), ("HEAD", "/loop/b.exe")], 307),
            ("https to http", down, HOST + "/dl/down.exe",
             ["OpenAddress: Redirect from https to http refused.", head_failed],
             [("HEAD", "/dl/down.exe")], 302),
        ]
        for name, routes, url, lines, expected_requests, status in cases:
            with self.subTest(name):
                clear_cache()
                trace, records, requests = self.download(routes, url)
                name_in_url = url.rsplit("/", 1)[1]
                self.assertEqual(trace, download_lines(url, name_in_url) + lines)
                self.assertEqual(requests, expected_requests)
                if status is None:
                    self.assertEqual(len(completions(records)), 1)
                else:
                    http_status = 2  # PipelineFailure::kHttpStatus
                    self.assertEqual(failures(records), [[http_status, status]])


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class ManifestDigestTest(PipelineCase):
    """The manifest's optional sha256: the downloaded setup must have it, whatever its
    signature (an older setup signed by the same publisher is refused); a malformed value gives
    up before anything is downloaded."""

    def test_digest_table(self):
        good = sha256_of(self.files["good"])
        served = {"body_file": self.files["good"]}
        address = HOST + "/dl/good.exe"
        parsed = "FetchVersionJson: Parsed sha256 = "
        cases = [
            # name, sha256 member, served setup, handed on, lines expected in the trace
            ("match", good, "good", True, [parsed + good]),
            ("match, upper case", good.upper(), "good", True, [parsed + good]),
            ("another signed setup", good, "good2", False,
             [parsed + good, "DownloadThread: SHA-256 differs from the manifest's."]),
            ("no member", None, "good2", True, []),
            ("malformed: 63 digits", good[:63], None, False,
             ["FetchVersionJson: sha256 is not 64 hex digits.",
              "FetchJsonThread: The manifest's sha256 is malformed, giving up."]),
            ("malformed: not hex", "g" + good[1:], None, False,
             ["FetchVersionJson: sha256 is not 64 hex digits.",
              "FetchJsonThread: The manifest's sha256 is malformed, giving up."]),
            # Written as pretty-printers write it: still the guard.
            ("blank before the colon", ("{\"download_url\": \"%s\",\n  \"sha256\" : \"%s\"}"
                                        % (address, good)), "good2", False,
             [parsed + good, "DownloadThread: SHA-256 differs from the manifest's."]),
            ("duplicated", ("{\"download_url\": \"%s\", \"sha256\": \"%s\", \"sha256\": \"%s\"}"
                            % (address, good, good)), None, False,
             ["FetchVersionJson: sha256 is given more than once.",
              "FetchJsonThread: The manifest's sha256 is malformed, giving up."]),
            ("nested", ("{\"download_url\": \"%s\", \"old\": {\"sha256\": \"%s\"}}"
                        % (address, good)), None, False,
             ["FetchVersionJson: sha256 is not a member of the top-level object.",
              "FetchJsonThread: The manifest's sha256 is malformed, giving up."]),
        ]
        for name, member, setup, handed_on, lines in cases:
            with self.subTest(name):
                clear_cache()
                manifest = {"download_url": address}
                if member is not None and member.startswith("{"):
                    body = member  # the whole manifest, written by hand
                else:
                    if member is not None:
                        manifest["sha256"] = member
                    body = json.dumps(manifest)
                routes = {MANIFEST: {"body": body},
                          "/dl/good.exe": {"body_file": self.files[setup or "good"]}}
                with self.sim(routes) as sim:
                    trace, records = run_probe("fetch")
                    requests = [(r.get("method"), r.get("path")) for r in program_requests(sim)]
                for line in lines:
                    self.assertIn(line, trace)
                self.assertEqual(len(completions(records)), 1 if handed_on else 0, trace)
                if setup is None:
                    self.assertEqual(requests, [("GET", MANIFEST)])
                    untrusted = 4  # PipelineFailure::kUntrusted
                    self.assertEqual(records, [{"failed": [untrusted, 0], "running": False},
                                               {"exit": 0}])
                else:
                    self.assertEqual(requests, [("GET", MANIFEST), ("HEAD", "/dl/good.exe"),
                                                ("GET", "/dl/good.exe")])
                if not handed_on:
                    self.assertFalse(any(os.path.exists(os.path.join(d, "good.exe"))
                                         for d in cache_dirs()))


def clear_revocation_caches():
    """Wine keeps fetched CRLs (INetCache) and its revocation answers (CryptnetUrlCache) in the
    prefix, and answers a second check of a revoked certificate as not revoked from there."""
    users = os.path.join(prefix(), "drive_c", "users")
    for pattern in ("*/AppData/LocalLow/Microsoft/CryptnetUrlCache",
                    "*/AppData/Local/Microsoft/Windows/INetCache"):
        for folder in glob.glob(os.path.join(users, pattern)):
            shutil.rmtree(folder, ignore_errors=True)


class RevocationTest(PipelineCase):
    """The signer's chain is checked for revocation against the CRL that its certificates name
    on the simulator: a revoked publisher certificate (with the expected name) is refused; a CRL
    that cannot be had refuses nothing and says so; a current CRL that lists nothing accepts."""

    def test_revocation_table(self):
        revoked = "DownloadThread: Signer certificate is revoked."
        unknown = "DownloadThread: Revocation status unknown, not refused for it."
        cases = [
            # name, signer, CRL route (None: none published), handed on, extra trace line
            ("revoked publisher", "revoked", pki.crl_route(self.pki_dir, "revoking"), False,
             revoked),
            ("good publisher, same CRL", "good", pki.crl_route(self.pki_dir, "revoking"), True,
             None),
            ("CRL unreachable", "good", None, True, unknown),
            ("revoked publisher, CRL unreachable", "revoked", None, True, unknown),
            ("current CRL that lists nothing", "good", pki.crl_route(self.pki_dir, "empty"), True,
             None),
        ]
        url = HOST + "/dl/setup.exe"
        for name, which, crl, handed_on, line in cases:
            with self.subTest(name):
                clear_cache()
                clear_revocation_caches()
                routes = {"/dl/setup.exe": {"body_file": self.files[which]},
                          pki.CRL_PATH: crl or {"fault": "html404"}}
                with self.sim(routes) as sim:
                    trace, records = run_probe("download", url)
                    crl_requests = sim.requests_for(pki.CRL_PATH)
                expected = download_lines(url, "setup.exe", self.size(which))
                self.assertEqual(trace, expected + ([line] if line else []))
                self.assertEqual(len(completions(records)), 1 if handed_on else 0)
                # The system asked the simulator for the CRL the certificate names.
                self.assertGreaterEqual(len(crl_requests), 1)
                if not handed_on:
                    self.assertFalse(os.path.exists(self.cached("setup.exe")))


class ImportTest(unittest.TestCase):
    def test_no_static_import_of_the_planted_dll_risks(self):
        result = subprocess.run(["i686-w64-mingw32-objdump", "-p", PROBE], stdout=subprocess.PIPE,
                                text=True, check=True)
        dlls = {line.split(":", 1)[1].strip().lower() for line in result.stdout.splitlines()
                if "DLL Name:" in line}
        self.assertTrue(dlls)
        self.assertFalse(dlls & {"wininet.dll", "wintrust.dll", "crypt32.dll"}, dlls)


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
