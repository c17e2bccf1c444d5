"""The download worker when the transfer goes wrong, under Wine against the vendor simulator:
breaks resumed with Range and If-Range (within a run and across runs), transient faults retried,
failures posted with their kind and status, and stalls ended by the watchdog after the tree's
PIXELHARBOUR_STALL_SECONDS (the win32 preset's short limit).

usage: test_transfer_faults.py <pipeline_probe.exe>   (PH_BUILD_DIR names the win32 build tree)
"""

import os
import shutil
import socket
import sys
import time
import unittest

import phwine
import pki
import test_pipeline as tp
from test_pipeline import (HOST, MANIFEST, PipelineCase, clear_cache, completions,
                           download_lines, failures, progress, run_probe)

URL_PATH = "/dl/good.exe"
URL = HOST + URL_PATH
BLOCK = 4096
STALL_SECONDS = int(phwine.build_setting("PIXELHARBOUR_STALL_SECONDS"))
# A stalled server goes on this long after the limit: well after the watchdog ends the attempt,
# and before the next attempt has written the rest.
STALL_OVERRUN = 3

# PipelineFailure
NO_CONNECTION, HTTP_STATUS, STALLED, UNTRUSTED, BROKEN = 1, 2, 3, 4, 9
# PipelineStage
CONNECTING, DOWNLOADING, VERIFYING, RECONNECTING = 1, 2, 3, 4


def kib(size):
    return size // 1024


def gets(sim):
    return [r for r in sim.requests() if r.get("method") == "GET" and r.get("path") == URL_PATH]


def stages(records):
    return [r["stage"] for r in records if "stage" in r]


def records_of_stage(records):
    """The stage posts and the pauses, in their order."""
    return [r for r in records if "stage" in r or "pause" in r]


def pauses(records):
    return [r["pause"] for r in records if "pause" in r]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class FaultCase(PipelineCase):
    def run_download(self, route, *options, url=URL):
        with self.sim({URL_PATH: route}) as sim:
            trace, records = run_probe("--record-pauses", *options, "download", url)
            return trace, records, gets(sim), sim.requests()

    def assert_handed_on_intact(self, records):
        self.assertEqual(len(completions(records)), 1, records[-5:])
        with open(tp.host_path(completions(records)[0]), "rb") as f:
            self.assertEqual(f.read(), self.read("good"))
        with open(self.cached("good.exe"), "rb") as f:
            self.assertEqual(f.read(), self.read("good"))


