#!/usr/bin/python3
# Reads outlines, one a line ("name x0 y0 x1 y1 ..."), and prints for each its name, its area as
# shapely measures it and whether shapely finds the outline valid.
import sys

from shapely.geometry import Polygon

for line in open(sys.argv[1]):
    fields = line.split()
    if not fields:
        continue
    values = [float(v) for v in fields[1:]]
    outline = Polygon(list(zip(values[0::2], values[1::2])))
    print(fields[0], "%.6f" % outline.area, "valid" if outline.is_valid else "invalid")
