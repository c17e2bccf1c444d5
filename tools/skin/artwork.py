"""The skin's artwork, drawn from geometry so that every scale is rendered at its own size.

Each drawing takes the target pixel size and works in the logical units of the scale-100 image
(u pixels per unit). Shapes are rendered as coverage masks at SUPERSAMPLE times the target size
and box-reduced, which gives the anti-aliased edges; nothing is ever resized from another scale.
"""
import math
import random

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SUPERSAMPLE = 4
FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

DARK = (0x33, 0x33, 0x33)
ACCENT = (0x3E, 0xA8, 0xFF)
LOGO_BLUE = (0x20, 0x91, 0xFF)
WHITE = (255, 255, 255)
SHADOW = (0x13, 0x14, 0x14)
TRACK = (0xEE, 0xEE, 0xEE)
BACKING = (0x00, 0x00, 0x00, 0x59)  # the hot close icon's disc on the banner


def scaled_size(base, scale):
    """Pixel size of a base-100 length at a scale in per cent, halves rounded up."""
    return (base * scale + 50) // 100


def _mask(size, paint, supersample=SUPERSAMPLE):
    """Coverage mask of the shapes that paint(draw, k) draws in white; k = device px per px."""
    w, h = size
    big = Image.new("L", (w * supersample, h * supersample), 0)
    paint(ImageDraw.Draw(big), supersample)
    return big.reduce(supersample)


def _colour(size, rgb, mask):
    image = Image.new("RGBA", size, rgb + (0,))
    image.putalpha(mask)
    return image


def _over(base, rgb, mask):
    """base with rgb painted over it through mask."""
    return Image.alpha_composite(base, _colour(base.size, rgb, mask))


def _vertical_gradient(size, top, bottom):
    w, h = size
    column = Image.new("RGB", (1, h))
    for y in range(h):
        t = (y + 0.5) / h
        column.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)))
    return column.resize((w, h), Image.NEAREST)


def _box(k, u, x0, y0, x1, y1):
    return [x0 * u * k, y0 * u * k, x1 * u * k, y1 * u * k]


def _points(k, u, pts):
    return [(x * u * k, y * u * k) for x, y in pts]


# --- control images -------------------------------------------------------------------------

def group_label(size, rgb, open_=False):
    """The words of the custom-install toggle followed by a chevron (base 89 x 17): downward
    while the panel is folded, upward once it is open."""
    w, h = size
    u = h / 17.0

    def paint(draw, k):
        font = ImageFont.truetype(FONT_PATH, round(14 * u * k), index=0)
        text = "自定义安装"
        left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
        y = (h * k - (bottom - top)) / 2 - top
        draw.text((0, y), text, font=font, fill=255)
        cx, cy = 80.5 * (w / 89.0), 8.5 * u
        half = 3.6 * u
        tip = -1 if open_ else 1
        chevron = [(cx - half, cy - tip * half / 2), (cx, cy + tip * half / 2),
                   (cx + half, cy - tip * half / 2)]
        draw.line([(x * k, y_ * k) for x, y_ in chevron], fill=255, width=max(1, round(1.3 * u * k)),
                  joint="curve")

    return _colour(size, rgb, _mask(size, paint))


def close_cross(size, rgb):
    """A diagonal cross (base 12 x 12)."""
    u = size[0] / 12.0

    def paint(draw, k):
        stroke = round(1.4 * u * k)
        draw.line(_points(k, u, [(1.5, 1.5), (10.5, 10.5)]), fill=255, width=stroke)
        draw.line(_points(k, u, [(10.5, 1.5), (1.5, 10.5)]), fill=255, width=stroke)

    return _colour(size, rgb, _mask(size, paint))


