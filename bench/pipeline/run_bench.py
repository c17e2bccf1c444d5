#!/usr/bin/python3
"""The install pipeline's figures, against the local vendor simulator and really signed setups.

1. Click to finished page, with the real program: for each size, the phases (manifest, HEAD,
   transfer with the launch copy written beside the cache, check and start, the full setup's
   progress to the finished page) and the wizard's longest wait for an answer to
   SendMessageTimeout from the click until the finished page is shown.
2. The download worker against two floors: a plain loop with the worker's WinINet flags
   (RELOAD | NO_CACHE_WRITE), file writes, one post per 4096 bytes and one plain WinVerifyTrust
   of the file, reading 4096 bytes at a time (the fair floor) or 65536 (the wire's floor); and
   beside them the wire alone (65536-byte reads, nothing written, posted or checked), which
   neither loop reaches because each writes between its reads; in rounds whose order turns, for
   each size, with min / median / max, the ratios of the medians for time and peak working set,
   and what each side left in WinINet's INetCache.

The bench fails (exit status 1) when any run's own requests left anything in INetCache (the CRL
that Wine's revocation check keeps there is shown apart).

usage: run_bench.py <win32 build dir> [--sizes 100,1024] [--rounds 4] [--loop-sizes 256,1024]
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


def inet_cache_folders(build):
    return glob.glob(os.path.join(build, "wineprefix", "drive_c", "users", "*", "AppData",
                                  "Local", "Microsoft", "Windows", "INetCache"))


def inet_cache_entries(build):
    """(name, bytes) of the entries in INetCache, its container files (index.dat) left out."""
    entries = []
    for folder in inet_cache_folders(build):
        for root, _, files in os.walk(folder):
            for name in files:
                if name.lower() == "index.dat":
                    continue
                try:
                    entries.append((name, os.path.getsize(os.path.join(root, name))))
                except OSError:
                    pass
    return entries


# Wine's revocation check fetches the CRL through WinINet and keeps it in INetCache (Windows
# keeps it in CryptnetUrlCache): the system's request, not one of the program's.
CRL_ENTRY = os.path.splitext(os.path.basename(pki.CRL_PATH))[0] + "["


def inet_cache_bytes(build):
    """Bytes of the entries that the program's own requests left."""
    return sum(size for name, size in inet_cache_entries(build) if not name.startswith(CRL_ENTRY))


def crl_cache_bytes(build):
    return sum(size for name, size in inet_cache_entries(build) if name.startswith(CRL_ENTRY))


def clear_inet_cache(build):
    for folder in inet_cache_folders(build):
        for entry in os.listdir(folder):
            path = os.path.join(folder, entry)
            if os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
            else:
                os.unlink(path)


def run(*args):
    return phwine.probe(BENCH, *args, timeout=3600)


def spread(values, fmt="%.2f"):
    return "min %s / median %s / max %s" % (fmt % min(values), fmt % statistics.median(values),
                                            fmt % max(values))


def click_to_finish(build, setup, tmp):
    """One installation with the real program, started without the trace capture (a debugger
    would slow every trace line down), from the click to the finished page; the phases come
    from the simulators' own logs."""
    log = os.path.join(tmp, "sim.jsonl")
    if os.path.exists(log):
        os.unlink(log)
    config = os.path.join(tmp, "sim.cfg")
    with open(config, "w") as f:
        # Once the finished page is shown the wizard is ended, so the full setup soon ends too
        # instead of waiting for the page's answer.
        f.write("progress = 60, 80, 100\ninterval_ms = 0\nfinish = true\n"
                "find_timeout_ms = 10000\nwait_ms = 3000\n")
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
                    started = finished = None
                    while finished is None and time.time() - clicked < 1800:
                        now = time.time()
                        for r in server.requests():
                            seen.setdefault((r.get("method"), r.get("path")), (r.get("time"), now))
                        events = [e.get("event") for e in read_events(log)]
                        if started is None and "start" in events:
                            started = now
                        if "finished" in events:
                            finished = now
                        time.sleep(0.01)
                    # The finished message is posted: the page is shown once the wizard takes it.
                    time.sleep(0.5)
        finally:
            os.killpg(program.pid, 9)
            program.wait()
            phwine.wait_gone(wizard.CLASS, wizard.TITLE, 20)
    setup_path = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
    head = seen[("HEAD", setup_path)][0]
    get, last_byte = seen[("GET", setup_path)]
    phases = {"manifest": head - clicked, "head": get - head, "transfer": last_byte - get,
              "start": started - last_byte, "finish": finished - started,
              "total": finished - clicked}
    return phases, whole, pipeline


def url(build):
    return "https://localhost:%d/dl/setup.exe" % phwine.server_port(build)


def pki_dir(build):
    return os.path.join(build, "pki")


