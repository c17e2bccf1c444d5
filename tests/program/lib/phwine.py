"""Drives Windows programs of a build tree under Wine for the program tests.

The build tree comes from PH_BUILD_DIR (set by ph_add_program_test). Its Wine environment
(prefix, virtual display, wine server) is the one tools/wine/env-setup made; it is made here if
missing. Under ctest every test runs in tools/wine/sandbox, so that environment, the loopback
network and /tmp are the test's own: nothing a test changes there reaches another.

    import phwine
    with phwine.start(phwine.tool("tools/testwindow/testwindow.exe"), "--exit-code", "5") as p:
        p.wait_line("testwindow: shown\\n")
        w = phwine.wait_window("PhTestWindow", "像素港湾 测试窗口")
        phwine.click(w.x + 10, w.y + 10)
        code = p.wait(30)
        lines = p.trace_lines()      # the program's debug strings, line ends kept

Trace lines are exactly what the program wrote (tools/tracecap). Exit codes come back as Unix
gives them: the low 8 bits of the Windows exit code.
"""

import collections
import contextlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
ENV_SETUP = os.path.join(SOURCE_DIR, "tools", "wine", "env-setup")
IMPORT = shutil.which("import", path="/usr/bin") or "import"
XDOTOOL = shutil.which("xdotool") or "xdotool"
XVFB = shutil.which("Xvfb") or "Xvfb"
# Chinese in command lines survives only under this locale (the host has no zh_CN).
ARGS_LOCALE = "C.UTF-8"

_env_cache = None


def build_dir():
    path = os.environ.get("PH_BUILD_DIR")
    if not path:
        raise RuntimeError("PH_BUILD_DIR is not set (run the test through ctest)")
    return os.path.abspath(path)


def build_setting(name, build=None):
    """A build setting of the tree as configured (its CMakeCache.txt), or None."""
    cache = os.path.join(build or build_dir(), "CMakeCache.txt")
    with open(cache, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.rstrip("\n").partition("=")
            if sep and key.split(":")[0] == name:
                return value
    return None


def server_port(build=None):
    """The port of PIXELHARBOUR_SERVER that the tree's program was built against: the tests, the
    demo and the benchmarks run the vendor simulator there (scripts/server-port picks it)."""
    server = build_setting("PIXELHARBOUR_SERVER", build) or ""
    host, sep, port = server.rpartition(":")
    if not sep or host != "localhost" or not port.isdigit():
        raise RuntimeError("PIXELHARBOUR_SERVER is %r: the tests need localhost:<port>" % server)
    return int(port)


def _display_alive():
    """Whether env-setup's virtual display still runs (env-cleanup ends it)."""
    try:
        with open(os.path.join(build_dir(), "wine-env", "xvfb.pid")) as f:
            os.kill(int(f.read().strip()), 0)
        return True
    except (OSError, ValueError):
        return False


def env():
    """The environment for Wine programs: this process's, plus <build>/wine-env/env.sh."""
    global _env_cache
    if _env_cache is None:
        env_sh = os.path.join(build_dir(), "wine-env", "env.sh")
        if not os.path.exists(env_sh) or not _display_alive():
            subprocess.run([ENV_SETUP, build_dir()], check=True, stdout=subprocess.DEVNULL)
        values = {}
        with open(env_sh, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("export ") and "=" in line:
                    name, _, value = line[len("export "):].partition("=")
                    values[name] = value.strip("'\"")
        _env_cache = dict(os.environ, **values)
    return dict(_env_cache)


def tool(relative):
    """A program of the build tree, e.g. tool("tools/wintool/wintool.exe")."""
    path = os.path.join(build_dir(), relative)
    if not os.path.isfile(path):
        raise FileNotFoundError("%s is not built" % path)
    return path


def winpath(path):
    """The Windows name of a host path (Wine's Z: drive is the host's root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def artifacts_dir(*parts):
    """<build>/artifacts/<test>/...: screenshots and other evidence a test leaves behind."""
    test = os.environ.get("PH_TEST_NAME") or os.path.splitext(
        os.path.basename(sys.argv[0] or "interactive"))[0]
    path = os.path.join(build_dir(), "artifacts", test, *parts)
    os.makedirs(path, exist_ok=True)
    return path


def wine(*args, extra_env=None, timeout=120, check=False, locale=None):
    """Runs `wine args...` to its end; returns the CompletedProcess (stdout/stderr as bytes)."""
    e = env()
    if locale:
        e["LC_ALL"] = locale
    e.update(extra_env or {})
    return subprocess.run(["wine", *args], env=e, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                          check=check)


def key_values(text):
    """A probe's "key=value" lines as a dict."""
    values = {}
    for line in text.splitlines():
        key, sep, value = line.partition("=")
        if sep:
            values[key.strip()] = value.strip()
    return values


def probe(relative, *args, extra_env=None, timeout=120):
    """Runs one of the build's probe programs to its end; its "key=value" lines as a dict.
    Raises AssertionError when it fails."""
    result = wine(tool(relative), *args, extra_env=extra_env, timeout=timeout)
    if result.returncode < 0:
        # Killed by a host signal: Wine's own loader crashed (seen now and then in WinINet after a
        # refused certificate), not the probe. A Windows program's crash is a positive exception
        # code and is never run again.
        result = wine(tool(relative), *args, extra_env=extra_env, timeout=timeout)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d): %s" % (os.path.basename(relative), result.returncode,
                                                     result.stderr.decode("utf-8", "replace")))
    return key_values(result.stdout.decode("utf-8"))


