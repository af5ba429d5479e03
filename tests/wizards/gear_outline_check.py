#!/usr/bin/python3
"""Independent checks of a spur gear's outline, written from the textbook rules.

Input: records of
    GEAR <id> <module> <teeth> <pressure angle in degrees>
followed by the outline's pieces in order,
    F x0 y0 x1 y1 x2 y2 x3 y3   a cubic Bezier flank piece
    L x0 y0 x1 y1               a straight
    A r start sweep             an arc about the origin (radians, counter-clockwise)
and END. For each gear one line: "OK <id>" or "BAD <id> <why>".

Checks: every piece starts where the one before ended and the outline closes; every point of a
flank lies within 0.001 mm of an involute of the gear (the tooth's side at radius r lies at the
polar angle pi/(2z) + inv(alpha) - inv(phi) from the tooth's middle, cos(phi) = rb/r); the outline
is a valid polygon whose symmetric difference with a dense reference gear built here is under
0.01 % of its area; turning it by 2 pi / z maps it onto itself; it has z tips; every tooth is
pi m / 2 thick on the pitch circle within 0.001 mm.
"""
import math
import sys

import numpy as np
from shapely import affinity
from shapely.geometry import Point, Polygon


def inv(phi):
    return math.tan(phi) - phi


def bezier(p, s):
    s = np.asarray(s)[:, None]
    u = 1 - s
    return u ** 3 * p[0] + 3 * u * u * s * p[1] + 3 * u * s * s * p[2] + s ** 3 * p[3]


def piece_points(piece, n):
    kind = piece[0]
    if kind == 'F':
        p = np.array(piece[1], dtype=float).reshape(4, 2)
        return bezier(p, np.linspace(0, 1, n))
    if kind == 'L':
        a = np.array(piece[1][:2]); b = np.array(piece[1][2:])
        return np.array([a, b])
    r, start, sweep = piece[1]
    t = np.linspace(start, start + sweep, max(2, int(abs(sweep) / (2 * math.pi) * 20000) + 2))
    return np.column_stack([r * np.cos(t), r * np.sin(t)])


def reference_gear(m, z, alpha):
    """The gear outline sampled densely, straight from the definitions."""
    r = m * z / 2; ra = r + m; rf = r - 1.25 * m; rb = r * math.cos(alpha)
    rs = max(rb, rf)
    half = lambda rho: math.pi / (2 * z) + inv(alpha) - inv(math.acos(min(1.0, rb / rho)))
    radii = np.linspace(rs, ra, 2000)
    pts = []
    for k in range(z):
        g = 2 * math.pi * k / z
        if rb > rf:
            pts.append((rf * math.cos(g - half(rb)), rf * math.sin(g - half(rb))))
        for rho in radii:
            a = g - half(rho)
            pts.append((rho * math.cos(a), rho * math.sin(a)))
        for a in np.linspace(g - half(ra), g + half(ra), 400)[1:-1]:
            pts.append((ra * math.cos(a), ra * math.sin(a)))
        for rho in radii[::-1]:
            a = g + half(rho)
            pts.append((rho * math.cos(a), rho * math.sin(a)))
        if rb > rf:
            pts.append((rf * math.cos(g + half(rb)), rf * math.sin(g + half(rb))))
        a0 = g + half(rs); a1 = g + 2 * math.pi / z - half(rs)
        for a in np.linspace(a0, a1, 600)[1:-1]:
            pts.append((rf * math.cos(a), rf * math.sin(a)))
    return Polygon(pts)


