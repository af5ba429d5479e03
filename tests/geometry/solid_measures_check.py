"""Exact volume and centre of mass of closed polyhedra, by the divergence theorem over fan
triangles of each face (signed tetrahedra from the origin), with numpy.

Input: "S name" lines, each followed by "F n x0 y0 z0 ... " lines (the face's world corners,
counter-clockwise seen from outside). Output: "name|volume cx cy cz size" per solid, size being
the diagonal of its box.
"""
import sys

import numpy as np


def measures(faces):
    volume = 0.0
    moment = np.zeros(3)
    for f in faces:
        p0 = f[0]
        for i in range(1, len(f) - 1):
            p1, p2 = f[i], f[i + 1]
            v = np.dot(p0, np.cross(p1, p2)) / 6.0
            volume += v
            moment += v * (p0 + p1 + p2) / 4.0
    points = np.vstack(faces)
    size = float(np.linalg.norm(points.max(axis=0) - points.min(axis=0)))
    return volume, moment / volume, size


def main():
    solids = []
    with open(sys.argv[1]) as src:
        for line in src:
            line = line.rstrip('\n')
            if line.startswith('S '):
                solids.append((line[2:], []))
            elif line.startswith('F '):
                values = [float(t) for t in line.split()[1:]]
                n = int(values[0])
                solids[-1][1].append(np.array(values[1:1 + 3 * n]).reshape(n, 3))
    with open(sys.argv[2], 'w') as out:
        for name, faces in solids:
            volume, centre, size = measures(faces)
            out.write('%s|%.9g %.9g %.9g %.9g %.9g\n' % (name, volume, centre[0], centre[1], centre[2], size))


main()
