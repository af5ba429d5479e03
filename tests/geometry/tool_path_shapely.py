"""Checks tool-centre paths against shapely's offset of the contour.

Input file: blocks of
  case <name> <radius> <side>
  contour <x> <y> <x> <y> ...
  path <x> <y> <x> <y> ...
Prints "<name> <hausdorff distance>" per case: the Hausdorff distance between the path and the boundary
of the contour buffered by -radius (side 1, inside) or +radius (side 0, outside).
"""
import sys

from shapely.geometry import LineString, Point, Polygon


def pairs(values):
    v = [float(t) for t in values]
    return list(zip(v[0::2], v[1::2]))


def main(path):
    cases = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "case":
                cases.append({"name": parts[1], "r": float(parts[2]), "side": int(parts[3])})
            elif parts[0] == "contour":
                cases[-1]["contour"] = pairs(parts[1:])
            elif parts[0] == "path":
                cases[-1]["path"] = pairs(parts[1:])
    for case in cases:
        region = Polygon(case["contour"])
        distance = -case["r"] if case["side"] == 1 else case["r"]
        offset = region.buffer(distance, resolution=256)
        reference = offset.exterior
        path = LineString(case["path"])
        # Both directed distances over the vertices; the caller densifies its outlines and
        # shapely's offset has a vertex at every step of its arcs.
        there = max(reference.distance(Point(q)) for q in case["path"])
        back = max(path.distance(Point(q)) for q in reference.coords)
        print(case["name"], max(there, back))


if __name__ == "__main__":
    main(sys.argv[1])
