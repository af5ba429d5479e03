#!/usr/bin/python3
"""Independent check of pocket clearing toolpaths with shapely.

Input (argv[1]), one record a line:
  C <id> <d> <s>                  a case: the tool's diameter and the allowance on the walls
  G <id> x0 y0 x1 y1              a straight of the pocket's outline
  A <id> cx cy r start sweep      an arc of the pocket's outline (radians, counter-clockwise)
  R <id> cx cy r                  a round island standing in the pocket
  W <id> n x0 y0 ...              a cutting move as n points along it
  E <id>                          the case is complete
Output (argv[2]): per case "OK <id>" or "BAD <id> <why>".

The tool is a disc of diameter d whose centre runs along the cutting moves.
- Gouging: every centre point lies inside the pocket at least d/2 + s from its wall and from
  every island (0.005 tolerance).
- Coverage: what such a disc can reach (the pocket shrunk by d/2 + s, without the islands grown
  by d/2 + s, then grown by d/2 again: the pocket's own corner cusps are out of reach) is cut
  but for less than 1 % of its area, and no uncut piece holds a disc of 0.1 d.
"""
import math
import sys

from shapely.geometry import LineString, Point
from shapely.ops import polygonize, unary_union

TOL = 0.005
SAGITTA = 1e-5
QUAD = 32


def arc_points(cx, cy, r, start, sweep):
    step = 2 * math.acos(1 - SAGITTA / r) if r > SAGITTA else sweep
    n = max(1, int(math.ceil(abs(sweep) / step)))
    return [(cx + r * math.cos(start + sweep * k / n), cy + r * math.sin(start + sweep * k / n)) for k in range(n + 1)]


def snapped(line):
    return [(round(x, 8), round(y, 8)) for x, y in line]


def pocket_of(lines):
    polygons = list(polygonize(unary_union([LineString(snapped(l)) for l in lines])))
    if not polygons:
        return None
    return max(polygons, key=lambda p: p.area)


def check(case):
    d, s = case["d"], case["s"]
    pocket = pocket_of(case["outline"])
    if pocket is None:
        return "the pocket does not close"
    wall = pocket.exterior
    islands = case["islands"]
    reach = d / 2 + s
    for points in case["work"]:
        for p in points:
            point = Point(p)
            if not pocket.contains(point):
                return "cutting point (%.5f, %.5f) of the move from (%.5f, %.5f) to (%.5f, %.5f) lies outside the pocket" % (
                    p + points[0] + points[-1])
            w = wall.distance(point)
            if w < reach - TOL:
                return "cutting point (%.5f, %.5f) lies %.5f from the wall" % (p[0], p[1], w)
            for cx, cy, r in islands:
                i = math.hypot(p[0] - cx, p[1] - cy) - r
                if i < reach - TOL:
                    return "cutting point (%.5f, %.5f) lies %.5f from the island at (%g, %g)" % (p[0], p[1], i, cx, cy)
    centres = pocket.buffer(-reach, resolution=QUAD)
    if islands:
        centres = centres.difference(unary_union([Point(cx, cy).buffer(r + reach, resolution=QUAD)
                                                  for cx, cy, r in islands]))
    reachable = centres.buffer(d / 2, resolution=QUAD)
    if reachable.is_empty:
        return None if not case["work"] else "the tool cuts where it cannot reach"
    swept = unary_union([LineString(points).buffer(d / 2, resolution=QUAD) if len(points) > 1
                         else Point(points[0]).buffer(d / 2, resolution=QUAD) for points in case["work"]])
    # The discs' polygons fall short of the true discs by their chords: a hair's grace.
    uncut = reachable.difference(swept.buffer(1e-3, resolution=QUAD))
    share = uncut.area / reachable.area
    if share >= 0.01:
        return "%.3f %% of the reachable area is left uncut" % (100 * share)
    core = uncut.buffer(-0.05 * d, resolution=QUAD)
    if not core.is_empty:
        c = core.representative_point()
        return "an uncut piece near (%.4f, %.4f) holds a disc of 0.1 d" % (c.x, c.y)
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
            case = cases.setdefault(name, {"outline": [], "work": [], "islands": []})
            if kind == "C":
                case["d"], case["s"] = values[0], values[1]
            elif kind == "G":
                case["outline"].append([(values[0], values[1]), (values[2], values[3])])
            elif kind == "A":
                case["outline"].append(arc_points(*values))
            elif kind == "R":
                case["islands"].append(tuple(values))
            elif kind == "W":
                n = int(values[0])
                case["work"].append([(values[1 + 2 * k], values[2 + 2 * k]) for k in range(n)])
            elif kind == "E":
                why = check(case)
                verdicts.append("OK %s" % name if why is None else "BAD %s %s" % (name, why))
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
