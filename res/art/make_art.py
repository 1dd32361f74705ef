#!/usr/bin/env python3
"""Draws Ovix's icon and Copy button bitmaps and writes them as BMP, ICO, PNG and SVG files.

Run from anywhere: python3 res/art/make_art.py. The files it writes are kept in the
repository; run it again only after changing a drawing here.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)

# The standard 16-colour palette.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, TEAL, SILVER, GRAY, YELLOW, BLUE, AQUA, WHITE = (
    VGA[0], VGA[4], VGA[6], VGA[7], VGA[8], VGA[11], VGA[12], VGA[14], VGA[15])
OLIVE = VGA[3]


class Canvas:
    """An RGB picture with an optional transparent colour (None)."""

    def __init__(self, w, h, fill=None):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):  # outline, inclusive corners
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def frame(self, x0, y0, x1, y1, width, c):  # outline width pixels thick, inclusive corners
        for i in range(width):
            self.rect(x0 + i, y0 + i, x1 - i, y1 - i, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def polygon(self, points, c):
        for y in range(self.h):
            for x in range(self.w):
                if inside(points, x + 0.5, y + 0.5):
                    self.set(x, y, c)

    def blit(self, other, dx, dy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] is not None:
                    self.set(x + dx, y + dy, other.px[y][x])


def inside(points, x, y):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        (xi, yi), (xj, yj) = points[i], points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


# ---- The Copy button: two sheets, the front one over the back one, 23 x 22.

def copy_glyph(k=1):
    """The two sheets; k device pixels per pixel of the 15 x 15 drawing."""
    g = Canvas(15 * k, 15 * k)
    for (x0, y0) in ((0, 0), (6, 5)):
        g.fill(x0 * k, y0 * k, (x0 + 9) * k - 1, (y0 + 10) * k - 1, WHITE)
        g.frame(x0 * k, y0 * k, (x0 + 9) * k - 1, (y0 + 10) * k - 1, k, BLACK)
        for line in range(3):
            y = y0 + 2 + 2 * line
            g.fill((x0 + 2) * k, y * k, (x0 + 7) * k - 1, (y + 1) * k - 1, NAVY)
    return g


def copy_button(state, k=1):
    """The 23 x 22 button; k device pixels per pixel. Edges stay one pixel wide, which is
    k device pixels; the focus dots stay one device pixel, as a focus rectangle is drawn."""
    b = Canvas(23 * k, 22 * k, SILVER)
    W, H = 23 * k, 22 * k

    def band(x0, y0, x1, y1, c):  # pixels x0..x1, y0..y1 of the drawing, inclusive
        b.fill(x0 * k, y0 * k, (x1 + 1) * k - 1, (y1 + 1) * k - 1, c)

    right, bottom = 22, 21
    if state == "down":
        b.frame(0, 0, W - 1, H - 1, k, BLACK)
        band(1, 1, right - 1, 1, GRAY)
        band(1, 1, 1, bottom - 1, GRAY)
        offset = 1
    else:
        band(0, 0, right - 1, 0, WHITE)
        band(0, 0, 0, bottom - 1, WHITE)
        band(0, bottom, right, bottom, BLACK)
        band(right, 0, right, bottom, BLACK)
        band(1, bottom - 1, right - 1, bottom - 1, GRAY)
        band(right - 1, 1, right - 1, bottom - 1, GRAY)
        offset = 0
    b.blit(copy_glyph(k), (4 + offset) * k, (3 + offset) * k)
    if state == "focused":
        if k == 1:
            for x in range(3, 20):
                if x % 2 == 1:
                    b.set(x, 2, BLACK)
                    b.set(x, 18, BLACK)
            for y in range(2, 19):
                if y % 2 == 0:
                    b.set(2, y, BLACK)
                    b.set(19, y, BLACK)
        else:
            # The same rectangle, from the first dot to the last, dotted every other device pixel.
            left, top, last_x, last_y = 3 * k, 2 * k, 20 * k - 1, 19 * k - 1
            for x in range(left, last_x + 1, 2):
                b.set(x, top, BLACK)
                b.set(x, last_y, BLACK)
            for y in range(top, last_y + 1, 2):
                b.set(2 * k, y, BLACK)
                b.set(last_x, y, BLACK)
    return b


# ---- The icon: a camera with its field of view opening to the right.

def camera(size, colours):
    s = size / 16.0
    c = Canvas(size, size)
    body, outline, lens, glint, beam, beam_edge = colours
    cone = [(9.5 * s, 6.5 * s), (16 * s, 1.5 * s), (16 * s, 14.5 * s), (9.5 * s, 9.5 * s)]
    c.polygon(cone, beam_edge)
    inner = [(10.5 * s, 7.0 * s), (16 * s, 3.0 * s), (16 * s, 13.0 * s), (10.5 * s, 9.0 * s)]
    c.polygon(inner, beam)
    c.fill(round(2 * s), round(3 * s), round(6 * s) - 1, round(5 * s), outline)  # viewfinder
    c.fill(0, round(5 * s), round(10 * s) - 1, round(13 * s) - 1, outline)        # body
    c.fill(max(1, round(s)), round(5 * s) + max(1, round(s)),
           round(10 * s) - 1 - max(1, round(s)), round(13 * s) - 1 - max(1, round(s)), body)
    c.disc(5 * s, 9 * s, 2.6 * s, outline)
    c.disc(5 * s, 9 * s, 1.9 * s, lens)
    c.disc(4.3 * s, 8.3 * s, 0.7 * s, glint)
    return c


def camera_shaded(size):
    """The 256-colour icon: the same drawing with a lit body and a fading beam."""
    base = camera(size, (NAVY, BLACK, TEAL, WHITE, YELLOW, OLIVE))
    for y in range(size):
        for x in range(size):
            p = base.px[y][x]
            t = y / (size - 1)
            if p == NAVY:
                base.px[y][x] = (int(40 + 60 * (1 - t)), int(70 + 70 * (1 - t)), int(150 + 90 * (1 - t)))
            elif p == YELLOW:
                f = x / (size - 1)
                base.px[y][x] = (255, int(250 - 40 * f), int(170 - 120 * f))
            elif p == TEAL:
                base.px[y][x] = (int(30 + 80 * (1 - t)), int(150 + 80 * (1 - t)), int(190 + 60 * (1 - t)))
    return base


# ---- The scalable icon: the 256-colour camera as a vector drawing on the same 16-unit grid,
# rendered to the larger hicolor sizes at build time.

def camera_svg():
    def rgb(c):
        return "#%02x%02x%02x" % c

    def points(shape):
        return " ".join("%g,%g" % p for p in shape)

    # The shaded icon's gradients: the body and lens lit from the top, the beam fading rightwards.
    body_top, body_bottom = (100, 140, 240), (40, 70, 150)
    lens_top, lens_bottom = (110, 230, 250), (30, 150, 190)
    beam_near, beam_far = (255, 250, 170), (255, 210, 50)
    cone = [(9.5, 6.5), (16, 1.5), (16, 14.5), (9.5, 9.5)]
    inner = [(10.5, 7.0), (16, 3.0), (16, 13.0), (10.5, 9.0)]
    return """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">
  <title>Ovix</title>
  <defs>
    <linearGradient id="body" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="16">
      <stop offset="0" stop-color="{bt}"/><stop offset="1" stop-color="{bb}"/>
    </linearGradient>
    <linearGradient id="lens" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="16">
      <stop offset="0" stop-color="{lt}"/><stop offset="1" stop-color="{lb}"/>
    </linearGradient>
    <linearGradient id="beam" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="16" y2="0">
      <stop offset="0" stop-color="{bn}"/><stop offset="1" stop-color="{bf}"/>
    </linearGradient>
  </defs>
  <polygon points="{cone}" fill="{edge}"/>
  <polygon points="{inner}" fill="url(#beam)"/>
  <rect x="2" y="3" width="4" height="3" fill="{black}"/>
  <rect x="0" y="5" width="10" height="8" fill="{black}"/>
  <rect x="1" y="6" width="8" height="6" fill="url(#body)"/>
  <circle cx="5" cy="9" r="2.6" fill="{black}"/>
  <circle cx="5" cy="9" r="1.9" fill="url(#lens)"/>
  <circle cx="4.3" cy="8.3" r="0.7" fill="{white}"/>
