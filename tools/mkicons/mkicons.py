#!/usr/bin/env python3
"""Draws the GUI icon cells and the mouse pointer.

    tools/mkicons/mkicons.py [output directory]

Writes into the given directory (by default data/texture/ of the source tree):
  zricons.bmp        256 x 256, 24 bits: a 16 x 16 grid of 16-pixel cells. Cell c lies in
                     column c % 16 and row c // 16, rows counted from the bottom of the picture
                     (the toolkit's texture coordinates put cell row 0 at the bottom).
  zricons_trans.bmp  its alpha companion: grey = alpha.
  mouse.zrt          32 x 32 RGBA arrow pointer, its tip at the image's top-left pixel.
Everything is drawn here from shapes; the output is the same on every run.
"""

import os
import struct
import sys

SUB = 4   # subsamples per pixel edge


# ---------------------------------------------------------------------------------------------
# Shapes: each tells whether a point (x right, y down, in pixels of the cell) is inside.


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def polygon(points):
    def inside(x, y):
        result = False
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                result = not result
        return result
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= width * width / 4
    return inside


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (204, 204, 204)
DARK = (96, 96, 96)
PRESSED = (176, 176, 176)
LINE = (128, 128, 128)


def paint(layers, size=16):
    """Layers of (shape, colour) painted in order; returns rows of (r, g, b, a) top-down."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    colour = None
                    for shape, c in layers:
                        if shape(x, y):
                            colour = c
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = SUB * SUB
            a = acc[3] / n
            if acc[3]:
                row.append(tuple(int(acc[i] / acc[3] + 0.5) for i in range(3)) + (int(a * 255 + 0.5),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------------------------
# The cells


def button(extra):
    """A raised grey 16 x 16 button with a bevel, and extra layers on top."""
    return [(rect(0, 0, 16, 16), DARK), (rect(0, 0, 15, 15), WHITE), (rect(1, 1, 15, 15), GREY)] + extra


def triangle(direction, colour, cx=8, cy=8, size=4):
    s = size
    points = {
        'down': [(cx - s, cy - s / 2), (cx + s, cy - s / 2), (cx, cy + s / 2)],
        'up': [(cx - s, cy + s / 2), (cx + s, cy + s / 2), (cx, cy - s / 2)],
        'right': [(cx - s / 2, cy - s), (cx - s / 2, cy + s), (cx + s / 2, cy)],
        'left': [(cx + s / 2, cy - s), (cx + s / 2, cy + s), (cx - s / 2, cy)],
    }[direction]
    return (polygon(points), colour)


def closebox():
    cross = [(segment(4.5, 4.5, 11.5, 11.5, 2.0), BLACK), (segment(11.5, 4.5, 4.5, 11.5, 2.0), BLACK)]
    return button(cross)


# Check boxes and radio buttons sit on the lower 12 rows of their cell: the toolkit centres
# the cell's lower 12 pixels on the text line.
def checkbox(checked, pressed):
    layers = [(rect(1, 4, 13, 16), DARK), (rect(2, 5, 12, 15), PRESSED if pressed else WHITE)]
    if checked:
        layers.append((segment(3.8, 10.0, 6.0, 12.6, 2.0), BLACK))
        layers.append((segment(6.0, 12.6, 10.4, 7.0, 2.0), BLACK))
    return layers


def radio(selected, pressed):
    layers = [(disc(7, 10, 6), DARK), (disc(7, 10, 5), PRESSED if pressed else WHITE)]
    if selected:
        layers.append((disc(7, 10, 2.5), BLACK))
    return layers


def tree(kind, last):
    """Connector lines of a tree row; kind is 'line', 'leaf', 'collapsed' or 'expanded'."""
    layers = []
    if kind == 'line':
        return [(rect(7, 0, 8, 16), LINE)]
    layers.append((rect(7, 0, 8, 8 if last else 16), LINE))
    layers.append((rect(8, 7, 16, 8), LINE))
    if kind in ('collapsed', 'expanded'):
        layers.append((rect(3, 3, 12, 12), LINE))
        layers.append((rect(4, 4, 11, 11), WHITE))
        layers.append((rect(5, 7, 10, 8), BLACK))
        if kind == 'collapsed':
            layers.append((rect(7, 5, 8, 10), BLACK))
    return layers


def folder():
    yellow, edge = (240, 200, 80), (150, 110, 30)
    return [
        (polygon([(1, 3), (6, 3), (7.5, 5), (15, 5), (15, 14), (1, 14)]), edge),
        (polygon([(2, 4), (5.5, 4), (7, 6), (14, 6), (14, 13), (2, 13)]), yellow),
        (rect(2, 7, 14, 8), edge),
    ]


def hourglass():
    """The busy sign shown while there is no screen yet."""
    frame, glass, sand = (90, 60, 30), (235, 240, 250), (220, 170, 60)
    return [
        (rect(2, 0, 14, 2), frame), (rect(2, 14, 14, 16), frame),
        (polygon([(3.5, 2), (12.5, 2), (8.8, 8), (12.5, 14), (3.5, 14), (7.2, 8)]), BLACK),
        (polygon([(4.8, 2.8), (11.2, 2.8), (8, 7.6), (11.2, 13.2), (4.8, 13.2), (8, 8.4)]), glass),
        (polygon([(6.2, 5), (9.8, 5), (8, 7.6)]), sand),
        (polygon([(8, 10.5), (11.2, 13.2), (4.8, 13.2)]), sand),
    ]


CELLS = {
    0: closebox(),
    # Cells 1 to 3 are drawn in a colour of the toolkit's choosing (the text colour, or black
    # on the combo box's own arrow box): white shapes on nothing.
    1: [triangle('right', WHITE, size=3.5)],
    2: [triangle('right', WHITE, size=3.5)],
    3: [triangle('down', WHITE, size=3.5)],
    4: checkbox(False, False), 5: checkbox(True, False),
    6: checkbox(False, True), 7: checkbox(True, True),
    8: radio(False, False), 9: radio(True, False),
    10: radio(False, True), 11: radio(True, True),
    12: button([triangle('down', BLACK, size=3.5)]),
    13: button([triangle('up', BLACK, size=3.5)]),
    14: button([triangle('right', BLACK, size=3.5)]),
    15: button([triangle('left', BLACK, size=3.5)]),
    16: tree('line', False),
    17: tree('leaf', False), 18: tree('leaf', True),
    19: tree('collapsed', False), 20: tree('collapsed', True),
    21: tree('expanded', False), 22: tree('expanded', True),
    64: folder(),
    138: hourglass(),
}


# ---------------------------------------------------------------------------------------------
# Files


def bmp24(width, height, rows_bottom_up):
    """A classic 24-bit bitmap; rows_bottom_up holds rows of (r, g, b) from the bottom."""
    data = bytearray()
    for row in rows_bottom_up:
        for r, g, b in row:
            data += bytes((b, g, r))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


def icons():
    size = 256
    colour = [[(0, 0, 0)] * size for _ in range(size)]   # picture rows, top first
    alpha = [[(0, 0, 0)] * size for _ in range(size)]
    for cell, layers in CELLS.items():
        col, row = cell % 16, cell // 16
        x0, y0 = 16 * col, size - 16 * (row + 1)
        for y, line in enumerate(paint(layers)):
            for x, (r, g, b, a) in enumerate(line):
                colour[y0 + y][x0 + x] = (r, g, b)
                alpha[y0 + y][x0 + x] = (a, a, a)
    return (bmp24(size, size, list(reversed(colour))), bmp24(size, size, list(reversed(alpha))))


# The pointer: a crisp outline of whole pixels, tip at (0, 0).
ARROW = [(0, 0), (0, 16), (4, 12.5), (6.5, 18.5), (9, 17.5), (6.5, 11.5), (11.5, 11.5)]


def mouse():
    size = 32
    inside = polygon([(x, y) for x, y in ARROW])
    mask = [[inside(x + 0.5, y + 0.5) or (x == 0 and y == 0) for x in range(size)] for y in range(size)]
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            if not mask[y][x]:
                pixels += bytes((0, 0, 0, 0))
                continue
            edge = any(not (0 <= x + dx < size and 0 <= y + dy < size and mask[y + dy][x + dx])
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            pixels += bytes((0, 0, 0, 255)) if edge or x == 0 or y == 0 else bytes((255, 255, 255, 255))
    # Header: magic, format (RGBA), width, height, no stored mipmap levels, data offset.
    header = struct.pack('<6i', 12345, 4, size, size, 0, 64) + bytes(40)
    return header + bytes(pixels)   # the first row is the pointer's top


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', '..', 'data', 'texture')
    os.makedirs(out, exist_ok=True)
    picture, companion = icons()
    files = {'zricons.bmp': picture, 'zricons_trans.bmp': companion, 'mouse.zrt': mouse()}
    for name, data in files.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
