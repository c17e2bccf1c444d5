#!/usr/bin/python3
"""The vendor's web server as the setup stub sees it: HTTPS on 127.0.0.1 for the name localhost,
serving the manifest, the full setup and the agreement page, with the faults that a real network
and a misconfigured server produce. The same port answers plain HTTP too (the same routes), as
the test PKI's CRLs are published (http://localhost:<port>/crl/...).

usage: server.py [--config cfg.json] [--port N] [--cert F --key F] [--log F] [--ready-file F]
                 [--lifetime S] [--fullsetup F] [--crl F]

Configuration (JSON; relative paths are taken from the configuration file's folder):
  {"port": 8443, "cert": "server.crt", "key": "server.key", "log": "requests.jsonl",
   "lifetime": 600,
   "routes": {"/path": {"body": "text" | "body_file": "file", "status": 200,
                        "content_type": "...", "headers": {"X": "y"},
                        "fault": "none" | "html404" | "no_length" | "wrong_length"
                                 | "extra_bytes" | "cut" | "slow",
                        "announce": N, "extra": N, "cut_after": N, "chunk": N, "delay": S,
                        "http10": false, "head_announce": N,
                        "status_requests": K, "head_status": N,
                        "validators": "both" | "etag" | "last_modified" | "none",
                        "ignore_ranges": false, "change_validator": false,
                        "cut_requests": K,
                        "stall_after": N, "stall_seconds": T, "stall_requests": K,
                        "stall_before_headers": false, "reset_requests": K,
                        "rates": [[SECONDS, BYTES_PER_SECOND], ...]}}}
Faults:
  html404       status 404 with an HTML page (the route's body, or a stock page)
  no_length     no Content-Length; the body ends when the connection closes
                ("http10": true answers as HTTP/1.0, else HTTP/1.1 with Connection: close)
  wrong_length  announces "announce" bytes (default body + 4096), sends the body and closes
  extra_bytes   announces the body's length, then sends "extra" more bytes (default 4096)
  cut           announces the body's length, sends "cut_after" bytes (default half) and
                resets the connection
  slow          sends "chunk" bytes (default 4096) every "delay" seconds (default 0.05)
"chunk" and "delay" pace any route's body. "rates" shapes it instead: each [seconds, bytes per
second] in turn, over and over, from the body's first byte (sent in pieces of "chunk"). "head_announce" makes HEAD alone announce N bytes
(GET announces and sends its own body), as a server whose size query lies. Inline bodies may hold "{port}", replaced by the
listening port. Paths without a route answer with the stock 404 page.

Requests of a route are counted: GET number 0, 1, 2, ... (HEAD is not counted; it answers as
the next GET would).
  status          any status code, sent with the route's body; "status_requests": K gives it
                  to the first K GETs only (200 after them); "head_status" gives HEAD its own
  validators      200 and 206 answers carry an ETag (from the file's size and modification
                  time, or the inline body's digest) and a Last-Modified; "validators" keeps
                  one or none; "change_validator" gives every GET a new pair, as a file
                  replaced on the server between requests
  ranges          "Range: bytes=N-", "bytes=N-M" and "bytes=-N" answer 206 with
                  "Content-Range: bytes N-M/TOTAL" (Accept-Ranges: bytes); an "If-Range" that
                  matches neither the current ETag (strong) nor the Last-Modified exactly gives
                  200 with the whole body; an unsatisfiable range gives 416. "ignore_ranges"
                  answers every request with 200 and the whole body, without Accept-Ranges
  cut             "cut_after": N with "cut_requests": K resets the connection after N bytes of
                  the first K GETs' bodies (the "cut" fault alone: every GET)
  stall           "stall_after": N stops sending for "stall_seconds" (default 3600) after N
                  bytes of the body ("stall_before_headers": before the status line), for the
                  first "stall_requests" GETs (default all), then goes on
  reset           "reset_requests": K resets the connection of the first K GETs before any byte
                  of the answer, as when the network drops before the server answers

HEAD answers with GET's status and headers and no body, taking a file's length from the file
system without reading it; GET streams the body. Every request becomes one JSON line in
the log: method, path, the route's request index, the headers of interest (Range and If-Range
among them), the status and Content-Range sent, whether it was cut or stalled, and the body
bytes sent. The server prints "READY <port>" (and writes the port to --ready-file) once it
listens, and stops after --lifetime seconds or on a request for /__shutdown.
"""

