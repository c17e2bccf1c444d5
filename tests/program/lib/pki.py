"""The test PKI of a build tree (tools/pki): where it lives, making it, signing with it."""

import calendar
import hashlib
import os
import re
import subprocess
import time

SOURCE_DIR = os.environ.get("PH_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
PKI_TOOLS = os.path.join(SOURCE_DIR, "tools", "pki")
DEFAULT_SIGNER = "Pixelharbour Test Publisher"
SIGNERS = ("good", "other", "rekeyed", "expired", "untrusted", "revoked")
# Where the trusted root's code-signing certificates say its CRL is published, on the server
# that the PKI was made for; CRLS names the two CRLs make-pki.sh writes.
CRL_PATH = "/crl/root-ca.crl"
CRLS = {"revoking": "root-ca.crl", "empty": "root-ca-empty.crl"}


def cache_value(build_dir, name):
    """A setting of the build tree as its CMake cache holds it; empty when it has none."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                m = re.match(r"%s:[A-Z]*=(.*)$" % re.escape(name), line.rstrip("\n"))
                if m:
                    return m.group(1)
    except OSError:
        pass
    return ""


def required_signer(build_dir):
    """PIXELHARBOUR_SIGNER of the build tree as the program has it: empty accepts any signer."""
    return cache_value(build_dir, "PIXELHARBOUR_SIGNER")


def signer_name(build_dir):
    """The subject of the 'good' certificate: the build's required signer, or a default."""
    return required_signer(build_dir) or DEFAULT_SIGNER


def make_pki(out_dir, signer, server=""):
    """server (host:port): where the certificates say the root's CRL is; none when empty."""
    subprocess.run([os.path.join(PKI_TOOLS, "make-pki.sh"), out_dir, signer]
                   + ([server] if server else []), check=True)
    return out_dir


def build_pki(build_dir):
    """The build tree's PKI (<build>/pki, the one whose root the prefix trusts), made if missing;
    its CRL is published on the tree's own simulator address (PIXELHARBOUR_SERVER)."""
    return make_pki(os.path.join(build_dir, "pki"), signer_name(build_dir),
                    cache_value(build_dir, "PIXELHARBOUR_SERVER"))


def crl_route(pki_dir, which="revoking"):
    """A simulator route that publishes one of CRLS at CRL_PATH."""
    return {"body_file": os.path.join(pki_dir, CRLS[which]), "content_type": "application/pkix-crl"}


def sign(source, target, which, pki_dir, stamp_time=None, stamped_by="tsa"):
    """Signs source into target with one of SIGNERS' certificates; with a time stamp that gives
    stamp_time (seconds since 1970) when that is set, made by stamped_by (tsa, or untrusted-tsa
    of the root that no test installs)."""
    if which not in SIGNERS:
        raise ValueError("unknown signer %r" % which)
    stamp = [] if stamp_time is None else [str(int(stamp_time)), stamped_by]
    subprocess.run([os.path.join(PKI_TOOLS, "sign.sh"), source, target, which, pki_dir, *stamp],
                   check=True)
    return target


def validity(pki_dir, which):
    """(not before, not after) of a certificate, in seconds since 1970."""
    dates = subprocess.run(["openssl", "x509", "-in", os.path.join(pki_dir, which + ".crt"),
                            "-noout", "-startdate", "-enddate"], check=True, capture_output=True,
                           text=True).stdout
    values = dict(line.split("=", 1) for line in dates.splitlines() if "=" in line)
    return tuple(calendar.timegm(time.strptime(values[name].replace("  ", " "),
                                               "%b %d %H:%M:%S %Y GMT"))
                 for name in ("notBefore", "notAfter"))


def key_sha256(pki_dir, which):
    """SHA-256 of a certificate's SubjectPublicKeyInfo (DER), in hex: the signer key pin."""
    public = subprocess.run(["openssl", "x509", "-in", os.path.join(pki_dir, which + ".crt"),
                             "-noout", "-pubkey"], check=True, capture_output=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=public,
                         check=True, capture_output=True).stdout
    return hashlib.sha256(der).hexdigest()