def worker_against_floor(build, tmp, mib, rounds):
    """Rounds in turning order of the worker, the two floors and the wire alone over one signed
    setup."""
    setup = signed_setup(build, tmp, mib)
    size = os.path.getsize(setup)
    # On the prefix's drive, as the worker's cache and copy are.
    target = os.path.join(build, "wineprefix", "drive_c", "plain-bench.bin")
    sides = ("worker", "floor", "floor64", "wire")
    figures = {side: {"s": [], "ws": [], "cache": []} for side in sides}

    def one(side):
        clear_cache(build)
        clear_inet_cache(build)
        if side == "worker":
            r = run("worker", url(build))
        else:
            kinds = {"floor": "verify", "floor64": "verify64", "wire": "wire"}
            r = run("plain", url(build), "C:\\plain-bench.bin", kinds[side])
            if side != "wire":
                os.unlink(target)
        assert r["completed"] == "1", (side, r)
        figures[side]["s"].append(float(r["seconds"]))
        figures[side]["ws"].append(int(r["peak_working_set_kib"]))
        figures[side]["cache"].append(inet_cache_bytes(build))
        clear_inet_cache(build)

    with VendorSim(pki_dir(build), routes={"/dl/setup.exe": {"body_file": setup}},
                   port=phwine.server_port(build), lifetime=7200):
        for round_number in range(rounds):
            # Each side goes first, second, ... and last in turn; odd rounds run backwards.
            turned = sides[round_number % len(sides):] + sides[:round_number % len(sides)]
            for side in (turned if round_number % 2 == 0 else tuple(reversed(turned))):
                one(side)
    clear_cache(build)
    os.unlink(setup)
    w, f, f64, wire = figures["worker"], figures["floor"], figures["floor64"], figures["wire"]
    print("worker vs floors, %d MiB (%d bytes), %d rounds in turning order:" % (mib, size, rounds))
    print("  worker seconds           %s" % spread(w["s"]))
    print("  4 KiB floor seconds      %s" % spread(f["s"]))
    print("  64 KiB floor seconds     %s" % spread(f64["s"]))
    print("  wire alone seconds       %s" % spread(wire["s"]))
    print("  time ratio (medians) to the 4 KiB floor %.3f (goal <= 1.05), to the 64 KiB floor "
          "%.3f (goal <= 1.2)" % (statistics.median(w["s"]) / statistics.median(f["s"]),
                                 statistics.median(w["s"]) / statistics.median(f64["s"])))
    print("  time ratio (medians) to the wire alone %.3f" % (
        statistics.median(w["s"]) / statistics.median(wire["s"])))
    print("  worker peak working set KiB       %s" % spread(w["ws"], "%d"))
    print("  4 KiB floor peak working set KiB  %s" % spread(f["ws"], "%d"))
    print("  64 KiB floor peak working set KiB %s" % spread(f64["ws"], "%d"))
    print("  peak working set ratio (medians) to the 4 KiB floor %.3f (goal <= 1.1)" % (
        statistics.median(w["ws"]) / statistics.median(f["ws"])))
    print("  INetCache bytes after each run: worker %s, 4 KiB floor %s, 64 KiB floor %s, wire "
          "alone %s" % (w["cache"], f["cache"], f64["cache"], wire["cache"]))
    return sum(sum(figures[side]["cache"]) for side in sides)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--sizes", default="100,1024", help="MiB, click to finished page")
    parser.add_argument("--rounds", type=int, default=4)
    parser.add_argument("--loop-sizes", default="256,1024", help="MiB, worker against the floors")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    os.environ.setdefault("PH_SOURCE_DIR", SOURCE_DIR)
    os.environ["PH_BUILD_DIR"] = build
    pki.build_pki(build)
    tmp = tempfile.mkdtemp(prefix="pipeline-bench-")
    left_in_cache = 0
    try:
        for mib in [int(m) for m in args.sizes.split(",") if m]:
            setup = signed_setup(build, tmp, mib)
            clear_inet_cache(build)
            phases, whole, pipeline = click_to_finish(build, setup, tmp)
            cached = inet_cache_bytes(build)
            crl = crl_cache_bytes(build)
            clear_inet_cache(build)
            check = float(run("verify", phwine.winpath(setup))["seconds"])
            print("click to finished page, %d MiB: %.2f s" % (mib, phases["total"]))
            print("  manifest (with the 500 ms pause) %.2f, HEAD %.2f, transfer with the copy "
                  "written beside it %.2f, last byte to started (check, start) %.2f, started "
                  "to finished %.2f; one plain WinVerifyTrust alone %.2f" % (
                      phases["manifest"], phases["head"], phases["transfer"], phases["start"],
                      phases["finish"], check))
            print("  wizard's longest wait for an answer: %d ms from the click to the finished "
                  "page (%d answers), %d ms after its own pause (%d answers), unanswered %d" % (
                      whole.get("longest_ms", -1), whole.get("answered", -1),
                      pipeline.get("longest_ms", -1), pipeline.get("answered", -1),
                      whole.get("unanswered", 0) + pipeline.get("unanswered", 0)))
            print("  INetCache bytes left by the program's requests: %d (the CRL that Wine's "
                  "revocation check fetched and keeps there: %d)" % (cached, crl))
            left_in_cache += cached
            os.unlink(setup)
        for mib in [int(m) for m in args.loop_sizes.split(",") if m]:
            left_in_cache += worker_against_floor(build, tmp, mib, args.rounds)
    finally:
        clear_inet_cache(build)
        shutil.rmtree(tmp, ignore_errors=True)
    if left_in_cache:
        print("FAILED: %d bytes were left in INetCache" % left_in_cache)
        sys.exit(1)


if __name__ == "__main__":
    main()
