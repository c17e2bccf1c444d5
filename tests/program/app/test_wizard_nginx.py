"""The whole install against a real web server: Debian's nginx, started here on loopback with
the test PKI's certificate and the README's vendor configuration (its nginx block, with this
test's port, certificate, folder and log put in), serving a manifest and a really signed
full-setup simulator. Three runs: plain; cut once (a relay resets the connection mid-transfer,
and nginx's own Range/If-Range answers resume it); and the file replaced between two runs (the
partial's If-Range no longer matches: nginx sends the new file whole). nginx's access log of
each run (Range, If-Range, bytes sent) is kept in the test's artifacts."""

import glob
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
import unittest

import phwine
from eventlog import read_events
import pki
import wizard
from wizard import Wizard

SIM = "tools/fullsetup/fullsetup_sim.exe"
PORT = phwine.server_port()  # the build's PIXELHARBOUR_SERVER
SETUP_PATH = "/installer/pixelharbour-1.2.0.2-official-setup.exe"
NGINX = os.environ.get("PH_NGINX") or shutil.which("nginx") or "/usr/sbin/nginx"
SETUP_MIB = 6
CUT_AFTER = 1024 * 1024  # bytes of the transfer's connection before the relay resets it


def readme_nginx_block():
    with open(os.path.join(phwine.SOURCE_DIR, "README.md"), encoding="utf-8") as f:
        text = f.read()
    match = re.search(r"```nginx\n(.*?)```", text, re.S)
    assert match, "the README shows no nginx configuration"
    return match.group(1)


def vendor_config(port, root, pki_dir, log):
    """The README's block with this test's values in place of the vendor's."""
    block = readme_nginx_block()
    values = {
        "listen": "127.0.0.1:%d ssl" % port,
        "server_name": "localhost",
        "ssl_certificate": os.path.join(pki_dir, "server.crt"),
        "ssl_certificate_key": os.path.join(pki_dir, "server.key"),
        "access_log": log + " pixelharbour",
        "root": root,
    }
    for directive, value in values.items():
        block, count = re.subn(r"(?m)^(\s*%s)\s+[^;]*;" % directive,
                               lambda m: "%s %s;" % (m.group(1), value), block)
        assert count == 1, directive
    return block


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Nginx:
    """nginx in the foreground, one process, everything in its own folder."""

    def __init__(self, work, port, root, pki_dir):
        self.work = work
        self.log = os.path.join(work, "access.log")
        self.error_log = os.path.join(work, "error.log")
        conf = os.path.join(work, "nginx.conf")
        with open(conf, "w", encoding="utf-8") as f:
            f.write("daemon off;\nmaster_process off;\npid %s/nginx.pid;\nerror_log %s info;\n"
                    "events { worker_connections 64; }\nhttp {\n" % (work, self.error_log))
            for name in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
                f.write("    %s_temp_path %s/%s;\n" % (name, work, name))
            f.write(vendor_config(port, root, pki_dir, self.log))
            f.write("}\n")
        self.port = port
        self.process = subprocess.Popen([NGINX, "-p", work, "-e", self.error_log, "-c", conf],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 15
        while True:
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("nginx did not start: %s" % self.process.stderr.read())
                time.sleep(0.1)

    def entries(self):
        """The access log: one dict per request."""
        if not os.path.exists(self.log):
            return []
        pattern = re.compile(r'"(?P<method>\S+) (?P<path>\S+) [^"]*" (?P<status>\d+) '
                             r'(?P<sent>\d+) range="(?P<range>[^"]*)" if_range="(?P<if_range>[^"]*)" '
                             r'content_range="(?P<content_range>[^"]*)"')
        with open(self.log, encoding="utf-8") as f:
            # nginx writes a quote inside a logged value as \x22.
            return [{k: v.replace("\\x22", '"') for k, v in pattern.search(line).groupdict().items()}
                    for line in f if pattern.search(line)]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()


class Relay:
    """A TCP relay from the program's port to nginx: it resets, once, the first connection that
    has carried `cut_after` bytes towards the program, and can slow every connection down."""

    def __init__(self, port, target, cut_after=None, pace=None):
        self.target = target
        self.cut_after = cut_after
        self.pace = pace  # seconds per 16 KiB towards the program
        self.cut_done = threading.Event()
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.stopping = False
        self.connections = []
        self.acceptor = threading.Thread(target=self._accept, daemon=True)
        self.acceptor.start()

    def _accept(self):
        while not self.stopping:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            try:
                server = socket.create_connection(("127.0.0.1", self.target))
            except OSError:
                client.close()
                continue
            self.connections += [client, server]
            threading.Thread(target=self._pump, args=(client, server, False), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, True), daemon=True).start()

    def _pump(self, source, sink, towards_program):
        carried = 0
        try:
            while True:
                data = source.recv(16384)
                if not data:
                    break
                if towards_program and self.pace:
                    time.sleep(self.pace)
                if (towards_program and self.cut_after is not None and not self.cut_done.is_set()
                        and carried + len(data) > self.cut_after):
                    self.cut_done.set()
                    # A reset, as a broken line gives: no orderly end of the stream.
                    sink.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    sink.close()
                    source.close()
                    return
                carried += len(data)
                sink.sendall(data)
        except OSError:
            pass
        for s in (source, sink):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def stop(self):
        self.stopping = True
        # shutdown wakes the accept() under way, so the port is free when this returns.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        self.acceptor.join(10)
        for connection in self.connections:
            try:
                connection.close()
            except OSError:
                pass


