"""The wizard and its dialogs as a screen reader finds them from another process: the accessible
tree of each page and dialog (roles, names, states, values, locations at 96 and 192 DPI), default
actions that behave as clicks, the WinEvents of focus, ticks, progress and page changes, and the
Tab order of each page driven by real key presses."""

import time
import unittest

import phwine
import pki
import screen_reader as sr
import wizard
from vendorsim import VendorSim
from wizard import Wizard

# The options page, in layout order: path, role, name, logical x, y, w, h, in the folded panel.
OPTIONS_PAGE = [
    ("1.1", sr.ROLE_BUTTON, "关闭", 572, 16, 12, 12, False),
    ("1.2", sr.ROLE_STATIC, "像素港湾", 252, 188, 96, 26, False),
    ("1.3", sr.ROLE_BUTTON, "立即安装", 218, 251, 164, 46, False),
    ("1.4", sr.ROLE_CHECK, "已阅读并同意用户协议和隐私政策", 23, 363, 16, 16, False),
    ("1.5", sr.ROLE_LINK, "用户协议", 135, 363, 56, 16, False),
    ("1.6", sr.ROLE_STATIC, "和", 195, 364, 14, 14, False),
    ("1.7", sr.ROLE_LINK, "隐私政策", 215, 363, 56, 16, False),
    ("1.8", sr.ROLE_CHECK, "自定义安装", 482, 360, 89, 17, False),
    # The labels beside the edit and the four boxes are their names, not objects of their own.
    ("1.9", sr.ROLE_TEXT, "安装到", 92, 426, 380, 30, True),
    ("1.10", sr.ROLE_BUTTON, "浏览", 490, 426, 80, 30, True),
    ("1.11", sr.ROLE_CHECK, "添加到桌面快捷方式", 92, 478, 16, 16, True),
    ("1.12", sr.ROLE_CHECK, "添加到任务栏", 330, 478, 16, 16, True),
    ("1.13", sr.ROLE_CHECK, "添加到开始菜单", 92, 508, 16, 16, True),
    ("1.14", sr.ROLE_CHECK, "同意参加用户体验改善计划", 330, 508, 16, 16, True),
]
# The last flag marks the retry button and the link, hidden until a failure (checked as "folded").
INSTALLING_PAGE = [
    ("2.1", sr.ROLE_BUTTON, "关闭", 572, 16, 12, 12, False),
    ("2.2", sr.ROLE_STATIC, "正在安装，请稍等...", 40, 316, 480, 16, False),
    ("2.3", sr.ROLE_PROGRESS, "安装进度", 40, 342, 520, 8, False),
    ("2.4", sr.ROLE_STATIC, "0%", 531, 316, 50, 14, False),
    ("2.5", sr.ROLE_BUTTON, "重试", 480, 360, 80, 30, True),
    ("2.6", sr.ROLE_LINK, "前往官网下载", 40, 367, 90, 16, True),
]
FINISHED_PAGE = [
    ("3.1", sr.ROLE_BUTTON, "关闭", 572, 16, 12, 12, False),
    ("3.2", sr.ROLE_STATIC, "安装成功", 252, 184, 96, 26, False),
    ("3.3", sr.ROLE_BUTTON, "立即体验", 218, 250, 164, 46, False),
]
WARNING = [
    ("1", sr.ROLE_BUTTON, "关闭", 332, 16, 12, 12, False),
    ("2", sr.ROLE_STATIC, "警告", 30, 32, 300, 16, False),
    ("3", sr.ROLE_STATIC, "请先阅读并同意《用户协议》和《隐私政策》", 30, 60, 300, 22, False),
    ("4", sr.ROLE_BUTTON, "取消", 200, 114, 80, 30, False),
    ("5", sr.ROLE_BUTTON, "确认", 80, 114, 80, 30, False),
]
HINT = [
    ("1", sr.ROLE_STATIC, "安装尚未开始，关闭窗口会取消安装，", 140, 70, 272, 20, False),
    ("2", sr.ROLE_STATIC, "点击“取消”后继续安装", 140, 94, 272, 20, False),
    ("3", sr.ROLE_BUTTON, "退出", 130, 190, 80, 30, False),
    ("4", sr.ROLE_BUTTON, "取消", 250, 190, 80, 30, False),
]
PAGES = {"1": "像素港湾", "2": "正在安装，请稍等...", "3": "安装成功"}
CONNECTING = "正在连接服务器…"
HIDDEN_UNTIL_FAILURE = {"2.5", "2.6"}
CHECKABLE = {sr.ROLE_CHECK}
INTERACTIVE = {sr.ROLE_BUTTON, sr.ROLE_CHECK, sr.ROLE_LINK, sr.ROLE_TEXT}


