"""Runs the build tree's Windows tools in its Wine environment (tools/wine/run)."""

import os
import subprocess

BUILD_DIR = os.environ.get("PH_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
RUN = os.path.join(SOURCE_DIR, "tools", "wine", "run")


def tool(relative):
    """A program of the build tree, e.g. tool("tools/pki/verify_probe.exe")."""
    path = os.path.join(BUILD_DIR, relative)
    if not os.path.isfile(path):
        raise FileNotFoundError("%s is not built" % path)
    return path


def winpath(path):
    """The Windows name of a host path (Wine's Z: drive is the host's root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start(exe, *args, env=None):
    full_env = dict(os.environ, **(env or {}))
    return subprocess.Popen([RUN, BUILD_DIR, exe, *args], env=full_env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def run(exe, *args, env=None, timeout=120):
    process = start(exe, *args, env=env)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise
    return subprocess.CompletedProcess(process.args, process.returncode, out, err)


def probe(relative, *args, env=None):
    """Runs one of the build's probe programs; its "key=value" lines as a dict."""
    result = run(tool(relative), *args, env=env)
    if result.returncode != 0:
        raise AssertionError("%s failed: %s" % (os.path.basename(relative), result.stderr))
    return key_values(result.stdout)


def key_values(text):
    """The probes' "key=value" lines as a dict."""
    values = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key.strip()] = value.strip()
    return values
