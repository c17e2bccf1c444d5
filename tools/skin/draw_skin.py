#!/usr/bin/python3
"""Draws every image of the skin: draw_skin.py [skin dir] (default: the repository's skin/).

Writes img/<name>, img/<name>@150 and img/<name>@200 for each control image, each drawn at its
own pixel size, and the shadow tile bk_shadow.png at the skin's root. The output is
deterministic, so the committed files are exactly what this script produces.
"""
import os
import sys
from concurrent.futures import ThreadPoolExecutor

import artwork
from png_writer import encode_png


def skin_images():
    """(member name, PNG bytes) of every image of the skin, in a fixed order."""
    pictures = []
    for name, base_w, base_h, draw in artwork.CONTROL_IMAGES:
        for scale in artwork.SCALES:
            size = (artwork.scaled_size(base_w, scale), artwork.scaled_size(base_h, scale))
            pictures.append(("img/" + artwork.variant_name(name, scale), draw(size), True))
    # The shadow has no variants: the kit draws its nine-grid corners at their pixel size.
    pictures.append((artwork.SHADOW_MEMBER, artwork.shadow_tile(), False))
    # zopfli takes seconds for the banner's larger variants: they are packed side by side.
    with ThreadPoolExecutor(max_workers=3) as pool:
        encoded = pool.map(lambda picture: encode_png(picture[1], srgb=picture[2]), pictures)
        return [(member, data) for (member, _, _), data in zip(pictures, encoded)]


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    skin_dir = argv[1] if len(argv) > 1 else os.path.join(here, "..", "..", "skin")
    os.makedirs(os.path.join(skin_dir, "img"), exist_ok=True)
    for member, data in skin_images():
        with open(os.path.join(skin_dir, *member.split("/")), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
