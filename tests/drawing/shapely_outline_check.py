"""Reads outlines and probe points, answers each outline's area and which probes lie inside.

Input lines: "P x1 y1 x2 y2 ..." starts an outline; "Q x y" is a probe of the last outline.
Output per outline: "A <area>", "R <length> <width>" of the smallest rotated rectangle around
it, then one "I 0|1" per probe.
"""
import sys

from shapely.geometry import Point, Polygon

outlines = []
for line in open(sys.argv[1]):
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "P":
        values = [float(v) for v in parts[1:]]
        outlines.append((list(zip(values[0::2], values[1::2])), []))
    elif parts[0] == "Q":
        outlines[-1][1].append((float(parts[1]), float(parts[2])))

for points, probes in outlines:
    polygon = Polygon(points)
    print("A %.9f" % polygon.area)
    corners = list(polygon.minimum_rotated_rectangle.exterior.coords)
    sides = sorted([Point(corners[0]).distance(Point(corners[1])),
                    Point(corners[1]).distance(Point(corners[2]))])
    print("R %.9f %.9f" % (sides[1], sides[0]))
    for x, y in probes:
        print("I %d" % (1 if polygon.contains(Point(x, y)) else 0))
