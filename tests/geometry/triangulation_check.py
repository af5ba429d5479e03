#!/usr/bin/python3
"""Independent check of polygon triangulations with shapely.

Input (argv[1]), one record a line:
  O <id> <n> x0 y0 ... x(n-1) y(n-1)         the outline
  T <id> <m> a0 b0 c0 ... a(m-1) b(m-1) c(m-1)  its triangles as point indices
Output (argv[2]), one line per outline:
  <id> <outline area> <sum of triangle areas> <area of union xor outline> <clockwise triangles>
"""
import sys

from shapely.geometry import Polygon
from shapely.ops import unary_union


def signed_area(p, q, r):
    return ((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2.0


def main():
    outlines = {}
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "O":
                n = int(parts[2])
                vals = [float(v) for v in parts[3:3 + 2 * n]]
                outlines[parts[1]] = list(zip(vals[0::2], vals[1::2]))
            elif parts[0] == "T":
                pts = outlines[parts[1]]
                m = int(parts[2])
                idx = [int(v) for v in parts[3:3 + 3 * m]]
                tris = [(pts[idx[3 * k]], pts[idx[3 * k + 1]], pts[idx[3 * k + 2]]) for k in range(m)]
                outline = Polygon(pts).buffer(0)
                total = sum(abs(signed_area(*t)) for t in tris)
                union = unary_union([Polygon(t) for t in tris if abs(signed_area(*t)) > 1e-12])
                diff = union.symmetric_difference(outline).area
                clockwise = sum(1 for t in tris if signed_area(*t) < 0)
                out.append("%s %.12g %.12g %.12g %d" % (parts[1], outline.area, total, diff, clockwise))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
