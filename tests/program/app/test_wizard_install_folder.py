"""The install folder on the options page: prefilled from the registry or from Program Files,
resolved and created by the install button, and replaced by the folder picker."""

import os
import shutil
import tempfile
import time
import unittest

import phwine
import wizard
from wizard import Wizard

PRODUCT_KEY = r"HKCU\Software\Northquarry\Pixelharbour"
# The Common Item Dialog in folder mode, titled in the users' language (zh_CN).
PICKER = ("#32770", "选择文件夹")


def program_files_folder():
    """The prefix's C:\\Program Files (x86)\\Pixelharbour on the host (a 32-bit program)."""
    prefix = phwine.env()["WINEPREFIX"]
    return os.path.join(prefix, "drive_c", "Program Files (x86)", "Pixelharbour")


def install(w):
    w.click(wizard.CHK_AGREE)
    w.click(wizard.BTN_ACTION)
    w.program.wait_line(lambda l: l.startswith("[DEBUG] 目录创建成功") or
                        l.startswith("[DEBUG] 创建目录失败"), 30)
    return [l for l in w.lines() if l.startswith("[DEBUG]")]


class WizardInstallFolderTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="app-folder-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_a_registry_folder_that_the_user_can_change_is_not_taken(self):
        # A folder the user's programs made and filled (Wine reports every folder as the
        # user's own, as Windows does for such a folder): the elevated install goes elsewhere.
        planted = os.path.join(self.tmp, "Pixelharbour")
        os.makedirs(planted)
        with open(os.path.join(planted, "version.dll"), "wb") as f:
            f.write(b"MZ planted")
        shutil.rmtree(program_files_folder(), ignore_errors=True)
        registry = phwine.winpath(planted)
        with phwine.reg_value(PRODUCT_KEY, "InstallDir", registry), \
                phwine.dpi(96), Wizard.start(96) as w:
            lines = install(w)
        folder = "C:\\Program Files (x86)\\Pixelharbour"
        self.assertEqual(lines[:4], [
            "[DEBUG] 从注册表读取到 InstallDir: %s\n" % registry,
            "[DEBUG] 注册表路径可被非管理员更改，不予采用: %s\n" % registry,
            "[DEBUG] 用户输入路径: %s\n" % folder,
            "[DEBUG] 尝试创建目录: %s\n" % folder,
        ])
        self.assertIn("[DEBUG] 目录创建成功: %s\n" % folder, lines)
        self.assertFalse([l for l in lines[2:] if registry in l], lines)
        self.assertTrue(os.path.isdir(program_files_folder()))
        self.assertEqual(os.listdir(planted), ["version.dll"])

    def test_prefill_from_program_files_without_a_registry_folder(self):
        shutil.rmtree(program_files_folder(), ignore_errors=True)
        phwine.reg_delete(PRODUCT_KEY, "InstallDir")
        with phwine.dpi(96), Wizard.start(96) as w:
            lines = install(w)
        folder = "C:\\Program Files (x86)\\Pixelharbour"
        self.assertIn("[DEBUG] 用户输入路径: %s\n" % folder, lines)
        self.assertIn("[DEBUG] 目录创建成功: %s\n" % folder, lines)
        self.assertTrue(os.path.isdir(program_files_folder()))

    def test_the_picker_puts_the_product_folder_under_the_picked_one(self):
        picked = os.path.join(self.tmp, "Picked")
        os.makedirs(picked)
        with phwine.dpi(96), Wizard.start(96) as w:
            w.click(wizard.BTN_CUSTOM_INSTALL)
            w.wait_rect(lambda r: r.height == 560)

            # Cancelling keeps the text.
            w.click(wizard.BTN_BROWSE)
            dialog = phwine.wait_window(*PICKER, timeout=30)
            phwine.move(dialog.x + dialog.width // 2, dialog.y + dialog.height // 2)
            phwine.key("Escape")
            self.assertTrue(phwine.wait_gone(*PICKER, timeout=20))

            w.click(wizard.BTN_BROWSE)
            dialog = phwine.wait_window(*PICKER, timeout=30)
            self.assertFalse(w.window().enabled)
            phwine.move(dialog.x + dialog.width // 2, dialog.y + dialog.height // 2)
            phwine.type_text(phwine.winpath(picked))
            phwine.key("Return")
            self.assertTrue(phwine.wait_gone(*PICKER, timeout=20))
            w.wait_rect(lambda r: r.enabled)
            lines = install(w)
        expected = phwine.winpath(picked) + "\\Pixelharbour"
        self.assertIn("[DEBUG] 用户输入路径: %s\n" % expected, lines)
        # The picked text already ends in the product folder: nothing is appended at install.
        self.assertFalse([l for l in lines if l.startswith("[DEBUG] 用户路径补充后")])
        self.assertTrue(os.path.isdir(os.path.join(picked, "Pixelharbour")))


if __name__ == "__main__":
    unittest.main()
