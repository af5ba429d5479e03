#!/usr/bin/python3
# Independent check of a merged profile outline: shapely's unary_union of the projected
# rectangles against the outline the program built. Input lines: "R x1 x2 y1 y2" per rectangle,
# "P x y x y ..." for the outline. Prints the union's area, the outline's area and the area of
# their symmetric difference.
import sys

from shapely.geometry import Polygon, box
from shapely.ops import unary_union

rects, outline = [], None
with open(sys.argv[1]) as f:
    for line in f:
        parts = line.split()
        if not parts:
            continue
        values = [float(v) for v in parts[1:]]
        if parts[0] == "R":
            x1, x2, y1, y2 = values
            rects.append(box(min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)))
        elif parts[0] == "P":
            outline = Polygon(list(zip(values[0::2], values[1::2])))
union = unary_union(rects)
print("%.6f %.6f %.6f" % (union.area, outline.area, union.symmetric_difference(outline).area))
