#!/usr/bin/python3
"""Independent check of updated region outlines with shapely.

Input (argv[1]), one record a line:
  P <id> <d> <n> x0 y0 s0 ...   a pocket, its n vertices counter-clockwise; s_i is 1 when the
                                edge from vertex i to vertex i + 1 runs along the wall around
                                the pocket; d is the tool distance
  L <id> <m> x0 y0 ...          one line of our outline as a polyline of m points
  E <id>                        the case is complete
Output (argv[2]): per case "OK <id>" or "BAD <id> <why>".

The expected outline: the pocket with every wall edge moved out by 1.3 d (its neighbours run on
to meet it; a neighbour running the same way is joined to it by a step), then buffer(-d) and
buffer(d) with round joins. Ours must walk end to end (within 1e-6) into one simple
polygon whose area agrees within 0.01 and whose
outline lies within 0.01 of the expected one (Hausdorff distance).
"""
import math
import sys

from shapely.geometry import LineString, Polygon

QUAD_SEGS = 256
AREA_TOL = 0.01
HAUSDORFF = 0.01
JOIN_TOL = 1e-6


def moved_pocket(points, shared, d):
    n = len(points)
    lines = []
    for i in range(n):
        (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        shift = 1.3 * d if shared[i] else 0.0
        # Outward is to the right of a counter-clockwise edge.
        nx, ny = dy / length * shift, -dx / length * shift
        lines.append(((x0 + nx, y0 + ny), (x1 + nx, y1 + ny)))
    out = []
    for i in range(n):
        (a0, a1), (b0, b1) = lines[i - 1], lines[i]
        ux, uy = a1[0] - a0[0], a1[1] - a0[1]
        vx, vy = b1[0] - b0[0], b1[1] - b0[1]
        cross = ux * vy - uy * vx
        if abs(cross) <= 1e-9 * math.hypot(ux, uy) * math.hypot(vx, vy):
            out.append(a1)
            out.append(b0)
            continue
        t = ((b0[0] - a0[0]) * vy - (b0[1] - a0[1]) * vx) / cross
        out.append((a0[0] + t * ux, a0[1] + t * uy))
    return Polygon(out)


def ring_of(lines):
    """Our lines walked end to end into one closed ring, or None."""
    near = lambda p, q: abs(p[0] - q[0]) <= JOIN_TOL and abs(p[1] - q[1]) <= JOIN_TOL
    left = list(lines[1:])
    ring = list(lines[0])
    while left:
        for i, l in enumerate(left):
            if near(l[0], ring[-1]):
                ring.extend(l[1:])
            elif near(l[-1], ring[-1]):
                ring.extend(reversed(l[:-1]))
            else:
                continue
            del left[i]
            break
        else:
            return None
    if not near(ring[0], ring[-1]):
        return None
    return ring[:-1] + [ring[0]]


def check(cid, pocket, lines):
    points, shared, d = pocket
    expected = moved_pocket(points, shared, d)
    expected = expected.buffer(-d, resolution=QUAD_SEGS, join_style=1).buffer(d, resolution=QUAD_SEGS, join_style=1)
    if expected.geom_type != "Polygon" or expected.is_empty:
        return "BAD %s the expected outline is not one polygon" % cid
    ring = ring_of(lines) if lines else None
    if ring is None:
        return "BAD %s our lines do not make one closed outline" % cid
    ours = Polygon(ring)
    if not ours.is_valid:
        return "BAD %s our outline crosses itself" % cid
    if abs(ours.area - expected.area) > AREA_TOL:
        return "BAD %s area %.6f, expected %.6f" % (cid, ours.area, expected.area)
    # As line strings: GEOS measures two closed rings wrongly.
    h = LineString(ours.exterior.coords).hausdorff_distance(LineString(expected.exterior.coords))
    if h > HAUSDORFF:
        return "BAD %s outlines %.5f apart (Hausdorff)" % (cid, h)
    return "OK " + cid


def main():
    pockets, lines, verdicts = {}, {}, []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            kind, cid = w[0], w[1]
            if kind == "P":
                d, n = float(w[2]), int(w[3])
                vals = w[4:4 + 3 * n]
                points = [(float(vals[3 * i]), float(vals[3 * i + 1])) for i in range(n)]
                shared = [vals[3 * i + 2] == "1" for i in range(n)]
                pockets[cid] = (points, shared, d)
                lines[cid] = []
            elif kind == "L":
                m = int(w[2])
                vals = [float(v) for v in w[3:3 + 2 * m]]
                lines[cid].append(list(zip(vals[0::2], vals[1::2])))
            elif kind == "E":
                verdicts.append(check(cid, pockets[cid], lines[cid]))
            else:
                verdicts.append("BAD %s unknown record %s" % (cid, kind))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
