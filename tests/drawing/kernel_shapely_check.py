#!/usr/bin/python3
"""Independent answers for the geometry kernel tests, computed with shapely.

Input (argv[1]), one record a line:
  D <id> ax1 ay1 ax2 ay2 bx1 by1 bx2 by2   distance between two segments
  R <id> <n> x0 y0 ...                     area of the minimum rotated rectangle
  C <id> <n> x0 y0 ... lx1 ly1 lx2 ly2     whether the outline covers the segment
Output (argv[2]): D <id> <distance> | R <id> <area> | C <id> yes|no
"""
import sys

from shapely.geometry import LineString, Polygon


def main():
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            kind, rid = parts[0], parts[1]
            if kind == "D":
                v = [float(x) for x in parts[2:10]]
                a = LineString([(v[0], v[1]), (v[2], v[3])])
                b = LineString([(v[4], v[5]), (v[6], v[7])])
                out.append("D %s %.12f" % (rid, a.distance(b)))
            elif kind == "R":
                n = int(parts[2])
                v = [float(x) for x in parts[3:3 + 2 * n]]
                poly = Polygon(list(zip(v[0::2], v[1::2])))
                out.append("R %s %.12f" % (rid, poly.minimum_rotated_rectangle.area))
            elif kind == "C":
                n = int(parts[2])
                v = [float(x) for x in parts[3:3 + 2 * n + 4]]
                poly = Polygon(list(zip(v[0:2 * n:2], v[1:2 * n:2])))
                seg = LineString([(v[2 * n], v[2 * n + 1]), (v[2 * n + 2], v[2 * n + 3])])
                out.append("C %s %s" % (rid, "yes" if poly.buffer(1e-6).contains(seg) else "no"))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