import argparse
import email.utils
import hashlib
import http.server
import io
import json
import os
import re
import socket
import ssl
import struct
import sys
import threading
import time

DEFAULT_LIFETIME = 600
SHUTDOWN_PATH = "/__shutdown"
LOGGED_HEADERS = ("Host", "User-Agent", "Accept", "Range", "If-Range", "Cache-Control", "Pragma",
                  "If-Modified-Since", "If-None-Match", "Connection", "Content-Length")
NOT_FOUND_PAGE = (b"<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                  b"<body><h1>Not Found</h1><p>The requested URL was not found on this server.</p>"
                  b"</body></html>\n")
AGREEMENT_PAGE = ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>用户协议</title></head>\n"
                  "<body><h1>像素港湾 用户协议</h1><p>Pixelharbour user agreement and privacy policy "
                  "(test copy).</p></body></html>\n")
FAULTS = ("none", "html404", "no_length", "wrong_length", "extra_bytes", "cut", "slow")
VALIDATORS = ("both", "etag", "last_modified", "none")
DEFAULT_STALL_SECONDS = 3600
RANGE_PATTERN = re.compile(r"bytes=(\d*)-(\d*)$")

MANIFEST_PATH = "/pixelharbour_version.json"
SETUP_PATH = "/installer/pixelharbour-1.2.0.1-official-setup.exe"
AGREEMENT_PATH = "/useragreement.html"
# Where the test PKI's code-signing certificates say their root's CRL is (tools/pki/make-pki.sh).
CRL_PATH = "/crl/root-ca.crl"


class ConfigError(Exception):
    pass


def optional_int(route, name):
    value = route.get(name)
    return None if value is None else int(value)


