#!/usr/bin/python3
"""Independent check of region offsets in bulk with shapely's round buffer.

Input (argv[1]), one record a line:
  P <name> <n> x0 y0 ...                a closed outline, as a polygon of its points
  B <id> <source> <d> <k> <loop>...     our k loops of the source offset by d (positive:
                                        outwards)
Output (argv[2]): per B record, "OK <id>" or "BAD <id> <why>".

The outlines come with their arcs cut into chords of sagitta 1e-4 (SAGITTA); shapely's round
joins get 256 segments a quarter turn. Our loops must be as many as shapely's parts (slivers of no area apart on both sides), simple and
counter-clockwise; sampled points of our outlines must lie at the offset distance from the
source's outline (within NEAR), and sampled points of shapely's that lie at the distance must lie
near ours; the areas must agree within 1.5 sagittas times the outline's length (the source's chords lie up to a
sagitta inside its arcs, and both sides are chorded).

Where the areas differ by more, each piece of the difference is judged by the rule that
defines an offset: a point belongs to the offset by d > 0 when it lies in the source or within d
of its outline, to the offset by d < 0 when it lies in the source at least |d| from its outline.
A piece on which shapely's buffer breaks that rule (GEOS simplifies its input: a shallow notch
may be bridged by a straight farther than d from the outline) is shapely's error, not ours.
"""
import sys

from shapely.geometry import MultiLineString, MultiPolygon, Point, Polygon
from shapely.ops import polylabel

QUAD_SEGS = 256
SAGITTA = 1e-4
NEAR = 0.01
SAMPLES = 40


def parts(geom):
    if geom.is_empty:
        return []
    if hasattr(geom, "geoms"):
        out = []
        for g in geom.geoms:
            out.extend(parts(g))
        return out
    return [geom]


def signed_area(coords):
    s = 0.0
    for (x0, y0), (x1, y1) in zip(coords, coords[1:]):
        s += x0 * y1 - x1 * y0
    return s / 2


def sample(coords, count):
    step = max(1, len(coords) // count)
    return coords[::step]


def far_point(points, line, outline, d):
    """The first point farther than NEAR from the line, or None. A point that is not itself
    |d| from the source's outline is no point of the offset's outline (GEOS simplified its
    input there): the areas judge that stretch."""
    for p in points:
        if line.distance(Point(p)) > NEAR and abs(outline.distance(Point(p)) - abs(d)) <= NEAR:
            return p
    return None


def off_distance(points, outline, d):
    """The first point whose distance from the outline differs from |d| by more than NEAR."""
    for p in points:
        if abs(outline.distance(Point(p)) - abs(d)) > NEAR:
            return p
    return None


def in_offset(source, d, p, margin):
    """Whether the point belongs to the offset by d: 1 yes, 0 no, None within the margin."""
    inside = source.contains(p)
    gap = source.exterior.distance(p)
    if d > 0:
        if inside:
            return 1
        return 1 if gap < d - margin else 0 if gap > d + margin else None
    if not inside:
        return 0 if gap > margin else None
    return 1 if gap > -d + margin else 0 if gap < -d - margin else None


def inner_point(piece):
    """The point of the piece farthest inside it (its pole of inaccessibility)."""
    try:
        # Found to a thousandth of the piece's size (finer costs much on large pieces).
        x0, y0, x1, y1 = piece.bounds
        return polylabel(piece, tolerance=max(1e-6, 1e-3 * min(x1 - x0, y1 - y0)))
    except Exception:
        return piece.representative_point()


def our_error_area(source, d, ours, ref, allowed):
    """The area of the pieces where our loops and shapely's parts differ, less the pieces on
    which the offset's rule sides with us. Judged from the largest piece down, and only while
    the pieces left could still take it past `allowed` (the chorded round joins leave thousands
    of slivers along the outline, each far below it)."""
    pieces = []
    for piece, ours_holds in ((ours.difference(ref), 1), (ref.difference(ours), 0)):
        pieces.extend((g, ours_holds) for g in parts(piece) if g.area > 1e-9)
    pieces.sort(key=lambda item: -item[0].area)
    left = sum(g.area for g, _ in pieces)
    area = 0.0
    for g, ours_holds in pieces:
        if area + left <= allowed:
            break
        left -= g.area
        # Judged at the piece's most inner point: a thin piece along an outline would be
        # judged within the margin anywhere else.
        truth = in_offset(source, d, inner_point(g), 1e-3)
        if truth != ours_holds:
            area += g.area
    return area


def check(rid, source, d, loops):
    ref = [p for p in parts(source.buffer(d, resolution=QUAD_SEGS, join_style=1)) if p.area > 1e-9]
    # Loops of no area (slivers within the tolerances) count on neither side.
    loops = [p for p in loops if p.area > 1e-9]
    if len(ref) != len(loops):
        return "BAD %s %d loops, shapely has %d parts" % (rid, len(loops), len(ref))
    if not loops:
        return "OK " + rid
    for loop in loops:
        if not loop.is_valid:
            return "BAD %s a loop is not a simple polygon" % rid
        if signed_area(list(loop.exterior.coords)) <= 0:
            return "BAD %s a loop runs clockwise" % rid
    for loop in loops:
        p = off_distance(sample(list(loop.exterior.coords), SAMPLES), source.exterior, d)
        if p is not None:
            return "BAD %s our point (%.6f, %.6f) is not %g from the source" % (rid, p[0], p[1], abs(d))
    ours_line = MultiLineString([list(p.exterior.coords) for p in loops])
    for part in ref:
        p = far_point(sample(list(part.exterior.coords), SAMPLES), ours_line, source.exterior, d)
        if p is not None:
            return "BAD %s shapely's point (%.6f, %.6f) lies off our outline" % (rid, p[0], p[1])
    ours_area = sum(p.area for p in loops)
    ref_area = sum(Polygon(p.exterior).area for p in ref)
    length = sum(p.exterior.length for p in ref)
    tolerance = 1.5 * SAGITTA * length + 1e-6
    if abs(ours_area - ref_area) > tolerance:
        ours_union = loops[0] if len(loops) == 1 else MultiPolygon(loops)
        ref_union = ref[0] if len(ref) == 1 else MultiPolygon(ref)
        wrong = our_error_area(source, d, ours_union, ref_union, tolerance)
        if wrong > tolerance:
            return "BAD %s area %.6f, shapely %.6f (%.6f of it ours to answer for)" % (rid, ours_area, ref_area, wrong)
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
                # A loop of two points (a sliver of two short pieces) has no area.
                polys[rid] = Polygon(list(zip(vals[0::2], vals[1::2]))) if n >= 3 else Polygon()
            elif kind == "B":
                source, d, k = polys[w[2]], float(w[3]), int(w[4])
                verdicts.append(check(rid, source, d, [polys.pop(n) for n in w[5:5 + k]]))
            else:
                verdicts.append("BAD %s unknown record %s" % (rid, kind))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
