#!/usr/bin/python3
"""Independent check of the region analyzer's answers on plates with shapely.

Input (argv[1]), one record a line:
  P <plate> <k> (<n> x0 y0 ...){k}
      the plate's outlines finely sampled: the outer outline, then the holes (the rings are
      numbered 0 .. k-1 in this order).
  D <plate> <i> <j> <d> <ax> <ay> <bx> <by>
      our smallest distance between rings i and j, with its closest points (one on each ring,
      in either order).
  F <plate> <D> <none> <found> <lx> <ly>
      whether we found that no circle of diameter D fits in the material (none 1), and
      otherwise where one fits (found 1 and the place).
  A <plate> <i> <area> <tolerance> <m> (<r> <sweep>){m}
      the area of ring i converted into chords of the tolerance, and the arcs of the drawn ring
      (radius and sweep) whose chords cut or add area.
Output (argv[2]): per record "OK <plate> ..." or "BAD <plate> <why>".

Our arcs are exact; the sampled rings lie on the arcs up to a sagitta far below the tolerances
used here. A circle test is only meaningful away from the borderline: a diameter for which the
material eroded by 3 % more or less than D/2 gives another answer is reported as BAD, so that
the table keeps to clear cases.
"""
import math
import sys

from shapely.geometry import LinearRing, Point, Polygon

DISTANCE_TOLERANCE = 1e-3
PLACE_TOLERANCE = 1e-3
MARGIN = 0.03

plates = {}


def ring(plate, i):
    return LinearRing(plates[plate][i])


def material(plate):
    rings = plates[plate]
    return Polygon(rings[0], rings[1:])


def check_distance(plate, i, j, d, a, b):
    ref = ring(plate, i).distance(ring(plate, j))
    if abs(d - ref) > DISTANCE_TOLERANCE:
        return "BAD %s distance %d-%d %.6f, shapely %.6f" % (plate, i, j, d, ref)
    off = min(max(ring(plate, i).distance(Point(a)), ring(plate, j).distance(Point(b))),
              max(ring(plate, i).distance(Point(b)), ring(plate, j).distance(Point(a))))
    if off > DISTANCE_TOLERANCE:
        return "BAD %s closest points %r %r lie %.6f off the outlines" % (plate, a, b, off)
    if abs(math.dist(a, b) - d) > DISTANCE_TOLERANCE:
        return "BAD %s closest points %r %r are not %.6f apart" % (plate, a, b, d)
    return "OK %s distance %d-%d %.6f %.6f" % (plate, i, j, d, ref)


def check_fit(plate, diameter, none, found, place):
    poly = material(plate)
    if not poly.is_valid:
        return "BAD %s the plate is not a valid polygon" % plate
    tight = poly.buffer(-diameter / 2 * (1 + MARGIN), 256).is_empty
    loose = poly.buffer(-diameter / 2 * (1 - MARGIN), 256).is_empty
    if tight != loose:
        return "BAD %s D %.4f is a borderline case" % (plate, diameter)
    if none != tight:
        return "BAD %s D %.4f: we say %s, shapely %s" % (
            plate, diameter, "none fits" if none else "one fits", "none fits" if tight else "one fits")
    if not none:
        if not found:
            return "BAD %s D %.4f: a circle fits but no place was found" % (plate, diameter)
        p = Point(place)
        room = poly.boundary.distance(p)
        if not poly.covers(p) or room < diameter / 2 - PLACE_TOLERANCE:
            return "BAD %s D %.4f: no circle fits about %r (room %.6f)" % (plate, diameter, place, room)
    return "OK %s fit %.4f %d" % (plate, diameter, none)


def check_area(plate, i, area, tolerance, arcs):
    drawn = Polygon(plates[plate][i]).area
    # Each arc's chords of equal angle leave out (or take in) a segment of the circle each.
    bound = 0.0
    for r, sweep in arcs:
        n = math.ceil(r * sweep / tolerance)
        theta = sweep / n
        bound += n * r * r / 2 * (theta - math.sin(theta))
    # The sampled ring itself misses a sliver of each arc too.
    slack = 1e-6 * max(drawn, 1.0) + sum(r * r * sweep * 1e-5 for r, sweep in arcs)
    if abs(area - drawn) > bound + slack:
        return "BAD %s ring %d area %.6f, drawn %.6f, chord error at most %.6f" % (plate, i, area, drawn, bound)
    return "OK %s area %d %.6f %.6f %.6f" % (plate, i, area, drawn, bound)


def main():
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            kind, plate = w[0], w[1]
            if kind == "P":
                k = int(w[2])
                pos = 3
                rings = []
                for _ in range(k):
                    n = int(w[pos])
                    vals = [float(v) for v in w[pos + 1:pos + 1 + 2 * n]]
                    rings.append(list(zip(vals[0::2], vals[1::2])))
                    pos += 1 + 2 * n
                plates[plate] = rings
            elif kind == "D":
                i, j = int(w[2]), int(w[3])
                d, ax, ay, bx, by = (float(v) for v in w[4:9])
                verdicts.append(check_distance(plate, i, j, d, (ax, ay), (bx, by)))
            elif kind == "F":
                verdicts.append(check_fit(plate, float(w[2]), w[3] == "1", w[4] == "1", (float(w[5]), float(w[6]))))
            elif kind == "A":
                i = int(w[2])
                area, tolerance = float(w[3]), float(w[4])
                m = int(w[5])
                vals = [float(v) for v in w[6:6 + 2 * m]]
                verdicts.append(check_area(plate, i, area, tolerance, list(zip(vals[0::2], vals[1::2]))))
            else:
                verdicts.append("BAD %s unknown record %s" % (plate, kind))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
