#!/usr/bin/python3
# Independent figure for a plate's drawn area: shapely's outline less the union of its cuts.
# Input lines: "O x y x y ..." for the plate's outline, "P x y x y ..." for a cut drawn as a
# polygon, "C cx cy r" for a round cut (a fine circle). Prints the area left.
import sys

from shapely.geometry import Point, Polygon
from shapely.ops import unary_union

outline, cuts = None, []
with open(sys.argv[1]) as f:
    for line in f:
        parts = line.split()
        if not parts:
            continue
        values = [float(v) for v in parts[1:]]
        if parts[0] == "O":
            outline = Polygon(list(zip(values[0::2], values[1::2])))
        elif parts[0] == "P":
            cuts.append(Polygon(list(zip(values[0::2], values[1::2]))))
        elif parts[0] == "C":
            cuts.append(Point(values[0], values[1]).buffer(values[2], 256))
print("%.6f" % outline.difference(unary_union(cuts)).area)
