"""The exact volume a closed binary STL mesh encloses, by the divergence theorem in numpy.

Reads one STL path per line from the file named on the command line and answers one line per path: the volume (the sum
of the signed tetrahedra from the origin over every triangle) and the triangle count.
"""
import sys

import numpy as np


def volume(path):
    with open(path, "rb") as f:
        f.read(80)
        count = int(np.frombuffer(f.read(4), dtype="<u4")[0])
        record = np.dtype([("n", "<f4", 3), ("v", "<f4", (3, 3)), ("a", "<u2")])
        data = np.frombuffer(f.read(count * record.itemsize), dtype=record, count=count)
    v = data["v"].astype(np.float64)
    a, b, c = v[:, 0, :], v[:, 1, :], v[:, 2, :]
    return float(np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6.0), count


with open(sys.argv[1]) as paths:
    for line in paths:
        path = line.strip()
        if path:
            vol, count = volume(path)
            print(f"{vol:.9f} {count}")
