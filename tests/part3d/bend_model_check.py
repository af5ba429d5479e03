#!/usr/bin/python3
# The side view of a bent sheet worked out independently: the middle line of the sheet with a
# sharp corner per bend, each flat run lengthened by the bend's tangent length C tan(theta/2) and
# shortened by half its arc C theta/2 (C the inside radius plus half the thickness), then the
# strip of the thickness around it (shapely). A bend of 180 degrees (a hem) turns the sheet back
# over a gap of its inside diameter: a short run of 2 C + T across at the bend. Prints the strip's
# width and height.
# Input: a JSON file {"thickness": T, "xmin": a, "xmax": b, "bends": [[x, angle, inside radius], ...]}
# with the bends in order along x.
import json
import math
import sys

from shapely.geometry import LineString

data = json.load(open(sys.argv[1]))
t = data["thickness"]
bends = data["bends"]
corner = []
hem = []
for x, theta, radius in bends:
    c = radius + t / 2
    hem.append(abs(abs(theta) - math.pi) <= 1e-9)
    corner.append(c if hem[-1] else c * math.tan(abs(theta) / 2) - abs(theta / 2 * c))
pen = (0.0, 0.0)
points = [pen]
heading = 0.0
previous = data["xmin"]
for k in range(len(bends) + 1):
    flat = (bends[k][0] if k < len(bends) else data["xmax"]) - previous
    length = flat + (corner[k - 1] if k >= 1 else 0) + (corner[k] if k < len(bends) else 0)
    pen = (pen[0] + length * math.cos(heading), pen[1] + length * math.sin(heading))
    points.append(pen)
    if k < len(bends) and hem[k]:
        c = bends[k][2] + t / 2
        across = heading + bends[k][1] / 2
        pen = (pen[0] + (2 * c + t) * math.cos(across), pen[1] + (2 * c + t) * math.sin(across))
        points.append(pen)
    if k < len(bends):
        previous = bends[k][0]
        heading += bends[k][1]
strip = LineString(points).buffer(t / 2, cap_style=2, join_style=2)
x0, y0, x1, y1 = strip.bounds
print("%.6f %.6f" % (x1 - x0, y1 - y0))