def check(gid, m, z, alpha_deg, pieces):
    alpha = math.radians(alpha_deg)
    r = m * z / 2; ra = r + m; rf = r - 1.25 * m; rb = r * math.cos(alpha)
    # Ends meet.
    ends = []
    for p in pieces:
        pts = piece_points(p, 2)
        ends.append((pts[0], pts[-1]))
    for i, (s, e) in enumerate(ends):
        nxt = ends[(i + 1) % len(ends)][0]
        if np.hypot(*(e - nxt)) > 1e-6:
            return 'piece %d ends %.9f from the next' % (i, np.hypot(*(e - nxt)))
    # Flanks on the involute.
    worst = 0.0
    for p in pieces:
        if p[0] != 'F':
            continue
        for x, y in piece_points(p, 200):
            rho = math.hypot(x, y)
            if rho < rb - 1e-9:
                return 'a flank point lies inside the base circle (r = %.6f < %.6f)' % (rho, rb)
            half = math.pi / (2 * z) + inv(alpha) - inv(math.acos(min(1.0, rb / rho)))
            polar = math.atan2(y, x)
            k = round(polar / (2 * math.pi / z))
            g = 2 * math.pi * k / z
            d = min(abs(math.remainder(polar - (g - half), 2 * math.pi)),
                    abs(math.remainder(polar - (g + half), 2 * math.pi)))
            worst = max(worst, rho * d)
    if worst > 0.001:
        return 'a flank point lies %.6f mm from the involute' % worst
    # The polygon, the reference, symmetry and tips.
    ring = np.vstack([piece_points(p, 60)[:-1] for p in pieces])
    poly = Polygon(ring)
    if not poly.is_valid:
        return 'the outline is not a valid polygon'
    ref = reference_gear(m, z, alpha)
    share = poly.symmetric_difference(ref).area / ref.area
    if share > 1e-4:
        return 'differs from the reference gear by %.6f %% of its area' % (share * 100)
    turned = affinity.rotate(poly, 360.0 / z, origin=(0, 0))
    if poly.symmetric_difference(turned).area / poly.area > 1e-4:
        return 'turning by one pitch does not map it onto itself'
    tips = poly.difference(Point(0, 0).buffer(r + 0.5 * m, 2048))
    count = len(tips.geoms) if hasattr(tips, 'geoms') else 1
    if count != z:
        return '%d tips instead of %d' % (count, z)
    # Thickness on the pitch circle: where each flank crosses it.
    crossings = []
    for p in pieces:
        if p[0] != 'F':
            continue
        c = np.array(p[1], dtype=float).reshape(4, 2)
        f = lambda s: math.hypot(*bezier(c, [s])[0]) - r
        s0, s1 = 0.0, 1.0
        if f(s0) * f(s1) > 0:
            continue
        for _ in range(80):
            sm = 0.5 * (s0 + s1)
            if f(s0) * f(sm) <= 0:
                s1 = sm
            else:
                s0 = sm
        x, y = bezier(c, [0.5 * (s0 + s1)])[0]
        crossings.append(math.atan2(y, x))
    if len(crossings) != 2 * z:
        return '%d flank crossings of the pitch circle instead of %d' % (len(crossings), 2 * z)
    worst = 0.0
    for k in range(z):
        g = 2 * math.pi * k / z
        near = sorted(crossings, key=lambda a: abs(math.remainder(a - g, 2 * math.pi)))[:2]
        width = r * abs(math.remainder(near[0] - near[1], 2 * math.pi))
        worst = max(worst, abs(width - math.pi * m / 2))
    if worst > 0.001:
        return 'a tooth is %.6f mm off pi m / 2 on the pitch circle' % worst
    return None


def main():
    lines = open(sys.argv[1]).read().split('\n')
    out = []
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if not words or words[0] != 'GEAR':
            continue
        gid, m, z, a = words[1], float(words[2]), int(words[3]), float(words[4])
        pieces = []
        while i < len(lines) and lines[i].strip() != 'END':
            w = lines[i].split()
            i += 1
            if w:
                pieces.append((w[0], [float(v) for v in w[1:]]))
        i += 1
        try:
            why = check(gid, m, z, a, pieces)
        except Exception as e:  # a failure of the checker is a failure of the test
            why = 'checker failed: %r' % (e,)
        out.append('OK %s' % gid if why is None else 'BAD %s %s' % (gid, why))
    print('\n'.join(out))


main()
