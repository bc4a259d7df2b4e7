#!/usr/bin/env python3
"""Draws the frontend's background picture as twelve RGB ".zrt" tiles.

    tools/mkbackground/mkbackground.py [output directory]

The picture is 1024 x 768 pixels: an evening sky with soft clouds over layered hills and an
airfield with its runway. It is cut into 4 columns of 3 tiles of 256 x 256 pixels and written
as mapCR.zrt (C the column 0-3 from the left, R the row 0-2 from the top) into the given
directory, by default data/texture of the source tree. Each tile's first stored row is its top
row, as the frontend maps it. The output is the same on every run.
"""

import math
import os
import struct
import sys

WIDTH, HEIGHT = 1024, 768
TILE = 256
HORIZON = 500.0        # pixel row of the far hills' foot
RUNWAY_TOP = 540.0     # where the runway fades into the distance


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3 - 2 * t)


SKY_TOP = (22, 44, 78)
SKY_MID = (70, 118, 168)
SKY_LOW = (236, 196, 150)
FAR_HILLS = (92, 116, 140)
NEAR_HILLS = (58, 92, 70)
MEADOW_FAR = (88, 128, 66)
MEADOW_NEAR = (44, 86, 38)
ASPHALT = (78, 82, 88)
MARKING = (226, 226, 220)


def far_ridge(x):
    return HORIZON - 52 - 26 * math.sin(x / 173.0 + 0.6) - 14 * math.sin(x / 61.0 + 2.1) \
        - 6 * math.sin(x / 23.0)


def near_ridge(x):
    return HORIZON + 6 - 22 * math.sin(x / 241.0 + 3.9) - 9 * math.sin(x / 83.0 + 0.4) \
        - 3 * math.sin(x / 29.0 + 1.3)


# Cumulus clouds: (centre x, base y, size); each is a few soft discs over a flat base.
CLOUDS = ((140, 170, 1.0), (420, 120, 1.3), (760, 190, 1.1), (960, 110, 0.8),
          (600, 300, 0.7), (250, 330, 0.6), (880, 350, 0.5))
PUFFS = ((-1.6, -0.2, 0.55), (-0.8, -0.55, 0.75), (0.1, -0.8, 0.9), (1.0, -0.5, 0.7),
         (1.7, -0.15, 0.5))


def cloudiness(x, y):
    """Soft cumulus clouds, 0 (clear) to 1."""
    cover = 0.0
    for cx, base, size in CLOUDS:
        unit = 40.0 * size
        if abs(x - cx) > 2.5 * unit or y < base - 2 * unit or y > base + 8:
            continue
        puff = 0.0
        for px, py, r in PUFFS:
            dx = (x - (cx + px * unit)) / (r * unit)
            dy = (y - (base + py * unit)) / (r * unit)
            d = math.sqrt(dx * dx + dy * dy)
            puff = max(puff, smooth((1.0 - d) / 0.35))
        cover = max(cover, puff * smooth((base + 6 - y) / 10.0))
    return cover


def sky(x, y):
    t = y / (HORIZON - 40)
    colour = mix(SKY_TOP, SKY_MID, t / 0.6) if t < 0.6 else mix(SKY_MID, SKY_LOW, (t - 0.6) / 0.4)
    c = cloudiness(x, y)
    if c > 0:
        lit = mix((250, 246, 240), (170, 178, 196), (y - 60) / 300.0)
        colour = mix(colour, lit, 0.9 * c)
    return colour


def runway_halfwidth(y):
    """Half width of the runway at row y, 0 above its far end."""
    if y < RUNWAY_TOP:
        return 0.0
    return 6 + (y - RUNWAY_TOP) * 0.62


def ground(x, y):
    depth = (y - HORIZON) / (HEIGHT - HORIZON)
    colour = mix(MEADOW_FAR, MEADOW_NEAR, depth)
    # Mown stripes across the field, fainter in the distance.
    stripe = math.sin((y - HORIZON) ** 1.35 / 6.0)
    colour = mix(colour, (colour[0] * 1.12, colour[1] * 1.12, colour[2] * 1.08),
                 0.5 * (stripe > 0) * (0.3 + 0.7 * depth))
    half = runway_halfwidth(y)
    if half > 0:
        centre = WIDTH / 2 + (y - RUNWAY_TOP) * 0.18
        edge = half - abs(x - centre)
        if edge > -1:
            colour = mix(colour, ASPHALT, min(1.0, edge + 1) * smooth((y - RUNWAY_TOP) / 20))
            # Centre line dashes, longer towards the viewer.
            phase = math.log(1 + (y - RUNWAY_TOP) / 8.0) * 5.0
            if abs(x - centre) < 0.6 + half * 0.025 and math.sin(phase) > 0.1:
                colour = mix(colour, MARKING, 0.85)
    return colour


def pixel(x, y):
    far = far_ridge(x)
    near = near_ridge(x)
    if y < far - 1:
        return sky(x, y)
    colour = sky(x, y) if y < far + 1 else FAR_HILLS
    colour = mix(colour, mix(FAR_HILLS, (124, 142, 156), (y - far) / 60.0), y - far + 0.5)
    if y >= near - 1:
        hill = mix(NEAR_HILLS, MEADOW_FAR, (y - near) / 40.0)
        colour = mix(colour, hill, y - near + 0.5)
    if y >= HORIZON + 18:
        colour = mix(colour, ground(x, y), smooth((y - HORIZON - 18) / 16.0))
    # A gentle darkening towards the corners keeps the windows in the middle in view.
    dx = (x - WIDTH / 2) / (WIDTH / 2)
    dy = (y - HEIGHT / 2) / (HEIGHT / 2)
    shade = 1.0 - 0.22 * smooth((dx * dx + dy * dy - 0.35) / 1.2)
    return tuple(c * shade for c in colour)


def render():
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x + 0.5, y + 0.5)
            row += bytes((max(0, min(255, int(round(r)))), max(0, min(255, int(round(g)))),
                          max(0, min(255, int(round(b))))))
        rows.append(bytes(row))
    return rows


def write_zrt(path, rows):
    header = struct.pack("<6i", 12345, 3, TILE, TILE, 0, 64).ljust(64, b"\0")
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "texture")
    picture = render()
    for column in range(WIDTH // TILE):
        for row in range(HEIGHT // TILE):
            tile = [line[column * TILE * 3:(column + 1) * TILE * 3]
                    for line in picture[row * TILE:(row + 1) * TILE]]
            write_zrt(os.path.join(out, "map%d%d.zrt" % (column, row)), tile)


if __name__ == "__main__":
    main()
