"""Writes RGBA images as PNG files whose bytes depend only on the pixels.

PIL's own encoder is not used: its output may change with the Pillow or zlib build, and the
committed skin must be reproducible byte for byte. Rows are filtered with one filter type per
image (the smallest result wins) and deflated at a fixed level.
"""
import struct
import zlib

from PIL import Image, ImageChops

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
COMPRESS_LEVEL = 9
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


def encode_png(image, srgb=True):
    """PNG bytes of an RGBA image: 8 bits per channel, colour type 6, not interlaced."""
    if image.mode != "RGBA":
        raise ValueError("expected an RGBA image, got " + image.mode)
    w, h = image.size
    candidates = [zlib.compress(_filtered_rows(image, f), COMPRESS_LEVEL)
                  for f in (FILTER_NONE, FILTER_SUB, FILTER_UP)]
    idat = min(candidates, key=len)
    out = [PNG_SIGNATURE, _chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))]
    if srgb:
        out.append(_chunk(b"sRGB", b"\x00"))  # rendering intent: perceptual
    out.append(_chunk(b"IDAT", idat))
    out.append(_chunk(b"IEND", b""))
    return b"".join(out)


def write_png(path, image, srgb=True):
    with open(path, "wb") as f:
        f.write(encode_png(image, srgb))
