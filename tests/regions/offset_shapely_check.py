#!/usr/bin/python3
"""Independent check of region offsets and outline distances with shapely.

Input (argv[1]), one record a line:
  P <name> <n> x0 y0 ...                a closed outline, as a polygon of its points
  B <id> <source> <d> <k> <loop>...     our k loops of the source offset by d (positive:
                                        outwards)
  D <id> <a> <b> <d> x1 y1 x2 y2        our smallest distance between the outlines a and b,
                                        with our closest pair of points
Output (argv[2]): per record but P, "OK <id>" or "BAD <id> <why>".

The outlines come with their arcs cut into chords of sagitta 1e-4; shapely's round joins (join_style 1) get
256 segments a quarter turn, so the areas agree within the outline's length times 1e-4.
"""
import sys

from shapely.geometry import LineString, MultiLineString, Point, Polygon
from shapely.ops import nearest_points

QUAD_SEGS = 256
HAUSDORFF = 0.01
DISTANCE_TOL = 1e-3


def parts(geom):
    if geom.is_empty:
        return []
    if hasattr(geom, "geoms"):
        out = []
        for g in geom.geoms:
            out.extend(parts(g))
        return out
    return [geom]


def check_buffer(rid, source, d, loops):
    ref = [p for p in parts(source.buffer(d, resolution=QUAD_SEGS, join_style=1)) if p.area > 1e-9]
    if len(ref) != len(loops):
        return "BAD %s %d loops, shapely has %d parts" % (rid, len(loops), len(ref))
    if not loops:
        return "OK " + rid
    for loop in loops:
        if not loop.is_valid:
            return "BAD %s a loop is not a simple polygon" % rid
        if not loop.exterior.is_ccw:
            return "BAD %s a loop runs clockwise" % rid
    ours_area = sum(p.area for p in loops)
    ref_area = sum(Polygon(p.exterior).area for p in ref)
    length = sum(p.exterior.length for p in ref)
    if abs(ours_area - ref_area) > length * 1e-4 + 1e-6:
        return "BAD %s area %.6f, shapely %.6f" % (rid, ours_area, ref_area)
    ours_line = MultiLineString([list(p.exterior.coords) for p in loops])
    ref_line = MultiLineString([list(p.exterior.coords) for p in ref])
    h = ours_line.hausdorff_distance(ref_line)
    if h > HAUSDORFF:
        return "BAD %s outlines %.5f apart (Hausdorff)" % (rid, h)
    return "OK " + rid


def check_distance(rid, a, b, d, p1, p2):
    la, lb = a.exterior, b.exterior
    ref = la.distance(lb)
    if abs(ref - d) > DISTANCE_TOL:
        return "BAD %s distance %.6f, shapely %.6f" % (rid, d, ref)
    near = nearest_points(la, lb)
    if abs(near[0].distance(near[1]) - d) > DISTANCE_TOL:
        return "BAD %s shapely's nearest points are not %.6f apart" % (rid, d)
    if d > 0:
        q1, q2 = Point(p1), Point(p2)
        if abs(q1.distance(q2) - d) > DISTANCE_TOL:
            return "BAD %s our pair is %.6f apart, not %.6f" % (rid, q1.distance(q2), d)
        on = lambda q, line: line.distance(q) <= DISTANCE_TOL
        if not ((on(q1, la) and on(q2, lb)) or (on(q1, lb) and on(q2, la))):
            return "BAD %s our pair %r, %r is not one point on each outline" % (rid, p1, p2)
    return "OK " + rid


def main():
    polys = {}
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            kind, rid = w[0], w[1]
            if kind == "P":
                n = int(w[2])
                vals = [float(v) for v in w[3:3 + 2 * n]]
                polys[rid] = Polygon(list(zip(vals[0::2], vals[1::2])))
            elif kind == "B":
                source, d, k = polys[w[2]], float(w[3]), int(w[4])
                verdicts.append(check_buffer(rid, source, d, [polys[n] for n in w[5:5 + k]]))
            elif kind == "D":
                a, b, d = polys[w[2]], polys[w[3]], float(w[4])
                p1 = (float(w[5]), float(w[6]))
                p2 = (float(w[7]), float(w[8]))
                verdicts.append(check_distance(rid, a, b, d, p1, p2))
            else:
                verdicts.append("BAD %s unknown record %s" % (rid, kind))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
