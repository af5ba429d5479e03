#!/usr/bin/python3
"""Independent check of contour offsets and line chains with shapely.

Input (argv[1]), one record a line:
  O <id> <d> <n> x0 y0 ... <ok> <m> ox0 oy0 ...
      a counter-clockwise polygon, the offset distance, and our answer: ok 1 with the m
      offset vertices, or ok 0 for "no region" (also right when the offset falls apart into
      several regions)
  C <id> <closed> <open> <n> ax ay bx by ...
      n segments and how many closed and open chains we found
  S <id> <a> <n> x0 y0 ... <m> ox0 oy0 ...
      a tool path of n points without corners (single or collinear segments), the half width,
      and the m vertices of the strip outline we built
Output (argv[2]): "OK <id>" or "BAD <id> <why>" per record.
"""
import sys

from shapely.geometry import LineString, MultiLineString, Polygon
from shapely.ops import linemerge, polygonize


def floats(parts, k, n):
    return [float(v) for v in parts[k:k + n]], k + n


def check_offset(parts):
    oid, d, n = parts[1], float(parts[2]), int(parts[3])
    vals, k = floats(parts, 4, 2 * n)
    ok, m = int(parts[k]), int(parts[k + 1])
    ours, _ = floats(parts, k + 2, 2 * m)
    poly = Polygon(list(zip(vals[0::2], vals[1::2])))
    ref = poly.buffer(d, join_style=2, mitre_limit=1e6)
    if not ok:
        if ref.is_empty or ref.area < 1e-9 or ref.geom_type == "MultiPolygon":
            return "OK " + oid
        return "BAD %s shapely has area %g" % (oid, ref.area)
    if ref.is_empty:
        return "BAD %s shapely has no region" % oid
    mine = Polygon(list(zip(ours[0::2], ours[1::2])))
    if not mine.is_valid:
        return "BAD %s our offset is not a simple polygon" % oid
    diff = mine.symmetric_difference(ref).area
    if diff > 1e-6 * max(1.0, ref.area):
        return "BAD %s differs by area %g" % (oid, diff)
    return "OK " + oid


def check_chains(parts):
    oid, closed, opened, n = parts[1], int(parts[2]), int(parts[3]), int(parts[4])
    vals, _ = floats(parts, 5, 4 * n)
    segs = [LineString([(round(vals[i], 4), round(vals[i + 1], 4)),
                        (round(vals[i + 2], 4), round(vals[i + 3], 4))])
            for i in range(0, 4 * n, 4)]
    rings = list(polygonize(segs))
    merged = linemerge(MultiLineString(segs))
    lines = list(merged.geoms) if hasattr(merged, "geoms") else [merged]
    ring_lines = [l for l in lines if l.is_ring]
    open_lines = [l for l in lines if not l.is_ring]
    if len(rings) != closed:
        return "BAD %s closed %d, shapely %d" % (oid, closed, len(rings))
    if len(open_lines) != opened:
        return "BAD %s open %d, shapely %d" % (oid, opened, len(open_lines))
    return "OK " + oid


def check_strip(parts):
    oid, a, n = parts[1], float(parts[2]), int(parts[3])
    vals, k = floats(parts, 4, 2 * n)
    m = int(parts[k])
    ours, _ = floats(parts, k + 1, 2 * m)
    ref = LineString(list(zip(vals[0::2], vals[1::2]))).buffer(a, cap_style=2, join_style=2)
    mine = Polygon(list(zip(ours[0::2], ours[1::2])))
    if not mine.is_valid:
        return "BAD %s our strip is not a simple polygon" % oid
    diff = mine.symmetric_difference(ref).area
    if diff > 1e-6 * max(1.0, ref.area):
        return "BAD %s differs by area %g" % (oid, diff)
    return "OK " + oid


def main():
    out = []
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "O":
                out.append(check_offset(parts))
            elif parts[0] == "C":
                out.append(check_chains(parts))
            elif parts[0] == "S":
                out.append(check_strip(parts))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
