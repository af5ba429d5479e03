#!/usr/bin/python3
"""Independent check of polygon union, difference and mitred vertex offsets with shapely.

Input (argv[1]), records of lines:
  C <name>                 a pair, followed by
  A <n> x0 y0 ...          the first outline
  B <n> x0 y0 ...          the second outline
  U <n> x0 y0 ...          our union (one outline; holes bridged in)
  D <k>                    our difference: k pieces (0: nothing), each as
  P <n> x0 y0 ...          one piece (holes bridged in)
  X                        instead of D: our difference refused the pair (not checked)

  O <name>                 an offset, followed by
  d <distance>             positive inwards
  A <n> x0 y0 ...          the outline
  R <n> x0 y0 ...          our offset outline

Output (argv[2]): "ok <name>" per record that agrees, else a line saying what differs.
Areas agree within 1e-4 relative, the point sets within 1e-4 relative of the larger area
(symmetric difference), piece counts exactly; point order is not compared.
"""
import sys

from shapely.geometry import MultiPolygon, Polygon
from shapely.ops import unary_union


def points(parts):
    n = int(parts[1])
    vals = [float(v) for v in parts[2:2 + 2 * n]]
    return list(zip(vals[0::2], vals[1::2]))


def shoelace(pts):
    s = 0.0
    for i in range(len(pts)):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % len(pts)]
        s += x0 * y1 - x1 * y0
    return abs(s) / 2.0


def region(pts):
    # A bridged outline touches itself along its bridges; buffer(0) gives the area it bounds.
    return Polygon(pts).buffer(0)


def pieces(geometry):
    if geometry.is_empty:
        return []
    if isinstance(geometry, Polygon):
        return [geometry]
    if isinstance(geometry, MultiPolygon):
        return list(geometry.geoms)
    return [g for g in getattr(geometry, "geoms", []) if isinstance(g, Polygon) and g.area > 0]


def compare(name, what, ours, theirs, scale):
    tolerance = 1e-4 * max(scale, 1.0)
    if abs(ours.area - theirs.area) > tolerance:
        return "%s: %s area %.6f, shapely %.6f" % (name, what, ours.area, theirs.area)
    apart = ours.symmetric_difference(theirs).area
    if apart > tolerance:
        return "%s: %s differs from shapely's by an area of %.6f" % (name, what, apart)
    return None


def check_pair(rec):
    name = rec["name"]
    a, b = Polygon(rec["A"]), Polygon(rec["B"])
    scale = max(a.area, b.area)
    union = a.union(b)
    ours = region(rec["U"])
    if abs(shoelace(rec["U"]) - union.area) > 1e-4 * scale:
        return "%s: union outline encloses %.6f, shapely %.6f" % (name, shoelace(rec["U"]), union.area)
    problem = compare(name, "union", ours, union, scale)
    if problem:
        return problem
    if rec.get("refused"):
        return None
    diff = pieces(a.difference(b))
    diff = [p for p in diff if p.area > 1e-9]
    mine = rec["D"]
    if len(mine) != len(diff):
        return "%s: difference in %d pieces, shapely %d" % (name, len(mine), len(diff))
    for pts in mine:
        if abs(shoelace(pts) - region(pts).area) > 1e-4 * scale:
            return "%s: a difference piece overlaps itself" % name
    if mine:
        problem = compare(name, "difference", unary_union([region(p) for p in mine]), unary_union(diff), scale)
        if problem:
            return problem
    return None


def check_offset(rec):
    name = rec["name"]
    outline = Polygon(rec["A"])
    expected = outline.buffer(-rec["d"], join_style=2, mitre_limit=100.0)
    ours = Polygon(rec["R"])
    if not ours.is_valid:
        return "%s: offset outline is not simple" % name
    return compare(name, "offset", ours, expected, outline.area)


def main():
    records = []
    rec = None
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            tag = parts[0]
            if tag in ("C", "O"):
                rec = {"kind": tag, "name": line[2:].strip(), "D": []}
                records.append(rec)
            elif tag in ("A", "B", "U", "R"):
                rec[tag] = points(parts)
            elif tag == "P":
                rec["D"].append(points(parts))
            elif tag == "X":
                rec["refused"] = True
            elif tag == "d":
                rec["d"] = float(parts[1])
    out = []
    for rec in records:
        problem = check_pair(rec) if rec["kind"] == "C" else check_offset(rec)
        out.append(problem if problem else "ok " + rec["name"])
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
