#!/usr/bin/python3
"""Independent check of region point tests, outline crossings and chain closing with shapely.

Input (argv[1]), one record a line:
  P <id> <n> x0 y0 ...                  a polygon outline
  C <id> <poly> <x> <y> <inside>        our point-in-region answer (1 or 0)
  I <id> <polyA> <polyB> <m> x0 y0 ...  the m distinct crossings we found of the two outlines
  O <id> <poly> <closed> <m> x0 y0 ...  whether the outline's edges closed, and the travel start
                                        of every primitive of the chain we made of them
Output (argv[2]): per record but P, "OK <id>", "SKIP <id> <why>" when a polygon is not a
simple one, or "BAD <id> <why>".
"""
import sys

from shapely.geometry import LinearRing, Point, Polygon

TOL = 0.001


def points(vals):
    return list(zip(vals[0::2], vals[1::2]))


def parts(geom):
    if geom.is_empty:
        return []
    if hasattr(geom, "geoms"):
        out = []
        for g in geom.geoms:
            out.extend(parts(g))
        return out
    return [geom]


def near_any(p, ours):
    return any(abs(p[0] - q[0]) <= TOL and abs(p[1] - q[1]) <= TOL for q in ours)


def check_crossings(rid, a, b, ours):
    inter = a.boundary.intersection(b.boundary)
    for q in ours:
        if inter.is_empty or inter.distance(Point(q)) > TOL:
            return "BAD %s our crossing %r is not on both outlines" % (rid, q)
    for g in parts(inter):
        if g.geom_type == "Point":
            ends = [(g.x, g.y)]
        else:
            ends = [g.coords[0], g.coords[-1]]
        for e in ends:
            if not near_any(e, ours):
                return "BAD %s shapely's crossing %r is missing" % (rid, e)
    return "OK " + rid


def check_chain(rid, poly, closed, ours):
    if not closed:
        return "BAD %s the outline did not close" % rid
    if len(ours) < 3:
        return "BAD %s only %d primitives" % (rid, len(ours))
    ring = LinearRing(ours)
    if not ring.is_ccw:
        return "BAD %s the chain runs clockwise" % rid
    diff = Polygon(ours).symmetric_difference(poly).area
    if diff > 1e-9:
        return "BAD %s the chain's outline differs by area %g" % (rid, diff)
    coords = list(poly.exterior.coords)[:-1]
    low_left = min(coords, key=lambda c: (c[0], c[1]))
    if abs(ours[0][0] - low_left[0]) > 1e-9 or abs(ours[0][1] - low_left[1]) > 1e-9:
        return "BAD %s the chain starts at %r, not at %r" % (rid, ours[0], low_left)
    return "OK " + rid


def main():
    polys = {}
    simple = {}
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            kind, rid = w[0], w[1]
            if kind == "P":
                n = int(w[2])
                pts = points([float(v) for v in w[3:3 + 2 * n]])
                poly = Polygon(pts)
                polys[rid] = poly
                simple[rid] = poly.is_valid and poly.area > 0 and LinearRing(pts).is_simple
            elif kind == "C":
                pid, x, y, ours = w[2], float(w[3]), float(w[4]), w[5] == "1"
                if not simple[pid]:
                    verdicts.append("SKIP %s polygon %s is not simple" % (rid, pid))
                    continue
                ref = polys[pid].covers(Point(x, y))
                if ref == ours:
                    verdicts.append("OK " + rid)
                else:
                    verdicts.append("BAD %s (%g, %g) inside: ours %d, shapely %d" % (rid, x, y, ours, ref))
            elif kind == "I":
                pa, pb, m = w[2], w[3], int(w[4])
                if not (simple[pa] and simple[pb]):
                    verdicts.append("SKIP %s a polygon is not simple" % rid)
                    continue
                ours = points([float(v) for v in w[5:5 + 2 * m]])
                verdicts.append(check_crossings(rid, polys[pa], polys[pb], ours))
            elif kind == "O":
                pid, closed, m = w[2], w[3] == "1", int(w[4])
                if not simple[pid]:
                    verdicts.append("SKIP %s polygon %s is not simple" % (rid, pid))
                    continue
                ours = points([float(v) for v in w[5:5 + 2 * m]])
                verdicts.append(check_chain(rid, polys[pid], closed, ours))
            else:
                verdicts.append("BAD %s unknown record %s" % (rid, kind))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
