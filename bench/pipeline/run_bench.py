#!/usr/bin/python3
"""Downloads a 1 GiB signed setup from the local vendor simulator: the download worker against
a plain WinINet loop with the same 4096-byte reads, file writes and one post per block, and the
same loop without posts. Prints the figures.

usage: run_bench.py <win32 build dir> [size in MiB, default 1024]
"""

import glob
import os
import shutil
import sys
import tempfile

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "program", "lib"))
import phwine  # noqa: E402
import pki  # noqa: E402
from vendorsim import VendorSim  # noqa: E402

BENCH = "bench/pipeline/pipeline_download_bench.exe"


def run(*args):
    return phwine.probe(BENCH, *args, timeout=3600)


def main():
    build = os.path.abspath(sys.argv[1])
    mib = int(sys.argv[2]) if len(sys.argv) > 2 else 1024
    os.environ.setdefault("PH_SOURCE_DIR", SOURCE_DIR)
    os.environ["PH_BUILD_DIR"] = build
    pki_dir = pki.build_pki(build)
    tmp = tempfile.mkdtemp(prefix="pipeline-bench-")
    try:
        raw = os.path.join(tmp, "raw.exe")
        shutil.copyfile(os.path.join(build, "tools", "fullsetup", "fullsetup_sim.exe"), raw)
        with open(raw, "ab") as f:  # padding after the program, before the signature
            block = bytes(range(256)) * 4096
            for _ in range(mib):
                f.write(block)
        setup = pki.sign(raw, os.path.join(tmp, "setup.exe"), "good", pki_dir)
        os.unlink(raw)
        size = os.path.getsize(setup)
        blocks = (size + 4095) // 4096
        url = "https://localhost:8443/dl/setup.exe"
        cache = glob.glob(os.path.join(build, "wineprefix", "drive_c", "users", "*", "AppData",
                                       "Roaming", "Northquarry", "Pixelharbour"))
        results = {}
        verify = {"seconds": "n/a", "trusted": "n/a"}
        with VendorSim(pki_dir, routes={"/dl/setup.exe": {"body_file": setup}}, port=8443,
                       lifetime=3600):
            for folder in cache:
                shutil.rmtree(folder, ignore_errors=True)
            results["worker"] = run("worker", url)
            for folder in glob.glob(os.path.join(build, "wineprefix", "drive_c", "users", "*",
                                                 "AppData", "Roaming", "Northquarry",
                                                 "Pixelharbour")):
                cached = os.path.join(folder, "setup.exe")
                verify = run("verify", phwine.winpath(cached))
            for folder in glob.glob(os.path.join(build, "wineprefix", "drive_c", "users", "*",
                                                 "AppData", "Roaming", "Northquarry")):
                shutil.rmtree(folder, ignore_errors=True)
            target = os.path.join(tmp, "plain.bin")
            results["plain_posts"] = run("plain", url, phwine.winpath(target), "posts")
            os.unlink(target)
            results["plain_quiet"] = run("plain", url, phwine.winpath(target), "quiet")
            os.unlink(target)
        print("file_bytes=%d blocks=%d" % (size, blocks))
        for name, r in results.items():
            seconds = float(r["seconds"])
            print("%-12s seconds=%.2f MiB/s=%.1f posts_received=%s posts_failed=%s "
                  "peak_working_set_kib=%s completed=%s" % (
                      name, seconds, size / seconds / 1048576, r["posts_received"],
                      r["posts_failed"], r["peak_working_set_kib"], r["completed"]))
        print("signature check of the cached file alone: seconds=%s trusted=%s" % (
            verify["seconds"], verify["trusted"]))
        worker = float(results["worker"]["seconds"])
        print("worker_vs_plain_posts=%.2f worker_vs_plain_quiet=%.2f (time ratios)" % (
            worker / float(results["plain_posts"]["seconds"]),
            worker / float(results["plain_quiet"]["seconds"])))
        print("worker time includes the HEAD request and the signature check of the whole file")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