class Route:
    def __init__(self, route, base_dir):
        if not isinstance(route, dict):
            raise ConfigError("a route must be an object")
        self.fault = route.get("fault", "none")
        if self.fault not in FAULTS:
            raise ConfigError("unknown fault %r" % self.fault)
        if "body_file" in route:
            self.body_file = os.path.join(base_dir, route["body_file"])
            if not os.path.isfile(self.body_file):
                raise ConfigError("body_file %s does not exist" % self.body_file)
            self.inline = None
        else:
            self.body_file = None
            self.inline = route.get("body", "")
        self.status = int(route.get("status", 404 if self.fault == "html404" else 200))
        self.status_requests = optional_int(route, "status_requests")
        self.head_status = optional_int(route, "head_status")
        default_type = "text/html; charset=utf-8" if self.fault == "html404" else "application/octet-stream"
        self.content_type = route.get("content_type", default_type)
        self.headers = dict(route.get("headers", {}))
        self.announce = route.get("announce")
        self.extra = int(route.get("extra", 4096))
        self.cut_after = optional_int(route, "cut_after")
        self.cut_requests = optional_int(route, "cut_requests")
        self.chunk = int(route.get("chunk", 4096 if self.fault == "slow" else 65536))
        self.delay = float(route.get("delay", 0.05 if self.fault == "slow" else 0))
        self.http10 = bool(route.get("http10", False))
        self.head_announce = route.get("head_announce")
        self.validators = route.get("validators", "both")
        if self.validators not in VALIDATORS:
            raise ConfigError("unknown validators %r" % self.validators)
        self.ignore_ranges = bool(route.get("ignore_ranges", False))
        self.change_validator = bool(route.get("change_validator", False))
        self.stall_after = optional_int(route, "stall_after")
        self.stall_seconds = float(route.get("stall_seconds", DEFAULT_STALL_SECONDS))
        self.stall_requests = optional_int(route, "stall_requests")
        self.stall_before_headers = bool(route.get("stall_before_headers", False))
        self.rates = [(float(s), float(r)) for s, r in route.get("rates", [])]
        if any(s <= 0 or r <= 0 for s, r in self.rates):
            raise ConfigError("rates must be positive")
        self.reset_requests = optional_int(route, "reset_requests")
        if self.chunk <= 0:
            raise ConfigError("chunk must be positive")
        if self.stall_before_headers and self.stall_after is None:
            self.stall_after = 0
        self._lock = threading.Lock()
        self._gets = 0

    def claim(self, is_get):
        """This request's index: the number of GETs before it. Only a GET counts itself."""
        with self._lock:
            index = self._gets
            if is_get:
                self._gets += 1
            return index

    def status_for(self, index, is_get):
        if not is_get and self.head_status is not None:
            return self.head_status
        if self.status_requests is not None and index >= self.status_requests:
            return 200
        return self.status

    def cuts(self, index):
        if self.fault != "cut" and self.cut_after is None:
            return False
        return self.cut_requests is None or index < self.cut_requests

    def stalls(self, index):
        if self.stall_after is None:
            return False
        return self.stall_requests is None or index < self.stall_requests

    def open_body(self, port):
        """The body as (length, readable stream, identity). The file is opened on every request,
        since a test may replace it between requests, and is streamed, never read whole. The
        identity (size and modification time, or the inline body's digest) seeds the
        validators."""
        if self.body_file:
            stream = open(self.body_file, "rb")
            info = os.fstat(stream.fileno())
            return info.st_size, stream, ("%x-%x" % (info.st_size, info.st_mtime_ns), info.st_mtime)
        if self.fault == "html404" and not self.inline:
            data = NOT_FOUND_PAGE
        elif isinstance(self.inline, str):
            data = self.inline.replace("{port}", str(port)).encode("utf-8")
        else:
            raise ConfigError("body must be a string")
        return len(data), io.BytesIO(data), (hashlib.sha256(data).hexdigest()[:16], 1700000000)

    def send_time(self, sent):
        """Seconds after the body's first byte at which `sent` bytes are through, by "rates"."""
        period_bytes = sum(s * r for s, r in self.rates)
        period_seconds = sum(s for s, _ in self.rates)
        cycles, rest = divmod(sent, period_bytes)
        at = cycles * period_seconds
        for seconds, rate in self.rates:
            if rest <= seconds * rate:
                return at + rest / rate
            rest -= seconds * rate
            at += seconds
        return at

    def validator_pair(self, identity, index):
        """(ETag, Last-Modified) for the request with this index; None where not sent."""
        tag, mtime = identity
        generation = index if self.change_validator else 0
        etag = '"%s-g%d"' % (tag, generation) if self.change_validator else '"%s"' % tag
        modified = email.utils.formatdate(int(mtime) + generation, usegmt=True)
        return (etag if self.validators in ("both", "etag") else None,
                modified if self.validators in ("both", "last_modified") else None)


def requested_range(header, length):
    """(first, last) byte of a single range, "unsatisfiable", or None for no usable range."""
    if not header:
        return None
    match = RANGE_PATTERN.match(header.strip())
    if not match or (not match.group(1) and not match.group(2)):
        return None
    if not match.group(1):  # the last N bytes
        count = int(match.group(2))
        if count == 0:
            return "unsatisfiable"
        return max(0, length - count), length - 1
    first = int(match.group(1))
    last = int(match.group(2)) if match.group(2) else length - 1
    if first >= length:
        return "unsatisfiable"
    if last < first:
        return None
    return first, min(last, length - 1)


