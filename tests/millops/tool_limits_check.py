#!/usr/bin/env python3
"""Checks the widths and gaps the planner's tool limits recorded against shapely.

Input (JSON): the outlines (the first is the region, the others its neighbours), the region's
width, the neighbour limit and the list of every width and gap recorded. The width must be the
narrowest place of the region (an inward buffer by a little less than half of it keeps something,
by a little more nothing), the neighbour limit the smallest gap, and the recorded list exactly the
width and the gaps that are not 0, each within 0.01. Prints "ok" or what disagrees.
"""
import json
import sys

from shapely.geometry import Polygon

TOLERANCE = 0.01


def main():
    with open(sys.argv[1]) as f:
        data = json.load(f)
    polygons = [Polygon(points) for points in data["outlines"]]
    region, others = polygons[0], polygons[1:]
    problems = []
    width = data["width"]
    if region.buffer(-(width / 2 - TOLERANCE)).is_empty or not region.buffer(-(width / 2 + TOLERANCE)).is_empty:
        problems.append("width %g is not the narrowest place" % width)
    gaps = [region.distance(other) for other in others]
    if abs(min(gaps) - data["neighbour"]) > TOLERANCE:
        problems.append("neighbour limit %g, shapely %g" % (data["neighbour"], min(gaps)))
    expected = [width] + [gap for gap in gaps if gap > 1e-9]
    recorded = list(data["recorded"])
    for value in expected:
        match = [r for r in recorded if abs(r - value) <= TOLERANCE]
        if not match:
            problems.append("%g not recorded" % value)
        else:
            recorded.remove(match[0])
    if recorded:
        problems.append("recorded beyond shapely's: %s" % recorded)
    print("\n".join(problems) if problems else "ok")


if __name__ == "__main__":
    main()
