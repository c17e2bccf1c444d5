"""Writes RGBA images as PNG files whose bytes depend only on the pixels.

PIL's own encoder is not used: its output may change with the Pillow or zlib build, and the
committed skin must be reproducible byte for byte. Rows are filtered with one filter type per
image (the one that zlib at its highest level packs smallest) and deflated by zopfli, which packs
about a tenth tighter than zlib and whose output depends only on its input and its iterations.
"""
import shutil
import struct
import subprocess
import tempfile
import zlib

from PIL import Image, ImageChops

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COMPRESS_LEVEL = 9  # only to pick the filter
ZOPFLI_ITERATIONS = 15
# Filter types of the PNG format that can be computed with whole-image operations.
FILTER_NONE, FILTER_SUB, FILTER_UP = 0, 1, 2


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def _shifted(image, dx, dy):
    """The image moved right by dx and down by dy, the uncovered part zero."""
    out = Image.new(image.mode, image.size, (0, 0, 0, 0))
    w, h = image.size
    out.paste(image.crop((0, 0, w - dx, h - dy)), (dx, dy))
    return out


def _filtered_rows(image, filter_type):
    if filter_type == FILTER_NONE:
        filtered = image
    elif filter_type == FILTER_SUB:
        filtered = ImageChops.subtract_modulo(image, _shifted(image, 1, 0))
    else:
        filtered = ImageChops.subtract_modulo(image, _shifted(image, 0, 1))
    stride = image.size[0] * 4
    data = filtered.tobytes()
    marker = bytes([filter_type])
    return b"".join(marker + data[i:i + stride] for i in range(0, len(data), stride))


def _zopfli_zlib(data):
    """data as a zlib stream made by the zopfli tool (Debian's zopfli, scripts/install-deps)."""
    tool = shutil.which("zopfli")
    if not tool:
        raise RuntimeError("zopfli is not installed (scripts/install-deps installs it)")
    with tempfile.TemporaryDirectory() as tmp:
        path = tmp + "/rows"
        with open(path, "wb") as f:
            f.write(data)
        return subprocess.run([tool, "--zlib", "--i%d" % ZOPFLI_ITERATIONS, "-c", path],
                              stdout=subprocess.PIPE, check=True).stdout


def encode_png(image, srgb=True):
    """PNG bytes of an RGBA image: 8 bits per channel, colour type 6, not interlaced."""
    if image.mode != "RGBA":
        raise ValueError("expected an RGBA image, got " + image.mode)
    w, h = image.size
    candidates = [_filtered_rows(image, f) for f in (FILTER_NONE, FILTER_SUB, FILTER_UP)]
    rows = min(candidates, key=lambda rows: len(zlib.compress(rows, COMPRESS_LEVEL)))
    idat = _zopfli_zlib(rows)
    out = [PNG_SIGNATURE, _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))]
    if srgb:
        out.append(_chunk(b"sRGB", b"\x00"))  # rendering intent: perceptual
    out.append(_chunk(b"IDAT", idat))
    out.append(_chunk(b"IEND", b""))
    return b"".join(out)


def write_png(path, image, srgb=True):
    with open(path, "wb") as f:
        f.write(encode_png(image, srgb))
