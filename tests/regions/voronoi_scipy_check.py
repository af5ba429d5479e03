#!/usr/bin/python3
"""Independent check of our Voronoi vertices with scipy's Qhull.

Input (argv[1]), one record a line:
  D <id> <n> x0 y0 ... <m> vx0 vy0 ...   the sites, then the vertices we found in their box
                                         (the sites' bounding box)
Output (argv[2]): per record "OK <id>" or "BAD <id> <why>". Every vertex of ours must be a
Voronoi vertex of the sites, and every Voronoi vertex inside the sites' convex hull must be
one of ours, both within TOL.
"""
import sys

import numpy as np
from scipy.spatial import Delaunay, Voronoi, cKDTree

TOL = 0.001


def check(rid, sites, ours):
    vor = Voronoi(sites)
    theirs = vor.vertices
    if len(ours):
        dist, _ = cKDTree(theirs).query(ours)
        worst = int(np.argmax(dist))
        if dist[worst] > TOL:
            return "BAD %s our vertex %r is no Voronoi vertex (nearest %.6g away)" % (rid, tuple(ours[worst]), dist[worst])
    inside = theirs[Delaunay(sites).find_simplex(theirs) >= 0]
    if len(inside):
        if not len(ours):
            return "BAD %s we found no vertex, Qhull has %d inside the hull" % (rid, len(inside))
        dist, _ = cKDTree(ours).query(inside)
        worst = int(np.argmax(dist))
        if dist[worst] > TOL:
            return "BAD %s Qhull's vertex %r inside the hull is missing" % (rid, tuple(inside[worst]))
    return "OK %s %d %d" % (rid, len(ours), len(inside))


def main():
    verdicts = []
    with open(sys.argv[1]) as f:
        for line in f:
            w = line.split()
            if not w:
                continue
            if w[0] != "D":
                verdicts.append("BAD %s unknown record %s" % (w[1], w[0]))
                continue
            rid = w[1]
            n = int(w[2])
            sites = np.array([float(v) for v in w[3:3 + 2 * n]]).reshape(n, 2)
            m = int(w[3 + 2 * n])
            ours = np.array([float(v) for v in w[4 + 2 * n:4 + 2 * n + 2 * m]]).reshape(m, 2)
            verdicts.append(check(rid, sites, ours))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
