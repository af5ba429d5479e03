#!/usr/bin/python3
"""Golden bytes of the finisher's design-file blocks, packed field by field from their
definitions (little-endian), printed as one line of hex; and the reader of a version-1007 block.

usage: finisher_blocks_fixtures.py NAME
       finisher_blocks_fixtures.py read HEX

Every block starts with the machine base's version 1001, then the finisher's own part:
  v1007          1007, 2 methods (20 Top and Bottom, 50 no side), colour "9005", powder sides 3,
                 corner radius 1.5 mm
  v1006          1006, common sides 2, 2 methods 20 and 50, colour "7035", powder sides 1, radius 0.25 mm
  v1003          1003, common sides 2, 3 methods 20, 50, 65
  v1002          1002, sides 1, 3 records of 12 bytes (20, 12, 50), common sides 0, no method
  v1001          1001, single method 50 (ignored), 8 bytes, common sides 1, 1 method 20
  unversioned    single method 20, 8 bytes
  unversioned-none  single method -1, 8 bytes
  v1005-missing  1005, common sides 0, methods 12, 20, 14, 12; colour "", powder sides 1
  v1008          1008 and 12 bytes a newer version would hold
  part-v1008     a part block (version 1003, one machine: the finisher's type byte 3) holding v1008

read prints the fields of a 1007 block: "base 1001 version 1007 methods 20:3 50:0 color 9005 sides 3 radius 1.5".
"""
import struct
import sys


def text(s):
    data = s.encode("ascii")
    return struct.pack("<i", len(data)) + data


BASE = struct.pack("<i", 1001)
V1008 = BASE + struct.pack("<iiii", 1008, 0, 0, 0)

FIXTURES = {
    "v1007": BASE + struct.pack("<iiiiii", 1007, 2, 20, 3, 50, 0) + text("9005") + struct.pack("<id", 3, 1.5),
    "v1006": BASE + struct.pack("<iiiii", 1006, 2, 2, 20, 50) + text("7035") + struct.pack("<id", 1, 0.25),
    "v1003": BASE + struct.pack("<iiiiii", 1003, 2, 3, 20, 50, 65),
    "v1002": BASE + struct.pack("<iii", 1002, 1, 3) + struct.pack("<iii", 20, 7, 7) + struct.pack("<iii", 12, 7, 7)
    + struct.pack("<iii", 50, 7, 7) + struct.pack("<ii", 0, 0),
    "v1001": BASE + struct.pack("<ii", 1001, 50) + bytes(8) + struct.pack("<iii", 1, 1, 20),
    "unversioned": BASE + struct.pack("<i", 20) + bytes(8),
    "unversioned-none": BASE + struct.pack("<i", -1) + bytes(8),
    "v1005-missing": BASE + struct.pack("<iiiiiii", 1005, 0, 4, 12, 20, 14, 12) + text("") + struct.pack("<i", 1),
    "v1008": V1008,
    "part-v1008": struct.pack("<iiB", 1003, 1, 3) + V1008,
}


def read(data):
    base, version, count = struct.unpack_from("<iii", data, 0)
    at = 12
    methods = []
    for _ in range(count):
        methods.append("%d:%d" % struct.unpack_from("<ii", data, at))
        at += 8
    (length,) = struct.unpack_from("<i", data, at)
    at += 4
    color = data[at:at + length].decode("ascii")
    at += length
    sides, radius = struct.unpack_from("<id", data, at)
    at += 12
    if at != len(data):
        sys.exit("%d bytes left over" % (len(data) - at))
    return "base %d version %d methods %s color %s sides %d radius %g" % (
        base, version, " ".join(methods), color, sides, radius)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "read":
        print(read(bytes.fromhex(sys.argv[2])))
    elif len(sys.argv) == 2 and sys.argv[1] in FIXTURES:
        print(FIXTURES[sys.argv[1]].hex())
    else:
        sys.exit("usage: finisher_blocks_fixtures.py " + "|".join(FIXTURES) + " | read HEX")
