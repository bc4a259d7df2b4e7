#!/usr/bin/env python3
"""Builds the sceneries "isle" and "house": their ".geo" files, object geometry, textures and
descriptions, and the shared sky and ground textures.

    tools/mkscenery/mkscenery.py [data directory]

Writes into the given directory (by default data/ of the source tree):
    scenery/isle.geo, scenery/isle/*, scenery/isle.zrs
    scenery/house.geo, scenery/house/*, scenery/house.zrs
    texture/clouds.bmp, texture/grass.bmp
The preview pictures are rendered from these files by tools/sceneryview:
    sceneryview data isle data/scenery/isle_preview.bmp --size 256x128 --fov 0.15 --start 1
    sceneryview data house data/scenery/house_preview.bmp --size 256x128 --fov 0.15 The scenery pass draws without lighting, so the sun's shading is baked into
the vertex colours here. Everything is computed from fixed seeds: every run gives the same files.
"""

import math
import os
import random
import struct
import sys

SUN = (0.45, -0.35, 0.82)   # towards the sun
_l = math.sqrt(sum(c * c for c in SUN))
SUN = tuple(c / _l for c in SUN)


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def smooth(t):
    t = clamp(t, 0.0, 1.0)
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalise(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v) if n > 0 else (0.0, 0.0, 1.0)


def shade(normal, ambient=0.5):
    """Light on a face: the ambient share plus the sun's, for a face whose normal is given."""
    d = max(0.0, sum(a * b for a, b in zip(normal, SUN)))
    return ambient + (1.0 - ambient) * d


# ---------------------------------------------------------------------------------------------
# Pictures: tileable value noise and 24-bit BMP files.


class Noise:
    """Value noise on a grid of period cells, so textures made of it tile."""

    def __init__(self, seed, period):
        rng = random.Random(seed)
        self.period = period
        self.values = [rng.random() for _ in range(period * period)]

    def at(self, x, y):
        p = self.period
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = smooth(x - x0), smooth(y - y0)
        v = self.values
        a = v[(y0 % p) * p + x0 % p]
        b = v[(y0 % p) * p + (x0 + 1) % p]
        c = v[((y0 + 1) % p) * p + x0 % p]
        d = v[((y0 + 1) % p) * p + (x0 + 1) % p]
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy


def fractal(seed, size, octaves, base):
    """A size x size field in 0..1 of octaves of tileable noise, the first with base cells."""
    layers = [Noise(seed + i, base << i) for i in range(octaves)]
    out = []
    for y in range(size):
        for x in range(size):
            v, amp, total = 0.0, 1.0, 0.0
            for i, n in enumerate(layers):
                cells = base << i
                v += amp * n.at(x * cells / size, y * cells / size)
                total += amp
                amp *= 0.5
            out.append(v / total)
    return out


