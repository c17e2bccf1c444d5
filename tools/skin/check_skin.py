#!/usr/bin/python3
"""Checks the skin and its archive against what the program and the kit rely on.

  check_skin.py archive <skin dir> <skin.zip>   members, images, layouts, archive format
  check_skin.py artwork <skin dir> <icon.ico>   the committed images are what the generators draw

The expected names and sizes are written out here on purpose rather than taken from the
generator, so that a slip in the generator's table shows up as a failure.
"""
import filecmp
import io
import os
import re
import struct
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

LAYOUTS = {  # member: root element
    "installDlg.xml": "Window",
    "installconfigpage.xml": "Windows",
    "installingpage.xml": "Windows",
    "installsuccesspage.xml": "Windows",
    "warningDialog.xml": "Window",
    "CancelInstallTintDialog.xml": "Window",
    "cancelInstallDlg.xml": "Window",
    "setupRunningDlg.xml": "Window",
}
# img/ member: pixel sizes at scales 100, 150 and 200
CONTROL_IMAGES = {
    "Group_nor.png": ((89, 17), (134, 26), (178, 34)),
    "Group_hov.png": ((89, 17), (134, 26), (178, 34)),
    "Group_open.png": ((89, 17), (134, 26), (178, 34)),
    "icon_close_nor.png": ((12, 12), (18, 18), (24, 24)),
    "icon_close_hov.png": ((12, 12), (18, 18), (24, 24)),
    "icon_close_light_nor.png": ((12, 12), (18, 18), (24, 24)),
    "icon_close_light_hov.png": ((12, 12), (18, 18), (24, 24)),
    "icon_nor.png": ((16, 16), (24, 24), (32, 32)),
    "icon_hov.png": ((16, 16), (24, 24), (32, 32)),
    "icon_Select_hov.png": ((16, 16), (24, 24), (32, 32)),
    "icon_Select_nor.png": ((16, 16), (24, 24), (32, 32)),
    "icon_tips.png": ((60, 60), (90, 90), (120, 120)),
    "install_bg.png": ((600, 292), (900, 438), (1200, 584)),
    "install_loadingbar_normal.png": ((520, 8), (780, 12), (1040, 16)),
    "install_loadingbar_active.png": ((520, 8), (780, 12), (1040, 16)),
    "logo.png": ((80, 80), (120, 120), (160, 160)),
}
# Images drawn in one colour on transparency, and that colour.
ONE_COLOUR = {
    "Group_nor.png": (0x33, 0x33, 0x33), "Group_hov.png": (0x3E, 0xA8, 0xFF),
    "Group_open.png": (0x3E, 0xA8, 0xFF), "icon_close_light_nor.png": (0xFF, 0xFF, 0xFF),
    "icon_close_nor.png": (0x33, 0x33, 0x33), "icon_close_hov.png": (0x3E, 0xA8, 0xFF),
    "icon_nor.png": (0x33, 0x33, 0x33), "icon_hov.png": (0x3E, 0xA8, 0xFF),
}
SOLID = {"install_loadingbar_normal.png": (0xEE, 0xEE, 0xEE),
         "install_loadingbar_active.png": (0x3E, 0xA8, 0xFF)}
OPAQUE = ("install_bg.png",) + tuple(SOLID)
# Control names per window file; the wizard's pages come in through installDlg.xml's includes.
CONTROL_NAMES = {
    "installDlg.xml": ["wizardTab"],
    "installconfigpage.xml": [
        "btnClose", "btnAction", "chkAgree", "btnAgreement", "btnPrivacyPolicy",
        "btnCustomInstall", "editInstallPath", "btnBrowse", "chkDesktopShortcut",
        "chkTaskbarShortcut", "chkStartMenuShortcut", "chkUserExperienceProgram"],
    "installingpage.xml": ["btnCloseInstalling", "lblInstalling", "progressInstall",
                           "progressLabel", "btnRetry", "btnOfficialSite"],
    "installsuccesspage.xml": ["btnClose_successpage", "btnUse"],
    "warningDialog.xml": ["btnCloseDialog", "btnCancel", "btnConfirm"],
    "CancelInstallTintDialog.xml": ["lblIcon", "lblTips1", "lblTips2", "lblLine", "btnExit",
                                    "btnCancel"],
    "cancelInstallDlg.xml": ["btnCloseDialog", "lblIcon", "lblTips", "lblTips2", "btnExit",
                             "btnCancel"],
    "setupRunningDlg.xml": ["btnCloseDialog", "lblIcon", "lblTips", "lblTips2", "btnExit",
                            "btnCancel"],
}
SHADOW_COLOUR = (0x13, 0x14, 0x14)


def variant(name, scale):
    stem, ext = name.rsplit(".", 1)
    return name if scale == 100 else "%s@%d.%s" % (stem, scale, ext)


def expected_members():
    names = set(LAYOUTS) | {"bk_shadow.png", "img/"}
    for name in CONTROL_IMAGES:
        names |= {"img/" + variant(name, s) for s in (100, 150, 200)}
    return names


