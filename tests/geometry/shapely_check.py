#!/usr/bin/python3
"""Independent answers for the polygon tests, computed with shapely.

Input (argv[1]), one record a line:
  O <id> <n> x0 y0 ... x(n-1) y(n-1)   an outline
  P <id> <k> x y                       query point k against outline <id>
Output (argv[2]):
  A <id> <area>
  H <id> <hull area> <m> x0 y0 ...      convex hull vertices
  R <id> <area> <length> <width>        minimum rotated rectangle
  P <id> <k> in|out|edge                edge: within 1e-4 of the outline
"""
import sys

from shapely.geometry import Point, Polygon


def main():
    outlines = {}
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "O":
                oid, n = parts[1], int(parts[2])
                vals = [float(v) for v in parts[3:3 + 2 * n]]
                poly = Polygon(list(zip(vals[0::2], vals[1::2])))
                outlines[oid] = poly
                out.append("A %s %.12g" % (oid, poly.area))
                hull = poly.convex_hull
                coords = list(hull.exterior.coords)[:-1]
                out.append("H %s %.12g %d %s" % (oid, hull.area, len(coords),
                                                 " ".join("%.9g %.9g" % c for c in coords)))
                rect = poly.minimum_rotated_rectangle
                rc = list(rect.exterior.coords)
                sides = sorted([Point(rc[0]).distance(Point(rc[1])),
                                Point(rc[1]).distance(Point(rc[2]))])
                out.append("R %s %.12g %.12g %.12g" % (oid, rect.area, sides[1], sides[0]))
            elif parts[0] == "P":
                poly = outlines[parts[1]]
                pt = Point(float(parts[3]), float(parts[4]))
                if poly.exterior.distance(pt) <= 1e-4:
                    state = "edge"
                elif poly.contains(pt):
                    state = "in"
                else:
                    state = "out"
                out.append("P %s %s %s" % (parts[1], parts[2], state))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
