#!/usr/bin/env python3
"""Draws the head-up display's wind pictures as RGBA ".zrt" textures.

    tools/mkhud/mkhud.py [texture directory]

Writes warrow.zrt (the wind arrow) and woff.zrt (calm: no wind) into the given directory, by
default data/texture/ of the source tree. Both are 64 x 64, white shapes with a dark rim on a
transparent background, so they read over sky and ground alike. The display turns the arrow
about its centre; unturned it points up the screen. The arrow is drawn with texture row 0 at
the bottom and the calm picture with row 0 at the top, as the display maps them.
"""

import math
import os
import struct
import sys

SIZE = 64
SAMPLES = 4          # per pixel and axis, for smooth edges
RIM = 2.5            # texels of dark rim around the white shapes


def arrow_distance(x, y):
    """Signed distance (negative inside) to an arrow pointing up, in texels from the centre."""
    shaft = max(abs(x) - 6.0, abs(y + 8.0) - 18.0)        # 12 wide, from y -26 to 10
    # Head: a triangle with its tip at y 28 and its base from x -18 to 18 at y 6.
    sides = [((0.0, 28.0), (-18.0, 6.0)), ((-18.0, 6.0), (18.0, 6.0)), ((18.0, 6.0), (0.0, 28.0))]
    head = -1e9
    for (ax, ay), (bx, by) in sides:
        nx, ny = by - ay, ax - bx          # outward normal of a clockwise triangle
        length = math.hypot(nx, ny)
        head = max(head, ((x - ax) * nx + (y - ay) * ny) / length)
    return min(shaft, head)


def calm_distance(x, y):
    """A ring with a dot in its middle: the calm sign."""
    r = math.hypot(x, y)
    return min(abs(r - 20.0) - 4.0, r - 6.0)


def render(distance):
    """Rows from y = -SIZE/2 upwards: RGBA bytes, white inside, dark rim, clear outside."""
    rows = []
    for j in range(SIZE):
        row = bytearray()
        for i in range(SIZE):
            white = rim = 0.0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    x = i + (si + 0.5) / SAMPLES - SIZE / 2
                    y = j + (sj + 0.5) / SAMPLES - SIZE / 2
                    d = distance(x, y)
                    if d <= 0:
                        white += 1
                    elif d <= RIM:
                        rim += 1
            n = SAMPLES * SAMPLES
            alpha = (white + rim) / n
            grey = white / (white + rim) if white + rim else 0.0
            level = int(round(255 * grey))
            row += bytes((level, level, level, int(round(255 * alpha))))
        rows.append(bytes(row))
    return rows


def write_zrt(path, rows):
    header = struct.pack("<6i", 12345, 4, SIZE, SIZE, 0, 64).ljust(64, b"\0")
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "texture")
    bottom_up = render(arrow_distance)
    write_zrt(os.path.join(out, "warrow.zrt"), bottom_up)
    write_zrt(os.path.join(out, "woff.zrt"), list(reversed(render(calm_distance))))


if __name__ == "__main__":
    main()
