#!/usr/bin/python3
"""Independent measure of the region thickness of outline polygons, for moved copies of shapes.

Input (argv[1]), one record a line:
  W <id> <ours> <tol> <n> x0 y0 ...            the narrowest width of one outline polygon
  D <id> <ours> <tol> <k> (<n> x0 y0 ...){k}   the largest inscribed diameter, outline then holes
Output (argv[2]): per record "OK <id> <ours> <ref>" or "BAD <id> <why>".

The width, by its definition and without a Voronoi sweep of ours: at every concave vertex of
the outline (the turn against the outline's orientation by more than 0.001 in the cross
product), the shortest chord whose midpoint lies inside, to a point other than its two
neighbours on each side whose diametral circle holds no other point (the two points' Voronoi
edge crosses the chord), or to another concave vertex with which it shares a Voronoi edge of
Qhull's that ends inside the outline's box at both ends; without any, the inscribed diameter.
The inscribed diameter: twice the largest distance to the outlines of Qhull's Voronoi vertices
inside the region.
"""
import sys

import numpy as np
from scipy.spatial import Voronoi
from shapely.geometry import Point, Polygon
from shapely.prepared import prep

CONCAVITY = 0.001


def inscribed(rings):
    poly = Polygon(rings[0], rings[1:])
    inside = prep(poly)
    boundary = poly.boundary
    sites = np.concatenate([np.array(r) for r in rings])
    best = 0.0
    for v in Voronoi(sites).vertices:
        p = Point(v)
        if inside.contains(p):
            best = max(best, boundary.distance(p))
    return 2 * best


def width(ring):
    pts = np.array(ring)
    n = len(pts)
    area = 0.5 * np.sum(pts[:, 0] * np.roll(pts[:, 1], -1) - np.roll(pts[:, 0], -1) * pts[:, 1])
    clockwise = area < 0
    poly = prep(Polygon(ring))
    best = None
    lo, hi = pts.min(axis=0) - 1e-4, pts.max(axis=0) + 1e-4
    vor = Voronoi(pts)
    closed = set()
    for (a, b), ridge in zip(vor.ridge_points, vor.ridge_vertices):
        if -1 in ridge:
            continue
        ends = vor.vertices[ridge]
        if np.all(ends >= lo) and np.all(ends <= hi):
            closed.add((min(a, b), max(a, b)))
    concave = []
    if n >= 6:
        for i in range(n):
            prev, v, nxt = pts[i - 1], pts[i], pts[(i + 1) % n]
            d = (nxt[0] - prev[0]) * (v[1] - prev[1]) - (nxt[1] - prev[1]) * (v[0] - prev[0])
            if d < -CONCAVITY if clockwise else d > CONCAVITY:
                concave.append(i)
    concave_set = set(concave)
    if concave:
        for i in concave:
            v = pts[i]
            near = {tuple(pts[(i + k) % n]) for k in (-2, -1, 1, 2)}
            mids = (pts + v) / 2
            radii = np.hypot(*(pts - v).T) / 2
            # Squared distances from every midpoint (row) to every point (column).
            dist = ((mids[:, None, :] - pts[None, :, :]) ** 2).sum(axis=2)
            for j in range(n):
                if j == i or tuple(pts[j]) in near or tuple(pts[j]) == tuple(v):
                    continue
                r2 = radii[j] ** 2
                others = np.delete(dist[j], [i, j])
                gabriel = not np.any(others <= r2 * (1 + 1e-12))
                if not gabriel and not (j in concave_set and (min(i, j), max(i, j)) in closed):
                    continue
                if not poly.contains(Point(mids[j])):
                    continue
                chord = 2 * radii[j]
                best = chord if best is None else min(best, chord)
    return best if best is not None else inscribed([ring])


def main():
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            kind, rid, ours, tol = w[0], w[1], float(w[2]), float(w[3])
            pos = 4
            rings = []
            count = int(w[pos]) if kind == "D" else 1
            pos += 1 if kind == "D" else 0
            for _ in range(count):
                n = int(w[pos])
                vals = [float(v) for v in w[pos + 1:pos + 1 + 2 * n]]
                rings.append(list(zip(vals[0::2], vals[1::2])))
                pos += 1 + 2 * n
            ref = width(rings[0]) if kind == "W" else inscribed(rings)
            if abs(ours - ref) > tol:
                verdicts.append("BAD %s ours %.9g, independent %.9g (tolerance %.3g)" % (rid, ours, ref, tol))
            else:
                verdicts.append("OK %s %.9g %.9g" % (rid, ours, ref))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
