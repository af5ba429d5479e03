#!/usr/bin/python3
"""Independent check of the preview's angle conversion: for each line "x y z" of radians in the
input file, prints the quaternion x y z w of scipy's extrinsic X-Y-Z rotation."""
import sys

from scipy.spatial.transform import Rotation

with open(sys.argv[1]) as f:
    for line in f:
        if not line.strip():
            continue
        x, y, z = (float(v) for v in line.split())
        q = Rotation.from_euler('xyz', [x, y, z]).as_quat()
        print("%.9f %.9f %.9f %.9f" % tuple(q))
