"""The wizard program under Wine for the app's program tests: starting it, finding its windows
and clicking its controls by their layout positions (logical pixels of the skin's layouts)."""

import glob
import os
import shutil
import time
import unittest

import phwine
from eventlog import read_events

CLASS = "Pixelharbour_Install_Class"
TITLE = "像素港湾-在线安装"
EXE_NAME = "pixelharbour_installer.exe"

WARNING = ("WarningDialog", "警告")
HINT = ("CancelInstallHintDialog", "取消安装")
# The installing page's close questions: during the download, once the full setup runs.
CLOSE_DOWNLOADING = ("InstallingCloseDialog", "退出安装")
CLOSE_SETUP_RUNNING = ("InstallingCloseDialog", "关闭窗口")
# Message boxes go by their title alone: a lookup by class would also ask hidden dialogs of other
# threads for their text and can block on them.
TOO_OLD_BOX = (None, "系统不兼容")
D3D9_BOX = (None, "信息提示")

# Centres of the controls, in the layouts' logical pixels.
CHK_AGREE = (31, 371)
BTN_ACTION = (300, 274)
BTN_CUSTOM_INSTALL = (526, 368)
BTN_CLOSE = (578, 22)
BTN_BROWSE = (530, 441)
CHK_DESKTOP = (100, 486)
CHK_TASKBAR = (338, 486)
CHK_STARTMENU = (100, 516)
CHK_EXPERIENCE = (338, 516)
BTN_USE = (300, 273)
BTN_CLOSE_SUCCESS = (578, 22)
WARNING_CLOSE = (338, 22)
WARNING_CANCEL = (240, 129)
WARNING_CONFIRM = (120, 129)
BTN_CLOSE_INSTALLING = (578, 22)
BTN_RETRY = (520, 375)
LINK_OFFICIAL_SITE = (85, 375)
# The installing page's questions (their layouts at 100 per cent).
CLOSE_LEAVE = (150, 161)
CLOSE_KEEP = (270, 161)
HINT_EXIT = (170, 205)
HINT_CANCEL = (290, 205)
# A point of the options page's white background, where the pointer rests between clicks.
REST = (100, 120)

WM_INSTALL_PROGRESS = 2025
WM_INSTALL_FINISHED = 2026
WM_DOWNLOAD_COMPLETE = 2027
WM_PIPELINE_STAGE = 2028
WM_DOWNLOAD_BYTES = 2029
WM_PIPELINE_FAILED = 2030
WM_SETUP_USE_NOW = 3026
WM_SETUP_CLOSE = 3027


def exe():
    return phwine.tool("app/" + EXE_NAME)


def size_at(scale, logical_height):
    """The wizard's device size at a kit scale (single-precision truncation, as the program)."""
    import struct
    f = lambda x: struct.unpack("f", struct.pack("f", x))[0]
    factor = f(f(float(scale)) / f(100.0))
    return int(f(factor * 600)), int(f(factor * logical_height))


def snapped(dpi):
    return min((96, 144, 192), key=lambda step: (abs(dpi - step), -step))


# A screen on which the unfolded window fits at every step (1200 x 1120 at 200 per cent), for
# phwine.own_screen: the tree's display (1280 x 1024) shows it at 150 per cent there.
ROOMY_SCREEN = "1920x1200x24"


class Wizard:
    """A running wizard: its trace capture, its scale and helpers to act on it."""

    def __init__(self, program, dpi):
        self.program = program
        self.dpi = dpi
        self.scale = phwine.scale_for_dpi(snapped(dpi))

    @classmethod
    def start(cls, dpi=96, exe_path=None, extra_env=None, args=()):
        program = phwine.start(exe_path or exe(), *args, extra_env=extra_env)
        wizard = cls(program, dpi)
        try:
            line = program.wait_line(lambda l: l.startswith("setDPI: Updated m_currentDPI"), 60)
            # The step it took: the snapped one, or a smaller one on a screen too small for the
            # unfolded window there (test_wizard_work_area and test_wizard_sizes check which).
            wizard.scale = phwine.scale_for_dpi(int(line.rsplit("=", 1)[1]))
            wizard.wait_rect(lambda r: (r.width, r.height) == wizard.size(400))
            wizard.wait_stable()
        except Exception:
            program.kill()
            raise
        return wizard

    def size(self, logical_height):
        return size_at(self.scale, logical_height)

    def window(self):
        return phwine.find_window(CLASS, TITLE)

    def wait_rect(self, predicate, timeout=20):
        deadline = time.monotonic() + timeout
        last = None
        while time.monotonic() < deadline:
            last = self.window()
            if last is not None and predicate(last):
                return last
            time.sleep(0.1)
        raise AssertionError("wizard window never matched; last seen %r" % (last,))

    def wait_stable(self, settle=0.5):
        """Waits until the window rectangle stops changing (start-up centres it last)."""
        previous = self.window()
        while True:
            time.sleep(settle)
            current = self.window()
            if current == previous:
                return current
            previous = current

    def click(self, logical, window=(CLASS, TITLE), scale=None):
        origin = phwine.client_rect(*window)
        if origin is None:
            raise AssertionError("no window %r to click" % (window,))
        phwine.click_logical(origin, logical[0], logical[1], scale or self.scale)

    def rest_pointer(self):
        origin = phwine.client_rect(CLASS, TITLE)
        phwine.move(origin.x + phwine.scale(REST[0], self.scale),
                    origin.y + phwine.scale(REST[1], self.scale))

    def pixel(self, shot, logical):
        """The colour of the wizard's pixel at a logical position in a screenshot."""
        w = self.window()
        image = phwine.load_png(shot)
        return image.pixel(w.x + phwine.scale(logical[0], self.scale),
                           w.y + phwine.scale(logical[1], self.scale))

    def crop_bytes(self, name):
        """The wizard's own pixels (no shadow) in a fresh screenshot, for before/after checks."""
        w = self.window()
        image = phwine.load_png(phwine.screenshot(name))
        return [image.pixel(x, y) for y in range(w.y, w.y + w.height, 3)
                for x in range(w.x, w.x + w.width, 3)]

    def lines(self):
        return self.program.trace_lines()

    def wait_exit(self, timeout=30):
        return self.program.wait(timeout)

    def kill(self):
        self.program.kill()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()
        # The next test must not find this copy's window still there.
        phwine.wait_gone(CLASS, TITLE, 20)
        return False


