"""Reference intersection points for the geometry tests, computed independently.

Reads cases, one a line, from the file named by the first argument, and prints for each case
one line: the number of points, then x y of each point. Straights, circles and arcs are solved
exactly with sympy (rational inputs, exact roots evaluated to 30 digits); a spline against a
straight or a circle is solved from its exact polynomial with sympy's root finder; two splines
are intersected with shapely on curves densified to 20000 segments each.

Case kinds (all coordinates absolute):
  SS ax1 ay1 ax2 ay2 bx1 by1 bx2 by2        segment / segment
  SC x1 y1 x2 y2 cx cy r                    segment / full circle
  SA x1 y1 x2 y2 cx cy r start sweep        segment / arc
  CC c1x c1y r1 c2x c2y r2                  circle / circle
  BS p0x p0y .. p3x p3y x1 y1 x2 y2         spline / segment
  BC p0x p0y .. p3x p3y cx cy r             spline / full circle
  BB p0x p0y .. p3x p3y q0x q0y .. q3x q3y  spline / spline
"""
import math
import sys

import sympy as sp
from shapely.geometry import LineString, MultiPoint, Point

T = sp.Symbol("t", real=True)
EPS = sp.Rational(1, 10**12)


def rat(v):
    return sp.Rational(v)


def in_unit(u):
    return -EPS <= u <= 1 + EPS


def real_roots_in_unit(poly):
    p = sp.Poly(sp.expand(poly), T)
    if p.degree() <= 0:
        return []
    roots = []
    for r in p.nroots(n=30, maxsteps=200):
        if abs(sp.im(r)) < 1e-20:
            u = sp.re(r)
            if in_unit(u):
                roots.append(u)
    return roots


def bezier(ctrl):
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = ctrl
    u = 1 - T
    bx = u**3 * x0 + 3 * T * u**2 * x1 + 3 * T**2 * u * x2 + T**3 * x3
    by = u**3 * y0 + 3 * T * u**2 * y1 + 3 * T**2 * u * y2 + T**3 * y3
    return bx, by


def points_of(vals, n):
    return [(rat(vals[2 * i]), rat(vals[2 * i + 1])) for i in range(n)]


def seg_seg(v):
    (a1, a2, b1, b2) = points_of(v, 4)
    s = sp.Symbol("s", real=True)
    px = a1[0] + T * (a2[0] - a1[0])
    py = a1[1] + T * (a2[1] - a1[1])
    qx = b1[0] + s * (b2[0] - b1[0])
    qy = b1[1] + s * (b2[1] - b1[1])
    sol = sp.solve([px - qx, py - qy], [T, s], dict=True)
    out = []
    for d in sol:
        if T in d and s in d and in_unit(d[T]) and in_unit(d[s]):
            out.append((px.subs(T, d[T]), py.subs(T, d[T])))
    return out


def line_circle(p1, p2, c, r):
    px = p1[0] + T * (p2[0] - p1[0])
    py = p1[1] + T * (p2[1] - p1[1])
    sols = sp.solve((px - c[0]) ** 2 + (py - c[1]) ** 2 - r**2, T)
    out = []
    for u in sols:
        if u.is_real and in_unit(u):
            out.append((px.subs(T, u), py.subs(T, u)))
    return out


def angle_in_arc(x, y, c, start, sweep):
    a = math.atan2(float(y - c[1]), float(x - c[0])) % (2 * math.pi)
    d = (a - start) % (2 * math.pi)
    return d <= sweep + 1e-9 or d >= 2 * math.pi - 1e-9


def seg_circle(v):
    p1, p2, c = points_of(v, 3)
    return line_circle(p1, p2, c, rat(v[6]))


def seg_arc(v):
    p1, p2, c = points_of(v, 3)
    start, sweep = float(v[7]), float(v[8])
    return [q for q in line_circle(p1, p2, c, rat(v[6])) if angle_in_arc(q[0], q[1], c, start, sweep)]


def circle_circle(v):
    c1 = (rat(v[0]), rat(v[1]))
    r1 = rat(v[2])
    c2 = (rat(v[3]), rat(v[4]))
    r2 = rat(v[5])
    x, y = sp.symbols("x y", real=True)
    sols = sp.solve([(x - c1[0]) ** 2 + (y - c1[1]) ** 2 - r1**2,
                     (x - c2[0]) ** 2 + (y - c2[1]) ** 2 - r2**2], [x, y], dict=True)
    return [(d[x], d[y]) for d in sols if d[x].is_real and d[y].is_real]


def spline_seg(v):
    ctrl = points_of(v, 4)
    p1, p2 = points_of(v[8:], 2)
    bx, by = bezier(ctrl)
    # implicit line through p1, p2
    a = p2[1] - p1[1]
    b = p1[0] - p2[0]
    cc = -(a * p1[0] + b * p1[1])
    out = []
    for u in real_roots_in_unit(a * bx + b * by + cc):
        x, y = bx.subs(T, u), by.subs(T, u)
        # within the segment's range
        length2 = (p2[0] - p1[0]) ** 2 + (p2[1] - p1[1]) ** 2
        s = ((x - p1[0]) * (p2[0] - p1[0]) + (y - p1[1]) * (p2[1] - p1[1])) / length2
        if in_unit(s):
            out.append((x, y))
    return out


def spline_circle(v):
    ctrl = points_of(v, 4)
    c = (rat(v[8]), rat(v[9]))
    r = rat(v[10])
    bx, by = bezier(ctrl)
    out = []
    for u in real_roots_in_unit((bx - c[0]) ** 2 + (by - c[1]) ** 2 - r**2):
        out.append((bx.subs(T, u), by.subs(T, u)))
    return out


def densified(ctrl, n=20000):
    pts = []
    for k in range(n + 1):
        t = k / n
        u = 1 - t
        pts.append(tuple(u**3 * ctrl[0][i] + 3 * t * u**2 * ctrl[1][i] + 3 * t**2 * u * ctrl[2][i]
                         + t**3 * ctrl[3][i] for i in range(2)))
    return LineString(pts)


def spline_spline(v):
    a = [(float(v[2 * i]), float(v[2 * i + 1])) for i in range(4)]
    b = [(float(v[8 + 2 * i]), float(v[9 + 2 * i])) for i in range(4)]
    inter = densified(a).intersection(densified(b))
    if inter.is_empty:
        return []
    if isinstance(inter, Point):
        return [(inter.x, inter.y)]
    if isinstance(inter, MultiPoint):
        return [(p.x, p.y) for p in inter.geoms]
    raise SystemExit("unexpected intersection type " + inter.geom_type)


KINDS = {"SS": seg_seg, "SC": seg_circle, "SA": seg_arc, "CC": circle_circle,
         "BS": spline_seg, "BC": spline_circle, "BB": spline_spline}


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            pts = KINDS[parts[0]](parts[1:])
            print(len(pts), " ".join("%.15f %.15f" % (float(x), float(y)) for x, y in pts))


main()
