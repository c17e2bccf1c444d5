#!/usr/bin/python3
"""Packs the skin folder into the archive that the program carries: pack_skin.py <skin dir> <out.zip>

Layouts (*.xml) and the shadow image lie at the archive's root, control images in "img/".
Every file is deflated, the folder entry is stored empty, and time stamps, attributes and
member order are fixed, so the same sources always give the same bytes.
"""
import os
import sys
import zipfile

FIXED_TIME = (2026, 1, 1, 0, 0, 0)
IMAGE_FOLDER = "img"
ROOT_SUFFIXES = (".xml", ".png")
MSDOS = 0                 # "made by" system: attributes below are MS-DOS attribute bits
ATTR_ARCHIVE = 0x20
ATTR_DIRECTORY = 0x10


def skin_members(skin_dir):
    """(member name, source path) in archive order: root files, the image folder, its images.

    Names sort by their bytes, which does not depend on the file system's listing order.
    """
    root = sorted(n for n in os.listdir(skin_dir)
                  if n.endswith(ROOT_SUFFIXES) and os.path.isfile(os.path.join(skin_dir, n)))
    folder = os.path.join(skin_dir, IMAGE_FOLDER)
    images = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
    members = [(n, os.path.join(skin_dir, n)) for n in root]
    members.append((IMAGE_FOLDER + "/", None))
    members += [(IMAGE_FOLDER + "/" + n, os.path.join(folder, n)) for n in images]
    return members


def _entry(name, method, attributes):
    info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
    info.compress_type = method
    info.create_system = MSDOS
    info.external_attr = attributes
    return info


def pack(skin_dir, out_path):
    tmp_path = out_path + ".tmp"
    with zipfile.ZipFile(tmp_path, "w") as archive:
        for name, source in skin_members(skin_dir):
            if source is None:
                archive.writestr(_entry(name, zipfile.ZIP_STORED, ATTR_DIRECTORY), b"")
                continue
            with open(source, "rb") as f:
                data = f.read()
            archive.writestr(_entry(name, zipfile.ZIP_DEFLATED, ATTR_ARCHIVE), data,
                             compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    # Replace the output only once it is complete, so a failed run leaves no half archive.
    os.replace(tmp_path, out_path)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: pack_skin.py <skin dir> <out.zip>\n")
        return 2
    out_dir = os.path.dirname(os.path.abspath(argv[2]))
    os.makedirs(out_dir, exist_ok=True)
    pack(argv[1], argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