def backed_cross(size, rgb, backing):
    """The cross over a round backing of (r, g, b, a) that fills the image (base 12 x 12)."""
    u = size[0] / 12.0

    def disc(draw, k):
        draw.ellipse(_box(k, u, 0, 0, 12, 12), fill=255)

    base = Image.new("RGBA", size, backing[:3] + (0,))
    base.putalpha(_mask(size, disc).point(lambda a: a * backing[3] // 255))
    return Image.alpha_composite(base, close_cross(size, rgb))


def circle_outline(size, rgb):
    """A thin circle, transparent inside (base 16 x 16)."""
    u = size[0] / 16.0

    def paint(draw, k):
        draw.ellipse(_box(k, u, 0, 0, 16, 16), outline=255, width=round(1.0 * u * k))

    return _colour(size, rgb, _mask(size, paint))


def selected_disc(size):
    """A filled blue disc with a white tick (base 16 x 16)."""
    u = size[0] / 16.0

    def disc(draw, k):
        draw.ellipse(_box(k, u, 0.5, 0.5, 15.5, 15.5), fill=255)

    def tick(draw, k):
        draw.line(_points(k, u, [(4.4, 8.2), (7.0, 10.8), (11.6, 5.6)]), fill=255,
                  width=round(1.5 * u * k), joint="curve")

    image = _vertical_gradient(size, (0x1C, 0x8E, 0xFF), (0x29, 0x98, 0xFF)).convert("RGBA")
    image.putalpha(_mask(size, disc))
    return _over(image, WHITE, _mask(size, tick))


def _rounded_square(draw, k, u, extent, radius, fill=255):
    draw.rounded_rectangle(_box(k, u, 0, 0, extent, extent), radius=radius * u * k, fill=fill)


def bell_icon(size):
    """A blue rounded square with a white bell outline (base 60 x 60)."""
    u = size[0] / 60.0

    def square(draw, k):
        _rounded_square(draw, k, u, 60, 12)

    def half_width(y):
        if y < 27:  # the dome
            return 10.0 * math.sqrt(max(0.0, 1 - ((27 - y) / 9.0) ** 2))
        if y < 36:  # the waist widens slowly
            return 10.0 + (y - 27) * 0.12
        return 11.1 + ((y - 36) / 4.0) ** 2 * 3.4  # the flared rim

    def bell(draw, k):
        ys = [18 + i * 0.25 for i in range(int((40 - 18) / 0.25) + 1)]
        right = [(30 + half_width(y), y) for y in ys]
        left = [(30 - half_width(y), y) for y in reversed(ys)]
        outline = left + right + [left[0]]
        stroke = round(2.4 * u * k)
        draw.line(_points(k, u, outline), fill=255, width=stroke, joint="curve")
        draw.line(_points(k, u, [(30, 14.5), (30, 18)]), fill=255, width=stroke)
        clapper = _box(k, u, 26.2, 39.2, 33.8, 46.8)
        draw.arc(clapper, start=0, end=180, fill=255, width=stroke)

    image = _vertical_gradient(size, (0x3E, 0xA8, 0xFF), (0x1C, 0x8E, 0xFF)).convert("RGBA")
    image.putalpha(_mask(size, square))
    return _over(image, WHITE, _mask(size, bell))


def logo(size):
    """The product logo: a blue rounded square with a white pixel sail (base 80 x 80).

    Also the artwork of the program icon, so it stays legible down to 16 pixels.
    """
    u = size[0] / 80.0

    def square(draw, k):
        _rounded_square(draw, k, u, 80, 18)

    def symbol(draw, k):
        # The sail: a triangle of square "pixels", one, two, then three to a row.
        for row in range(3):
            for col in range(row + 1):
                x, y = 22 + col * 13, 13 + row * 13
                draw.rounded_rectangle(_box(k, u, x, y, x + 10.5, y + 10.5), radius=1.5 * u * k,
                                       fill=255)
        draw.polygon(_points(k, u, [(13, 53), (67, 53), (58, 62), (22, 62)]), fill=255)
        wave = [(14 + i * 0.5, 68.5 + 2.0 * math.sin((i * 0.5) / 54.0 * 4 * math.pi))
                for i in range(105)]
        draw.line(_points(k, u, wave), fill=255, width=round(3.0 * u * k), joint="curve")

    image = _vertical_gradient(size, (0x2A, 0x98, 0xFF), LOGO_BLUE).convert("RGBA")
    image.putalpha(_mask(size, square))
    return _over(image, WHITE, _mask(size, symbol))


def solid(size, rgb):
    return Image.new("RGBA", size, rgb + (255,))


# --- banner ---------------------------------------------------------------------------------

BANNER_SEED = 20260101
BANNER_SUPERSAMPLE = 2


def _banner_scene():
    """Random but fixed pieces of the background photograph, in base-100 units."""
    rng = random.Random(BANNER_SEED)
    hills = []
    for layer, (base_y, amp, colour) in enumerate([(168, 22, (92, 112, 168)),
                                                   (186, 16, (62, 84, 140)),
                                                   (204, 10, (40, 62, 110))]):
        waves = [(rng.uniform(0.004, 0.02), rng.uniform(0, 2 * math.pi), rng.uniform(0.4, 1.0))
                 for _ in range(3)]
        hills.append((base_y, amp, colour, waves))
    bokeh = []
    for _ in range(46):
        x, y = rng.uniform(0, 600), rng.uniform(10, 280)
        r = rng.uniform(4, 22)
        warm = rng.random() < 0.6
        colour = (255, rng.randint(170, 225), rng.randint(110, 170)) if warm else \
            (rng.randint(150, 200), rng.randint(200, 235), 255)
        bokeh.append((x, y, r, colour, rng.randint(40, 110)))
    return hills, bokeh


def _photograph(size):
    w, h = size
    u = w / 600.0
    sky = _vertical_gradient((w, h), (38, 70, 140), (250, 176, 140))
    draw = ImageDraw.Draw(sky, "RGBA")
    # The low sun behind the hills.
    draw.ellipse([430 * u, 120 * u, 520 * u, 210 * u], fill=(255, 226, 170, 255))
    hills, bokeh = _banner_scene()
    for base_y, amp, colour, waves in hills:
        outline = [(0, h)]
        for i in range(0, 601, 4):
            y = base_y + sum(a * amp * math.sin(f * i * 2 * math.pi + p) for f, p, a in waves) / 2
            outline.append((i * u, y * u))
        outline.append((w, h))
        draw.polygon(outline, fill=colour + (255,))
    # The harbour water, with its reflections.
    draw.rectangle([0, 226 * u, w, h], fill=(32, 58, 104, 255))
    for i in range(14):
        y = (232 + i * 4.5) * u
        draw.rectangle([(380 + i * 3) * u, y, (560 - i * 3) * u, y + 1.6 * u],
                       fill=(255, 200, 150, 70))
    for x, y, r, colour, alpha in bokeh:
        draw.ellipse([(x - r) * u, (y - r) * u, (x + r) * u, (y + r) * u], fill=colour + (alpha,))
    return sky.filter(ImageFilter.GaussianBlur(7 * u)).convert("RGBA")


def _product_window(size):
    """The product's main window: title bar, side bar and a grid of picture tiles."""
    w, h = size
    u = w / 600.0
    k = BANNER_SUPERSAMPLE
    layer = Image.new("RGBA", (w * k, h * k), (0, 0, 0, 0))
    draw = ImageDraw.Draw(layer, "RGBA")

    def box(x0, y0, x1, y1):
        return [x0 * u * k, y0 * u * k, x1 * u * k, y1 * u * k]

    left, top, right, bottom = 140, 36, 460, 262
    for spread in range(8, 0, -1):  # a soft drop shadow
        draw.rounded_rectangle(box(left - spread, top - spread + 6, right + spread, bottom + spread + 6),
                               radius=(8 + spread) * u * k, fill=(10, 20, 40, 10))
    draw.rounded_rectangle(box(left, top, right, bottom), radius=8 * u * k, fill=(250, 251, 253, 255))
    draw.rounded_rectangle(box(left, top, right, top + 26), radius=8 * u * k, fill=(32, 145, 255, 255))
    draw.rectangle(box(left, top + 16, right, top + 26), fill=(32, 145, 255, 255))
    for i, colour in enumerate([(255, 96, 92), (255, 190, 60), (60, 200, 90)]):
        cx = left + 14 + i * 14
        draw.ellipse(box(cx - 4, top + 9, cx + 4, top + 17), fill=colour + (255,))
    draw.rounded_rectangle(box(right - 120, top + 8, right - 14, top + 18), radius=5 * u * k,
                           fill=(120, 190, 255, 255))
    draw.rectangle(box(left, top + 26, left + 70, bottom - 8), fill=(236, 241, 247, 255))
    draw.rounded_rectangle(box(left, bottom - 16, left + 70, bottom), radius=8 * u * k,
                           fill=(236, 241, 247, 255))
    for i in range(6):
        y = top + 40 + i * 24
        fill = (32, 145, 255, 255) if i == 0 else (190, 200, 214, 255)
        draw.rounded_rectangle(box(left + 10, y, left + 20, y + 10), radius=2 * u * k, fill=fill)
        draw.rounded_rectangle(box(left + 26, y + 2, left + 60 - (i % 3) * 6, y + 8),
                               radius=3 * u * k, fill=fill)
    rng = random.Random(BANNER_SEED + 1)
    palettes = [((255, 170, 120), (120, 80, 200)), ((90, 200, 250), (20, 90, 180)),
                ((255, 220, 120), (240, 110, 90)), ((140, 230, 170), (30, 130, 120)),
                ((250, 160, 200), (110, 90, 220)), ((180, 210, 255), (60, 110, 200))]
    for row in range(3):
        for col in range(4):
            x0, y0 = left + 82 + col * 58, top + 38 + row * 60
            top_c, bottom_c = palettes[rng.randrange(len(palettes))]
            tile = _vertical_gradient((round(52 * u * k), round(54 * u * k)), top_c, bottom_c)
            tile_mask = Image.new("L", tile.size, 0)
            ImageDraw.Draw(tile_mask).rounded_rectangle([0, 0, tile.size[0] - 1, tile.size[1] - 1],
                                                        radius=4 * u * k, fill=255)
            tile_draw = ImageDraw.Draw(tile, "RGBA")
            tw, th = tile.size  # a hill and a sun, as in a thumbnail of a photograph
            tile_draw.polygon([(0, th), (0, th * 0.7), (tw * 0.35, th * 0.45), (tw * 0.7, th * 0.68),
                               (tw, th * 0.55), (tw, th)], fill=(255, 255, 255, 70))
            sx, sy, sr = tw * rng.uniform(0.6, 0.8), th * rng.uniform(0.2, 0.35), tw * 0.09
            tile_draw.ellipse([sx - sr, sy - sr, sx + sr, sy + sr], fill=(255, 255, 255, 150))
            layer.paste(tile, (round(x0 * u * k), round(y0 * u * k)), tile_mask)
    return layer.reduce(k)


def banner(size):
    """Opaque banner: the product's window over a blurred harbour at dusk (base 600 x 292)."""
    return Image.alpha_composite(_photograph(size), _product_window(size))


# --- shadow ---------------------------------------------------------------------------------

SHADOW_SIZE = 68
SHADOW_RAMP = 13      # pixels over which the alpha rises from the outer border
SHADOW_LINE_ALPHA = 53


def shadow_alpha(depth):
    """Alpha of the shadow ring at this distance (pixels) from the tile's outer border."""
    if depth < SHADOW_RAMP:
        return 1 + (25 * depth + 6) // 12  # 1 at the border, 26 at the 13th pixel
    if depth == SHADOW_RAMP:
        return SHADOW_LINE_ALPHA
    return 0


def shadow_tile():
    """Nine-grid shadow: square rings, so each corner joins its two edges without a seam."""
    image = Image.new("RGBA", (SHADOW_SIZE, SHADOW_SIZE))
    last = SHADOW_SIZE - 1
    image.putdata([SHADOW + (shadow_alpha(min(x, y, last - x, last - y)),)
                   for y in range(SHADOW_SIZE) for x in range(SHADOW_SIZE)])
    return image


# --- the control image table -------------------------------------------------------------

# (member name in img/, base width, base height, drawing at a pixel size)
CONTROL_IMAGES = [
    ("Group_nor.png", 89, 17, lambda s: group_label(s, DARK)),
    ("Group_hov.png", 89, 17, lambda s: group_label(s, ACCENT)),
    ("Group_open.png", 89, 17, lambda s: group_label(s, ACCENT, open_=True)),
    ("icon_close_nor.png", 12, 12, lambda s: close_cross(s, DARK)),
    ("icon_close_hov.png", 12, 12, lambda s: close_cross(s, ACCENT)),
    # On the installing page's banner: white, which stands out from its dark top edge.
    ("icon_close_light_nor.png", 12, 12, lambda s: close_cross(s, WHITE)),
    ("icon_close_light_hov.png", 12, 12, lambda s: backed_cross(s, WHITE, BACKING)),
    ("icon_nor.png", 16, 16, lambda s: circle_outline(s, DARK)),
    ("icon_hov.png", 16, 16, lambda s: circle_outline(s, ACCENT)),
    ("icon_Select_hov.png", 16, 16, selected_disc),
    ("icon_Select_nor.png", 16, 16, selected_disc),  # the same picture: no layout tells them apart
    ("icon_tips.png", 60, 60, bell_icon),
    ("install_bg.png", 600, 292, banner),
    ("install_loadingbar_normal.png", 520, 8, lambda s: solid(s, TRACK)),
    ("install_loadingbar_active.png", 520, 8, lambda s: solid(s, ACCENT)),
    ("logo.png", 80, 80, logo),
]
SCALES = (100, 150, 200)
SHADOW_MEMBER = "bk_shadow.png"


def variant_name(name, scale):
    """img/ member name of a scale variant: "logo.png" -> "logo@150.png"."""
    if scale == 100:
        return name
    stem, ext = name.rsplit(".", 1)
    return "%s@%d.%s" % (stem, scale, ext)
