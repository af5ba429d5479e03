#!/usr/bin/python3
"""Independent check of the largest inscribed circle with shapely's polylabel.

Input (argv[1]), one record a line:
  R <id> <d> <cx> <cy> <h> <s> <k> (<n> x0 y0 ...){k}
      our diameter d and centre, the largest edge h of our outline polygons and the largest
      chord sagitta s of their arcs (0 without arcs), then k rings: the true outline finely
      sampled, then the holes.
Output (argv[2]): per record "OK <id> ..." or "BAD <id> <why>".

Our circles pass through outline points up to h apart, so near the true inscribed circle of
diameter D they miss or cross the outline by at most the sagitta h^2/(8r) of such a circle
(h^2/(2D) on the diameter), and arcs add twice their chord sagitta. polylabel itself stops
within its tolerance of the best radius (shapes with a flat optimum, such as a slot, take it
seconds to settle any finer).
"""
import sys

from shapely.geometry import Point, Polygon
from shapely.ops import polylabel

LABEL_TOLERANCE = 0.01


def check(rid, d, centre, h, s, rings):
    poly = Polygon(rings[0], rings[1:])
    if not poly.is_valid:
        return "BAD %s the shape is not a valid polygon" % rid
    label = polylabel(poly, tolerance=LABEL_TOLERANCE)
    ref = 2 * poly.boundary.distance(label)
    tol = h * h / (2 * ref) + 2 * s + 2 * LABEL_TOLERANCE + 1e-4
    if abs(d - ref) > tol:
        return "BAD %s diameter %.6f, polylabel %.6f (tolerance %.6f)" % (rid, d, ref, tol)
    c = Point(centre)
    if not poly.contains(c):
        return "BAD %s our centre %r lies outside" % (rid, centre)
    fits = 2 * poly.boundary.distance(c)
    if fits < d - tol:
        return "BAD %s our circle of %.6f about %r does not fit (room %.6f)" % (rid, d, centre, fits)
    return "OK %s %.6f %.6f %.6f" % (rid, d, ref, tol)


def main():
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] != "R":
                verdicts.append("BAD %s unknown record %s" % (w[1], w[0]))
                continue
            rid = w[1]
            d, cx, cy, h, s = (float(v) for v in w[2:7])
            k = int(w[7])
            pos = 8
            rings = []
            for _ in range(k):
                n = int(w[pos])
                vals = [float(v) for v in w[pos + 1:pos + 1 + 2 * n]]
                rings.append(list(zip(vals[0::2], vals[1::2])))
                pos += 1 + 2 * n
            verdicts.append(check(rid, d, (cx, cy), h, s, rings))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
