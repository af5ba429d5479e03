#!/usr/bin/python3
# Reads pairs of outlines of the boundary checks' fixtures, one a line:
#   name within n x0 y0 ... x(n-1) y(n-1) m u0 v0 ...   whether the first lies inside the second
#   name crosses n x0 y0 ... m u0 v0 ...                whether the two outlines cross each other
# and prints for each its name and shapely's answer, 1 or 0.
import sys

from shapely.geometry import Polygon


def outline(values, start):
    n = int(values[start])
    points = [(float(values[start + 1 + 2 * i]), float(values[start + 2 + 2 * i])) for i in range(n)]
    return Polygon(points), start + 1 + 2 * n


for line in open(sys.argv[1]):
    fields = line.split()
    if not fields:
        continue
    name, kind = fields[0], fields[1]
    first, after = outline(fields, 2)
    second, _ = outline(fields, after)
    if kind == "within":
        answer = second.covers(first)
    else:
        answer = first.exterior.crosses(second.exterior)
    print(name, 1 if answer else 0)