</svg>
""".format(bt=rgb(body_top), bb=rgb(body_bottom), lt=rgb(lens_top), lb=rgb(lens_bottom),
           bn=rgb(beam_near), bf=rgb(beam_far), cone=points(cone), inner=points(inner),
           edge=rgb(OLIVE), black=rgb(BLACK), white=rgb(WHITE))


def write_svg(path, text):
    with open(path, "w") as f:
        f.write(text)


# ---- The logo: the camera mark and the name, 210 x 46, for the About box's logo button.

SUPER = 4  # samples per pixel side for the letters' edges


def letter_shapes(x, baseline):
    """The name's letters as shape tests on pixel coordinates (float), left to right."""
    top_x, top_cap = baseline - 22, baseline - 30  # x-height line and cap line
    shapes = []
    cx, cy, rx, ry, t = x + 12, (top_cap + baseline) / 2, 12.5, 15, 5.2
    shapes.append(lambda px, py: ((px - cx) / rx) ** 2 + ((py - cy) / ry) ** 2 <= 1
                  and ((px - cx) / (rx - t)) ** 2 + ((py - cy) / (ry - t)) ** 2 > 1)
    v = x + 30
    v_shape = [(v, top_x), (v + 6, top_x), (v + 11.5, baseline - 7), (v + 17, top_x), (v + 23, top_x),
               (v + 14.5, baseline), (v + 8.5, baseline)]
    shapes.append(lambda px, py: inside(v_shape, px, py))
    i = x + 59
    shapes.append(lambda px, py: i <= px <= i + 5.5 and top_x <= py <= baseline)
    shapes.append(lambda px, py: (px - i - 2.75) ** 2 + (py - top_cap - 3) ** 2 <= 3.4 ** 2)
    k = x + 71
    one = [(k, top_x), (k + 6.5, top_x), (k + 22, baseline), (k + 15.5, baseline)]
    two = [(k + 15.5, top_x), (k + 22, top_x), (k + 6.5, baseline), (k, baseline)]
    shapes.append(lambda px, py: inside(one, px, py) or inside(two, px, py))
    return shapes