# The installing page in the accessible tree (page 2): close icon, label, bar, percent, retry,
# the vendor's site link.
INSTALLING_PATHS = {"close": "2.1", "label": "2.2", "bar": "2.3", "percent": "2.4", "retry": "2.5",
                    "site": "2.6"}
CONNECTING = "正在连接服务器…"
VERIFYING = "正在校验安装程序…"
SETUP_RUNNING = "正在安装，请稍等..."


def installing_page(hwnd):
    """{role: (name or value, shown)} of the installing page's controls, as a screen reader
    reads them from another process."""
    import screen_reader as sr
    nodes = sr.tree(hwnd)
    page = {}
    for role, path in INSTALLING_PATHS.items():
        node = nodes[path]
        text = node.value if role == "bar" else node.name
        page[role] = (text, not node.state & sr.INVISIBLE)
    return page


def wait_installing_text(hwnd, predicate, timeout):
    """Polls the installing page until its label satisfies predicate; returns the page."""
    deadline = time.monotonic() + timeout
    page = None
    while time.monotonic() < deadline:
        page = installing_page(hwnd)
        if predicate(page["label"][0]):
            return page
        time.sleep(0.3)
    raise AssertionError("the installing page never matched; last seen %r" % (page,))


def dialog_words(hwnd):
    """(texts, buttons) of a prompt dialog as a screen reader reads them."""
    import screen_reader as sr
    nodes = sorted(sr.tree(hwnd).values(), key=lambda n: n.path)
    texts = [n.name for n in nodes if n.role == sr.ROLE_STATIC]
    buttons = [n.name for n in nodes if n.role == sr.ROLE_BUTTON and n.name != "关闭"]
    return texts, buttons


def failure_shown(page):
    """Whether the installing page shows a failure: its retry button is there."""
    return page["retry"][1]


def wait_failure(hwnd, timeout):
    deadline = time.monotonic() + timeout
    page = None
    while time.monotonic() < deadline:
        page = installing_page(hwnd)
        if failure_shown(page):
            return page
        time.sleep(0.3)
    raise AssertionError("no failure shown; last seen %r" % (page,))


def start_copy(directory, name=EXE_NAME):
    """A copy of the program in another folder (for DLLs planted beside it)."""
    import shutil
    os.makedirs(directory, exist_ok=True)
    target = os.path.join(directory, name)
    shutil.copyfile(exe(), target)
    return target


def contrast(a, b):
    """The contrast ratio of two colours (1 to 21), by their relative luminance."""
    def luminance(rgb):
        linear = [(c / 255.0) / 12.92 if c / 255.0 <= 0.03928 else
                  ((c / 255.0 + 0.055) / 1.055) ** 2.4 for c in rgb[:3]]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def ink(image, x0, y0, x1, y1, background=(255, 255, 255), tolerance=24):
    """True when some pixel of the rectangle differs from the background."""
    for y in range(y0, y1):
        for x in range(x0, x1):
            if not phwine.near(image.pixel(x, y), background, tolerance):
                return True
    return False


class SilentSetupCase(unittest.TestCase):
    """A test whose wizard downloads a full-setup simulator that records its start and does
    nothing else: each test begins without a cached download, with a log of its own. The class
    sets `cls.tmp`."""

    def setUp(self):
        for cache in glob.glob(os.path.join(phwine.env()["WINEPREFIX"], "drive_c", "users", "*",
                                            "AppData", "Roaming", "Northquarry")):
            shutil.rmtree(cache, ignore_errors=True)
        self.log = os.path.join(self.tmp, "sim-%s.jsonl" % self.id().rsplit(".", 1)[-1])
        if os.path.exists(self.log):
            os.unlink(self.log)
        config = os.path.join(self.tmp, "sim.cfg")
        with open(config, "w") as f:
            f.write("progress =\nfinish = false\nfind_timeout_ms = 0\nwait_ms = 0\n")
        self.env = {"PH_FULLSETUP_LOG": phwine.winpath(self.log),
                    "PH_FULLSETUP_CONFIG": phwine.winpath(config)}

    def started(self):
        return [e for e in read_events(self.log) if e["event"] == "start"]

    def install(self, w):
        w.click(CHK_AGREE)
        w.click(BTN_ACTION)
        w.rest_pointer()