def padded_setup(tmp, name, pki_dir, fill):
    """The full-setup simulator, padded to SETUP_MIB MiB after its program, then signed."""
    raw = os.path.join(tmp, name + "-raw.exe")
    shutil.copyfile(phwine.tool(SIM), raw)
    with open(raw, "ab") as f:
        for _ in range(SETUP_MIB):
            f.write(bytes([fill]) * (1024 * 1024))
    return pki.sign(raw, os.path.join(tmp, name + ".exe"), "good", pki_dir)


def cache_files():
    return glob.glob(os.path.join(phwine.env()["WINEPREFIX"], "drive_c", "users", "*", "AppData",
                                  "Roaming", "Northquarry", "Pixelharbour", "*"))


class WizardNginxTest(wizard.SilentSetupCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="app-nginx-")
        os.chmod(cls.tmp, 0o755)
        cls.pki_dir = pki.build_pki(phwine.build_dir())
        cls.first = padded_setup(cls.tmp, "first", cls.pki_dir, 0x11)
        cls.second = padded_setup(cls.tmp, "second", cls.pki_dir, 0x22)
        cls.artifacts = phwine.artifacts_dir("nginx")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        super().setUp()
        phwine.wine("reg", "delete", "HKLM\\Software\\Northquarry\\Pixelharbour", "/reg:32", "/f",
                    timeout=60)
        self.work = tempfile.mkdtemp(prefix="nginx-", dir=self.tmp)
        self.root = os.path.join(self.work, "srv")
        os.makedirs(os.path.join(self.root, "installer"))
        with open(os.path.join(self.root, "pixelharbour_version.json"), "w") as f:
            f.write('{"version": "1.2.0.2", "download_url": "https://localhost:%d%s"}\n'
                    % (PORT, SETUP_PATH))
        self.publish(self.first)

    def publish(self, setup, mtime=None):
        target = os.path.join(self.root, SETUP_PATH.lstrip("/"))
        shutil.copyfile(setup, target + ".new")
        os.replace(target + ".new", target)  # replaced whole, as the README says
        if mtime is not None:
            os.utime(target, (mtime, mtime))

    def keep_log(self, server, name):
        shutil.copyfile(server.log, os.path.join(self.artifacts, name + "-access.log"))

    def wait_started(self, w, timeout=180):
        deadline = time.monotonic() + timeout
        while not self.started():
            worker = [l for l in w.lines() if not l.startswith("Progress value")]
            self.assertTrue(w.program.running(), worker)
            self.assertLess(time.monotonic(), deadline, worker)
            time.sleep(0.2)

    def installs(self):
        with phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w:
            self.install(w)
            self.wait_started(w)
            return w.lines()

    def setup_requests(self, server):
        return [e for e in server.entries() if e["path"] == SETUP_PATH]

    def test_plain_install(self):
        server = Nginx(self.work, PORT, self.root, self.pki_dir)
        try:
            self.installs()
        finally:
            server.stop()
        self.keep_log(server, "plain")
        size = os.path.getsize(self.first)
        self.assertEqual([(e["method"], e["path"], e["status"]) for e in server.entries()][:3],
                         [("GET", "/pixelharbour_version.json", "200"),
                          ("HEAD", SETUP_PATH, "200"), ("GET", SETUP_PATH, "200")])
        get = self.setup_requests(server)[1]
        self.assertEqual((get["range"], get["if_range"], int(get["sent"])), ("-", "-", size))

    def test_cut_once_resumes_by_range_and_if_range(self):
        inner = free_port()
        server = Nginx(self.work, inner, self.root, self.pki_dir)
        relay = Relay(PORT, inner, cut_after=CUT_AFTER)
        try:
            lines = self.installs()
        finally:
            relay.stop()
            server.stop()
        self.keep_log(server, "cut-once")
        self.assertTrue(relay.cut_done.is_set())
        size = os.path.getsize(self.first)
        head, first, second = self.setup_requests(server)[:3]
        worker = [l for l in lines if l.startswith("DownloadThread:")]
        # The reset reaches the worker as a broken transfer or, where the socket layer does not
        # pass it on (Wine), as a stall: either way one retry goes on from what arrived.
        self.assertEqual(len([l for l in worker if l.startswith(
            ("DownloadThread: Transfer broken after ", "DownloadThread: Stalled, no data"))]), 1,
            worker)
        resumed = [l for l in worker if l.startswith("DownloadThread: Resuming at ")]
        self.assertEqual(len(resumed), 1, worker)
        offset = int(re.search(r"at (\d+) bytes", resumed[0]).group(1))
        self.assertEqual((first["method"], first["range"]), ("GET", "-"))
        # The second GET asks for the rest, on the first answer's strong ETag; nginx answers 206.
        self.assertEqual(second["range"], "bytes=%d-" % offset)
        self.assertRegex(second["if_range"], r'^"[0-9a-f]+-[0-9a-f]+"$')
        self.assertEqual(second["status"], "206")
        self.assertEqual(second["content_range"], "bytes %d-%d/%d" % (offset, size - 1, size))
        self.assertEqual(int(second["sent"]), size - offset)

    def test_a_file_replaced_between_runs_is_downloaded_afresh(self):
        inner = free_port()
        server = Nginx(self.work, inner, self.root, self.pki_dir)
        try:
            # The first run ends mid-download: the cache keeps the part and its ETag.
            relay = Relay(PORT, inner, pace=0.05)
            try:
                with phwine.dpi(96), Wizard.start(96, extra_env=self.env) as w:
                    self.install(w)
                    w.program.wait_line("Progress value: 5\n", 120)
                    w.click(wizard.BTN_CLOSE_INSTALLING)
                    phwine.wait_window(*wizard.CLOSE_DOWNLOADING, timeout=20)
                    w.click(wizard.CLOSE_LEAVE, window=wizard.CLOSE_DOWNLOADING, scale=100)
                    self.assertEqual(w.wait_exit(30), 0)
            finally:
                relay.stop()
            partial = cache_files()
            self.assertEqual(len(partial), 1)
            kept = os.path.getsize(partial[0])
            self.assertGreater(kept, 0)
            # A new setup of the same size under the same name, with another time: another ETag.
            self.assertEqual(os.path.getsize(self.second), os.path.getsize(self.first))
            self.publish(self.second, mtime=time.time() + 120)
            relay = Relay(PORT, inner)
            try:
                lines = self.installs()
            finally:
                relay.stop()
        finally:
            server.stop()
        self.keep_log(server, "replaced")
        requests = self.setup_requests(server)
        resumed = [e for e in requests if e["range"] != "-"]
        self.assertEqual(len(resumed), 1, requests)
        self.assertEqual(resumed[0]["range"], "bytes=%d-" % kept)
        # The ETag of the first file no longer matches: nginx sends the new one whole.
        self.assertEqual(resumed[0]["status"], "200")
        self.assertEqual(resumed[0]["content_range"], "-")
        self.assertEqual(int(resumed[0]["sent"]), os.path.getsize(self.second))
        self.assertIn("DownloadThread: Resuming at %d bytes.\n" % kept, lines)
        self.assertIn("DownloadThread: Starting over from the first byte.\n", lines)
        with open(cache_files()[0], "rb") as f, open(self.second, "rb") as g:
            self.assertTrue(f.read() == g.read(), "the cache holds the new setup")


if __name__ == "__main__":
    unittest.main()
