#!/usr/bin/env python3
"""Where the wizard's start-up goes before its window: a Wine loader trace (+timestamp,+loaddll)
of several launches, each DLL's load and the entry's first call (its heap setting, which Wine
reports) in milliseconds from the program's own mapping, median over the launches.

    loader_trace.py <build dir> <bare_window.exe> <pixelharbour_installer.exe>... [--launches N]

Several programs (two builds, say) take turns, launch by launch.

Runs in the build tree's Wine environment (tools/wine/env-setup); a launch ends once the
wizard's window is visible and a second has passed, so that loads after the first frame show.
The bare window stays open meanwhile: with no window left on it, Wine's desktop process ends
and every launch would start it anew, as no start on a real system does.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

TITLE = "像素港湾-在线安装"
LINE = re.compile(r"^(\d+\.\d+):([0-9a-f]+):(.*)$")
LOADED = re.compile(r'trace:loaddll:\w+ Loaded L"(?:[^"]*\\\\)?([^"\\]+)"')
ENTRY = "fixme:heap:RtlSetHeapInformation"  # HeapSetInformation, the entry's first call


def wine_env(build):
    env = dict(os.environ)
    script = open(os.path.join(build, "wine-env", "env.sh"), encoding="utf-8").read()
    for name, value in re.findall(r"^export (\w+)='(.*)'$", script, re.M):
        env[name] = value
    env["WINEDEBUG"] = "+timestamp,+loaddll"
    return env


def visible(env, title=TITLE):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"], env=env,
                           capture_output=True, text=True)
    return found.returncode == 0 and found.stdout.strip() != ""


def launch(env, exe):
    """One launch: [(ms from the exe's mapping, what)] of the program's own thread."""
    with tempfile.TemporaryFile() as trace:
        process = subprocess.Popen(["wine", exe], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=trace,
                                   start_new_session=True)
        deadline = time.monotonic() + 30
        while not visible(env) and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.02)
        time.sleep(1)
        process.kill()
        process.wait()
        trace.seek(0)
        lines = trace.read().decode("utf-8", errors="replace").splitlines()
    events, start, thread = [], None, None
    for line in lines:
        m = LINE.match(line)
        if not m:
            continue
        stamp, tid, text = float(m.group(1)) * 1000, m.group(2), m.group(3)
        loaded = LOADED.search(text)
        if start is None:
            if loaded and loaded.group(1).lower() == os.path.basename(exe).lower():
                start, thread = stamp, tid
            continue
        if tid != thread:
            continue  # other processes (the desktop) and the program's other threads
        if loaded:
            events.append((stamp - start, loaded.group(1).lower()))
        elif text.startswith(ENTRY):
            events.append((stamp - start, "(entry)"))
    return events


def main():
    args = sys.argv[1:]
    launches = 7
    if "--launches" in args:
        at = args.index("--launches")
        launches = int(args[at + 1])
        del args[at:at + 2]
    build, bare, exes = args[0], args[1], [os.path.abspath(e) for e in args[2:]]
    env = wine_env(build)
    quiet = dict(env, WINEDEBUG="-all")
    keeper = subprocess.Popen(["wine", bare], env=quiet, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
    try:
        deadline = time.monotonic() + 30
        while not visible(env, "bare") and time.monotonic() < deadline:
            time.sleep(0.05)
        report(env, exes, launches)
    finally:
        keeper.kill()
        keeper.wait()


def report(env, exes, launches):
    for exe in exes:
        launch(env, exe)  # warm-up: the disk cache
    times = [{} for _ in exes]
    # The programs take turns, so that the machine's load falls on each alike.
    for _ in range(launches):
        for exe, table in zip(exes, times):
            seen = set()
            for ms, what in launch(env, exe):
                if what not in seen:
                    seen.add(what)
                    table.setdefault(what, []).append(ms)
    for exe, table in zip(exes, times):
        rows = sorted((statistics.median(v), what, len(v)) for what, v in table.items())
        print(f"{exe}: median of {launches} launches, ms from its mapping")
        for ms, what, count in rows:
            note = "" if count == launches else f"  (in {count} of {launches})"
            print(f"{ms:8.1f}  {what}{note}")


if __name__ == "__main__":
    main()
