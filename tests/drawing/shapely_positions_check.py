"""Answers how lines lie to closed outlines, and which outline directly encloses each outline.

Input lines:
  "R x1 y1 ..."  a closed outline (region) that the following "L" lines are tested against
  "L x1 y1 ..."  a line (polyline) to classify against the last region
  "N inset x1 y1 ..."  an outline of the nesting table, with the inset its touching test allows
Output: one "C <code>" per line (0 apart, 1 two or more crossings, 2 one crossing, 3 touches,
4 runs along the outline, 5 inside, -1 none of these), then one "O <index>" per nesting
outline (-1 when nothing encloses it).
"""
import sys

from shapely.geometry import LineString, MultiPoint, Point, Polygon


def pairs(values):
    return list(zip(values[0::2], values[1::2]))


def code(region, line):
    boundary = region.exterior
    common = line.intersection(boundary)
    if common.length > 1e-6:
        return 4
    if region.contains(line) and line.distance(boundary) > 1e-6:
        return 5
    if line.crosses(region):
        count = len(common.geoms) if hasattr(common, "geoms") else (1 if isinstance(common, Point) else 0)
        return 2 if count == 1 else 1
    if line.touches(region):
        return 3
    if line.disjoint(region):
        return 0
    return -1


region = None
nesting = []
for text in open(sys.argv[1]):
    parts = text.split()
    if not parts:
        continue
    values = [float(v) for v in parts[1:]]
    if parts[0] == "R":
        region = Polygon(pairs(values))
    elif parts[0] == "L":
        print("C %d" % code(region, LineString(pairs(values))))
    elif parts[0] == "N":
        nesting.append((values[0], Polygon(pairs(values[1:]))))

for i, (inset, outline) in enumerate(nesting):
    best = -1
    for j, (_, other) in enumerate(nesting):
        if j == i or other.area <= outline.area:
            continue
        # Outlines that touch from inside count once moved inward by the inset.
        if other.contains(outline) or other.contains(outline.buffer(-inset)):
            if best < 0 or other.area < nesting[best][1].area:
                best = j
    print("O %d" % best)