def still_label_tree(hwnd, label, tries=10):
    """A tree read while the label at `label` stood still. Nothing answers this wizard's worker,
    which goes on through its retries and renames the stage meanwhile; a read that overlapped a
    change (its label differs from the read before) is made again."""
    before = sr.tree(hwnd)
    for _ in range(tries):
        after = sr.tree(hwnd)
        if after[label].name == before[label].name:
            return after
        before = after
    return after


class WizardAccessibilityTest(unittest.TestCase):
    def check_rows(self, nodes, rows, window, scale, shown_page=True, unfolded=True):
        client = phwine.client_rect(window.hwnd)
        for path, role, name, x, y, width, height, in_panel in rows:
            with self.subTest(path=path, name=name):
                node = nodes.get(path)
                self.assertIsNotNone(node, "no object %s" % path)
                # None: the text changes while the pipeline runs; the caller checks it.
                self.assertEqual((node.role, node.name if name is not None else None),
                                 (role, name))
                # The retry button is not laid out until a failure shows it.
                if not (path in HIDDEN_UNTIL_FAILURE and node.state & sr.INVISIBLE):
                    self.assertEqual((node.x, node.y, node.width, node.height),
                                     (client.x + phwine.scale(x, scale),
                                      client.y + phwine.scale(y, scale),
                                      phwine.scale(width, scale), phwine.scale(height, scale)))
                shown = shown_page and (unfolded or not in_panel)
                self.assertEqual(bool(node.state & sr.INVISIBLE), not shown)
                self.assertEqual(bool(node.state & sr.FOCUSABLE), shown and role in INTERACTIVE)
                self.assertFalse(node.state & sr.UNAVAILABLE)

    def check_pages(self, nodes, shown, installing=PAGES["2"]):
        for path, name in dict(PAGES, **{"2": installing}).items():
            self.assertEqual((nodes[path].role, nodes[path].name), (sr.ROLE_PAGE, name))
            self.assertEqual(bool(nodes[path].state & sr.INVISIBLE), path != shown, path)

    def check_dialog(self, dialog_window, title, description, rows):
        nodes = sr.tree(dialog_window.hwnd)
        root = nodes["."]
        self.assertEqual((root.role, root.name, root.description), (sr.ROLE_DIALOG, title, description))
        self.assertEqual(len(nodes), len(rows) + 1)
        self.check_rows(nodes, rows, dialog_window, 100)
        return nodes

    def options_tree(self, w, unfolded):
        nodes = sr.tree(w.window().hwnd)
        self.assertEqual((nodes["."].role, nodes["."].name), (sr.ROLE_CLIENT, wizard.TITLE))
        self.check_pages(nodes, "1")
        self.check_rows(nodes, OPTIONS_PAGE, w.window(), w.scale, unfolded=unfolded)
        self.check_rows(nodes, INSTALLING_PAGE + FINISHED_PAGE, w.window(), w.scale,
                        shown_page=False)
        return nodes

    def test_a_screen_reader_reads_and_drives_every_page_and_both_dialogs(self):
        # The manifest trickles in for minutes: the installing page stays at its first stage
        # while it is read (with no server, its retries would change the label at once).
        routes = {"/pixelharbour_version.json":
                  {"body": " " * 600, "fault": "slow", "chunk": 1, "delay": 0.5}}
        with VendorSim(pki.build_pki(phwine.build_dir()), routes, port=phwine.server_port()), \
                phwine.dpi(96), Wizard.start(96) as w, sr.Events() as events:
            hwnd = w.window().hwnd
            nodes = self.options_tree(w, unfolded=False)
            self.assertEqual(nodes["1.9"].value, "C:\\Program Files (x86)\\Pixelharbour")
            for path in ("1.11", "1.12", "1.13", "1.14"):
                self.assertTrue(nodes[path].state & sr.CHECKED)
            self.assertFalse(nodes["1.4"].state & sr.CHECKED)

            # The custom-install box's default action unfolds the panel, as its click does.
            self.assertTrue(sr.do_default_action(hwnd, "1.8"))
            w.wait_rect(lambda r: r.height == 560)
            nodes = self.options_tree(w, unfolded=True)
            self.assertTrue(nodes["1.8"].state & sr.CHECKED)
            self.assertTrue(sr.do_default_action(hwnd, "1.12"))
            events.wait(lambda e: e.event == "statechange" and e.name == "添加到任务栏" and
                        not e.state & sr.CHECKED, hwnd)

            # The install button unticked: the warning dialog, exactly as for a click.
            self.assertTrue(sr.do_default_action(hwnd, "1.3"))
            dialog = phwine.wait_window(*wizard.WARNING, timeout=20)
            self.check_dialog(dialog, "警告", "警告\n请先阅读并同意《用户协议》和《隐私政策》", WARNING)
            self.assertTrue(sr.tree(hwnd)["."].state & sr.UNAVAILABLE, "the wizard waits")
            self.assertTrue(sr.do_default_action(dialog.hwnd, "5"))
            self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))
            self.assertFalse(sr.tree(hwnd)["1.4"].state & sr.CHECKED)

            # The close icon: the hint; its cancel button keeps the wizard.
            self.assertTrue(sr.do_default_action(hwnd, "1.1"))
            hint = phwine.wait_window(*wizard.HINT, timeout=20)
            self.check_dialog(hint, "取消安装",
                              "安装尚未开始，关闭窗口会取消安装，\n点击“取消”后继续安装", HINT)
            self.assertTrue(sr.do_default_action(hint.hwnd, "4"))
            self.assertTrue(phwine.wait_gone(*wizard.HINT, timeout=10))

            # Ticked: the installing page.
            self.assertTrue(sr.do_default_action(hwnd, "1.4"))
            events.wait(lambda e: e.event == "statechange" and e.role == sr.ROLE_CHECK and
                        e.state & sr.CHECKED and e.name.startswith("已阅读"), hwnd)
            self.assertTrue(sr.do_default_action(hwnd, "1.3"))
            w.wait_rect(lambda r: r.height == 400)
            events.wait(lambda e: e.event == "show" and e.role == sr.ROLE_PAGE and
                        e.name == CONNECTING, hwnd)
            # The new page is announced, and the focus event names its first shown control.
            events.wait(lambda e: e.event == "alert" and e.role == sr.ROLE_PAGE and
                        e.name == CONNECTING, hwnd)
            events.wait(lambda e: e.event == "focus" and e.role == sr.ROLE_BUTTON and
                        e.name == "关闭", hwnd)
            time.sleep(0.5)
            nodes = sr.tree(hwnd)
            # The page is named by its label, which tells the stage from the start.
            self.assertEqual(nodes["2.2"].name, CONNECTING)
            self.check_pages(nodes, "2", installing=CONNECTING)
            rows = [row if row[0] != "2.2" else row[:2] + (None,) + row[3:]
                    for row in INSTALLING_PAGE]
            self.check_rows(nodes, rows, w.window(), w.scale, unfolded=False)
            self.assertEqual(nodes["2.3"].value, "0%")
            # The close icon is all that takes the focus on the installing page.
            w.rest_pointer()
            phwine.key("Tab")
            time.sleep(0.3)
            self.assertEqual(sr.focus(hwnd), (sr.ROLE_BUTTON, "关闭"))

            for sent, bar, label in ((37, "37%", "37%"), (150, "37%", "150%"), (100, "100%", "100%")):
                with self.subTest(progress=sent):
                    phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_INSTALL_PROGRESS, sent)
                    w.program.wait_line("Progress value: %d\n" % sent)
                    nodes = sr.tree(hwnd)
                    self.assertEqual((nodes["2.3"].value, nodes["2.4"].name), (bar, label))
            events.wait(lambda e: e.event == "valuechange" and e.value == "37%", hwnd)
            events.wait(lambda e: e.event == "namechange" and e.name == "150%", hwnd)

            phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_INSTALL_FINISHED)
            events.wait(lambda e: e.event == "show" and e.name == PAGES["3"], hwnd)
            events.wait(lambda e: e.event == "hide" and e.role == sr.ROLE_PAGE and
                        e.name != PAGES["3"], hwnd)
            # Announced by its heading; the focus on 立即体验.
            events.wait(lambda e: e.event == "alert" and e.role == sr.ROLE_PAGE and
                        e.name == "安装成功", hwnd)
            events.wait(lambda e: e.event == "focus" and e.role == sr.ROLE_BUTTON and
                        e.name == "立即体验" and e.state & sr.FOCUSED, hwnd)
            self.assertEqual(sr.focus(hwnd), (sr.ROLE_BUTTON, "立即体验"))
            focus_events = [e for e in events.events(hwnd) if e.event == "focus"]
            self.assertEqual([e for e in focus_events if e.state & sr.INVISIBLE], [],
                             "no focus event names a hidden control")
            self.assertNotIn("立即安装", [e.name for e in focus_events])
            nodes = still_label_tree(hwnd, "2.2")
            # The installing page keeps the name its label gave it last.
            self.check_pages(nodes, "3", installing=nodes["2.2"].name)
            self.check_rows(nodes, FINISHED_PAGE, w.window(), w.scale)

    def test_locations_follow_the_dpi(self):
        # 200 per cent needs a screen the unfolded window fits.
        with phwine.own_screen(wizard.ROOMY_SCREEN), phwine.dpi(192), Wizard.start(192) as w:
            self.assertEqual(w.scale, 200)
            self.options_tree(w, unfolded=False)
            client = phwine.client_rect(wizard.CLASS, wizard.TITLE)
            at = lambda point: sr.hit(client.x + phwine.scale(point[0], 200),
                                      client.y + phwine.scale(point[1], 200))
            self.assertEqual(at(wizard.BTN_ACTION), (sr.ROLE_BUTTON, "立即安装"))
            self.assertEqual(at(wizard.CHK_AGREE), (sr.ROLE_CHECK, "已阅读并同意用户协议和隐私政策"))
            self.assertEqual(at(wizard.REST), (sr.ROLE_PAGE, "像素港湾"))
            self.assertTrue(sr.do_default_action(w.window().hwnd, "1.3"))
            dialog = phwine.wait_window(*wizard.WARNING, timeout=20)
            nodes = sr.tree(dialog.hwnd)
            self.check_rows(nodes, WARNING, dialog, 200)


