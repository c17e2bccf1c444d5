"""The test PKI of a build tree (tools/pki): where it lives, making it, signing with it."""

import os
import re
import subprocess

SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PKI_TOOLS = os.path.join(SOURCE_DIR, "tools", "pki")
DEFAULT_SIGNER = "Pixelharbour Test Publisher"
SIGNERS = ("good", "other", "untrusted")


def required_signer(build_dir):
    """PIXELHARBOUR_SIGNER of the build tree as the program has it: empty accepts any signer."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                m = re.match(r"PIXELHARBOUR_SIGNER:[A-Z]*=(.*)$", line.rstrip("\n"))
                if m:
                    return m.group(1)
    except OSError:
        pass
    return ""


def signer_name(build_dir):
    """The subject of the 'good' certificate: the build's required signer, or a default."""
    return required_signer(build_dir) or DEFAULT_SIGNER


def make_pki(out_dir, signer):
    subprocess.run([os.path.join(PKI_TOOLS, "make-pki.sh"), out_dir, signer], check=True)
    return out_dir


def build_pki(build_dir):
    """The build tree's PKI (<build>/pki, the one whose root the prefix trusts), made if missing."""
    return make_pki(os.path.join(build_dir, "pki"), signer_name(build_dir))


def sign(source, target, which, pki_dir):
    """Signs source into target with the 'good', 'other' or 'untrusted' certificate."""
    if which not in SIGNERS:
        raise ValueError("unknown signer %r" % which)
    subprocess.run([os.path.join(PKI_TOOLS, "sign.sh"), source, target, which, pki_dir], check=True)
    return target