# ---------------------------------------------------------------------------------------------
# Programs under the trace capture

class Program:
    """A Windows program running under tracecap in the background."""

    def __init__(self, exe, args, extra_env=None, timeout=None):
        command = ["wine", tool("tools/tracecap/tracecap.exe")]
        if timeout:
            command += ["--timeout", str(timeout)]
        command += [exe, *args]
        e = env()
        e.update(extra_env or {})
        self._data = bytearray()
        self._changed = threading.Condition()
        self._stderr = bytearray()
        self.process = subprocess.Popen(command, env=e, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        start_new_session=True)
        self._readers = [threading.Thread(target=self._read, args=(self.process.stdout, True)),
                         threading.Thread(target=self._read, args=(self.process.stderr, False))]
        for reader in self._readers:
            reader.daemon = True
            reader.start()

    def _read(self, stream, is_trace):
        while True:
            chunk = stream.read1(65536)
            if not chunk:
                break
            with self._changed:
                (self._data if is_trace else self._stderr).extend(chunk)
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def trace_bytes(self):
        with self._changed:
            return bytes(self._data)

    def trace_lines(self):
        """The debug strings so far, decoded from UTF-8, split after each \\n (kept)."""
        return self.trace_bytes().decode("utf-8", errors="replace").splitlines(keepends=True)

    def stderr_text(self):
        with self._changed:
            return bytes(self._stderr).decode("utf-8", errors="replace")

    def wait_line(self, wanted, timeout=30):
        """Waits until a trace line equals `wanted` (a str) or satisfies it (a callable);
        returns that line. Raises AssertionError with the trace so far on timeout."""
        match = wanted if callable(wanted) else (lambda line: line == wanted)
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                text = bytes(self._data).decode("utf-8", errors="replace")
                for line in text.splitlines(keepends=True):
                    if match(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self._alive_readers()):
                    raise AssertionError("no trace line %r within %ss; trace:\n%s" %
                                         (wanted, timeout, text))
                self._changed.wait(min(left, 0.2))

    def _alive_readers(self):
        return any(r.is_alive() for r in self._readers)

    def running(self):
        return self.process.poll() is None

    def wait(self, timeout=60):
        """The program's exit code (low 8 bits); raises subprocess.TimeoutExpired."""
        code = self.process.wait(timeout=timeout)
        self._finish()
        return code

    def _finish(self, timeout=10):
        for reader in self._readers:
            reader.join(timeout=timeout)
        for stream in (self.process.stdout, self.process.stderr):
            if not any(r.is_alive() for r in self._readers):
                stream.close()

    def kill(self):
        """Ends the capture and, with it, the program (a debuggee dies with its debugger)."""
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, 9)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=30)
        # Programs the killed one started may hold its output open; what they write is not
        # waited for.
        self._finish(timeout=2)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        return False


