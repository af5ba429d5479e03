#!/usr/bin/python3
# Independent check of a pocket's layer areas: each layer clears the pocket less the islands that
# stand through it (top at or above the layer's top). Input lines: "P x y x y ..." the pocket,
# "R h x1 x2 y1 y2" a rectangular island of height h, "C h cx cy r" a round one, "L top area" a
# layer as the planner made it. Prints the number of layers and the largest relative difference.
import sys

from shapely.geometry import Point, Polygon, box
from shapely.ops import unary_union

pocket, islands, layers = None, [], []
with open(sys.argv[1]) as f:
    for line in f:
        parts = line.split()
        if not parts:
            continue
        values = [float(v) for v in parts[1:]]
        if parts[0] == "P":
            pocket = Polygon(list(zip(values[0::2], values[1::2])))
        elif parts[0] == "R":
            h, x1, x2, y1, y2 = values
            islands.append((h, box(min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2))))
        elif parts[0] == "C":
            h, cx, cy, r = values
            islands.append((h, Point(cx, cy).buffer(r, resolution=2048)))
        elif parts[0] == "L":
            layers.append((values[0], values[1]))
worst = 0.0
for top, area in layers:
    standing = [shape for h, shape in islands if h >= top - 1e-9]
    cleared = pocket.difference(unary_union(standing)) if standing else pocket
    worst = max(worst, abs(cleared.area - area) / cleared.area)
print("%d %.9f" % (len(layers), worst))