def bmp24(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b) in 0..1; row 0 is the bottom row, as the file stores it."""
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((int(clamp(b, 0, 1) * 255 + 0.5), int(clamp(g, 0, 1) * 255 + 0.5),
                           int(clamp(r, 0, 1) * 255 + 0.5)))
        line += bytes(row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


# ---------------------------------------------------------------------------------------------
# Meshes in the text geometry format. Static meshes carry triangle lists (the collision tree
# reads only those); turning and transparent meshes carry strips, as they are drawn.


class Mesh:
    def __init__(self, name, fmt, texture=None, diffuse=None):
        self.name, self.fmt, self.texture, self.diffuse = name, fmt, texture, diffuse
        self.vertices = []   # (position, colour, st)
        self.triangles = []
        self.strips = []

    def vertex(self, p, colour=(1, 1, 1), st=(0, 0)):
        self.vertices.append((p, colour, st))
        return len(self.vertices) - 1

    def triangle(self, a, b, c):
        self.triangles.append((a, b, c))

    def quad(self, p0, p1, p2, p3, colour, st=((0, 0), (1, 0), (1, 1), (0, 1))):
        """A flat quad, corners counter-clockwise seen from its front, as two triangles."""
        i = [self.vertex(p, colour, s) for p, s in zip((p0, p1, p2, p3), st)]
        self.triangle(i[0], i[1], i[2])
        self.triangle(i[0], i[2], i[3])

    def text(self):
        out = ["g %s" % self.name, "f %s" % self.fmt]
        if self.texture:
            out.append("texture %s 1 1" % self.texture)
        if self.diffuse:
            out.append("diffuse %g %g %g %g" % self.diffuse)
        for p, c, st in self.vertices:
            words = ["%.3f" % v for v in p]
            if "c" in self.fmt:
                words += ["%.3f" % v for v in c]
            if "t" in self.fmt:
                words += ["%.4f" % v for v in st]
            out.append("v " + " ".join(words))
        out += ["t %d %d %d" % t for t in self.triangles]
        out += ["q %d %s" % (len(s), " ".join(str(i) for i in s)) for s in self.strips]
        return "\n".join(out) + "\n"


def write_obj(path, meshes):
    with open(path, "w", newline="\n") as f:
        for m in meshes:
            f.write(m.text())


def box(mesh, lo, hi, colour, top=None, ambient=0.5, texscale=None):
    """The five visible faces of a box (no bottom), shaded by the sun."""
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    faces = [
        ((x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1), (0, -1, 0)),
        ((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1), (1, 0, 0)),
        ((x1, y1, z0), (x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (0, 1, 0)),
        ((x0, y1, z0), (x0, y0, z0), (x0, y0, z1), (x0, y1, z1), (-1, 0, 0)),
        ((x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (0, 0, 1)),
    ]
    for p0, p1, p2, p3, n in faces:
        c = top if (n[2] == 1 and top) else colour
        s = shade(n, ambient)
        st = ((0, 0), (1, 0), (1, 1), (0, 1))
        if texscale:
            w = math.dist(p0, p1) / texscale[0]
            h = math.dist(p1, p2) / texscale[1]
            st = ((0, 0), (w, 0), (w, h), (0, h))
        mesh.quad(p0, p1, p2, p3, tuple(v * s for v in c), st)


def cone(mesh, base, radius, height, sides, colour, rng):
    cx, cy, cz = base
    apex = mesh.vertex((cx, cy, cz + height), tuple(v * 1.05 for v in colour))
    ring = []
    for k in range(sides):
        a = 2 * math.pi * k / sides
        p = (cx + radius * math.cos(a), cy + radius * math.sin(a), cz)
        n = normalise((math.cos(a) * height, math.sin(a) * height, radius))
        s = shade(n, 0.45) * (0.9 + 0.2 * rng.random())
        ring.append(mesh.vertex(p, tuple(v * s for v in colour)))
    for k in range(sides):
        mesh.triangle(ring[k], ring[(k + 1) % sides], apex)


def prism(mesh, base, radius, height, sides, colour, top_radius=None):
    """Upright sides of a prism (or a tapered one), shaded per side."""
    cx, cy, cz = base
    tr = radius if top_radius is None else top_radius
    for k in range(sides):
        a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
        am = (a0 + a1) / 2
        s = shade((math.cos(am), math.sin(am), (radius - tr) / height), 0.5)
        c = tuple(v * s for v in colour)
        mesh.quad((cx + radius * math.cos(a0), cy + radius * math.sin(a0), cz),
                  (cx + radius * math.cos(a1), cy + radius * math.sin(a1), cz),
                  (cx + tr * math.cos(a1), cy + tr * math.sin(a1), cz + height),
                  (cx + tr * math.cos(a0), cy + tr * math.sin(a0), cz + height), c)


def disc_strip(mesh, centre, radius, sides, colour=(1, 1, 1)):
    """A flat convex disc as one zigzag triangle strip."""
    cx, cy, cz = centre
    ring = [mesh.vertex((cx + radius * math.cos(2 * math.pi * k / sides),
                         cy + radius * math.sin(2 * math.pi * k / sides), cz), colour)
            for k in range(sides)]
    order = [ring[0]]
    lo, hi = 1, sides - 1
    while lo <= hi:
        order.append(ring[lo])
        if lo != hi:
            order.append(ring[hi])
        lo, hi = lo + 1, hi - 1
    mesh.strips.append(order)


def write_scenery(data, name, lines, description):
    """scenery/<name>.geo from its lines, and the description the scenery chooser shows."""
    with open(os.path.join(data, "scenery", name + ".geo"), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(data, "scenery", name + ".zrs"), "w", newline="\n") as f:
        f.write('WindowLoadSceneryDescription.Text = "%s"\n' % description)


# ---------------------------------------------------------------------------------------------
# The isle: an island in a shallow sea with a runway, hangars, trees, a pond and a windmill.

RUNWAY_Z = 2.0            # m
RUNWAY_HALF = (200.0, 15.0)
POND = (-230.0, -170.0, 42.0)   # centre x, y and radius of the water, m
WINDMILL = (260.0, 260.0)
HILL = (-300.0, 165.0)    # the second and third start positions
FIELD = (150.0, -250.0)
GRID = 20.0               # m between terrain vertices
EXTENT = 820.0            # terrain from -EXTENT to +EXTENT


def coast_radius(x, y):
    a = math.atan2(y, x)
    return 640 + 70 * math.sin(3 * a + 0.4) + 45 * math.sin(5 * a + 1.3) + 25 * math.sin(9 * a)


def terrain_height(x, y):
    hills = (14 * math.exp(-((x - 260) ** 2 + (y - 260) ** 2) / 150 ** 2)
             + 20 * math.exp(-((x + 320) ** 2 + (y - 180) ** 2) / 130 ** 2)
             + 9 * math.exp(-((x - 60) ** 2 + (y + 380) ** 2) / 190 ** 2)
             + 1.2 * math.sin(x / 53.0) * math.cos(y / 61.0))
    h = RUNWAY_Z + max(0.0, hills)
    # The airfield: flat around the runway, blending into the hills.
    fx = smooth((abs(x) - (RUNWAY_HALF[0] + 60)) / 120)
    fy = smooth((abs(y) - 45) / 90)
    h = RUNWAY_Z + (h - RUNWAY_Z) * max(fx, fy)
    # The coast: down below the sea within 120 m.
    r = math.hypot(x, y)
    t = smooth((coast_radius(x, y) - r) / 120)
    h = -3.0 + (h + 3.0) * t
    # The pond: a hollow that reaches below the sea level, so its floor is water.
    d = math.hypot(x - POND[0], y - POND[1])
    if d < POND[2] * 1.8:
        h = min(h, -1.2 + 3.6 * (d / (POND[2] * 1.5)) ** 2)
    return h


def ground_colour(h, slope_n, x, y):
    grass = (0.46, 0.68, 0.30)
    dry = (0.62, 0.70, 0.36)
    sand = (0.96, 0.90, 0.70)
    wet = (0.55, 0.52, 0.40)
    c = mix(grass, dry, 0.5 + 0.5 * math.sin(x / 90.0 + math.cos(y / 70.0)))
    if h < 1.6:
        c = mix(sand, c, smooth((h - 0.6) / 1.0))
    if h < 0.3:
        c = mix(wet, sand, smooth((h + 0.6) / 0.9))
    return tuple(v * shade(slope_n, 0.55) for v in c)


def isle_terrain():
    n = int(2 * EXTENT / GRID) + 1
    coords = [-EXTENT + GRID * i for i in range(n)]
    heights = [[terrain_height(x, y) for x in coords] for y in coords]

    def normal(i, j):
        hx = heights[j][min(i + 1, n - 1)] - heights[j][max(i - 1, 0)]
        hy = heights[min(j + 1, n - 1)][i] - heights[max(j - 1, 0)][i]
        return normalise((-hx / (2 * GRID), -hy / (2 * GRID), 1.0))

    mesh = Mesh("island", "tcv", "meadow.bmp")
    index = {}
    for j in range(n):
        for i in range(n):
            h = heights[j][i]
            x, y = coords[i], coords[j]
            index[(i, j)] = mesh.vertex((x, y, h), ground_colour(h, normal(i, j), x, y),
                                        (x / 24.0, y / 24.0))
    for j in range(n - 1):
        for i in range(n - 1):
            corners = [heights[j][i], heights[j][i + 1], heights[j + 1][i], heights[j + 1][i + 1]]
            if max(corners) < -1.5:
                continue   # deep sea: the ground plane covers it
            a, b, c, d = index[(i, j)], index[(i + 1, j)], index[(i + 1, j + 1)], index[(i, j + 1)]
            mesh.triangle(a, b, c)
            mesh.triangle(a, c, d)
    return mesh, coords, heights


def surface_height(coords, heights, x, y):
    """The terrain mesh's own height at (x, y): the triangle (a, b, c) or (a, c, d) of its cell."""
    i = int((x - coords[0]) // GRID)
    j = int((y - coords[0]) // GRID)
    u = (x - coords[i]) / GRID
    v = (y - coords[j]) / GRID
    a, b, c, d = heights[j][i], heights[j][i + 1], heights[j + 1][i + 1], heights[j + 1][i]
    if u >= v:
        return a + (b - a) * u + (c - b) * v
    return a + (c - d) * u + (d - a) * v


def isle_runway():
    mesh = Mesh("runway", "tcv", "runway.bmp")
    lx, ly = RUNWAY_HALF
    z = RUNWAY_Z + 0.03
    c = tuple(v * shade((0, 0, 1), 0.55) for v in (1, 1, 1))
    mesh.quad((-lx, -ly, z), (lx, -ly, z), (lx, ly, z), (-lx, ly, z), c,
              ((0, 0), (0, 2 * lx / 50), (1, 2 * lx / 50), (1, 0)))
    # A mown strip beside it where the pilots stand.
    pad = Mesh("pilots", "cv")
    box(pad, (-104, -31, RUNWAY_Z - 0.2), (-86, -25, RUNWAY_Z + 0.04), (0.50, 0.64, 0.34), ambient=0.7)
    return [mesh, pad]


def isle_hangars():
    walls = Mesh("hangarwalls", "tcv", "metal.bmp")
    roofs = Mesh("hangarroofs", "cv")
    doors = Mesh("hangardoors", "cv")
    for x0 in (-90.0, -45.0):
        y0, y1 = 60.0, 82.0
        x1 = x0 + 34.0
        z0, z1 = RUNWAY_Z - 0.2, RUNWAY_Z + 7.0
        box(walls, (x0, y0, z0), (x1, y1, z1), (0.86, 0.88, 0.90), texscale=(2.0, 7.2))
        # A gabled roof along x.
        ridge = z1 + 3.0
        for p0, p1, p2, p3 in (((x0, y0, z1), (x1, y0, z1), (x1, (y0 + y1) / 2, ridge), (x0, (y0 + y1) / 2, ridge)),
                               ((x1, y1, z1), (x0, y1, z1), (x0, (y0 + y1) / 2, ridge), (x1, (y0 + y1) / 2, ridge))):
            n = normalise(cross(sub(p1, p0), sub(p3, p0)))
            roofs.quad(p0, p1, p2, p3, tuple(v * shade(n, 0.5) for v in (0.62, 0.22, 0.16)))
        for xe, nx in ((x0, -1), (x1, 1)):
            tri = [roofs.vertex(p, tuple(v * shade((nx, 0, 0), 0.5) for v in (0.80, 0.82, 0.84)))
                   for p in ((xe, y0, z1), (xe, y1, z1), (xe, (y0 + y1) / 2, ridge))]
            roofs.triangle(*(tri if nx > 0 else tri[::-1]))
        # The door faces the runway.
        dc = tuple(v * shade((0, -1, 0), 0.5) for v in (0.30, 0.34, 0.40))
        doors.quad((x0 + 5, y0 - 0.05, z0 + 0.2), (x1 - 5, y0 - 0.05, z0 + 0.2),
                   (x1 - 5, y0 - 0.05, z0 + 6.0), (x0 + 5, y0 - 0.05, z0 + 6.0), dc)
    return [walls, roofs, doors]


def isle_boxes():
    mesh = Mesh("boxes", "cv")
    rng = random.Random(5)
    # Crates and a container by the hangars, a bench and a table at the pilots' place.
    for k in range(7):
        x, y = -2.0 + 3.0 * (k % 4) + rng.random(), 64.0 + 3.0 * (k // 4) + rng.random()
        s = 1.0 + 0.6 * rng.random()
        box(mesh, (x, y, RUNWAY_Z - 0.1), (x + s, y + s, RUNWAY_Z + s), (0.72, 0.55, 0.32))
    box(mesh, (8.0, 62.0, RUNWAY_Z - 0.1), (20.0, 64.5, RUNWAY_Z + 2.6), (0.20, 0.45, 0.62))
    box(mesh, (-100.0, -31.0, RUNWAY_Z + 0.05), (-97.0, -29.5, RUNWAY_Z + 0.8), (0.55, 0.40, 0.26))
    box(mesh, (-92.0, -31.5, RUNWAY_Z + 0.05), (-89.5, -29.5, RUNWAY_Z + 0.75), (0.9, 0.9, 0.88))
    # Wind sock pole.
    prism(mesh, (-60.0, -30.0, RUNWAY_Z), 0.08, 6.0, 6, (0.9, 0.9, 0.9))
    box(mesh, (-60.0, -30.1, RUNWAY_Z + 5.2), (-57.5, -29.9, RUNWAY_Z + 5.8), (0.95, 0.45, 0.10))
    return [mesh]


def isle_trees(coords, heights):
    trunks = Mesh("trunks", "cv")
    crowns = Mesh("crowns", "cv")
    rng = random.Random(11)
    placed = 0
    while placed < 140:
        x, y = rng.uniform(-620, 620), rng.uniform(-620, 620)
        if abs(y) < 110 and abs(x) < 330:
            continue   # keep the airfield clear
        if math.hypot(x - POND[0], y - POND[1]) < POND[2] * 1.6:
            continue
        if math.hypot(x - WINDMILL[0], y - WINDMILL[1]) < 30:
            continue
        if any(math.hypot(x - sx, y - sy) < 90 for sx, sy in (HILL, FIELD)):
            continue   # room to fly at the other two starts
        h = surface_height(coords, heights, x, y)
        if h < 2.0:
            continue
        # Groves: trees like company.
        for _ in range(rng.randint(1, 4)):
            tx, ty = x + rng.uniform(-14, 14), y + rng.uniform(-14, 14)
            th = surface_height(coords, heights, tx, ty)
            size = rng.uniform(0.8, 1.4)
            prism(trunks, (tx, ty, th - 0.3), 0.35 * size, 3.0 * size, 5, (0.42, 0.30, 0.18))
            green = mix((0.16, 0.40, 0.14), (0.28, 0.50, 0.18), rng.random())
            cone(crowns, (tx, ty, th + 2.0 * size), 3.2 * size, 5.5 * size, 8, green, rng)
            cone(crowns, (tx, ty, th + 4.8 * size), 2.3 * size, 4.2 * size, 8,
                 tuple(v * 1.08 for v in green), rng)
            placed += 1
    return [trunks, crowns]


def isle_windmill(coords, heights):
    x, y = WINDMILL
    base = surface_height(coords, heights, x, y) - 0.5
    tower = Mesh("tower", "cv")
    prism(tower, (x, y, base), 3.2, 16.0, 8, (0.93, 0.92, 0.88), top_radius=2.0)
    cap = base + 16.0
    prism(tower, (x, y, cap), 2.3, 2.4, 8, (0.45, 0.25, 0.18), top_radius=0.4)
    hub = (x, y - 2.6, cap + 1.0)
    rotor = Mesh("rotor", "cv")
    for k in range(4):
        a = math.pi / 4 + k * math.pi / 2
        u = (math.cos(a), 0.0, math.sin(a))          # along the blade
        w = (-math.sin(a), 0.0, math.cos(a))         # across it
        pts = []
        for along, half in ((0.8, 0.25), (11.0, 1.1)):
            for side in (-half, half):
                pts.append(tuple(hub[i] + u[i] * along + w[i] * side for i in range(3)))
        c = (0.96, 0.95, 0.90) if k % 2 else (0.86, 0.84, 0.78)
        i = [rotor.vertex(p, c) for p in pts]
        # Both faces: back faces are culled, and the sails are seen from either side.
        rotor.strips.append([i[0], i[1], i[2], i[3]])
        rotor.strips.append([i[1], i[0], i[3], i[2]])
    hubmesh = Mesh("hub", "cv")
    disc_strip(hubmesh, (0, 0, 0), 0.9, 8, (0.3, 0.3, 0.3))
    # The hub disc stands upright, facing the field (rotate the flat disc into the x-z plane).
    hubmesh.vertices = [((hub[0] + p[0], hub[1] - 0.1, hub[2] + p[1]), c, st)
                        for p, c, st in hubmesh.vertices]
    rotor.strips += [[i + len(rotor.vertices) for i in s] for s in hubmesh.strips]
    rotor.vertices += hubmesh.vertices
    # A turning object is drawn moved to its centre and turned there: its coordinates are the
    # hub's own.
    rotor.vertices = [(tuple(p[i] - hub[i] for i in range(3)), c, st) for p, c, st in rotor.vertices]
    return [tower], [rotor], hub


def isle_pond():
    mesh = Mesh("pond", "v", diffuse=(0.22, 0.42, 0.52, 0.6))
    disc_strip(mesh, (POND[0], POND[1], 0.06), POND[2] * 1.25, 24)
    return [mesh]


def isle_textures(folder):
    size = 128
    n = fractal(21, size, 4, 8)
    fine = fractal(22, size, 2, 32)

    def meadow(x, y):
        v = 0.78 + 0.22 * n[y * size + x] + 0.10 * (fine[y * size + x] - 0.5)
        return (v * 0.97, v, v * 0.92)
    bmp24(os.path.join(folder, "meadow.bmp"), size, size, meadow)

    asphalt = fractal(23, 64, 3, 16)

    def runway(x, y):
        v = 0.33 + 0.10 * asphalt[(y % 64) * 64 + x]
        if x < 3 or x > 60:
            return (0.92, 0.92, 0.90)   # edge lines
        if 30 <= x <= 33 and (y // 32) % 2 == 0:
            return (0.92, 0.92, 0.90)   # centre line, dashed
        return (v, v, v * 1.02)
    bmp24(os.path.join(folder, "runway.bmp"), 64, 256, runway)

    def metal(x, y):
        v = 0.78 + 0.2 * math.cos(x * 2 * math.pi / 8) + 0.04 * asphalt[(y % 64) * 64 + x % 64]
        return (v, v, v * 1.02)
    bmp24(os.path.join(folder, "metal.bmp"), 64, 64, metal)


def shared_textures(folder):
    size = 256
    cloud = fractal(31, size, 5, 4)

    def clouds(x, y):
        v = smooth((cloud[y * size + x] - 0.42) / 0.30)
        return (v, v, v)
    bmp24(os.path.join(folder, "clouds.bmp"), size, size, clouds)

    sea = fractal(32, 128, 3, 4)

    def grass(x, y):
        # Light: the ground plane tints it by (0.22, 0.6, 0.87) into the colour of the sea.
        v = 0.82 + 0.18 * sea[y * 128 + x]
        return (v, v, v * 0.98)
    bmp24(os.path.join(folder, "grass.bmp"), 128, 128, grass)


def write_isle(data):
    folder = os.path.join(data, "scenery", "isle")
    os.makedirs(folder, exist_ok=True)
    terrain, coords, heights = isle_terrain()
    write_obj(os.path.join(folder, "island.obj"), [terrain])
    write_obj(os.path.join(folder, "runway.obj"), isle_runway())
    write_obj(os.path.join(folder, "hangars.obj"), isle_hangars())
    write_obj(os.path.join(folder, "boxes.obj"), isle_boxes())
    write_obj(os.path.join(folder, "trees.obj"), isle_trees(coords, heights))
    tower, rotor, hub = isle_windmill(coords, heights)
    write_obj(os.path.join(folder, "windmill.obj"), tower)
    write_obj(os.path.join(folder, "windmillrotor.obj"), rotor)
    write_obj(os.path.join(folder, "pond.obj"), isle_pond())
    isle_textures(folder)

    def on_ground(x, y, lift):
        return surface_height(coords, heights, x, y) + lift

    hill, field = HILL, FIELD
    starts = [
        # aircraft x y z, heading (degrees, 0 = east, 90 = south), pilot eye x y z
        (-140.0, 0.0, RUNWAY_Z + 0.4, 0.0, -95.0, -27.0, RUNWAY_Z + 1.75),
        (hill[0], hill[1], on_ground(*hill, 0.4), 315.0, hill[0] - 12, hill[1] - 8, on_ground(hill[0] - 12, hill[1] - 8, 1.75)),
        (field[0], field[1], on_ground(*field, 0.4), 45.0, field[0] - 20, field[1] + 10, on_ground(field[0] - 20, field[1] + 10, 1.75)),
    ]
    lines = [
        "// isle: an island airfield in a shallow sea, made by tools/mkscenery/mkscenery.py",
        "SCENERY 4000",
        "SKY 350 4 texture/clouds.bmp",
        "GROUND GRASS 8 texture/grass.bmp sea",
        "CLOUD 0.7 0.5",
        "FOV 0.2 5.0",
        "CUBE 10 10 10",
        "VIEWER 5 0.5 1.5 5 300",
    ]
    lines += ["START_POSITION %.2f %.2f %.2f %.1f %.2f %.2f %.2f" % s for s in starts]
    lines += [
        "POSITION 0 0 0",
        "OBJECT island.obj static 0 0 0 1 0 0 0",
        "OBJECT runway.obj static 0 0 0 1 0 0 0",
        "OBJECT hangars.obj static 0 0 0 1 0 0 0",
        "OBJECT boxes.obj static 0 0 0 1 0 0 0",
        "OBJECT trees.obj static 0 0 0 1 0 0 0",
        "OBJECT windmill.obj static 0 0 0 1 0 0 0",
        "OBJECT windmillrotor.obj rotor 40 0 1 0 %.2f %.2f %.2f" % hub,
        "OBJECT pond.obj static 0 0 0 1 0 0 0",
    ]
    write_scenery(data, "isle", lines,
                  "An island airfield in a shallow sea: a 400 m runway by two hangars, hills "
                  "with woods, a windmill and a pond. Start on the runway, on the western hill "
                  "or in the southern meadow (Space picks the next one).")


# ---------------------------------------------------------------------------------------------
# The house: one room with furniture, for small helicopters. Its floor is the ground.

ROOM = (10.0, 8.0, 3.0)   # m: x, y, height
FLOOR_Z = 0.05


def house_room():
    lx, ly, lz = ROOM[0] / 2, ROOM[1] / 2, ROOM[2] + FLOOR_Z
    floor = Mesh("floor", "tcv", "parquet.bmp")
    c = (0.95, 0.95, 0.95)
    floor.quad((-lx, -ly, FLOOR_Z), (lx, -ly, FLOOR_Z), (lx, ly, FLOOR_Z), (-lx, ly, FLOOR_Z), c,
               ((0, 0), (ROOM[0] / 2, 0), (ROOM[0] / 2, ROOM[1] / 2), (0, ROOM[1] / 2)))
    walls = Mesh("walls", "tcv", "wallpaper.bmp")
    # Inner faces, lit by the window in the east wall: brighter towards it.
    for p0, p1, p2, p3, light in (((-lx, ly, FLOOR_Z), (lx, ly, FLOOR_Z), (lx, ly, lz), (-lx, ly, lz), 0.92),
                                  ((lx, -ly, FLOOR_Z), (-lx, -ly, FLOOR_Z), (-lx, -ly, lz), (lx, -ly, lz), 0.85),
                                  ((-lx, -ly, FLOOR_Z), (-lx, ly, FLOOR_Z), (-lx, ly, lz), (-lx, -ly, lz), 1.0),
                                  ((lx, ly, FLOOR_Z), (lx, -ly, FLOOR_Z), (lx, -ly, lz), (lx, ly, lz), 0.75)):
        w = math.dist(p0, p1) / 1.0
        walls.quad(p0, p1, p2, p3, (light, light, light * 0.97),
                   ((0, 0), (w, 0), (w, ROOM[2] / 1.0), (0, ROOM[2] / 1.0)))
    ceiling = Mesh("ceiling", "cv")
    ceiling.quad((-lx, ly, lz), (lx, ly, lz), (lx, -ly, lz), (-lx, -ly, lz), (0.93, 0.92, 0.88))
    things = Mesh("furniture", "cv")
    wood = (0.55, 0.36, 0.20)
    # A table with four legs, two chairs, a sofa, a shelf, a rug, a window and a door.
    box(things, (0.2, -0.6, 0.72), (1.8, 0.6, 0.77), wood, ambient=0.6)
    for x in (0.3, 1.65):
        for y in (-0.5, 0.45):
            box(things, (x, y, FLOOR_Z), (x + 0.06, y + 0.06, 0.72), wood, ambient=0.6)
    for x in (-0.4, 2.0):
        box(things, (x, -0.25, 0.45), (x + 0.45, 0.2, 0.5), (0.45, 0.3, 0.18), ambient=0.6)
        box(things, (x if x < 0 else x + 0.4, -0.25, 0.5), ((x if x < 0 else x + 0.4) + 0.05, 0.2, 1.0),
            (0.45, 0.3, 0.18), ambient=0.6)
        for dx in (0.0, 0.4):
            box(things, (x + dx, -0.25, FLOOR_Z), (x + dx + 0.05, -0.2, 0.45), (0.45, 0.3, 0.18), ambient=0.6)
    box(things, (-4.7, 1.0, FLOOR_Z), (-3.8, 3.6, 0.45), (0.30, 0.42, 0.55), ambient=0.6)
    box(things, (-4.9, 1.0, FLOOR_Z), (-4.6, 3.6, 0.95), (0.27, 0.38, 0.50), ambient=0.6)
    box(things, (1.0, 3.6, FLOOR_Z), (3.5, 3.95, 2.0), (0.60, 0.42, 0.26), ambient=0.6)
    box(things, (-2.0, -2.0, FLOOR_Z), (1.0, 1.5, FLOOR_Z + 0.01), (0.62, 0.20, 0.18), ambient=0.8)
    things.quad((lx - 0.02, -1.5, 1.0), (lx - 0.02, 1.5, 1.0), (lx - 0.02, 1.5, 2.4), (lx - 0.02, -1.5, 2.4),
                (0.75, 0.88, 1.0))
    things.quad((-1.0, ly - 0.02, FLOOR_Z), (-2.0, ly - 0.02, FLOOR_Z), (-2.0, ly - 0.02, 2.1),
                (-1.0, ly - 0.02, 2.1), (0.50, 0.34, 0.20))
    return [floor, walls, ceiling, things]


def house_textures(folder):
    grain = fractal(41, 128, 3, 8)

    def parquet(x, y):
        plank = (x // 32) + 7 * ((y // 64) % 2)
        tone = 0.75 + 0.12 * ((plank * 37) % 5) / 4.0
        v = tone * (0.88 + 0.12 * grain[(y % 128) * 128 + (x * 4) % 128])
        if x % 32 == 0 or y % 64 == 0:
            v *= 0.7
        return (v * 0.85, v * 0.62, v * 0.38)
    bmp24(os.path.join(folder, "parquet.bmp"), 128, 128, parquet)

    def wallpaper(x, y):
        stripe = 0.04 * math.cos(x * 2 * math.pi / 16)
        v = 0.90 + stripe + 0.03 * (grain[(y % 64) * 128 + x] - 0.5)
        return (v, v * 0.95, v * 0.84)
    bmp24(os.path.join(folder, "wallpaper.bmp"), 64, 64, wallpaper)


def write_house(data):
    folder = os.path.join(data, "scenery", "house")
    os.makedirs(folder, exist_ok=True)
    write_obj(os.path.join(folder, "room.obj"), house_room())
    house_textures(folder)
    lines = [
        "// house: a living room for small helicopters, made by tools/mkscenery/mkscenery.py",
        "SCENERY 200",
        "SKY 350 4 texture/clouds.bmp",
        "GROUND SOLID 8 texture/grass.bmp none",
        "CLOUD 0.7 0.5",
        "FOV 0.08 1.0",
        "CUBE 0.5 0.5 0.5",
        "VIEWER 5 0.2 0.5 1 8",
        "START_POSITION 0.00 -2.50 %.2f 0 -3.80 -3.40 1.60" % (FLOOR_Z + 0.3),
        "START_POSITION 1.00 0.00 1.07 90 -3.80 -3.40 1.60",
        "POSITION 0 0 0",
        "OBJECT room.obj static 0 0 0 1 0 0 0",
    ]
    write_scenery(data, "house", lines,
                  "A living room with a table, chairs, a sofa and a shelf: hover practice for "
                  "small indoor helicopters. Start on the floor or on the table.")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data")
    os.makedirs(os.path.join(data, "texture"), exist_ok=True)
    shared_textures(os.path.join(data, "texture"))
    write_isle(data)
    write_house(data)


if __name__ == "__main__":
    main()