def start(exe, *args, extra_env=None, timeout=None):
    """Starts exe (a host path) with args under the trace capture; see Program."""
    return Program(exe, [str(a) for a in args], extra_env=extra_env, timeout=timeout)


# ---------------------------------------------------------------------------------------------
# Windows (tools/wintool)

Window = collections.namedtuple("Window", "hwnd x y width height visible enabled")
Rect = collections.namedtuple("Rect", "hwnd x y width height")
ListedWindow = collections.namedtuple(
    "ListedWindow", "hwnd owner x y width height visible enabled window_class title")


def _name(text):
    """A class or title for wintool: None is any; the rest goes hex-escaped as UTF-16."""
    if text is None:
        return "-"
    units = text.encode("utf-16-le")
    return "hex:" + "".join("%04x" % u for u in struct.unpack("<%dH" % (len(units) // 2), units))


def _target(window_class, title):
    if isinstance(window_class, int):
        return ["#%d" % window_class, "-"]
    return [_name(window_class), _name(title)]


def wintool(*args, timeout=120):
    result = wine(tool("tools/wintool/wintool.exe"), *args, timeout=timeout)
    if result.returncode == 2:
        raise ValueError("wintool usage: %s" % (args,))
    return result.returncode, result.stdout.decode("utf-8")


def _window(line):
    f = line.split()
    return Window(int(f[0], 16), int(f[1]), int(f[2]), int(f[3]), int(f[4]), f[5] == "1",
                  f[6] == "1")


def find_window(window_class, title=None):
    """The top-level window of that class and title (None: any; a handle for window_class),
    or None."""
    code, out = wintool("find", *_target(window_class, title))
    return _window(out) if code == 0 else None


def wait_window(window_class, title=None, timeout=30):
    """As find_window, waiting up to timeout seconds; raises AssertionError."""
    code, out = wintool("wait", *_target(window_class, title), str(int(timeout * 1000)),
                        timeout=timeout + 60)
    if code != 0:
        raise AssertionError("no window %r %r within %ss" % (window_class, title, timeout))
    return _window(out)


def wait_gone(window_class, title=None, timeout=30):
    """True once no such window exists, False after timeout seconds."""
    code, _ = wintool("gone", *_target(window_class, title), str(int(timeout * 1000)),
                      timeout=timeout + 60)
    return code == 0


def client_rect(window_class, title=None):
    """The client area in screen coordinates, or None."""
    code, out = wintool("client", *_target(window_class, title))
    if code != 0:
        return None
    f = out.split()
    return Rect(int(f[0], 16), int(f[1]), int(f[2]), int(f[3]), int(f[4]))


def post(window_class, title, message, wparam=0, lparam=0):
    """Posts a message to the window; True if it was posted."""
    code, _ = wintool("post", *_target(window_class, title), str(message), str(wparam),
                      str(lparam))
    return code == 0


def post_named(window_class, title, name, wparam=0, lparam=0):
    """Posts a registered window message (RegisterWindowMessage(name)); True if it was posted."""
    code, _ = wintool("postnamed", *_target(window_class, title), name, str(wparam), str(lparam))
    return code == 0


def work_area(window_class, title=None):
    """(x, y, width, height) of the work area of the window's monitor, or None."""
    code, out = wintool("workarea", *_target(window_class, title))
    return tuple(int(v) for v in out.split()) if code == 0 else None


@contextlib.contextmanager
def system_colours(colours):
    """with phwine.system_colours({COLOR_WINDOW: 0x000000, ...}): SetSysColors for the block (0xRRGGBB),
    then the old colours again."""
    code, out = wintool("syscolors", "-", "-", *["%d=0x%06x" % item for item in colours.items()])
    if code != 0:
        raise RuntimeError("SetSysColors failed")
    try:
        yield
    finally:
        wintool("syscolors", "-", "-", *out.split())


def foreground():
    """The foreground window's handle (0 when none)."""
    code, out = wintool("foreground", "-", "-")
    return int(out.strip(), 16) if code == 0 else 0


@contextlib.contextmanager
def pinging(window_class, title=None, timeout_ms=5000):
    """Sends WM_NULL to the window with SendMessageTimeout in a loop while the block runs.
    Yields a dict that holds, after the block, answered, unanswered and longest_ms (the longest
    wait for an answer)."""
    folder = tempfile.mkdtemp(prefix="ping-")
    stop = os.path.join(folder, "stop")
    process = subprocess.Popen(["wine", tool("tools/wintool/wintool.exe"), "ping",
                                *_target(window_class, title), str(timeout_ms), winpath(stop)],
                               env=env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    figures = {}
    try:
        yield figures
    finally:
        open(stop, "w").close()
        out, _ = process.communicate(timeout=timeout_ms / 1000 + 60)
        shutil.rmtree(folder, ignore_errors=True)
        for pair in out.decode("utf-8").split():
            name, _, value = pair.partition("=")
            figures[name] = int(value)


def close_window(window_class, title=None):
    code, _ = wintool("close", *_target(window_class, title))
    return code == 0


def list_windows():
    code, out = wintool("list")
    windows = []
    for line in out.splitlines():
        f = line.split("\t")
        if len(f) != 6:
            continue
        x, y, w, h = (int(v) for v in f[2].split())
        visible, enabled = (v == "1" for v in f[3].split())
        windows.append(ListedWindow(int(f[0], 16), int(f[1], 16), x, y, w, h, visible, enabled,
                                    f[4], f[5]))
    return windows


# ---------------------------------------------------------------------------------------------
# Mouse, keys (xdotool on the prefix's display)

def scale(logical, scale_percent):
    """Logical to device pixels as the kit scales them: x*s/100, half away from zero."""
    product = logical * scale_percent
    magnitude = (abs(product) + 50) // 100
    return magnitude if product >= 0 else -magnitude


def scale_for_dpi(dpi):
    """The kit's scale in per cent for a DPI: MulDiv(dpi, 100, 96)."""
    return (dpi * 100 + 48) // 96


def xdotool(*args):
    subprocess.run([XDOTOOL, *[str(a) for a in args]], env=env(), check=True,
                   stdin=subprocess.DEVNULL, timeout=30)


def click(x, y, button=1):
    """A click at screen coordinates."""
    xdotool("mousemove", "--sync", x, y)
    time.sleep(0.05)
    xdotool("click", button)


def click_logical(origin, logical_x, logical_y, scale_percent=100, button=1):
    """A click at a layout position: origin is the client area's screen origin (an object with
    x and y, e.g. client_rect()), the position is in logical pixels of a window at that scale."""
    click(origin.x + scale(logical_x, scale_percent), origin.y + scale(logical_y, scale_percent),
          button)


def click_in(window_class, title, logical_x, logical_y, scale_percent=100, button=1):
    """A click at a layout position of the window found by class and title (see find_window)."""
    client = client_rect(window_class, title)
    if client is None:
        raise AssertionError("no window %r %r to click in" % (window_class, title))
    click_logical(client, logical_x, logical_y, scale_percent, button)


def move(x, y):
    xdotool("mousemove", "--sync", x, y)


def key(*keys):
    """Key presses (xdotool names: "alt+F4", "Return"); they go to the window under the pointer."""
    xdotool("key", *keys)


def type_text(text):
    xdotool("type", "--delay", "20", text)


# ---------------------------------------------------------------------------------------------
# Screenshots and pixels

def screenshot(name, directory=None):
    """The whole screen as <directory or artifacts>/<name>.png (8-bit RGB); returns its path."""
    path = os.path.join(directory or artifacts_dir(),
                        name if name.endswith(".png") else name + ".png")
    subprocess.run([IMPORT, "-window", "root", "PNG24:" + path], env=env(), check=True,
                   stdin=subprocess.DEVNULL, timeout=60)
    return path


class Image:
    """A decoded PNG: width, height and pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self._rows = rows  # one bytes object of r, g, b triples per row

    def pixel(self, x, y):
        row = self._rows[y]
        return tuple(row[3 * x:3 * x + 3])


def load_png(path):
    """Reads a non-interlaced 8-bit PNG (grey, RGB, palette, grey+alpha, RGBA) without PIL."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG" % path)
    pos, idat, palette = 8, bytearray(), None
    width = height = depth = colour = interlace = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or interlace != 0 or channels is None:
        raise ValueError("unsupported PNG (depth %s, colour %s, interlace %s)" %
                         (depth, colour, interlace))
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        _unfilter(kind, line, previous, channels)
        rows.append(_to_rgb(line, colour, palette, width))
        previous = line
    return Image(width, height, rows)


def _unfilter(kind, line, previous, bpp):
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
        elif kind == 4:
            upper_left = previous[i - bpp] if i >= bpp else 0
            p = left + up - upper_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
            line[i] = (line[i] + predictor) & 0xFF


def _to_rgb(line, colour, palette, width):
    if colour == 2:
        return bytes(line)
    out = bytearray(3 * width)
    for x in range(width):
        if colour == 6:
            out[3 * x:3 * x + 3] = line[4 * x:4 * x + 3]
        elif colour == 3:
            out[3 * x:3 * x + 3] = palette[3 * line[x]:3 * line[x] + 3]
        else:
            grey = line[x * (1 if colour == 0 else 2)]
            out[3 * x:3 * x + 3] = bytes((grey, grey, grey))
    return bytes(out)


def near(colour, expected, tolerance=8):
    """True when every channel is within tolerance."""
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


# ---------------------------------------------------------------------------------------------
# Registry of the prefix (wine reg, under C.UTF-8 so Chinese names and values survive)

def reg_add(key, name, value, kind="REG_SZ"):
    result = wine("reg", "add", key, "/v", name, "/t", kind, "/d", str(value), "/f",
                  locale=ARGS_LOCALE)
    if result.returncode != 0:
        raise RuntimeError("reg add %s %s failed: %s" % (key, name, result.stderr))


def reg_delete(key, name=None):
    """Deletes a value (or, with name None, the key); missing ones are no error."""
    args = ["reg", "delete", key] + (["/v", name] if name is not None else []) + ["/f"]
    wine(*args, locale=ARGS_LOCALE)


_HIVES = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE", "HKCR": "HKEY_CLASSES_ROOT",
          "HKU": "HKEY_USERS"}


def reg_query(key, name):
    """A value's data: a str for REG_SZ, "0x.." for REG_DWORD, the .reg text for other kinds;
    None when missing. Read through a regedit export (UTF-16), because reg's console output
    loses what the console code page cannot show."""
    hive, _, rest = key.partition("\\")
    full_key = _HIVES.get(hive.upper(), hive) + ("\\" + rest if rest else "")
    with tempfile.TemporaryDirectory(prefix="phwine-reg-") as tmp:
        export = os.path.join(tmp, "export.reg")
        wine("regedit", "/E", winpath(export), full_key, locale=ARGS_LOCALE)
        if not os.path.exists(export):
            return None
        with open(export, "rb") as f:
            text = f.read().decode("utf-16")
    section, wanted = None, '"%s"=' % name.replace("\\", "\\\\").replace('"', '\\"')
    for line in text.splitlines():
        if line.startswith("["):
            section = line.strip()[1:-1]
        elif section is not None and section.lower() == full_key.lower() and \
                line.startswith(wanted):
            data = line[len(wanted):]
            if data.startswith('"') and data.endswith('"'):
                return re.sub(r'\\(.)', r'\1', data[1:-1])
            if data.startswith("dword:"):
                return "0x%x" % int(data[len("dword:"):], 16)
            return data
    return None


@contextlib.contextmanager
def reg_value(key, name, value, kind="REG_SZ"):
    """Sets a value for the with-block, then puts back what was there (or removes it)."""
    before = reg_query(key, name)
    reg_add(key, name, value, kind)
    try:
        yield
    finally:
        if before is None:
            reg_delete(key, name)
        else:
            reg_add(key, name, int(before, 16) if kind == "REG_DWORD" else before, kind)


DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def dpi(value):
    """with phwine.dpi(144): programs started in the block see this screen DPI (LogPixels)."""
    return reg_value(DESKTOP_KEY, "LogPixels", value, "REG_DWORD")


def windows_version(exe_name, version):
    """with phwine.windows_version("x.exe", "win81"): that program sees that Windows version."""
    return reg_value(r"HKCU\Software\Wine\AppDefaults" + "\\" + exe_name, "Version", version)


# ---------------------------------------------------------------------------------------------
# An extra virtual display, for a test that needs a screen of its own

class Xvfb:
    """with phwine.Xvfb(size="1024x768x24") as x: x.display (":N"), stopped by its own pid.
    Wine windows follow DISPLAY, but the prefix keeps the work area of the display its server
    started on."""

    def __init__(self, size="1280x1024x24"):
        self.size = size
        self.display = None
        self.process = None

    def __enter__(self):
        # Xvfb takes a free number itself and writes it once it listens (-displayfd).
        read_end, write_end = os.pipe()
        try:
            self.process = subprocess.Popen(
                [XVFB, "-displayfd", str(write_end), "-screen", "0", self.size, "-nolisten", "tcp",
                 "-ac"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            with os.fdopen(read_end, "rb") as f:
                read_end = None
                number = f.readline().strip()
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)
        if not number.isdigit():
            self.__exit__()
            raise RuntimeError("Xvfb %s did not start" % self.size)
        self.display = ":" + number.decode()
        return self

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return False


def _quiet(*command, timeout=300):
    # The prefix's services started here outlive the call: they get no pipe of ours to hold.
    subprocess.run(list(command), env=env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=timeout)


@contextlib.contextmanager
def own_screen(size="1024x768x24"):
    """with phwine.own_screen("1024x768x24"): the block's Wine programs, clicks and screenshots
    use a display of this size and a prefix of their own, a copy of the tree's template (the
    prefix's work area is that of the display its wine server starts on). Nothing of the test's
    display, prefix or wine server is touched; both are gone afterwards."""
    env()
    saved = dict(_env_cache)
    folder = tempfile.mkdtemp(prefix="own-screen-", dir=os.path.join(build_dir(), "wine-env"))
    prefix = os.path.join(folder, "prefix")
    copy = os.path.join(SOURCE_DIR, "tools", "wine", "copy-prefix")
    subprocess.run([copy, os.path.join(build_dir(), "wine-template"), prefix], check=True,
                   stdin=subprocess.DEVNULL)
    try:
        with Xvfb(size) as screen:
            _env_cache["DISPLAY"] = screen.display
            _env_cache["WINEPREFIX"] = prefix
            try:
                _quiet("wineserver", "-p")
                _quiet("wine", "cmd", "/c", "exit")
                yield screen
            finally:
                _quiet("wineserver", "-k", timeout=60)
                _quiet("wineserver", "-w", timeout=60)
                _env_cache.clear()
                _env_cache.update(saved)
    finally:
        subprocess.run([copy, "--remove", prefix], stdin=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