def logo(pressed, k=1):
    """The 210 x 46 logo; k device pixels per pixel, the mark drawn at 32 * k and the letters
    sampled at the finer grid, so that the larger one is the same picture, only sharper."""
    w, h = 210, 46
    c = Canvas(w * k, h * k)
    for y in range(h * k):
        for x in range(w * k):
            f = round(31 * (x // k) / (w - 1)) / 31  # 32 steps keep the palette small
            c.px[y][x] = (int(20 + 20 * f), int(40 + 90 * f), int(110 + 60 * f))
    shift = 1 if pressed else 0
    mark = camera_shaded(32 * k)
    c.blit(mark, (40 + shift) * k, (7 + shift) * k)
    shapes = letter_shapes(84 + shift, 38 + shift)
    for y in range(h * k):
        for x in range(w * k):
            hits = sum(1 for sy in range(SUPER) for sx in range(SUPER)
                       if any(s((x + (sx + 0.5) / SUPER) / k, (y + (sy + 0.5) / SUPER) / k) for s in shapes))
            cover = round(4 * hits / (SUPER * SUPER)) / 4  # five levels of edge
            if cover > 0:
                r, g, b = c.px[y][x]
                c.px[y][x] = tuple(int(v + (255 - v) * cover) for v in (r, g, b))
    light, dark = (WHITE, BLACK) if not pressed else (BLACK, WHITE)
    W, H = w * k, h * k
    c.fill(0, 0, W - 1, k - 1, light)
    c.fill(0, 0, k - 1, H - 1, light)
    c.fill(0, H - k, W - 1, H - 1, dark)
    c.fill(W - k, 0, W - 1, H - 1, dark)
    return c


# ---- File formats.

def palette_of(canvas, limit):
    colours = []
    for row in canvas.px:
        for p in row:
            if p is not None and p not in colours:
                colours.append(p)
    if limit == 16:
        return list(VGA)
    assert len(colours) <= limit, len(colours)
    return colours + [(0, 0, 0)] * (limit - len(colours))


def dib_rows(canvas, bits, palette):
    rows = []
    for y in range(canvas.h - 1, -1, -1):  # bottom-up
        idx = [palette.index(p) if p is not None else 0 for p in canvas.px[y]]
        if bits == 4:
            if len(idx) % 2:
                idx.append(0)
            data = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, len(idx), 2))
        else:
            data = bytes(idx)
        rows.append(data + b"\0" * ((-len(data)) % 4))
    return b"".join(rows)