class ResumeTest(FaultCase):
    """A transfer that breaks goes on where it stopped, unless the server cannot be trusted to
    send the same file's rest; then it starts over and still completes."""

    def test_resume_table(self):
        size = self.size("good")
        third = size // 3
        cut_once = {"body_file": self.files["good"], "cut_after": third, "cut_requests": 1}
        cases = [
            # name, route, the second GET is answered with, If-Range from (header name)
            ("cut once at a third", dict(cut_once), 206, "ETag"),
            ("only a date to go by", dict(cut_once, validators="last_modified"), 206,
             "Last-Modified"),
            ("server ignores ranges", dict(cut_once, ignore_ranges=True), 200, "ETag"),
            ("file changed between attempts", dict(cut_once, change_validator=True), 200, "ETag"),
            # Without a validator the rest could be another file's: the whole file again.
            ("no validator", dict(cut_once, validators="none"), 200, None),
        ]
        for name, route, second_status, validator in cases:
            with self.subTest(name):
                clear_cache()
                trace, records, requests, _ = self.run_download(route)
                self.assertEqual(len(requests), 2, requests)
                first, second = requests
                written = first["sent"]  # what the first attempt was sent
                # Wine's WinINet may drop the last partial block when the connection resets.
                resumed_at = int(trace[3].rsplit(" ", 2)[1])
                self.assertLessEqual(written - resumed_at, BLOCK)
                self.assertEqual(trace[:4], download_lines(URL, "good.exe", size) + [
                    "DownloadThread: Transfer broken after %d bytes." % resumed_at])
                self.assertEqual(first["headers"].get("Range"), None)
                if validator:
                    self.assertEqual(trace[4:6], ["DownloadThread: Attempt 2 of 4.",
                                                  "DownloadThread: Resuming at %d bytes." % resumed_at])
                    self.assertEqual(second["headers"]["Range"], "bytes=%d-" % resumed_at)
                    self.assertTrue(second["headers"]["If-Range"])
                    if second_status == 206:
                        self.assertEqual(second["content_range"],
                                         "bytes %d-%d/%d" % (resumed_at, size - 1, size))
                        self.assertEqual(len(trace), 6)
                    else:
                        self.assertEqual(trace[6:], ["DownloadThread: Starting over from the first byte."])
                else:
                    self.assertEqual(trace[4:], ["DownloadThread: Attempt 2 of 4.",
                                                 "DownloadThread: Starting over from the first byte."])
                    self.assertNotIn("Range", second["headers"])
                self.assertEqual(second["status"], second_status)
                sent = first["sent"] + second["sent"]
                if second_status == 206:
                    self.assertLessEqual(sent, size + BLOCK)
                else:
                    self.assertEqual(second["sent"], size)
                self.assert_handed_on_intact(records)
                self.assertEqual(pauses(records), [1000])
                self.assertEqual(failures(records), [])
                # The reconnect before the second attempt, then bytes flow again.
                self.assertEqual(records_of_stage(records),
                                 [{"stage": CONNECTING}, {"stage": DOWNLOADING},
                                  {"stage": RECONNECTING, "attempt": 2}, {"pause": 1000},
                                  {"stage": DOWNLOADING}, {"stage": VERIFYING}])
                byte_posts = [r["bytes"] for r in records if "bytes" in r]
                self.assertEqual(byte_posts[-1], [kib(size), kib(size)])
                values = progress(records)
                self.assertEqual(values[-1], 50)

    def test_across_runs(self):
        """The program closed during the download (or the machine restarted): the next run goes
        on from the bytes in the cache; a partial file changed in between fails the check with
        the rest and is fetched once more from its first byte, never started."""
        size = self.size("good")
        slow = {"body_file": self.files["good"], "chunk": 16384, "delay": 0.02}
        cases = [
            # name, what happens to the partial file between the runs
            ("closed and started again", None),
            ("partial file tampered between the runs", "tamper"),
        ]
        for name, between in cases:
            with self.subTest(name):
                clear_cache()
                with self.sim({URL_PATH: slow}) as sim:
                    _, records = run_probe("--exit-at-progress", "16", "download", URL)
                    # The answer cut off by the exit is logged once the server notices.
                    deadline = time.monotonic() + 15
                    while not gets(sim) and time.monotonic() < deadline:
                        time.sleep(0.2)
                    requests = gets(sim)
                self.assertTrue(any("exited" in r for r in records), records[-3:])
                self.assertEqual(len(requests), 1)
                partial = self.cached("good.exe")
                left = os.path.getsize(partial)
                self.assertGreater(left, 0)
                self.assertLess(left, size)
                if between == "tamper":
                    with open(partial, "r+b") as f:
                        f.seek(left // 2)
                        byte = f.read(1)
                        f.seek(left // 2)
                        f.write(bytes([byte[0] ^ 0x01]))

                trace, records, requests, _ = self.run_download(
                    {"body_file": self.files["good"]})
                self.assertEqual(requests[0]["headers"]["Range"], "bytes=%d-" % left)
                self.assertTrue(requests[0]["headers"]["If-Range"])
                self.assertEqual(requests[0]["status"], 206)
                head = download_lines(URL, "good.exe", size) + [
                    "DownloadThread: Resuming at %d bytes." % left]
                if between is None:
                    self.assertEqual(trace, head)
                    self.assertEqual(len(requests), 1)
                    self.assertEqual(requests[0]["sent"], size - left)
                else:
                    self.assertEqual(trace, head + [
                        "DownloadThread: Signature refused by WinVerifyTrust (0x80096010).",
                        "DownloadThread: The resumed file failed the check, downloading it again."])
                    # One fresh download, from the first byte.
                    self.assertEqual(len(requests), 2)
                    self.assertNotIn("Range", requests[1]["headers"])
                    self.assertEqual((requests[1]["status"], requests[1]["sent"]), (200, size))
                    self.assertEqual(stages(records), [CONNECTING, DOWNLOADING, VERIFYING,
                                                       DOWNLOADING, VERIFYING])
                # Only the intact file is handed on: never the tampered one.
                self.assert_handed_on_intact(records)
                self.assertEqual(failures(records), [])
                # The record's SHA-256 covers the whole file, the bytes of the first run too:
                # a third run reuses it without a transfer.
                trace, records, requests, _ = self.run_download({"body_file": self.files["good"]})
                self.assertEqual(requests, [])
                self.assertEqual(progress(records), list(range(51)))
                self.assert_handed_on_intact(records)

    def test_exit_during_a_stall_is_at_once(self):
        """Closing the program while a read is blocked ends it at once: nothing waits for the
        blocked read (nor for the worker's own limit)."""
        size = self.size("good")
        stall_at = -(-size // 2 // BLOCK) * BLOCK  # whole blocks: the bar reaches 25 % there
        route = {"body_file": self.files["good"], "stall_after": stall_at, "stall_seconds": 120}
        with self.sim({URL_PATH: route}) as sim:
            started = time.monotonic()
            _, records = run_probe("--exit-at-progress", "25", "download", URL)
            took = time.monotonic() - started
            answered = gets(sim)
        self.assertTrue(any("exited" in r for r in records))
        # The server still stalls: its answer is logged when it ends, after 120 s.
        self.assertEqual(answered, [])
        self.assertLess(took, 30)


class FailureTest(FaultCase):
    """Each way the download can fail ends in one WM_PIPELINE_FAILED with its kind and status,
    posted once the run has ended; nothing is started and the trace keeps its lines."""

    def test_failure_table(self):
        size = self.size("good")
        good = self.files["good"]
        sized = download_lines(URL, "good.exe", size)
        unsized = download_lines(URL, "good.exe")
        dead = "https://localhost:%d%s" % (free_port(), URL_PATH)

        def retried(line):
            lines = [line]
            for attempt in (2, 3, 4):
                lines += ["DownloadThread: Attempt %d of 4." % attempt, line]
            return lines

        cases = [
            # name, route, address, trace after the manifest's line, GETs, pauses, failure,
            # cache file left
            ("not found", {"fault": "html404"}, URL,
             unsized + ["DownloadThread: HEAD status 404, no size announced.",
                        "DownloadThread: HTTP status 404."], 1, [], [HTTP_STATUS, 404]),
            ("forbidden", {"body_file": good, "status": 403}, URL,
             unsized + ["DownloadThread: HEAD status 403, no size announced.",
                        "DownloadThread: HTTP status 403."], 1, [], [HTTP_STATUS, 403]),
            ("server error, four times", {"body_file": good, "status": 500}, URL,
             unsized + ["DownloadThread: HEAD status 500, no size announced."] +
             retried("DownloadThread: HTTP status 500."), 4, [1000, 2000, 4000],
             [HTTP_STATUS, 500]),
            ("no server", {"body_file": good}, dead,
             download_lines(dead, "good.exe") +
             ["DownloadThread: HEAD attempt %d of 4." % n for n in (2, 3, 4)] +
             ["DownloadThread: HEAD request failed."], 0, [1000, 2000, 4000],
             [NO_CONNECTION, 0]),
            # The refusal's last line names the rule.
            ("another publisher", {"body_file": self.files["other"]}, URL,
             download_lines(URL, "good.exe", self.size("other")) +
             ['DownloadThread: Signer name "Someone Else Ltd" is not the required "%s".'
              % pki.required_signer(tp.BUILD_DIR)], 1, [], [UNTRUSTED, 0]),
            ("tampered", {"body_file": self.files["tampered"]}, URL,
             download_lines(URL, "good.exe", self.size("tampered")) +
             ["DownloadThread: Signature refused by WinVerifyTrust (0x80096010)."], 1, [],
             [UNTRUSTED, 0]),
        ]
        for name, route, url, lines, get_count, waits, failed in cases:
            with self.subTest(name):
                clear_cache()
                for folder in tp.launch_folders():  # earlier runs' handed-over copies
                    shutil.rmtree(folder, ignore_errors=True)
                manifest = {"body": '{"download_url": "%s"}' % url}
                with self.sim({MANIFEST: manifest, URL_PATH: route}) as sim:
                    trace, records = run_probe("--record-pauses", "fetch")
                    requests = gets(sim)
                self.assertEqual(trace, ["FetchVersionJson: Parsed download_url = " + url] + lines)
                self.assertEqual(len(requests), get_count)
                self.assertEqual(pauses(records), waits)
                # The worker's last act, once the run has ended.
                self.assertEqual(records[-2:], [{"failed": failed, "running": False}, {"exit": 0}])
                self.assertEqual(failures(records), [failed])
                self.assertEqual(completions(records), [])
                self.assertEqual(tp.launch_folders(), [])
                self.assertFalse(os.path.exists(self.cached("good.exe")))
                self.assertEqual(stages(records)[0], CONNECTING)
                if failed[0] == UNTRUSTED:
                    self.assertEqual(stages(records), [CONNECTING, DOWNLOADING, VERIFYING])
                    self.assertEqual(progress(records)[-1], 50)
                else:
                    # A reconnect as each retry's pause begins; no byte ever flowed.
                    self.assertEqual(records_of_stage(records),
                                     [{"stage": CONNECTING}] +
                                     [item for n, pause in enumerate(waits, 2)
                                      for item in ({"stage": RECONNECTING, "attempt": n},
                                                   {"pause": pause})])
                    self.assertEqual(progress(records), [])

    def test_transient_faults_that_pass(self):
        """A server that fails for a while and then answers: the worker gets there by itself."""
        good = self.files["good"]
        cases = [
            ("503 twice", {"body_file": good, "status": 503, "status_requests": 2}, 3,
             ["DownloadThread: HTTP status 503.", "DownloadThread: Attempt 2 of 4.",
              "DownloadThread: HTTP status 503.", "DownloadThread: Attempt 3 of 4."],
             [1000, 2000]),
            ("429 once", {"body_file": good, "status": 429, "status_requests": 1}, 2,
             ["DownloadThread: HTTP status 429.", "DownloadThread: Attempt 2 of 4."], [1000]),
        ]
        for name, route, get_count, lines, waits in cases:
            with self.subTest(name):
                clear_cache()
                trace, records, requests, _ = self.run_download(route)
                # The size query, answered as the first GET is, announces nothing.
                self.assertEqual(trace, download_lines(URL, "good.exe") + [
                    "DownloadThread: HEAD status %d, no size announced." % route["status"]] + lines)
                self.assertEqual([r["status"] for r in requests], [route["status"]] *
                                 (get_count - 1) + [200])
                self.assertEqual(pauses(records), waits)
                self.assert_handed_on_intact(records)

    def test_head_that_fails_announces_no_size(self):
        """A HEAD answered with 404 neither deletes a cached file for the size of its error page
        nor triggers the reuse check; a transfer that fails then leaves the file as it was."""
        self.run_download({"body_file": self.files["good"]})  # verified and recorded
        cached = self.cached("good.exe")
        before = os.stat(cached).st_mtime_ns
        route = {"body_file": self.files["good"], "head_status": 404, "status": 503}
        trace, records, requests, log = self.run_download(route)
        retried = ["DownloadThread: HTTP status 503."]
        for attempt in (2, 3, 4):
            retried += ["DownloadThread: Attempt %d of 4." % attempt,
                        "DownloadThread: HTTP status 503."]
        self.assertEqual(trace, download_lines(URL, "good.exe") +
                         ["DownloadThread: HEAD status 404, no size announced."] + retried)
        heads = [r for r in log if r.get("method") == "HEAD"]
        self.assertEqual([(r["status"], r["sent"]) for r in heads], [(404, 0)])
        self.assertEqual(len(requests), 4)
        self.assertEqual(failures(records), [[HTTP_STATUS, 503]])
        self.assertEqual(progress(records), [])  # no reuse check, no transfer
        self.assertEqual(os.stat(cached).st_mtime_ns, before)
        with open(cached, "rb") as f:
            self.assertEqual(f.read(), self.read("good"))


class StallTest(FaultCase):
    """A server that stops sending once is left after the stall limit and the transfer goes on
    where it stopped; one that stalls on every request fails within the limit times the
    attempts (the pauses recorded, not waited)."""

    def test_stall_table(self):
        size = self.size("good")
        good = self.files["good"]
        at = 95 * BLOCK  # whole blocks, about half the file
        stall_line = "DownloadThread: Stalled, no data for %d seconds." % STALL_SECONDS
        always = []
        for n in (2, 3, 4):
            always += ["DownloadThread: Attempt %d of 4." % n,
                       "DownloadThread: Resuming at %d bytes." % (2 * BLOCK * (n - 1)), stall_line]
        cases = [
            # name, route, trace after the size, GETs, handed on
            # Paced so that the stalled answer goes on (to the abandoned attempt) while the
            # next attempt still writes: the file must hold the next attempt's bytes alone.
            ("stalls once mid-body", {"body_file": good, "stall_after": at,
                                      "stall_seconds": STALL_SECONDS + STALL_OVERRUN,
                                      "stall_requests": 1, "chunk": 16384, "delay": 0.3},
             [stall_line, "DownloadThread: Attempt 2 of 4.",
              "DownloadThread: Resuming at %d bytes." % at], 2, True),
            ("stalls once before answering", {"body_file": good, "stall_before_headers": True,
                                              "stall_seconds": STALL_SECONDS + STALL_OVERRUN,
                                              "stall_requests": 1},
             [stall_line, "DownloadThread: Attempt 2 of 4."], 2, True),
            ("stalls always", {"body_file": good, "stall_after": 2 * BLOCK,
                               "stall_seconds": STALL_SECONDS + STALL_OVERRUN},
             [stall_line] + always, 4, False),
        ]
        for name, route, lines, get_count, handed_on in cases:
            with self.subTest(name):
                clear_cache()
                with self.sim({URL_PATH: route}) as sim:
                    started = time.monotonic()
                    trace, records = run_probe("--record-pauses", "download", URL)
                    took = time.monotonic() - started
                    # A stalled answer is logged when its stall ends.
                    deadline = time.monotonic() + 20
                    while len(gets(sim)) < get_count and time.monotonic() < deadline:
                        time.sleep(0.2)
                    requests = gets(sim)
                self.assertEqual(trace, download_lines(URL, "good.exe", size) + lines)
                self.assertEqual(len(requests), get_count, requests)
                self.assertEqual(sum(1 for r in requests if r.get("stalled")),
                                 1 if handed_on else 4)
                if handed_on:
                    self.assert_handed_on_intact(records)
                    self.assertEqual(failures(records), [])
                    self.assertEqual(pauses(records), [1000])
                else:
                    self.assertEqual(failures(records), [[STALLED, 0]])
                    self.assertEqual(completions(records), [])
                    self.assertEqual(pauses(records), [1000, 2000, 4000])
                    # The limit times the attempts, with room for Wine's start and the server.
                    self.assertLess(took, STALL_SECONDS * 4 + 25)
                    # What arrived stays for the next run.
                    self.assertEqual(os.path.getsize(self.cached("good.exe")), 8 * BLOCK)


if __name__ == "__main__":
    tp.PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
