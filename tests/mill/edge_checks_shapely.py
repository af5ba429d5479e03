#!/usr/bin/python3
# Reads the outlines of the milling checks' fixtures, one a line:
#   name distance n x0 y0 ... x(n-1) y(n-1) m u0 v0 ...   the smallest distance between the two outlines
#   name width n x0 y0 ...                                 the diameter of the largest circle inside a convex outline
# and prints for each its name and the value measured by shapely (distances) or by the linear
# programme of scipy (the inscribed circle: the centre and the radius that keep the circle on the
# inner side of every edge).
import sys

from scipy.optimize import linprog
from shapely.geometry import Polygon


def outline(values, start):
    n = int(values[start])
    points = [(float(values[start + 1 + 2 * i]), float(values[start + 2 + 2 * i])) for i in range(n)]
    return Polygon(points), start + 1 + 2 * n


def inscribed_diameter(polygon):
    ring = polygon.exterior
    if not ring.is_ccw:
        ring = ring.__class__(list(ring.coords)[::-1])
    coords = list(ring.coords)
    rows, bounds = [], []
    for (x0, y0), (x1, y1) in zip(coords, coords[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        if length == 0:
            continue
        # The inward normal of a counter-clockwise edge is (-dy, dx); the circle stays inside
        # when (-dy x + dx y) / length - r >= (-dy x0 + dx y0) / length.
        nx, ny = -dy / length, dx / length
        rows.append([-nx, -ny, 1.0])
        bounds.append(-(nx * x0 + ny * y0))
    result = linprog([0, 0, -1], A_ub=rows, b_ub=bounds, bounds=[(None, None), (None, None), (0, None)])
    return 2 * result.x[2]


for line in open(sys.argv[1]):
    fields = line.split()
    if not fields:
        continue
    name, kind = fields[0], fields[1]
    first, after = outline(fields, 2)
    if kind == "distance":
        second, _ = outline(fields, after)
        value = first.exterior.distance(second.exterior)
    else:
        value = inscribed_diameter(first)
    print(name, "%.6f" % value)
