"""The configure refuses a release build that keeps the placeholder server or accepts any
signer, naming the setting; the explicit allowances, debug builds and trees aimed at a loopback
server (the tests' and the demo's) go through. Each case only configures a throw-away tree."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CMAKE = os.environ.get("CMAKE_COMMAND") or "cmake"
SERVER = "-DPIXELHARBOUR_SERVER=downloads.example.com"
SIGNER = "-DPIXELHARBOUR_SIGNER=Example Software Ltd"
SERVER_LINE = "PIXELHARBOUR_SERVER is still the placeholder downloads.pixelharbour.example"
SIGNER_LINE = "PIXELHARBOUR_SIGNER is empty"


def configure(*settings, cwd=None):
    tree = tempfile.mkdtemp(prefix="ph-configure-")
    try:
        result = subprocess.run([CMAKE, "-S", SOURCE_DIR, "-B", tree, "-DPH_TESTS=OFF",
                                 *settings], capture_output=True, text=True, cwd=cwd)
        return result.returncode, " ".join((result.stdout + result.stderr).split())
    finally:
        shutil.rmtree(tree, ignore_errors=True)


class ReleaseSettingsTest(unittest.TestCase):
    def test_configure_table(self):
        cases = [
            # name, settings, configured, lines in the output, lines not in it
            ("release with the defaults", ["-DCMAKE_BUILD_TYPE=Release"], False,
             [SERVER_LINE, SIGNER_LINE], []),
            ("release, own server, no signer", ["-DCMAKE_BUILD_TYPE=Release", SERVER], False,
             [SIGNER_LINE, "-DPIXELHARBOUR_ALLOW_ANY_SIGNER=ON"], [SERVER_LINE]),
            ("release, placeholder server, a signer", ["-DCMAKE_BUILD_TYPE=Release", SIGNER],
             False, [SERVER_LINE, "-DPIXELHARBOUR_ALLOW_PLACEHOLDER_SERVER=ON"], [SIGNER_LINE]),
            ("MinSizeRel counts as release", ["-DCMAKE_BUILD_TYPE=MinSizeRel", SERVER], False,
             [SIGNER_LINE], []),
            ("release, server and signer", ["-DCMAKE_BUILD_TYPE=Release", SERVER, SIGNER], True,
             [], [SERVER_LINE, SIGNER_LINE]),
            ("release, any signer allowed", ["-DCMAKE_BUILD_TYPE=Release", SERVER,
                                             "-DPIXELHARBOUR_ALLOW_ANY_SIGNER=ON"], True, [], []),
            ("release, both allowed", ["-DCMAKE_BUILD_TYPE=Release",
                                       "-DPIXELHARBOUR_ALLOW_PLACEHOLDER_SERVER=ON",
                                       "-DPIXELHARBOUR_ALLOW_ANY_SIGNER=ON"], True, [], []),
            ("release against a loopback test server, no signer",
             ["-DCMAKE_BUILD_TYPE=Release", "-DPIXELHARBOUR_SERVER=localhost:8443"], True, [], []),
            ("release against 127.0.0.1", ["-DCMAKE_BUILD_TYPE=Release",
                                           "-DPIXELHARBOUR_SERVER=127.0.0.1:9000"], True, [], []),
            ("a host named like localhost is not loopback",
             ["-DCMAKE_BUILD_TYPE=Release", "-DPIXELHARBOUR_SERVER=localhost.example.com"], False,
             [SIGNER_LINE], []),
            ("debug with the defaults", ["-DCMAKE_BUILD_TYPE=Debug"], True, [], []),
            ("no build type", [], True, [], []),
        ]
        for name, settings, configured, present, absent in cases:
            with self.subTest(name):
                status, output = configure(*settings)
                self.assertEqual(status == 0, configured, output)
                for line in present:
                    self.assertIn(line, output)
                for line in absent:
                    self.assertNotIn(line, output)

    def test_the_readmes_release_example_configures(self):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        block = re.search(r"```\n(cmake -S \. -B build/release .*?)```", readme, re.S).group(1)
        command = shlex.split(block.split("\ncmake --build")[0].replace("\\\n", " "))
        # Every setting a vendor gives, and the tests left out.
        for setting in ("PIXELHARBOUR_SERVER", "PIXELHARBOUR_SIGNER", "PIXELHARBOUR_SIGNER_KEY",
                        "PIXELHARBOUR_COMPANY", "PIXELHARBOUR_COPYRIGHT", "PH_TESTS"):
            self.assertTrue(any(a.startswith("-D%s=" % setting) for a in command), setting)
        self.assertIn("-DPH_TESTS=OFF", command)
        self.assertIn("-DCMAKE_BUILD_TYPE=Release", command)
        tree = tempfile.mkdtemp(prefix="ph-readme-release-")
        try:
            command[command.index("build/release")] = tree
            result = subprocess.run([CMAKE if a == "cmake" else a for a in command],
                                    capture_output=True, text=True, cwd=SOURCE_DIR)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(os.path.join(tree, "common", "generated", "common", "build_settings.h"),
                      encoding="utf-8") as f:
                settings = f.read()
        finally:
            shutil.rmtree(tree, ignore_errors=True)
        self.assertIn('kServerAddress[] = L"https://downloads.example.com"', settings)
        self.assertIn('kRequiredSigner[] = L"Example Software Ltd"', settings)
        self.assertIn("kSignerKeyPinned = true", settings)


if __name__ == "__main__":
    unittest.main()
