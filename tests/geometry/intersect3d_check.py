"""Checks the segments where two placed faces meet, with numpy and shapely.

Input: per pair "C name", "A m0..m15 n x y ...", "B ...", "PA k (u v x y z id)*k", "PB ...".
A placement's rows are the face's local x, y and z axes and its origin (row vectors times the
matrix). For every pair: each point lies on both planes and inside both outlines (1e-4), its
plane point is its world point in its face's frame, the points come in pairs by segment id with
their middles inside both outlines, and the segments' total length on each face equals the
length of the two planes' common line inside both outlines.
Output: "FAIL name: why" lines and a last line "checked N".
"""
import sys

import numpy as np
from shapely.geometry import LineString, Polygon, Point

TOL = 1e-4


def face(values):
    m = np.array(values[:16]).reshape(4, 4)
    n = int(values[16])
    pts = np.array(values[17:17 + 2 * n]).reshape(n, 2)
    return m, Polygon(pts)


def records(values):
    k = int(values[0])
    return [values[1 + 6 * i:7 + 6 * i] for i in range(k)]


def to_local(m, w):
    # world = (u, v, 0, 1) x m, with orthonormal rows: solve in the least squares sense.
    a = m[:2, :3].T
    uv, *_ = np.linalg.lstsq(a, np.asarray(w) - m[3, :3], rcond=None)
    return uv


def plane_distance(m, w):
    normal = np.cross(m[0, :3], m[1, :3])
    normal /= np.linalg.norm(normal)
    return abs(np.dot(np.asarray(w) - m[3, :3], normal))


def intervals(m, poly, origin, direction):
    """Parameter intervals of the line origin + t direction inside the face."""
    span = 1000.0
    p0 = to_local(m, origin - span * direction)
    p1 = to_local(m, origin + span * direction)
    length = np.linalg.norm(p1 - p0)
    cut = poly.intersection(LineString([p0, p1]))
    parts = []
    geoms = getattr(cut, 'geoms', [cut])
    for g in geoms:
        if g.is_empty or g.geom_type != 'LineString':
            continue
        ts = [np.dot(np.array(c) - p0, (p1 - p0)) / length ** 2 * 2 * span - span for c in g.coords]
        parts.append((min(ts), max(ts)))
    return parts


def overlap_length(xs, ys):
    total = 0.0
    for a0, a1 in xs:
        for b0, b1 in ys:
            total += max(0.0, min(a1, b1) - max(a0, b0))
    return total


def check(name, ma, pa, mb, pb, ra, rb, out):
    for tag, m, poly, recs in (('A', ma, pa, ra), ('B', mb, pb, rb)):
        ids = {}
        for r in recs:
            u, v, x, y, z, sid = r
            w = np.array([x, y, z])
            for mm in (ma, mb):
                if plane_distance(mm, w) > TOL:
                    out.append('FAIL %s: a point of %s lies off a plane by %g' % (name, tag, plane_distance(mm, w)))
            for mm, pp in ((ma, pa), (mb, pb)):
                d = pp.distance(Point(*to_local(mm, w)))
                if d > TOL:
                    out.append('FAIL %s: a point of %s lies %g outside an outline' % (name, tag, d))
            if np.linalg.norm(to_local(m, w) - np.array([u, v])) > TOL:
                out.append('FAIL %s: a plane point of %s is not its world point' % (name, tag))
            ids.setdefault(sid, []).append(w)
        for sid, ends in ids.items():
            if len(ends) != 2:
                out.append('FAIL %s: segment %d of %s has %d ends' % (name, sid, tag, len(ends)))
                continue
            mid = (ends[0] + ends[1]) / 2
            for mm, pp in ((ma, pa), (mb, pb)):
                if pp.distance(Point(*to_local(mm, mid))) > TOL:
                    out.append('FAIL %s: the middle of segment %d of %s lies outside an outline' % (name, sid, tag))
    na = np.cross(ma[0, :3], ma[1, :3])
    nb = np.cross(mb[0, :3], mb[1, :3])
    direction = np.cross(na, nb)
    if np.linalg.norm(direction) < 1e-6:
        return
    direction /= np.linalg.norm(direction)
    # A point on both planes: the least-norm solution of the two plane equations.
    a = np.vstack([na, nb])
    rhs = np.array([np.dot(na, ma[3, :3]), np.dot(nb, mb[3, :3])])
    origin, *_ = np.linalg.lstsq(a, rhs, rcond=None)
    exact = overlap_length(intervals(ma, pa, origin, direction), intervals(mb, pb, origin, direction))
    for tag, recs in (('A', ra), ('B', rb)):
        total = 0.0
        ids = {}
        for r in recs:
            ids.setdefault(r[5], []).append(np.array(r[2:5]))
        for ends in ids.values():
            if len(ends) == 2:
                total += np.linalg.norm(ends[0] - ends[1])
        if abs(total - exact) > 1e-3:
            out.append('FAIL %s: the segments on %s are %g long, the planes meet inside both outlines along %g' %
                       (name, tag, total, exact))


def main():
    out = []
    count = 0
    current = {}
    lines = open(sys.argv[1]).read().splitlines() + ['C end']
    for line in lines:
        tag, _, rest = line.partition(' ')
        if tag == 'C':
            if current:
                count += 1
                check(current['name'], *current['A'], *current['B'], current['PA'], current['PB'], out)
            current = {'name': rest}
        elif tag in ('A', 'B'):
            current[tag] = face([float(t) for t in rest.split()])
        elif tag in ('PA', 'PB'):
            current[tag] = records([float(t) for t in rest.split()])
    out.append('checked %d' % count)
    with open(sys.argv[2], 'w') as dst:
        dst.write('\n'.join(out) + '\n')


main()
