"""Starts the vendor-server simulator (tools/vendor_server/server.py) for one test and reads
what was asked of it.

    with VendorSim(pki_dir, routes={"/x": {"body": "hi"}}) as sim:
        url = sim.url("/x")
        ...
        sim.requests()  # one dict per request: method, path, headers, status, sent
"""

import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time

import pki

SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SERVER = os.path.join(SOURCE_DIR, "tools", "vendor_server", "server.py")
READY_TIMEOUT = 15


class VendorSim:
    def __init__(self, pki_dir, routes=None, *, port=0, fullsetup=None, lifetime=600,
                 crl="revoking"):
        """routes: path -> route (server.py's format); None serves the demo's default routes.
        port 0 takes a free port. fullsetup: file served at the full setup's default path.
        crl: which of the PKI's CRLs (pki.CRLS) is published where its certificates say, unless
        a route names that path; None publishes none."""
        self.pki_dir = pki_dir
        self.routes = routes
        self.requested_port = port
        self.fullsetup = fullsetup
        self.lifetime = lifetime
        self.crl = crl
        self.port = None
        self.process = None
        self._dir = None

    def __enter__(self):
        self._dir = tempfile.mkdtemp(prefix="vendorsim-")
        self.log_path = os.path.join(self._dir, "requests.jsonl")
        config = {
            "port": self.requested_port,
            "cert": os.path.join(self.pki_dir, "server.crt"),
            "key": os.path.join(self.pki_dir, "server.key"),
            "log": self.log_path,
            "lifetime": self.lifetime,
        }
        if self.routes is not None:
            config["routes"] = self.routes
        if self.crl:
            crl_file = os.path.join(self.pki_dir, pki.CRLS[self.crl])
            if os.path.exists(crl_file):
                config["crl"] = crl_file
        config_path = os.path.join(self._dir, "config.json")
        with open(config_path, "w", encoding="utf-8") as f:
            json.dump(config, f, ensure_ascii=False)
        command = [sys.executable, SERVER, "--config", config_path]
        if self.fullsetup:
            command += ["--fullsetup", self.fullsetup]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        text=True)
        try:
            self.port = self._wait_ready()
        except Exception:
            self._stop()
            raise
        return self

    def __exit__(self, *exc):
        self._stop()
        shutil.rmtree(self._dir, ignore_errors=True)
        return False

    def url(self, path, host="localhost", scheme="https"):
        """The address of a path on the simulator; the port answers plain http as well."""
        return "%s://%s:%d%s" % (scheme, host, self.port, path)

    def requests(self):
        """The request log so far, in arrival order (TLS failures included, as event records)."""
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def requests_for(self, path, method=None):
        return [r for r in self.requests()
                if r.get("path") == path and (method is None or r.get("method") == method)]

    def _wait_ready(self):
        deadline = time.monotonic() + READY_TIMEOUT
        line = ""
        while time.monotonic() < deadline:
            line = self.process.stdout.readline()
            if line.startswith("READY "):
                return int(line.split()[1])
            if not line and self.process.poll() is not None:
                break
        error = self.process.stderr.read()
        if "Address already in use" in error and self.requested_port:
            raise RuntimeError(
                "vendor simulator: port %d is taken by another program. The build's "
                "PIXELHARBOUR_SERVER names it; configure the tree with "
                "-DPIXELHARBOUR_SERVER=localhost:<free port> (scripts/test picks a free one)"
                % self.requested_port)
        raise RuntimeError("vendor simulator did not start: %s%s" % (line, error))

    def _stop(self):
        if self.process is None:
            return
        if self.process.poll() is None and self.port:
            try:
                request_shutdown(self.port)
            except OSError:
                pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()
        self.process = None


def request_shutdown(port):
    """Asks a running simulator to stop (its /__shutdown path)."""
    context = ssl.create_default_context()
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
        with context.wrap_socket(raw, server_hostname="localhost") as tls:
            tls.sendall(b"GET /__shutdown HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            while tls.recv(4096):
                pass
