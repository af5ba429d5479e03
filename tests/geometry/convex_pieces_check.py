"""Checks the face pieces two crossing convex solids keep inside each other, with scipy.

The faces of either solid that lie inside the other make up the surface of the solids' common
part, a convex solid: its area comes from scipy's half-space intersection and convex hull.
Input per case: "C name", two blocks of "S" and "F n x y z ..." lines (faces counter-clockwise
seen from outside), "A area" (the total area of our pieces inside). Output: "FAIL name: why"
lines, "empty name" for pairs that do not overlap, and a last line "checked N".
"""
import sys

import numpy as np
from scipy.optimize import linprog
from scipy.spatial import ConvexHull, HalfspaceIntersection


def halfspaces(faces):
    rows = []
    for f in faces:
        normal = np.zeros(3)
        for i in range(len(f)):
            a, b = f[i], f[(i + 1) % len(f)]
            normal += np.cross(a, b)
        normal /= np.linalg.norm(normal)
        rows.append(np.append(normal, -np.dot(normal, f[0])))  # n.x - d <= 0 inside
    return np.array(rows)


def common_area(solid_a, solid_b):
    h = np.vstack([halfspaces(solid_a), halfspaces(solid_b)])
    # The deepest point inside both (Chebyshev centre).
    norms = np.linalg.norm(h[:, :3], axis=1)
    res = linprog([0, 0, 0, -1], A_ub=np.hstack([h[:, :3], norms[:, None]]), b_ub=-h[:, 3],
                  bounds=[(None, None)] * 3 + [(0, None)])
    if not res.success or res.x[3] < 1e-3:
        return 0.0
    hs = HalfspaceIntersection(h, res.x[:3])
    return ConvexHull(hs.intersections).area


def main():
    out = []
    cases = []
    for line in open(sys.argv[1]).read().splitlines():
        tag, _, rest = line.partition(' ')
        if tag == 'C':
            cases.append({'name': rest, 'solids': []})
        elif tag == 'S':
            cases[-1]['solids'].append([])
        elif tag == 'F':
            v = [float(t) for t in rest.split()]
            cases[-1]['solids'][-1].append(np.array(v[1:]).reshape(int(v[0]), 3))
        elif tag == 'A':
            cases[-1]['area'] = float(rest)
    for c in cases:
        exact = common_area(*c['solids'])
        if exact == 0.0:
            out.append('empty %s' % c['name'])
        if abs(exact - c['area']) > max(2e-3, 1e-4 * exact):
            out.append('FAIL %s: the pieces inside cover %g, the common part\'s surface is %g' %
                       (c['name'], c['area'], exact))
    out.append('checked %d' % len(cases))
    with open(sys.argv[2], 'w') as dst:
        dst.write('\n'.join(out) + '\n')


main()
