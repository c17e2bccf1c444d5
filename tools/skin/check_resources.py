#!/usr/bin/python3
"""Checks the program's compiled resources:

  check_resources.py <resource object or exe> <skin.zip> <company> <copyright>

Reads the resource tree of the COFF object that windres makes (or of a linked PE file) and
checks the manifest, the version block, the icon group 107 and the skin archive resource.
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033


def rsrc_section(data):
    """(section bytes, address that the resource tree's data offsets are relative to)."""
    if data[:2] == b"MZ":
        pe, = struct.unpack_from("<I", data, 0x3C)
        assert data[pe:pe + 4] == b"PE\0\0", "not a PE file"
        coff = pe + 4
    else:
        coff = 0  # a COFF object: the offsets are relocated against the section's start
    _, sections, _, _, _, optional, _ = struct.unpack_from("<HHIIIHH", data, coff)
    table = coff + 20 + optional
    for i in range(sections):
        name, _, address, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            return data[raw_ptr:raw_ptr + raw_size], (address if coff else 0)
    raise AssertionError("no .rsrc section")


def resources(data):
    """{(type, name, language): bytes}; type and name are ints or strings."""
    section, base = rsrc_section(data)

    def label(value):
        if value & 0x80000000:
            offset = value & 0x7FFFFFFF
            length, = struct.unpack_from("<H", section, offset)
            return section[offset + 2:offset + 2 + 2 * length].decode("utf-16-le")
        return value

    def directory(offset):
        named, ids = struct.unpack_from("<HH", section, offset + 12)
        for i in range(named + ids):
            yield struct.unpack_from("<II", section, offset + 16 + 8 * i)

    found = {}
    for rtype, to_names in directory(0):
        for name, to_langs in directory(to_names & 0x7FFFFFFF):
            for lang, to_data in directory(to_langs & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", section, to_data)
                found[(label(rtype), label(name), lang)] = section[rva - base:rva - base + size]
    return found


def version_nodes(data, offset=0):
    """(key, value bytes, children) of a VS_VERSIONINFO node and, recursively, its children."""
    length, value_length, text = struct.unpack_from("<HHH", data, offset)
    end_key = offset + 6
    while data[end_key:end_key + 2] != b"\0\0":
        end_key += 2
    key = data[offset + 6:end_key].decode("utf-16-le")
    pos = (end_key + 2 + 3) & ~3
    value = data[pos:pos + value_length * (2 if text else 1)]
    pos = (pos + len(value) + 3) & ~3
    children = []
    while pos < offset + length:
        child = version_nodes(data, pos)
        children.append(child[:3])
        pos = (pos + child[3] + 3) & ~3
    return key, value, children, length


def check_version(blob, company, copyright_):
    key, fixed, children, _ = version_nodes(blob)
    assert key == "VS_VERSION_INFO", "version root %r" % key
    sig, _, file_ms, file_ls, prod_ms, prod_ls, _, _, file_os, file_type = \
        struct.unpack_from("<10I", fixed)
    assert sig == 0xFEEF04BD, "no VS_FIXEDFILEINFO"
    assert (file_ms, file_ls) == (prod_ms, prod_ls) == (0x10000, 0x1), "fixed version not 1.0.0.1"
    assert (file_os, file_type) == (4, 1), "FileOS %d FileType %d" % (file_os, file_type)
    blocks = {k: c for k, _, c in children}
    tables = {k: c for k, _, c in blocks["StringFileInfo"]}
    assert list(tables) == ["040904B0"], "string tables %r" % list(tables)
    strings = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _ in tables["040904B0"]}
    expected = {
        "CompanyName": company,
        "FileDescription": "像素港湾 安装程序",
        "FileVersion": "1.0.0.1",
        "InternalName": "pixelharbour_installer",
        "LegalCopyright": copyright_,
        "OriginalFilename": "pixelharbour_installer_1.0_official.exe",
        "ProductName": "像素港湾",
        "ProductVersion": "1.0.0.1",
    }
    assert strings == expected, "version strings %r" % strings
    translation = next(v for k, v, _ in blocks["VarFileInfo"] if k == "Translation")
    assert struct.unpack("<HH", translation) == (0x409, 1200), "translation %r" % translation


def check_manifest(blob):
    ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
          "ws": "http://schemas.microsoft.com/SMI/2005/WindowsSettings"}
    root = ET.fromstring(blob)
    level = root.find("v3:trustInfo/v3:security/v3:requestedPrivileges/v3:requestedExecutionLevel", ns)
    assert level is not None and level.get("level") == "requireAdministrator" \
        and level.get("uiAccess") == "false", "execution level"
    dpi = root.find("v3:application/v3:windowsSettings/ws:dpiAware", ns)
    assert dpi is not None and dpi.text == "True/PM", "dpiAware"
    deps = root.findall("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
    assert [(d.get("name"), d.get("version"), d.get("processorArchitecture")) for d in deps] == \
        [("Microsoft.Windows.Common-Controls", "6.0.0.0", "x86")], "dependencies"
    # Without supportedOS entries Windows reports version 6.2 to GetVersionEx, which the
    # system check does not rely on; it asks RtlGetVersion.
    assert b"supportedOS" not in blob, "the manifest must not name supported systems"


def check_icons(found):
    group = found[(RT_GROUP_ICON, 107, LANG_EN_US)]
    _, kind, count = struct.unpack_from("<HHH", group)
    assert kind == 1, "group 107 is not an icon group"
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        w, h = w or 256, h or 256
        image = found[(RT_ICON, ident, LANG_EN_US)]
        assert len(image) == size, "icon %d: size %d in the group, %d stored" % (ident, size, len(image))
        assert bits == 32, "icon %dx%d has %d bits" % (w, h, bits)
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            pw, ph, depth, colour = struct.unpack_from(">IIBB", image, 16)
            assert (pw, ph, depth, colour) == (w, h, 8, 6), "PNG icon %dx%d" % (w, h)
        else:
            _, bw, bh, _, bbits = struct.unpack_from("<IiiHH", image)
            assert (bw, bh, bbits) == (w, 2 * h, 32), "DIB icon %dx%d" % (w, h)
        sizes.append(w)
    assert sizes == [256, 128, 64, 48, 32, 16], "icon sizes %r" % sizes


def check_languages(found):
    others = [key for key in found if key[2] != LANG_EN_US]
    assert not others, "resources in other languages: %r" % others


def check_archive(found, skin):
    # Named type and name: the program looks the archive up by these strings.
    assert found.get(("ZIPRES", "IDR_ZIPRES", LANG_EN_US)) == skin, \
        "resource ZIPRES/IDR_ZIPRES/1033 is not the skin archive"


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        found = resources(f.read())
    with open(argv[2], "rb") as f:
        skin = f.read()
    checks = [
        ("every resource in language 1033", lambda: check_languages(found)),
        ("skin archive", lambda: check_archive(found, skin)),
        ("manifest", lambda: check_manifest(found[(RT_MANIFEST, 1, LANG_EN_US)])),
        ("version", lambda: check_version(found[(RT_VERSION, 1, LANG_EN_US)], argv[3], argv[4])),
        ("icon group 107", lambda: check_icons(found)),
    ]
    failed = 0
    for label, check in checks:
        try:
            check()
            print("PASS " + label)
        except (AssertionError, KeyError, StopIteration, struct.error) as error:
            failed += 1
            print("FAIL %s: %r" % (label, error))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
