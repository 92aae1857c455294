#!/usr/bin/env python3
"""Writes calls.tsv: the drawing-call sweeps whose GDI output the canvas tests
compare with, byte for byte. Each row is one 400 x 400 raster of many small
shapes, each in a cell of its own. Render the table once with the GDI reference
renderer (render.sh calls calls.tsv OUT), gzip -n the BMPs into this folder."""
import random

rows = []

def cells(size):
    n = 400 // size
    return [(cx * size, cy * size) for cy in range(n) for cx in range(n)]

def batch(prefix, items, size):
    """items: functions (x, y) -> calls for a cell at x, y; one row per full raster."""
    slots = cells(size)
    for k in range(0, len(items), len(slots)):
        calls = []
        for (x, y), item in zip(slots, items[k:k + len(slots)]):
            calls.append(item(x, y))
        rows.append((f"{prefix}_{k // len(slots):02d}", "; ".join(c for c in calls if c)))

def walk_reaches_every_row(w, h):
    """GDI builds an ellipse's region with a midpoint walk from the middle row
    outwards that stops at the middle column. For some tall, narrow boxes it stops
    before the last rows, and GDI then paints those rows from memory it never
    wrote: such boxes are left out of the sweep (the canvas leaves those rows empty)."""
    if w <= 2 or h <= 2:
        return True
    a, b = w - 1, h - 1
    ax, ay = 8 * b * b, 8 * a * a
    dx, dy = 4 * b * b * (1 - a), 4 * a * a * (1 + b % 2)
    err, x, y = dx + dy + a * a * (b % 2), 0, h // 2
    while x <= w // 2:
        e2 = 2 * err
        if e2 >= dx:
            x += 1; dx += ax; err += dx
        if e2 <= dy:
            y += 1; dy += ay; err += dy
    return y >= h - 1

# Ellipse boxes of every size 0..64 by 0..64, drawn from the top-left corner of a
# 66 x 66 cell: once with a clear pen, once with a solid pen of another colour.
sizes = [(w, h) for h in range(65) for w in range(65) if walk_reaches_every_row(w, h)]
batch("ellipse_clear", [lambda x, y, w=w, h=h: f"ellipse {x + 1} {y + 1} {x + 1 + w} {y + 1 + h}"
                        for w, h in sizes], 66)
rows[:] = [(i, "nopen; brush 0; " + c) if i.startswith("ellipse_clear") else (i, c) for i, c in rows]
start = len(rows)
batch("ellipse_pen", [lambda x, y, w=w, h=h: f"ellipse {x + 1} {y + 1} {x + 1 + w} {y + 1 + h}"
                      for w, h in sizes], 66)
rows[start:] = [(i, "pen 0x0000FF; brush 0xFF0000; " + c) for i, c in rows[start:]]

# Boxes given right-to-left or bottom-to-top, and boxes across the raster's edges.
flips = []
for w, h in [(7, 5), (10, 10), (13, 8), (1, 4), (2, 2), (3, 3)]:
    for sx, sy in [(1, -1), (-1, 1), (-1, -1)]:
        flips.append((w * sx, h * sy))
def flipped(x, y, w, h):
    l, t = x + 20, y + 20
    return f"ellipse {l} {t} {l + w} {t + h}"
batch("ellipse_flip", [lambda x, y, w=w, h=h: "nopen; brush 0; " + flipped(x, y, w, h) for w, h in flips] +
      [lambda x, y, w=w, h=h: "pen 0x0000FF; brush 0xFF0000; " + flipped(x, y, w, h) for w, h in flips], 50)
edge = ["ellipse -30 -20 50 70", "ellipse 350 -10 450 40", "ellipse -5 380 25 420", "ellipse 370 370 430 430",
        "ellipse 150 -60 260 5", "ellipse -100000 150 100000 250", "ellipse 180 -100000 220 100000",
        "ellipse -99000 -99000 99800 100000"]
rows.append(("ellipse_edges_clear", "nopen; brush 0; " + "; ".join(edge[:5])))
rows.append(("ellipse_edges_pen", "pen 0x0000FF; brush 0xFF0000; " + "; ".join(edge[:5])))
for i, e in enumerate(edge[5:]):
    rows.append((f"ellipse_huge_clear_{i}", "nopen; brush 0; " + e))
    rows.append((f"ellipse_huge_pen_{i}", "pen 0x0000FF; brush 0xFF0000; " + e))