def mask_rows(canvas):
    rows = []
    for y in range(canvas.h - 1, -1, -1):
        bits = [1 if p is None else 0 for p in canvas.px[y]]
        bits += [0] * ((-len(bits)) % 8)
        data = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
        rows.append(data + b"\0" * ((-len(data)) % 4))
    return b"".join(rows)


def info_header(w, h, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, 0, image_size, 0, 0, colours, 0)


def palette_bytes(palette):
    return b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)


def write_bmp(path, canvas, bits=4):
    colours = 16 if bits == 4 else 256
    palette = palette_of(canvas, colours)
    pixels = dib_rows(canvas, bits, palette)
    header = info_header(canvas.w, canvas.h, bits, colours, len(pixels)) + palette_bytes(palette)
    offset = 14 + len(header)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels)


def write_ico(path, images):  # images: (canvas, bits)
    blobs = []
    for canvas, bits in images:
        colours = 16 if bits == 4 else 256
        palette = palette_of(canvas, colours)
        xor = dib_rows(canvas, bits, palette)
        mask = mask_rows(canvas)
        blobs.append(info_header(canvas.w, canvas.h * 2, bits, colours, len(xor) + len(mask))
                     + palette_bytes(palette) + xor + mask)
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (canvas, bits), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", canvas.w, canvas.h, 16 if bits == 4 else 0, 0, 1, bits,
                           len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blobs))


def write_png(path, canvas):
    raw = b""
    for row in canvas.px:
        raw += b"\0" + b"".join(bytes((*p, 255)) if p is not None else b"\0\0\0\0" for p in row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    for state, letter in (("up", "u"), ("down", "d"), ("focused", "f")):
        write_bmp(os.path.join(RES, "copy%s.bmp" % letter), copy_button(state))
    write_bmp(os.path.join(RES, "logou.bmp"), logo(False), bits=8)
    write_bmp(os.path.join(RES, "logod.bmp"), logo(True), bits=8)
    flat = (NAVY, BLACK, TEAL, WHITE, YELLOW, OLIVE)
    icon16, icon32 = camera(16, flat), camera(32, flat)
    shaded = camera_shaded(32)
    write_ico(os.path.join(RES, "ovix.ico"), [(icon32, 4), (icon16, 4), (shaded, 8)])
    write_png(os.path.join(RES, "icons", "16x16", "ovix.png"), icon16)
    write_png(os.path.join(RES, "icons", "32x32", "ovix.png"), shaded)
    write_svg(os.path.join(RES, "icons", "ovix.svg"), camera_svg())
    write_hidpi(2)


def write_hidpi(k):
    """The same pictures at k times the size, for screens at k * 100 %: the Copy states and
    the logo as name@kx.png, and the icon's largest drawing as ovix@kx.png."""
    for state, letter in (("up", "u"), ("down", "d"), ("focused", "f")):
        write_png(os.path.join(RES, "copy%s@%dx.png" % (letter, k)), copy_button(state, k))
    write_png(os.path.join(RES, "logou@%dx.png" % k), logo(False, k))
    write_png(os.path.join(RES, "logod@%dx.png" % k), logo(True, k))
    write_png(os.path.join(RES, "ovix@%dx.png" % k), camera_shaded(32 * k))


if __name__ == "__main__":
    main()
