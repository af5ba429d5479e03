#!/usr/bin/python3
"""Independent check of the line topology verdicts with shapely.

Input (argv[1]), one record a line:
  L <id> <n> x0 y0 ...                   a chain of straights through n points
  SIMPLE <id> <line> <ours> [x y]        ours 1: the line crosses itself, at (x, y)
  CROSS <id> <a> <b> <ours> [x y]        ours 1: the lines cross, at (x, y)
  CONTAINS <id> <outer> <inner> <ours>   ours 1: the closed outer line holds the inner one
  EQUALS <id> <a> <b> <ours>             ours 1: the two lines cover each other
  NEAR <id> x0 y0 x1 y1 <tol> <ours>     ours 1: the two points are one within tol
Output (argv[2]): "OK <id>" or "BAD <id> <why>" per record but L.
"""
import sys

from shapely.geometry import LineString, Point, Polygon

TOL = 1e-6


def main():
    lines = {}
    out = []
    with open(sys.argv[1]) as f:
        records = [r.split() for r in f if r.strip()]
    for r in records:
        kind, rid = r[0], r[1]
        if kind == "L":
            n = int(r[2])
            vals = [float(v) for v in r[3:3 + 2 * n]]
            lines[rid] = LineString(list(zip(vals[0::2], vals[1::2])))
            continue
        why = None
        if kind == "SIMPLE":
            line, ours = lines[r[2]], r[3] == "1"
            theirs = not line.is_simple
            if theirs != ours:
                why = "simple %s" % (not theirs)
            elif ours and Point(float(r[4]), float(r[5])).distance(line) > TOL:
                why = "point off the line"
        elif kind == "CROSS":
            a, b, ours = lines[r[2]], lines[r[3]], r[4] == "1"
            theirs = a.crosses(b)
            if theirs != ours:
                why = "crosses %s" % theirs
            elif ours and Point(float(r[5]), float(r[6])).distance(a.intersection(b)) > TOL:
                why = "point not a crossing"
        elif kind == "CONTAINS":
            outer, inner, ours = Polygon(lines[r[2]].coords), Polygon(lines[r[3]].coords), r[4] == "1"
            if outer.contains(inner) != ours:
                why = "contains %s" % (not ours)
        elif kind == "EQUALS":
            a, b, ours = lines[r[2]], lines[r[3]], r[4] == "1"
            if a.equals(b) != ours:
                why = "equals %s" % (not ours)
        elif kind == "NEAR":
            p, q = Point(float(r[2]), float(r[3])), Point(float(r[4]), float(r[5]))
            ours = r[7] == "1"
            if (p.distance(q) <= float(r[6])) != ours:
                why = "distance %g" % p.distance(q)
        else:
            why = "unknown record"
        out.append("OK %s" % rid if why is None else "BAD %s %s" % (rid, why))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
