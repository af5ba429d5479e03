#!/usr/bin/python3
"""Independent check of mill toolpaths with shapely.

Input (argv[1]), one record a line:
  S <id> <offset> <inside>        a wall toolpath case: the tool centre runs at offset from the
                                  wall, inside the region (1) or outside it (0)
  G <id> x0 y0 x1 y1              a straight of the wall's region
  A <id> cx cy r start sweep      an arc of the wall's region (radians, counter-clockwise)
  W <id> n x0 y0 ...              a cutting move as n points along it
  V <id> x0 y0 x1 y1              a slew move's two ends
  F <id> xmin ymin xmax ymax d    a face case: the box and the tool diameter
  P <id> x0 y0 x1 y1              a cutting move of the face toolpath
  E <id>                          the case is complete
Output (argv[2]): per case "OK <id>" or "BAD <id> <why>".

Walls: the region's outline is made from its straights and arcs (arcs in chords of sagitta
1e-6); every point of a cutting move must lie at the offset from that outline within 0.005, and
every slew move must start and end in the air: outside the stock (the region for an outer
wall, everything but the region for an inner one), at least the offset minus 0.005 from it.
Faces: every point of a grid over the box must lie within half the tool's diameter of a cutting
move: the tool's discs along the passes cover the face.
"""
import math
import sys

from shapely.geometry import LineString, MultiLineString, Point
from shapely.ops import polygonize, unary_union

TOL = 0.005
SAGITTA = 1e-6


def arc_points(cx, cy, r, start, sweep):
    step = 2 * math.acos(1 - SAGITTA / r) if r > SAGITTA else sweep
    n = max(1, int(math.ceil(sweep / step)))
    return [(cx + r * math.cos(start + sweep * k / n), cy + r * math.sin(start + sweep * k / n)) for k in range(n + 1)]


def snapped(line):
    # Ends computed apart (an arc's by its angles, a straight's by its points) meet only to the
    # last bits: on a grid of 1e-8 they meet.
    return [(round(x, 8), round(y, 8)) for x, y in line]


def region_of(lines):
    polygons = list(polygonize(unary_union([LineString(snapped(l)) for l in lines])))
    if not polygons:
        return None
    return max(polygons, key=lambda p: p.area)


def check_wall(case):
    offset, inside = case["offset"], case["inside"]
    region = region_of(case["outline"])
    if region is None:
        return "the region does not close"
    boundary = region.exterior
    for points in case["work"]:
        for p in points:
            d = boundary.distance(Point(p))
            if abs(d - offset) > TOL:
                return "cutting point (%.6f, %.6f) lies %.6f from the wall" % (p[0], p[1], d)
    for a, b in case["slew"]:
        for p in (a, b):
            point = Point(p)
            in_stock = (not region.contains(point)) if inside else region.contains(point)
            d = boundary.distance(point)
            if in_stock or d < offset - TOL:
                return "slew end (%.6f, %.6f) lies in the stock (%.6f from the wall)" % (p[0], p[1], d)
    return None


def check_face(case):
    xmin, ymin, xmax, ymax, d = case["box"]
    passes = MultiLineString(case["passes"])
    n = 80
    for i in range(n + 1):
        for j in range(n + 1):
            p = Point(xmin + (xmax - xmin) * i / n, ymin + (ymax - ymin) * j / n)
            if passes.distance(p) > d / 2 + 1e-6:
                return "(%.4f, %.4f) lies %.6f from every pass" % (p.x, p.y, passes.distance(p))
    return None


def main():
    cases = {}
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            kind, name, values = parts[0], parts[1], [float(v) for v in parts[2:]]
            case = cases.setdefault(name, {"outline": [], "work": [], "slew": [], "passes": []})
            if kind == "S":
                case["offset"], case["inside"] = values[0], values[1] != 0
            elif kind == "G":
                case["outline"].append([(values[0], values[1]), (values[2], values[3])])
            elif kind == "A":
                case["outline"].append(arc_points(*values))
            elif kind == "W":
                n = int(values[0])
                case["work"].append([(values[1 + 2 * k], values[2 + 2 * k]) for k in range(n)])
            elif kind == "V":
                case["slew"].append(((values[0], values[1]), (values[2], values[3])))
            elif kind == "F":
                case["box"] = values
            elif kind == "P":
                case["passes"].append([(values[0], values[1]), (values[2], values[3])])
            elif kind == "E":
                why = check_face(case) if "box" in case else check_wall(case)
                verdicts.append("OK %s" % name if why is None else "BAD %s %s" % (name, why))
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