def if_range_holds(header, etag, modified):
    """Whether an If-Range precondition lets the range stand: a strong ETag equal to the
    current one, or a date equal to the current Last-Modified."""
    if header is None:
        return True
    header = header.strip()
    if header.startswith('"') or header.startswith("W/"):
        return etag is not None and not header.startswith("W/") and header == etag
    return modified is not None and header == modified


def default_routes(fullsetup):
    routes = {
        MANIFEST_PATH: {
            "body": '{"version": "1.2.0.1", "download_url": '
                    '"https://localhost:{port}' + SETUP_PATH + '"}\n',
            "content_type": "application/json",
        },
        AGREEMENT_PATH: {"body": AGREEMENT_PAGE, "content_type": "text/html; charset=utf-8"},
    }
    if fullsetup:
        routes[SETUP_PATH] = {"body_file": os.path.abspath(fullsetup)}
    return routes


class RequestLog:
    def __init__(self, path):
        self._lock = threading.Lock()
        self._file = open(path, "a", encoding="utf-8") if path else None

    def write(self, record):
        if not self._file:
            return
        with self._lock:
            self._file.write(json.dumps(record, ensure_ascii=False) + "\n")
            self._file.flush()


def unacknowledged_bytes(sock):
    """Bytes sent on the socket that the peer has not yet acknowledged (Linux), else 0."""
    try:
        import fcntl
        import termios
        queued = fcntl.ioctl(sock.fileno(), termios.TIOCOUTQ, struct.pack("i", 0))
        return struct.unpack("i", queued)[0]
    except (ImportError, OSError, ValueError):
        return 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "PixelharbourVendorSim/1.0"
    sys_version = ""
    aborted = False

    def log_message(self, format, *args):  # the JSON log replaces the console log
        pass

    def do_GET(self):
        self._answer(send_body=True)

    def do_HEAD(self):
        self._answer(send_body=False)

    def do_POST(self):
        self._answer(send_body=True)

    def _answer(self, send_body):
        record = {
            "time": round(time.time(), 3),
            "method": self.command,
            "path": self.path,
            "headers": {h: self.headers[h] for h in LOGGED_HEADERS if h in self.headers},
        }
        self._record = record
        record["sent"] = 0
        try:
            path = self.path.split("?", 1)[0]
            if path == SHUTDOWN_PATH:
                record["status"] = 200
                self._send_simple(200, b"bye\n", send_body)
                self.server.stop_soon()
                return
            route = self.server.routes.get(self.path) or self.server.routes.get(path)
            if route is None:
                record["status"] = 404
                self._send_simple(404, NOT_FOUND_PAGE, send_body, "text/html; charset=utf-8")
                return
            record["fault"] = route.fault
            self._send_route(route, send_body)
        except (ConnectionError, ssl.SSLError, OSError) as error:
            record["error"] = type(error).__name__
        finally:
            record["end"] = round(time.time(), 3)
            self.server.log.write(record)

    def _send_simple(self, status, body, send_body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body:
            self.wfile.write(body)

    def _send_route(self, route, send_body):
        is_get = self.command != "HEAD"
        index = route.claim(is_get)
        self._record["index"] = index
        length, stream, identity = route.open_body(self.server.port)
        with stream:
            self._send_body(route, index, length, stream, identity, send_body)

    def _stall(self, route):
        self._record["stalled"] = route.stall_seconds
        self.server.stopping.wait(route.stall_seconds)

    def _send_body(self, route, index, length, stream, identity, send_body):
        if send_body and route.reset_requests is not None and index < route.reset_requests:
            self._record["reset"] = True
            self._reset()
            return
        fault = route.fault
        status = route.status_for(index, is_get=send_body)
        headers = []
        first = 0
        if status == 200:
            etag, modified = route.validator_pair(identity, index)
            if not route.ignore_ranges:
                headers.append(("Accept-Ranges", "bytes"))
                wanted = requested_range(self.headers.get("Range"), length)
                if wanted is not None and if_range_holds(self.headers.get("If-Range"), etag,
                                                         modified):
                    if wanted == "unsatisfiable":
                        status = 416
                        headers.append(("Content-Range", "bytes */%d" % length))
                        length = 0
                    else:
                        first, last = wanted
                        status = 206
                        headers.append(("Content-Range", "bytes %d-%d/%d" % (first, last, length)))
                        self._record["content_range"] = headers[-1][1]
                        length = last - first + 1
            if status in (200, 206):
                if etag:
                    headers.append(("ETag", etag))
                if modified:
                    headers.append(("Last-Modified", modified))
        self._record["status"] = status
        if first:
            stream.seek(first)

        limit = length  # bytes of the body to send
        tail = b""  # bytes sent after the body
        announce = length
        close = False
        cut = send_body and route.cuts(index)
        if fault == "no_length":
            announce = None
            close = True
            if route.http10:
                self.protocol_version = "HTTP/1.0"
        elif fault == "wrong_length":
            announce = int(route.announce) if route.announce is not None else length + 4096
            close = True
        elif fault == "extra_bytes":
            tail = bytes((i * 7 + 1) & 0xFF for i in range(route.extra))
            close = True
        if cut:
            limit = min(length, route.cut_after if route.cut_after is not None else length // 2)
            close = True
        stall_at = route.stall_after if send_body and route.stalls(index) else None

        if stall_at is not None and route.stall_before_headers:
            self._stall(route)
            stall_at = None
        if not send_body and route.head_announce is not None:
            announce = int(route.head_announce)
        self.send_response(status)
        self.send_header("Content-Type", route.content_type)
        if announce is not None:
            self.send_header("Content-Length", str(announce))
        for name, value in headers + list(route.headers.items()):
            self.send_header(name, value)
        if close and self.protocol_version == "HTTP/1.1":
            self.send_header("Connection", "close")
        self.end_headers()
        if close:
            self.close_connection = True
        if not send_body:
            self.wfile.flush()
            return

        sent = 0
        total = limit + len(tail)
        started = time.monotonic()
        while sent < total or (stall_at is not None and sent == stall_at):
            if stall_at is not None and sent == stall_at:
                self.wfile.flush()
                paused = time.monotonic()
                self._stall(route)
                started += time.monotonic() - paused  # the shape goes on after the stall
                stall_at = None
                continue
            want = min(route.chunk, total - sent)
            if stall_at is not None and sent < stall_at:
                want = min(want, stall_at - sent)
            piece = b""
            if sent < limit:
                piece = stream.read(min(want, limit - sent))
                if not piece:  # the file got shorter while it was sent
                    break
            if sent + len(piece) >= limit and len(piece) < want:
                start = sent + len(piece) - limit
                piece += tail[start:start + want - len(piece)]
            self.wfile.write(piece)
            self.wfile.flush()
            sent += len(piece)
            self._record["sent"] = sent
            if route.rates and sent < total:
                pause = started + route.send_time(sent) - time.monotonic()
                if pause > 0:
                    time.sleep(pause)
            elif route.delay and sent < total:
                time.sleep(route.delay)
        self.wfile.flush()
        if cut:
            self._record["cut"] = True
            self._reset()

    def _reset(self):
        # An abortive close (RST), as when the network drops, not an orderly end of the body.
        # It waits until the client's system has acknowledged the bytes sent: a reset that
        # overtakes them discards them there, and the cut is meant to come after N bytes.
        sock = self.connection
        deadline = time.monotonic() + 2
        while unacknowledged_bytes(sock) > 0 and time.monotonic() < deadline:
            time.sleep(0.01)
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
        self.aborted = True
        self.close_connection = True


class VendorServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, routes, context, log):
        super().__init__(address, Handler)
        self.port = self.server_address[1]
        self.routes = routes
        self.context = context
        self.log = log
        self.stopping = threading.Event()  # ends the stalls

    def finish_request(self, request, client_address):
        # The TLS handshake runs in the request's own thread, so a client that stalls in it
        # holds up nobody else.
        try:
            request.settimeout(30)
            if not self._starts_tls(request):
                self._answer_plain(request, client_address)
                return
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            self.log.write({"time": round(time.time(), 3), "event": "tls_error",
                            "error": str(error)})
            return
        handler = None
        try:
            handler = self.RequestHandlerClass(tls, client_address, self)
        finally:
            if handler is not None and not handler.aborted:
                # An orderly end: close_notify goes out, without waiting for the client's.
                try:
                    tls.setblocking(False)
                    tls.unwrap()
                except (ssl.SSLError, OSError, ValueError):
                    pass
            try:
                tls.close()
            except OSError:
                pass

    @staticmethod
    def _starts_tls(request):
        # A TLS connection opens with a handshake record (0x16); anything else is plain HTTP, as
        # CRLs are published, and as an http:// address on this port is answered.
        try:
            return request.recv(1, socket.MSG_PEEK) == b"\x16"
        except OSError:
            return True

    def _answer_plain(self, request, client_address):
        try:
            self.RequestHandlerClass(request, client_address, self)
        except (ConnectionError, OSError):
            pass

    def shutdown_request(self, request):
        try:
            request.close()
        except OSError:
            pass

    def stop_soon(self):
        self.stopping.set()
        threading.Thread(target=self.shutdown, daemon=True).start()


def load_config(path):
    if not path:
        return {}, os.getcwd()
    with open(path, encoding="utf-8") as f:
        config = json.load(f)
    if not isinstance(config, dict):
        raise ConfigError("the configuration must be a JSON object")
    return config, os.path.dirname(os.path.abspath(path))


def main(argv=None):
    parser = argparse.ArgumentParser(description="Vendor web server simulator (HTTPS).")
    parser.add_argument("--config")
    parser.add_argument("--port", type=int)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--log")
    parser.add_argument("--ready-file")
    parser.add_argument("--lifetime", type=float)
    parser.add_argument("--fullsetup", help="file served as the full setup by the default routes")
    parser.add_argument("--crl", help="file served at " + CRL_PATH + " unless a route names it")
    args = parser.parse_args(argv)

    try:
        config, base = load_config(args.config)

        def setting(name, relative=False):
            value = getattr(args, name, None)
            if value is not None:
                return value
            value = config.get(name)
            if relative and value is not None:
                value = os.path.join(base, value)
            return value

        cert, key = setting("cert", True), setting("key", True)
        if not cert or not key:
            raise ConfigError("a server certificate and key are needed (--cert, --key)")
        port = setting("port")
        port = 8443 if port is None else int(port)
        lifetime = setting("lifetime")
        lifetime = DEFAULT_LIFETIME if lifetime is None else float(lifetime)
        route_table = config.get("routes")
        if route_table is None:
            route_table = default_routes(args.fullsetup)
        elif args.fullsetup:
            route_table = dict(default_routes(args.fullsetup), **route_table)
        crl = setting("crl", True)
        if crl:
            route_table.setdefault(CRL_PATH, {"body_file": os.path.abspath(crl),
                                              "content_type": "application/pkix-crl"})
        routes = {path: Route(route, base) for path, route in route_table.items()}
    except (ConfigError, OSError, ValueError, TypeError) as error:
        print("server.py: %s" % error, file=sys.stderr)
        return 2

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    log = RequestLog(setting("log", True))
    server = VendorServer(("127.0.0.1", port), routes, context, log)

    timer = threading.Timer(lifetime, server.stop_soon)
    timer.daemon = True
    timer.start()
    ready_file = setting("ready_file")
    if ready_file:
        with open(ready_file + ".tmp", "w") as f:
            f.write("%d\n" % server.port)
        os.replace(ready_file + ".tmp", ready_file)
    print("READY %d" % server.port, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        timer.cancel()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
