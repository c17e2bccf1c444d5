#!/usr/bin/python3
"""What a broken transfer costs: the download worker on a setup cut once at half (it resumes
with Range after its 1 s pause) against the same worker on an uncut transfer and against the
plain loop with one signature check (run_bench.py's floor), in rounds of one run each whose order turns.

For each: seconds from the start of the worker to its end (the full setup handed over), and the
bytes the server sent in all for the cut transfer.

usage: resume_bench.py <win32 build dir> [--mib 1024] [--rounds 3]
"""

import argparse
import os
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_bench  # noqa: E402
from run_bench import SOURCE_DIR, clear_cache, phwine, pki, pki_dir, run, signed_setup, spread  # noqa: E402
from vendorsim import VendorSim  # noqa: E402

RETRY_PAUSE_S = 1.0  # the worker's first retry pause
GOAL_RATIO = 1.05
GOAL_EXTRA_BYTES = 64 * 1024


def address(build, path):
    return "https://localhost:%d%s" % (phwine.server_port(build), path)


def worker(build, path):
    clear_cache(build)
    got = run("worker", address(build, path))
    assert got["completed"] == "1", got
    return float(got["seconds"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    os.environ.setdefault("PH_SOURCE_DIR", SOURCE_DIR)
    os.environ["PH_BUILD_DIR"] = build
    pki.build_pki(build)
    tmp = tempfile.mkdtemp(prefix="resume-bench-")
    try:
        setup = signed_setup(build, tmp, args.mib)
        size = os.path.getsize(setup)
        # A route of its own for each cut round: the cut is on the route's first GET only.
        routes = {"/dl/setup.exe": {"body_file": setup}}
        for n in range(args.rounds):
            routes["/cut%d/setup.exe" % n] = {"body_file": setup, "cut_after": size // 2,
                                              "cut_requests": 1}
        uncut, cut, plain, sent = [], [], [], []
        with VendorSim(pki_dir(build), routes=routes, port=phwine.server_port(build),
                       lifetime=7200) as sim:
            def run_uncut(n):
                uncut.append(worker(build, "/dl/setup.exe"))

            def run_cut(n):
                path = "/cut%d/setup.exe" % n
                cut.append(worker(build, path))
                gets = [r for r in sim.requests() if r.get("path") == path and r["method"] == "GET"]
                assert len(gets) == 2 and gets[1]["status"] == 206, gets
                sent.append(sum(r["sent"] for r in gets))

            def run_plain(n):
                target = os.path.join(build, "wineprefix", "drive_c", "plain-bench.bin")
                p = run("plain", address(build, "/dl/setup.exe"), "C:\\plain-bench.bin", "verify")
                assert p["completed"] == "1", p
                plain.append(float(p["seconds"]))
                os.unlink(target)

            sides = (run_uncut, run_cut, run_plain)
            for n in range(args.rounds):
                # The order turns: each side goes first, second and last; odd rounds backwards.
                turned = sides[n % 3:] + sides[:n % 3]
                for side in (turned if n % 2 == 0 else tuple(reversed(turned))):
                    side(n)
        clear_cache(build)

        print("%d bytes (%d MiB), %d rounds in turning order" % (size, args.mib, args.rounds))
        print("  uncut worker seconds        %s" % spread(uncut))
        print("  cut at half, worker seconds %s" % spread(cut))
        print("  plain loop + check seconds  %s" % spread(plain))
        median_cut, median_uncut = statistics.median(cut), statistics.median(uncut)
        print("  cut / uncut (medians) %.3f; (cut - %.1f s pause) / uncut %.3f (goal <= %.2f)" % (
            median_cut / median_uncut, RETRY_PAUSE_S, (median_cut - RETRY_PAUSE_S) / median_uncut,
            GOAL_RATIO))
        print("  uncut worker / plain loop + check (medians) %.3f (goal <= %.2f)" % (
            median_uncut / statistics.median(plain), GOAL_RATIO))
        extra = [s - size for s in sent]
        print("  bytes sent in all for the cut transfer: size + %s (goal <= size + %d)" % (
            spread(extra, "%d"), GOAL_EXTRA_BYTES))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
