#!/usr/bin/python3
"""Writes the program icon: draw_icon.py [out.ico] (default: resources/pixelharbour.ico).

The artwork is the skin's logo, drawn afresh at each size. The large images (48 pixels and
up) are stored as PNG, which takes a fraction of the room and which Windows reads in icons since
Vista, the oldest system the program loads on (it imports Vista functions). The small ones, the
32 and 16 pixels that the window loads for its own icons, stay 32-bit DIBs with alpha, which
every Windows version reads.
"""
import os
import struct
import sys

import artwork
from png_writer import encode_png

ICON_SIZES = (256, 128, 64, 48, 32, 16)
LARGEST_DIB = 32


def dib_image(image):
    """BITMAPINFOHEADER, bottom-up BGRA rows and the AND mask of an icon image."""
    w, h = image.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = image.tobytes()
    rows = []
    for y in reversed(range(h)):
        row = pixels[y * w * 4:(y + 1) * w * 4]
        bgra = bytearray(row)
        bgra[0::4], bgra[2::4] = row[2::4], row[0::4]
        rows.append(bytes(bgra))
    # The AND mask marks fully transparent pixels, for readers that ignore the alpha channel.
    mask_stride = ((w + 31) // 32) * 4
    mask_rows = []
    for y in reversed(range(h)):
        bits = bytearray(mask_stride)
        for x in range(w):
            if pixels[(y * w + x) * 4 + 3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(bytes(bits))
    return header + b"".join(rows) + b"".join(mask_rows)


def icon_file():
    images = []
    for size in ICON_SIZES:
        picture = artwork.logo((size, size))
        images.append((size, encode_png(picture) if size > LARGEST_DIB else dib_image(picture)))
    out = [struct.pack("<HHH", 0, 1, len(images))]
    offset = 6 + 16 * len(images)
    for size, data in images:
        dim = 0 if size == 256 else size  # 0 stands for 256 in the directory
        out.append(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset))
        offset += len(data)
    out.extend(data for _, data in images)
    return b"".join(out)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    path = argv[1] if len(argv) > 1 else os.path.join(here, "..", "..", "resources",
                                                      "pixelharbour.ico")
    with open(path, "wb") as f:
        f.write(icon_file())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
