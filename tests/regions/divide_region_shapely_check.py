#!/usr/bin/python3
"""Independent check of the division of regions along a line with shapely.

Input (argv[1]), one record a line, each case starting with its C record:
  C <id> <n> x0 y0 ...           the outline of a region
  H <id> <n> x0 y0 ...           a hole of it (any number)
  L <id> x0 y0 x1 y1             the dividing line, from its start to its end
  R <id> <m> x0 y0 x1 y1 ...     one of our groups right of the line: its m straights
  G <id> <m> x0 y0 x1 y1 ...     one of our groups left of it
Output (argv[2]): per case "OK <id>" or "BAD <id> <why>". The polygon with its holes is split by
the line (shapely.ops.split); the pieces on each side (by a point inside them) are compared with
our groups of that side: as many pieces as groups, and equal areas within 1e-6 relative. Each
of our groups must make exactly one closed polygon of all its straights.
"""
import sys

from shapely.geometry import LineString, Polygon
from shapely.ops import polygonize_full, split

REL = 1e-6
SNAP = 1e-9


def points(vals):
    return list(zip(vals[0::2], vals[1::2]))


def side(line, p):
    (x0, y0), (x1, y1) = line
    cross = (x1 - x0) * (p[1] - y0) - (y1 - y0) * (p[0] - x0)
    return "R" if cross < 0 else "L"


def snapped(segments):
    """Ends closer than SNAP become one point: turning the view there and back moves new
    straights by rounding errors, while the lines it did not cut keep their exact ends."""
    kept = []

    def snap(p):
        for q in kept:
            if abs(p[0] - q[0]) <= SNAP and abs(p[1] - q[1]) <= SNAP:
                return q
        kept.append(p)
        return p

    return [(snap(a), snap(b)) for a, b in segments]


def our_area(cid, segments):
    lines = [LineString([a, b]) for a, b in snapped(segments)]
    polys, dangles, cuts, invalid = polygonize_full(lines)
    if len(polys.geoms) != 1 or not dangles.is_empty or not cuts.is_empty or not invalid.is_empty:
        raise ValueError("a group of %d straights makes %d polygons (dangles %s, cuts %s)"
                         % (len(segments), len(polys.geoms), not dangles.is_empty, not cuts.is_empty))
    return polys.geoms[0].area


def check(case):
    cid = case["id"]
    polygon = Polygon(case["outline"], case["holes"])
    if not polygon.is_valid:
        return "BAD %s the test polygon is not valid" % cid
    line = case["line"]
    pieces = {"R": [], "L": []}
    for piece in split(polygon, LineString(line)).geoms:
        pieces[side(line, piece.representative_point().coords[0])].append(piece.area)
    for s in "RL":
        try:
            ours = [our_area(cid, g) for g in case[s]]
        except ValueError as e:
            return "BAD %s %s side: %s" % (cid, s, e)
        if len(ours) != len(pieces[s]):
            return "BAD %s %s side: %d groups, shapely has %d pieces" % (cid, s, len(ours), len(pieces[s]))
        theirs = sum(pieces[s])
        if abs(sum(ours) - theirs) > REL * max(1.0, theirs):
            return "BAD %s %s side: area %.12g, shapely %.12g" % (cid, s, sum(ours), theirs)
    return "OK " + cid


def main():
    cases = []
    with open(sys.argv[1]) as f:
        for row in f:
            w = row.split()
            if not w:
                continue
            kind, cid = w[0], w[1]
            if kind == "C":
                n = int(w[2])
                cases.append({"id": cid, "outline": points([float(v) for v in w[3:3 + 2 * n]]),
                              "holes": [], "R": [], "L": []})
                continue
            case = cases[-1]
            if kind == "H":
                n = int(w[2])
                case["holes"].append(points([float(v) for v in w[3:3 + 2 * n]]))
            elif kind == "L":
                case["line"] = points([float(v) for v in w[2:6]])
            elif kind in ("R", "G"):
                m = int(w[2])
                vals = [float(v) for v in w[3:3 + 4 * m]]
                segments = [((vals[4 * i], vals[4 * i + 1]), (vals[4 * i + 2], vals[4 * i + 3])) for i in range(m)]
                case["R" if kind == "R" else "L"].append(segments)
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(check(c) for c in cases) + "\n")


if __name__ == "__main__":
    main()