def png_chunks(data):
    """(type, payload) of every chunk, with the signature and each CRC checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert crc == zlib.crc32(kind + payload), "bad CRC in chunk %r" % kind
        chunks.append((kind, payload))
        pos += 12 + length
    assert chunks[-1][0] == b"IEND", "PNG does not end in IEND"
    return chunks


def check_png_format(name, data, size, srgb):
    chunks = png_chunks(data)
    kind, ihdr = chunks[0]
    assert kind == b"IHDR", "%s: first chunk is not IHDR" % name
    w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
    assert (w, h) == size, "%s: %dx%d, expected %dx%d" % (name, w, h, size[0], size[1])
    assert (depth, colour, interlace) == (8, 6, 0), \
        "%s: depth %d colour type %d interlace %d" % (name, depth, colour, interlace)
    kinds = [k for k, _ in chunks]
    if srgb:
        assert b"sRGB" in kinds, "%s: no sRGB chunk" % name
        assert kinds.index(b"sRGB") < kinds.index(b"IDAT"), "%s: sRGB after IDAT" % name


def check_pixels(name, image):
    base = name.split("/")[-1].replace("@150", "").replace("@200", "")
    pixels = list(image.getdata())
    if base in ONE_COLOUR:
        assert pixels[0][3] == 0, "%s: corner is not transparent" % name
        stray = [p for p in pixels if p[3] and p[:3] != ONE_COLOUR[base]]
        assert not stray, "%s: %d pixels not in %s" % (name, len(stray), ONE_COLOUR[base])
        assert max(p[3] for p in pixels) == 255, "%s: no opaque pixel" % name
    if base in OPAQUE:
        assert all(p[3] == 255 for p in pixels), "%s: not opaque" % name
    if base in SOLID:
        assert set(p[:3] for p in pixels) == {SOLID[base]}, "%s: not solid" % name
    if base == "logo.png":
        w, h = image.size
        assert image.getpixel((0, 0))[3] == 0 and image.getpixel((w - 1, h - 1))[3] == 0, \
            "%s: corners not transparent" % name
        r, g, b, a = image.getpixel((w // 10, h // 2))
        assert a == 255 and abs(r - 0x20) < 16 and abs(g - 0x91) < 16 and b >= 0xF0, \
            "%s: edge colour %r is not the logo blue" % (name, (r, g, b, a))


def check_shadow(data):
    check_png_format("bk_shadow.png", data, (68, 68), srgb=False)
    image = Image.open(io.BytesIO(data)).convert("RGBA")
    alpha = [[image.getpixel((x, y))[3] for x in range(68)] for y in range(68)]
    profile = alpha[34][:14]  # from the left border to the middle along the left edge
    assert profile[0] == 1 and profile[12] == 26, "ramp %r does not go from 1 to 26" % profile
    assert all(a < b for a, b in zip(profile[:12], profile[1:13])), "ramp %r rises unevenly" % profile
    assert profile[13] == 53, "14th pixel has alpha %d, expected 53" % profile[13]
    for x in range(68):
        for y in range(68):
            a = alpha[y][x]
            if 14 <= x < 54 and 14 <= y < 54:
                assert a == 0, "middle not transparent at %d,%d" % (x, y)
                continue
            assert image.getpixel((x, y))[:3] == SHADOW_COLOUR, "colour at %d,%d" % (x, y)
            # Every edge carries the same profile, and the corners continue it as square rings.
            d = min(x, y, 67 - x, 67 - y)
            assert a == profile[d], "ring %d at %d,%d has alpha %d" % (d, x, y, a)


def check_images(files):
    for name, sizes in CONTROL_IMAGES.items():
        for scale, size in zip((100, 150, 200), sizes):
            member = "img/" + variant(name, scale)
            data = files[member]
            check_png_format(member, data, size, srgb=True)
            check_pixels(member, Image.open(io.BytesIO(data)).convert("RGBA"))
    for scale in (100, 150, 200):
        assert files["img/" + variant("icon_Select_nor.png", scale)] == \
            files["img/" + variant("icon_Select_hov.png", scale)], \
            "icon_Select_nor differs from icon_Select_hov at scale %d" % scale
    check_shadow(files["bk_shadow.png"])
    check_banner_close_contrast(files)


def _luminance(rgb):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2])


def contrast(a, b):
    la, lb = _luminance(a), _luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def check_banner_close_contrast(files):
    """The installing page's close icon (12 x 12 at 572,16 over the banner) and its focus ring
    (3 px round it): white stands out from every banner pixel there by 3:1 at every scale."""
    for scale in (100, 150, 200):
        banner = Image.open(io.BytesIO(files["img/" + variant("install_bg.png", scale)]))
        banner = banner.convert("RGB")
        k = scale / 100.0
        x0, y0, x1, y1 = (int(v * k) for v in (572 - 3, 16 - 3, 584 + 3, 28 + 3))
        worst = min(contrast((255, 255, 255), banner.getpixel((x, y)))
                    for x in range(x0, x1) for y in range(y0, y1))
        assert worst >= 3.0, "close icon on the banner at %d%%: %.2f:1" % (scale, worst)


def check_layout_text(name, data):
    assert not data.startswith(b"\xef\xbb\xbf"), "%s starts with a byte-order mark" % name
    text = data.decode("utf-8")
    assert text.endswith("\r\n"), "%s: last line has no CRLF" % name
    assert "\n" not in text.replace("\r\n", "") and "\r" not in text.replace("\r\n", ""), \
        "%s: line ends other than CRLF" % name
    # The kit ends a comment at the first "->", so no comment may hold one before its end.
    for comment in re.findall(r"<!--(.*?)-->", text, re.S):
        assert "->" not in comment, "%s: comment %r would end early" % (name, comment)
    root = ET.fromstring(data)
    assert root.tag == LAYOUTS[name], "%s: root %s, expected %s" % (name, root.tag, LAYOUTS[name])
    assert not re.search(r"\s\w+\s*=\s*'", text), "%s: the kit reads no single-quoted value" % name
    if name in CONTROL_NAMES:
        names = [e.get("name") for e in root.iter() if e.get("name") and e.tag != "Font"]
        assert names == CONTROL_NAMES[name], "%s: control names %r" % (name, names)
    return root


def check_layouts(files):
    roots = {name: check_layout_text(name, files[name]) for name in LAYOUTS}
    includes = [e.get("source") for e in roots["installDlg.xml"].iter("Include")]
    assert includes == ["installconfigpage.xml", "installingpage.xml", "installsuccesspage.xml"], \
        "includes %r" % includes
    for name, root in roots.items():  # every image a layout names is in the archive
        for element in root.iter():
            for key, value in element.attrib.items():
                if value.lower().endswith(".png"):
                    member = value.replace("\\", "/")
                    assert member in files, "%s: %s=%r names no member" % (name, key, value)


def check_archive_format(zip_path, skin_dir):
    with open(zip_path, "rb") as f:
        raw = f.read()
    with zipfile.ZipFile(zip_path) as archive:
        assert archive.comment == b"", "archive has a comment"
        infos = archive.infolist()
        names = [i.filename for i in infos]
        assert len(names) == len(set(n.upper() for n in names)), "names not unique"
        assert set(names) == expected_members(), \
            "members differ: missing %r, extra %r" % (sorted(expected_members() - set(names)),
                                                    sorted(set(names) - expected_members()))
        assert not any("\\" in n for n in names), "a member name uses a backslash"
        files = {}
        for info in infos:
            assert not info.flag_bits & 0x1, "%s is encrypted" % info.filename
            if info.filename == "img/":
                assert info.compress_type == zipfile.ZIP_STORED and info.file_size == 0 \
                    and info.compress_size == 0, "img/ is not an empty stored entry"
                continue
            assert info.compress_type == zipfile.ZIP_DEFLATED, "%s is not deflated" % info.filename
            files[info.filename] = archive.read(info)
            with open(os.path.join(skin_dir, *info.filename.split("/")), "rb") as f:
                assert f.read() == files[info.filename], "%s differs from the skin folder" % info.filename
    # The central directory's record count matches what the reader saw (no second directory).
    eocd = raw.rfind(b"PK\x05\x06")
    assert eocd == len(raw) - 22, "end record is not at the end (comment or trailing data)"
    return files


def check_packing_reproducible(skin_dir, zip_path):
    import pack_skin
    with tempfile.TemporaryDirectory() as tmp:
        first, second = os.path.join(tmp, "a.zip"), os.path.join(tmp, "b.zip")
        pack_skin.pack(skin_dir, first)
        pack_skin.pack(skin_dir, second)
        assert filecmp.cmp(first, second, shallow=False), "packing twice gave different bytes"
        assert filecmp.cmp(first, zip_path, shallow=False), "the built archive is out of date"


def check_artwork_reproducible(skin_dir, icon_path):
    import draw_icon
    import draw_skin
    for member, data in draw_skin.skin_images():
        with open(os.path.join(skin_dir, *member.split("/")), "rb") as f:
            assert f.read() == data, "%s is not what draw_skin.py draws" % member
    with open(icon_path, "rb") as f:
        assert f.read() == draw_icon.icon_file(), "%s is not what draw_icon.py draws" % icon_path


def run(checks):
    failed = 0
    for label, check in checks:
        try:
            check()
            print("PASS " + label)
        except (AssertionError, KeyError, ET.ParseError, UnicodeDecodeError) as error:
            failed += 1
            print("FAIL %s: %s" % (label, error))
    return 1 if failed else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "archive":
        skin_dir, zip_path = argv[2], argv[3]
        files = {}
        return run([
            ("archive format", lambda: files.update(check_archive_format(zip_path, skin_dir))),
            ("images", lambda: check_images(files)),
            ("layouts", lambda: check_layouts(files)),
            ("packing reproducible", lambda: check_packing_reproducible(skin_dir, zip_path)),
        ])
    if len(argv) == 4 and argv[1] == "artwork":
        return run([("artwork reproducible", lambda: check_artwork_reproducible(argv[2], argv[3]))])
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
