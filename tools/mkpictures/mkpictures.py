#!/usr/bin/env python3
"""Draws the program's splash picture and window icon as Windows BMP files.

    tools/mkpictures/mkpictures.py [output directory]

Writes splash.bmp (320 x 240, 256 colours) and icon.bmp (32 x 32, 16 colours) into the given
directory, by default engine/platform/ of the source tree. Everything is drawn here from
shapes and a small pixel font; the output is the same on every run.
"""

import math
import os
import struct
import sys

# ---------------------------------------------------------------------------------------------
# Canvas: floating-point RGB, shapes blended in by their coverage of each pixel.


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0] for _ in range(width * height)]

    def set(self, x, y, colour):
        self.pixels[y * self.width + x] = list(colour)

    def blend(self, x, y, colour, alpha):
        if alpha <= 0.0 or not (0 <= x < self.width and 0 <= y < self.height):
            return
        p = self.pixels[y * self.width + x]
        alpha = min(alpha, 1.0)
        for i in range(3):
            p[i] += (colour[i] - p[i]) * alpha

    def fill(self, inside, box, colour, alpha=1.0, samples=4):
        """Blends colour (or colour(x, y)) over the pixels of box (x0, y0, x1, y1) by the share
        of samples x samples points per pixel for which inside(x, y) holds."""
        x0, y0, x1, y1 = box
        x0 = max(0, int(math.floor(x0)))
        y0 = max(0, int(math.floor(y0)))
        x1 = min(self.width, int(math.ceil(x1)) + 1)
        y1 = min(self.height, int(math.ceil(y1)) + 1)
        offsets = [(i + 0.5) / samples for i in range(samples)]
        total = samples * samples
        for y in range(y0, y1):
            for x in range(x0, x1):
                hits = 0
                for oy in offsets:
                    for ox in offsets:
                        if inside(x + ox, y + oy):
                            hits += 1
                if hits:
                    shade = colour(x, y) if callable(colour) else colour
                    self.blend(x, y, shade, alpha * hits / total)

    def rgb(self):
        return [tuple(max(0, min(255, int(round(c)))) for c in p) for p in self.pixels]


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def polygon(points):
    """An inside test for a closed polygon (even-odd rule) and its bounding box."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    edges = list(zip(points, points[1:] + points[:1]))

    def inside(x, y):
        result = False
        for (ax, ay), (bx, by) in edges:
            if (ay > y) != (by > y):
                if x < ax + (y - ay) * (bx - ax) / (by - ay):
                    result = not result
        return result

    return inside, (min(xs), min(ys), max(xs), max(ys))


def ellipse(cx, cy, rx, ry):
    def inside(x, y):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0

    return inside, (cx - rx, cy - ry, cx + rx, cy + ry)


def transform(points, angle, scale, dx, dy):
    c, s = math.cos(angle), math.sin(angle)
    return [(dx + scale * (x * c - y * s), dy + scale * (x * s + y * c)) for x, y in points]


# ---------------------------------------------------------------------------------------------
# Pixel font: 5 columns, rows 0-1 ascender, 2-6 x-height (baseline under row 6), 7-8 descender.

FONT = {
    "z": ["", "", "#####", "...#.", "..#..", ".#...", "#####"],
    "e": ["", "", ".###.", "#...#", "#####", "#....", ".####"],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "v": ["", "", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."],
    "a": ["", "", ".###.", "....#", ".####", "#...#", ".####"],
    "n": ["", "", "####.", "#...#", "#...#", "#...#", "#...#"],
    "o": ["", "", ".###.", "#...#", "#...#", "#...#", ".###."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "i": ["..#..", "", ".##..", "..#..", "..#..", "..#..", ".###."],
    "g": ["", "", ".####", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    ".": ["", "", "", "", "", "", "#"],
}


def glyphcells(text):
    """The set pixels of text as (column, row) cells and the width in columns."""
    cells = []
    column = 0
    for ch in text:
        rows = FONT[ch]
        width = max(len(r) for r in rows)
        for row, bits in enumerate(rows):
            for i, bit in enumerate(bits):
                if bit == "#":
                    cells.append((column + i, row))
        column += width + 1
    return cells, column - 1


def drawtext(canvas, text, x, y, scale, top, bottom, shadow, bevel=True):
    """Block letters: each font cell a scale x scale square, a vertical colour ramp from top to
    bottom, a lit upper-left and a darker lower-right edge, and a drop shadow."""
    cells, _ = glyphcells(text)
    cellset = set(cells)
    offset = max(1, scale // 3)
    for cx, cy in cells:
        for py in range(scale):
            for px in range(scale):
                canvas.blend(x + cx * scale + px + offset, y + cy * scale + py + offset, shadow, 0.55)
    height = 9 * scale
    edge = max(1, scale // 4)
    for cx, cy in cells:
        for py in range(scale):
            for px in range(scale):
                gx, gy = x + cx * scale + px, y + cy * scale + py
                colour = mix(top, bottom, (cy * scale + py) / (7 * scale) if height else 0)
                if bevel:
                    if py < edge and (cx, cy - 1) not in cellset:
                        colour = mix(colour, (255, 255, 255), 0.55)
                    elif px < edge and (cx - 1, cy) not in cellset:
                        colour = mix(colour, (255, 255, 255), 0.35)
                    elif py >= scale - edge and (cx, cy + 1) not in cellset:
                        colour = mix(colour, (0, 0, 0), 0.35)
                    elif px >= scale - edge and (cx + 1, cy) not in cellset:
                        colour = mix(colour, (0, 0, 0), 0.25)
                canvas.blend(gx, gy, colour, 1.0)


# ---------------------------------------------------------------------------------------------
# The glider in plan view: x forward, y to the right, 1 unit = 1 pixel at scale 1.

def glider_parts():
    wing = [(6, -2), (7, -30), (6, -60), (4.5, -72), (2, -75), (-1, -75), (-3, -72),
            (-4, -60), (-5, -30), (-6, -2), (-6, 2), (-5, 30), (-4, 60), (-3, 72), (-1, 75),
            (2, 75), (4.5, 72), (6, 60), (7, 30), (6, 2)]
    fuselage = [(34, 0), (32, -2.5), (26, -4), (14, -4.2), (4, -3.5), (-10, -2), (-44, -1.2),
                (-48, -1), (-48, 1), (-44, 1.2), (-10, 2), (4, 3.5), (14, 4.2), (26, 4),
                (32, 2.5)]
    tail = [(-39, -2), (-38, -15), (-40, -18), (-44, -18), (-46, -15), (-46, 15), (-44, 18),
            (-40, 18), (-38, 15), (-39, 2)]
    canopy = [(27, 0), (25, -2.2), (18, -2.6), (14, -2), (14, 2), (18, 2.6), (25, 2.2)]
    tips = ([(2, -75), (-1, -75), (-3, -72), (-3.6, -64), (5.2, -64), (4.5, -72)],
            [(2, 75), (-1, 75), (-3, 72), (-3.6, 64), (5.2, 64), (4.5, 72)])
    return wing, fuselage, tail, canopy, tips


# ---------------------------------------------------------------------------------------------
# Splash picture

SPLASH_W, SPLASH_H = 320, 240
HORIZON = 172


def treeline(x):
    """Height in pixels of the distant trees and bushes above the horizon at column x."""
    h = 4.0 + 2.5 * math.sin(x * 0.11) + 1.6 * math.sin(x * 0.37 + 1.3) + 1.0 * math.sin(x * 0.93 + 0.4)
    # two copses, one left and one right of the field
    h += 7.0 * math.exp(-((x - 52) / 22.0) ** 2) + 9.0 * math.exp(-((x - 262) / 30.0) ** 2)
    return max(1.0, h)


def draw_splash():
    c = Canvas(SPLASH_W, SPLASH_H)
    zenith, mid, haze = (22, 58, 128), (70, 132, 206), (196, 222, 240)
    sun = (262.0, 112.0)

    # Sky: deep blue overhead to pale haze at the horizon, a soft glow around a low sun.
    for y in range(HORIZON):
        t = y / (HORIZON - 1)
        base = mix(zenith, mid, t / 0.55) if t < 0.55 else mix(mid, haze, (t - 0.55) / 0.45)
        for x in range(SPLASH_W):
            d = math.hypot(x - sun[0], y - sun[1])
            halo = 0.55 * math.exp(-max(0.0, d - 7.0) / 22.0) + 0.25 * math.exp(-d / 90.0)
            glow = mix((halo, 0, 0), (1.0, 0, 0), 7.5 - d)[0]   # disc with a soft rim
            c.set(x, y, mix(base, (255, 248, 226), glow))

    # Field: mown stripes running away from the pilot, converging on the horizon; haze far off.
    near, far = (72, 150, 52), (118, 160, 92)
    for y in range(HORIZON, SPLASH_H):
        depth = 60.0 / (y - HORIZON + 0.5)           # distance grows toward the horizon
        t = min(1.0, (y - HORIZON) / (SPLASH_H - HORIZON))
        base = mix(far, near, t ** 0.6)
        fog = math.exp(-(y - HORIZON) / 9.0) * 0.6
        for x in range(SPLASH_W):
            lateral = (x - 150) * depth
            stripe = int(math.floor(lateral / 26.0)) & 1
            colour = mix(base, (255, 255, 210), 0.10) if stripe else mix(base, (0, 40, 0), 0.06)
            c.set(x, y, mix(colour, haze, fog))

    # The strip the models take off from: a paler, closely mown band toward the pilot.
    def strip(x, y):
        if y < HORIZON + 2:
            return False
        depth = 60.0 / (y - HORIZON + 0.5)
        lateral = (x - 118) * depth + (y - HORIZON) * 0.05
        return -14.0 < lateral < 14.0
    c.fill(strip, (0, HORIZON + 2, SPLASH_W - 1, SPLASH_H - 1), (196, 204, 120), 0.45, samples=2)

    # Trees along the horizon, darker at their feet.
    for x in range(SPLASH_W):
        h = treeline(x)
        for y in range(int(HORIZON - h) - 1, HORIZON + 1):
            cover = max(0.0, min(1.0, y - (HORIZON - h) + 1.0))
            shade = mix((64, 98, 70), (38, 70, 44), (y - (HORIZON - h)) / max(h, 1.0))
            shade = mix(shade, haze, 0.30)
            c.blend(x, y, shade, cover)

    # Clouds: clusters of soft round puffs, lit from above with greyer bellies.
    clouds = [
        (70, 100, 1.0, [(-30, 4, 14), (-14, -4, 17), (4, -8, 19), (22, -2, 15), (38, 5, 11),
                        (-6, 6, 14), (16, 7, 13)]),
        (200, 140, 0.7, [(-24, 2, 11), (-8, -5, 14), (10, -3, 13), (26, 3, 9), (2, 5, 11)]),
        (300, 84, 0.55, [(-18, 2, 10), (-2, -4, 12), (14, 1, 10)]),
    ]
    for cx, cy, scale, puffs in clouds:
        def shade(x, y, cy=cy, scale=scale):
            return mix((255, 255, 255), (184, 198, 220), (y - (cy - 4 * scale)) / (16.0 * scale))
        for px, py, r in puffs:
            inside, box = ellipse(cx + px * scale, cy + py * scale, r * scale, r * scale / 1.25)
            c.fill(inside, box, shade, 0.92, samples=3)

    # A second model far off, a speck against the cloud, then ours, banking through the sky.
    wing, fuselage, tail, canopy, tips = glider_parts()
    far_angle, far_scale, far_at = math.radians(150), 0.16, (96, 126)
    for shape in (wing, fuselage, tail):
        inside, box = polygon(transform(shape, far_angle, far_scale, *far_at))
        c.fill(inside, box, (60, 66, 92), 0.8)

    angle, scale, at = math.radians(-68), 0.85, (164, 118)
    body = (32, 38, 62)
    for shape in (wing, fuselage, tail):
        inside, box = polygon(transform(shape, angle, scale, *at))
        c.fill(inside, box, body)
    for tip in tips:
        inside, box = polygon(transform(tip, angle, scale, *at))
        c.fill(inside, box, (214, 52, 40))
    inside, box = polygon(transform(canopy, angle, scale, *at))
    c.fill(inside, box, (120, 170, 220), 0.9)

    # The name in block letters, centred high in the sky, and a small note on the grass.
    _, columns = glyphcells("zelvane")
    scale = 7
    drawtext(c, "zelvane", (SPLASH_W - columns * scale) // 2, 12, scale,
             (255, 236, 140), (240, 128, 36), (10, 24, 60))
    _, columns = glyphcells("loading...")
    drawtext(c, "loading...", SPLASH_W - 8 - columns * 2, SPLASH_H - 24, 2,
             (255, 255, 255), (226, 236, 226), (16, 48, 16), bevel=False)
    return c


# ---------------------------------------------------------------------------------------------
# Icon

ICON_PALETTE = [
    (0, 0, 0), (20, 44, 104), (32, 66, 140), (46, 92, 172), (66, 122, 200), (96, 152, 220),
    (134, 184, 236), (180, 214, 246), (255, 255, 255), (214, 224, 236), (150, 160, 178),
    (70, 76, 96), (28, 32, 48), (220, 56, 40), (150, 36, 30), (250, 196, 60),
]


def draw_icon():
    c = Canvas(32, 32)
    for y in range(32):
        colour = mix((22, 50, 118), (150, 196, 240), y / 31.0)
        for x in range(32):
            c.set(x, y, colour)
    wing, fuselage, tail, canopy, tips = glider_parts()
    angle, scale, at = math.radians(-32), 0.19, (16.5, 16.0)
    # A dark rim first so the white model stands out against the whole sky.
    for shape in (wing, fuselage, tail):
        outline = [(x * 1.0, y) for x, y in shape]
        for dx, dy in ((0.7, 0), (-0.7, 0), (0, 0.7), (0, -0.7)):
            inside, box = polygon(transform(outline, angle, scale, at[0] + dx, at[1] + dy))
            c.fill(inside, box, (28, 32, 48), 0.55, samples=6)
    for shape in (wing, fuselage, tail):
        inside, box = polygon(transform(shape, angle, scale, *at))
        c.fill(inside, box, (255, 255, 255), 1.0, samples=6)
    for tip in tips:
        inside, box = polygon(transform(tip, angle, scale, *at))
        c.fill(inside, box, (220, 56, 40), 1.0, samples=6)
    return c


# ---------------------------------------------------------------------------------------------
# Colour reduction: median cut over the picture's colours, then a few rounds of moving each
# palette entry to the mean of the colours nearest to it.

def nearest(palette, colour):
    best, bestd = 0, None
    r, g, b = colour
    for i, (pr, pg, pb) in enumerate(palette):
        d = (r - pr) ** 2 * 3 + (g - pg) ** 2 * 4 + (b - pb) ** 2 * 2
        if bestd is None or d < bestd:
            best, bestd = i, d
    return best


def mediancut(counts, size):
    boxes = [list(counts.items())]

    def spread(box):
        ranges = [max(c[0][i] for c in box) - min(c[0][i] for c in box) for i in range(3)]
        axis = max(range(3), key=lambda i: ranges[i])
        return ranges[axis], axis

    while len(boxes) < size:
        best, bestscore = None, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            extent, _ = spread(box)
            score = extent * math.sqrt(sum(n for _, n in box))
            if score > bestscore:
                best, bestscore = i, score
        if best is None:
            break
        box = boxes.pop(best)
        _, axis = spread(box)
        box.sort(key=lambda c: c[0][axis])
        half = sum(n for _, n in box) / 2
        run, cut = 0, 1
        for i, (_, n) in enumerate(box[:-1]):
            run += n
            if run >= half:
                cut = i + 1
                break
        boxes += [box[:cut], box[cut:]]

    palette = []
    for box in boxes:
        total = sum(n for _, n in box)
        palette.append(tuple(int(round(sum(c[i] * n for c, n in box) / total)) for i in range(3)))
    return palette


def reduce_colours(pixels, size):
    counts = {}
    for p in pixels:
        counts[p] = counts.get(p, 0) + 1
    palette = mediancut(counts, size)
    for _ in range(3):
        sums = [[0, 0, 0, 0] for _ in palette]
        for colour, n in counts.items():
            s = sums[nearest(palette, colour)]
            for i in range(3):
                s[i] += colour[i] * n
            s[3] += n
        palette = [tuple(int(round(s[i] / s[3])) for i in range(3)) if s[3] else p
                   for s, p in zip(sums, palette)]
    index = {colour: nearest(palette, colour) for colour in counts}
    palette += [(0, 0, 0)] * (size - len(palette))
    return palette, [index[p] for p in pixels]


# ---------------------------------------------------------------------------------------------
# Windows BMP: BITMAPINFOHEADER, palette of B, G, R, 0 quads, rows bottom-up, padded to 4 bytes.

def bmp(width, height, bits, palette, indices):
    rowbytes = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = indices[y * width:(y + 1) * width]
        if bits == 8:
            data = bytes(row)
        else:
            data = bytes((row[i] << 4) | (row[i + 1] if i + 1 < width else 0)
                         for i in range(0, width, 2))
        rows.append(data + b"\0" * (rowbytes - len(data)))
    image = b"".join(rows)
    colours = 1 << bits
    quads = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette[:colours])
    quads += b"\0" * (colours * 4 - len(quads))
    offset = 14 + 40 + len(quads)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(image), 2835, 2835,
                       colours, 0)
    return header + info + quads + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "engine", "platform")

    splash = draw_splash().rgb()
    palette, indices = reduce_colours(splash, 256)
    with open(os.path.join(out, "splash.bmp"), "wb") as f:
        f.write(bmp(SPLASH_W, SPLASH_H, 8, palette, indices))

    icon = draw_icon().rgb()
    indices = [nearest(ICON_PALETTE, p) for p in icon]
    with open(os.path.join(out, "icon.bmp"), "wb") as f:
        f.write(bmp(32, 32, 4, ICON_PALETTE, indices))


if __name__ == "__main__":
    main()