# Lines from a cell's centre to every end within 16 pixels: all eight octants,
# the diagonals and every tie between two equally near pixels.
ends = [(dx, dy) for dy in range(-16, 17) for dx in range(-16, 17) if (dx, dy) != (0, 0)]
batch("lines", [lambda x, y, dx=dx, dy=dy: f"move {x + 17} {y + 17}; line {x + 17 + dx} {y + 17 + dy}"
                for dx, dy in ends], 36)
# Long lines, and lines clipped by the raster's edges or coming from far away.
rnd = random.Random(12)
long_lines = []
for _ in range(40):
    long_lines.append(f"move {rnd.randint(-60, 460)} {rnd.randint(-60, 460)}; line {rnd.randint(-60, 460)} {rnd.randint(-60, 460)}")
rows.append(("lines_long", "; ".join(long_lines[:20])))
rows.append(("lines_long_b", "; ".join(long_lines[20:])))
far = ["move -100000 -99999; line 100000 100000", "move 100000 -3; line -100000 397", "move 3 -100000; line 397 100000",
       "move 100000 100000; line -1000 37", "move -99997 200; line 400 13", "move 250 -77777; line 13 99999"]
for i, f in enumerate(far):
    rows.append((f"lines_far_{i}", f))

# Triangles and their outlines: random vertices in 50 x 50 cells, filled without
# outline, outlined without fill, and both.
tri = []
for _ in range(64 * 3):
    tri.append([(rnd.randint(0, 48), rnd.randint(0, 48)) for _ in range(3)])
def poly(x, y, pts):
    return "polygon " + " ".join(f"{x + 1 + px} {y + 1 + py}" for px, py in pts)
batch("tri_fill", [lambda x, y, p=p: poly(x, y, p) for p in tri[:64]], 50)
rows[-1] = (rows[-1][0], "nopen; brush 0; " + rows[-1][1])
batch("tri_outline", [lambda x, y, p=p: poly(x, y, p) for p in tri[64:128]], 50)
rows[-1] = (rows[-1][0], "pen 0; nobrush; " + rows[-1][1])
batch("tri_both", [lambda x, y, p=p: poly(x, y, p) for p in tri[128:]], 50)
rows[-1] = (rows[-1][0], "pen 0x0000FF; brush 0xFF0000; " + rows[-1][1])
# Slopes of one column per k rows and k columns per row, both ways: every tie.
slopes = []
for k in range(1, 9):
    slopes.append([(24, 0), (24 - 24 // k, 24), (24 + 24 // k, 24)])
    slopes.append([(0, 24), (24, 24 - 24 // k), (24, 24 + 24 // k)])
    slopes.append([(24, 0), (0, 24 // k), (48, 24 // k)])
batch("tri_slopes_fill", [lambda x, y, p=p: poly(x, y, p) for p in slopes], 50)
rows[-1] = (rows[-1][0], "nopen; brush 0; " + rows[-1][1])
batch("tri_slopes_outline", [lambda x, y, p=p: poly(x, y, p) for p in slopes], 50)
rows[-1] = (rows[-1][0], "pen 0; nobrush; " + rows[-1][1])
# The stimulus triangle, and triangles reaching far outside the raster.
rows.append(("triangle_fill", "nopen; brush 0; polygon 200 100 100 300 300 300"))
rows.append(("triangle_outline", "pen 0; nobrush; polygon 200 100 100 300 300 300"))
rows.append(("triangle_both", "pen 0x0000FF; brush 0xFF0000; polygon 200 100 100 300 300 300"))
rows.append(("tri_far_fill", "nopen; brush 0; polygon -100000 -50000 100000 200 -300 99999"))
rows.append(("tri_far_both", "pen 0x0000FF; brush 0xFF0000; polygon 200 -100000 -100000 100000 99999 399"))

with open("calls.tsv", "w") as f:
    f.write("# id\tcalls (tests/stimulus/gdi/make_calls.py)\n")
    for i, c in rows:
        f.write(f"{i}\t{c}\n")
print(len(rows), "rasters")
