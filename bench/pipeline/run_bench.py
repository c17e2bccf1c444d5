#!/usr/bin/python3
"""The install pipeline's figures, against the local vendor simulator and really signed setups.

1. Click to full setup started, with the real program: for each size, the phases (manifest,
   HEAD, transfer with the launch copy written beside the cache, check, start) and the wizard's
   longest wait for an answer to SendMessageTimeout while it all runs.
2. The download worker against a plain loop with the same 4096-byte reads, file writes, one post
   per block and one signature check of the file, alternating, with the ratio of the medians;
   the same for the peak working set.

usage: run_bench.py <win32 build dir> [--sizes 100,1024] [--rounds 3] [--loop-mib 100]
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "program", "lib"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "program", "app"))
import phwine  # noqa: E402
from eventlog import read_events  # noqa: E402
import pki  # noqa: E402
import wizard  # noqa: E402
from vendorsim import VendorSim  # noqa: E402

BENCH = "bench/pipeline/pipeline_download_bench.exe"


def signed_setup(build, tmp, mib):
    raw = os.path.join(tmp, "raw.exe")
    shutil.copyfile(os.path.join(build, "tools", "fullsetup", "fullsetup_sim.exe"), raw)
    with open(raw, "ab") as f:  # padding after the program, covered by the signature
        block = bytes(range(256)) * 4096
        for _ in range(mib):
            f.write(block)
    setup = pki.sign(raw, os.path.join(tmp, "setup-%d.exe" % mib), "good", pki.build_pki(build))
    os.unlink(raw)
    return setup


def clear_cache(build):
    for folder in glob.glob(os.path.join(build, "wineprefix", "drive_c", "users", "*", "AppData",
                                         "Roaming", "Northquarry")):
        shutil.rmtree(folder, ignore_errors=True)


def run(*args):
    return phwine.probe(BENCH, *args, timeout=3600)


def spread(values, fmt="%.2f"):
    return "min %s / median %s / max %s" % (fmt % min(values), fmt % statistics.median(values),
                                            fmt % max(values))


def click_to_start(build, setup, tmp):
    """One installation with the real program, started without the trace capture (a debugger
    would slow every trace line down); the phases come from the simulators' own logs."""
    log = os.path.join(tmp, "sim.jsonl")
    if os.path.exists(log):
        os.unlink(log)
    config = os.path.join(tmp, "sim.cfg")
    with open(config, "w") as f:
        f.write("progress =\nfinish = false\nfind_timeout_ms = 0\nwait_ms = 0\n")
    env = dict(phwine.env(), PH_FULLSETUP_LOG=phwine.winpath(log),
               PH_FULLSETUP_CONFIG=phwine.winpath(config))
    clear_cache(build)
    seen = {}  # request (method, path) -> when its log record appeared: the answer was sent
    with VendorSim(pki_dir(build), fullsetup=setup, port=phwine.server_port(build), lifetime=3600) as server, \
            phwine.dpi(96):
        program = subprocess.Popen(["wine", wizard.exe()], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            phwine.wait_window(wizard.CLASS, wizard.TITLE, 60)
            time.sleep(2)  # centred and painted
            origin = phwine.client_rect(wizard.CLASS, wizard.TITLE)
            phwine.click_logical(origin, *wizard.CHK_AGREE)
            phwine.move(origin.x + wizard.BTN_ACTION[0], origin.y + wizard.BTN_ACTION[1])
            with phwine.pinging(wizard.CLASS, wizard.TITLE, 30000) as whole:
                time.sleep(0.3)
                clicked = time.time()
                phwine.xdotool("click", "1")
                time.sleep(1.0)  # past the wizard's own 500 ms pause after the click
                with phwine.pinging(wizard.CLASS, wizard.TITLE, 30000) as pipeline:
                    started = None
                    while started is None and time.time() - clicked < 1800:
                        now = time.time()
                        for r in server.requests():
                            seen.setdefault((r.get("method"), r.get("path")), (r.get("time"), now))
                        if any(e.get("event") == "start" for e in read_events(log)):
                            started = now
                        time.sleep(0.01)
        finally:
            os.killpg(program.pid, 9)
            program.wait()
            phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)
    setup_path = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
    head = seen[("HEAD", setup_path)][0]
    get, last_byte = seen[("GET", setup_path)]
    phases = {"manifest": head - clicked, "head": get - head, "transfer": last_byte - get,
              "start": started - last_byte, "total": started - clicked}
    return phases, whole, pipeline


def url(build):
    return "https://localhost:%d/dl/setup.exe" % phwine.server_port(build)


def pki_dir(build):
    return os.path.join(build, "pki")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sizes", default="100,1024")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--loop-mib", type=int, default=100)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    os.environ.setdefault("PH_SOURCE_DIR", SOURCE_DIR)
    os.environ["PH_BUILD_DIR"] = build
    pki.build_pki(build)
    tmp = tempfile.mkdtemp(prefix="pipeline-bench-")
    try:
        for mib in [int(m) for m in args.sizes.split(",") if m]:
            setup = signed_setup(build, tmp, mib)
            phases, whole, pipeline = click_to_start(build, setup, tmp)
            check = float(run("verify", phwine.winpath(setup))["seconds"])
            print("click to full setup started, %d MiB: %.2f s" % (mib, phases["total"]))
            print("  manifest (with the 500 ms pause) %.2f, HEAD %.2f, transfer with the copy "
                  "written beside it %.2f, last byte to started (check, start) %.2f; the "
                  "check alone %.2f" % (phases["manifest"], phases["head"], phases["transfer"],
                                        phases["start"], check))
            print("  wizard's longest wait for an answer: %d ms from the click (%d answers), "
                  "%d ms after its own pause (%d answers), unanswered %d" % (
                      whole.get("longest_ms", -1), whole.get("answered", -1),
                      pipeline.get("longest_ms", -1), pipeline.get("answered", -1),
                      whole.get("unanswered", 0) + pipeline.get("unanswered", 0)))
            os.unlink(setup)

        setup = signed_setup(build, tmp, args.loop_mib)
        size = os.path.getsize(setup)
        worker_s, plain_s, worker_ws, plain_ws = [], [], [], []
        with VendorSim(pki_dir(build), routes={"/dl/setup.exe": {"body_file": setup}}, port=phwine.server_port(build),
                       lifetime=3600):
            for _ in range(args.rounds):
                clear_cache(build)
                w = run("worker", url(build))
                assert w["completed"] == "1", w
                worker_s.append(float(w["seconds"]))
                worker_ws.append(int(w["peak_working_set_kib"]))
                # On the prefix's drive, as the worker's cache and copy are.
                target = os.path.join(build, "wineprefix", "drive_c", "plain-bench.bin")
                p = run("plain", url(build), "C:\\plain-bench.bin", "verify")
                assert p["completed"] == "1", p
                plain_s.append(float(p["seconds"]))
                plain_ws.append(int(p["peak_working_set_kib"]))
                os.unlink(target)
        clear_cache(build)
        print("worker vs plain loop, %d bytes, %d alternating rounds:" % (size, args.rounds))
        print("  worker seconds  %s" % spread(worker_s))
        print("  plain  seconds  %s" % spread(plain_s))
        print("  time ratio (medians) %.3f" % (statistics.median(worker_s) /
                                              statistics.median(plain_s)))
        print("  worker peak working set KiB %s" % spread(worker_ws, "%d"))
        print("  plain  peak working set KiB %s" % spread(plain_ws, "%d"))
        print("  peak working set ratio (medians) %.3f" % (statistics.median(worker_ws) /
                                                          statistics.median(plain_ws)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