class WizardKeyboardTest(unittest.TestCase):
    """Real key presses; they go to the window under the pointer."""

    def tab_through(self, window, count, shift=False):
        names = []
        for _ in range(count):
            phwine.key("shift+Tab" if shift else "Tab")
            time.sleep(0.3)
            focused = sr.focus(window.hwnd)
            names.append(focused[1] if focused else None)
        return names

    def tab_to(self, window, name, most=12):
        """Tab until `name` has the focus."""
        for _ in range(most):
            if self.tab_through(window, 1) == [name]:
                return
        self.fail("Tab never reached %r" % name)

    def rest_on(self, window, x=5, y=5):
        phwine.move(window.x + x, window.y + y)
        time.sleep(0.2)

    def test_tab_order_of_each_page_and_dialog(self):
        folded = ["关闭", "立即安装", "已阅读并同意用户协议和隐私政策", "用户协议", "隐私政策", "自定义安装"]
        panel = ["安装到", "浏览", "添加到桌面快捷方式", "添加到任务栏", "添加到开始菜单",
                 "同意参加用户体验改善计划"]
        with phwine.dpi(96), Wizard.start(96) as w, sr.Events() as events:
            hwnd = w.window().hwnd
            w.rest_pointer()
            self.assertEqual(self.tab_through(w.window(), 7), folded + ["关闭"],
                             "the folded panel's edit is passed by, and Tab wraps")
            events.wait(lambda e: e.event == "focus" and e.name == "隐私政策" and
                        e.role == sr.ROLE_LINK and e.state & sr.FOCUSED, hwnd)
            self.assertEqual(self.tab_through(w.window(), 2, shift=True), ["自定义安装", "隐私政策"])

            # Space on the custom-install box unfolds the panel, as its click does.
            self.tab_through(w.window(), 1)
            phwine.key("space")
            w.wait_rect(lambda r: r.height == 560)
            w.rest_pointer()
            self.assertEqual(self.tab_through(w.window(), 7), panel + ["关闭"],
                             "through the edit and on, then round")
            # Space ticks a box.
            self.tab_to(w.window(), "添加到任务栏")
            phwine.key("space")
            time.sleep(0.3)
            self.assertFalse(sr.tree(hwnd)["1.12"].state & sr.CHECKED)
            events.wait(lambda e: e.event == "statechange" and e.name == "添加到任务栏", hwnd)

            # Enter on the install button while unticked: the warning, driven by keys too.
            self.tab_to(w.window(), "立即安装")
            phwine.key("Return")
            dialog = phwine.wait_window(*wizard.WARNING, timeout=20)
            self.rest_on(dialog)
            self.assertEqual(self.tab_through(dialog, 4), ["关闭", "取消", "确认", "关闭"])
            phwine.key("Return")
            self.assertTrue(phwine.wait_gone(*wizard.WARNING, timeout=10))

            w.rest_pointer()
            self.tab_to(w.window(), "关闭")
            phwine.key("Return")
            hint = phwine.wait_window(*wizard.HINT, timeout=20)
            self.rest_on(hint)
            self.assertEqual(self.tab_through(hint, 3), ["退出", "取消", "退出"])
            self.tab_through(hint, 1)
            phwine.key("space")
            self.assertTrue(phwine.wait_gone(*wizard.HINT, timeout=10))
            self.assertTrue(w.program.running())

            phwine.post(wizard.CLASS, wizard.TITLE, wizard.WM_INSTALL_FINISHED)
            time.sleep(0.5)
            w.rest_pointer()
            self.assertEqual(self.tab_through(w.window(), 3), ["关闭", "立即体验", "关闭"])

    def test_the_focus_cue_shows_after_tab_and_not_after_a_click(self):
        with phwine.dpi(96), Wizard.start(96) as w:
            w.rest_pointer()
            time.sleep(0.3)
            win = w.window()

            def cue_dots(name):
                image = phwine.load_png(phwine.screenshot(name))
                # A row 3 pixels into the blue install button: white where the ring lies.
                y = win.y + 251 + 3
                return sum(1 for x in range(win.x + 222, win.x + 378)
                           if phwine.near(image.pixel(x, y), (255, 255, 255), 40))

            self.assertEqual(cue_dots("before"), 0)
            self.assertEqual(self.tab_through(win, 2)[-1], "立即安装")
            self.assertEqual(cue_dots("tabbed"), 378 - 222, "the whole row")
            # A click moves the focus without the cue.
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == 560)
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == 400)
            w.rest_pointer()
            time.sleep(0.3)
            self.assertEqual(cue_dots("clicked"), 0)


if __name__ == "__main__":
    unittest.main()
