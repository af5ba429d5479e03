#!/usr/bin/python3
# Reads a mill line parameters record of version 1009 with struct, as the format defines it, and
# prints its fields as JSON: version, near and far edge blocks, edge flags, turned byte and the
# bytes left over.
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0


def take(fmt):
    global pos
    values = struct.unpack_from("<" + fmt, data, pos)
    pos += struct.calcsize("<" + fmt)
    return values


def edge():
    top_type, top_size, bottom_type, bottom_radius, side_angle, count = take("BdBddi")
    grooves = [list(take("ddd")) for _ in range(count)]
    hole_bottom, chamfer = take("Bd")
    return [top_type, top_size, bottom_type, bottom_radius, side_angle, grooves, hole_bottom, chamfer]


(version,) = take("i")
near = edge()
far = edge()
flags, turned = take("iB")
print(json.dumps({"version": version, "near": near, "far": far, "flags": flags, "turned": turned,
                  "left": len(data) - pos}, sort_keys=True))
