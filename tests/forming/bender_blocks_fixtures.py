#!/usr/bin/python3
"""Golden bytes of the bender's design-file blocks, packed field by field from their definitions
(little-endian), printed as one line of hex.

usage: bender_blocks_fixtures.py NAME

Bend-line parameters (the data block of CBenderParams):
  params-v1001     version 1001, angle 0.7 rad, inside radius 3 mm
  params-old       no version word: the angle -1.2 rad only, then a marker word 4711

Bender settings (the machine base's 1001, the fabrication machine's two tolerances 0 and 0,
then the bender's own block):
  bender-v2003     2003, reserved flag 0, radius 5 mm, mating-parts test 1
  bender-v2002     2002, reserved flag 1, radius 7 mm
  bender-v2001     2001, reserved flag 1
  bender-none      no bender block: a marker word 4711 follows the base
"""
import struct
import sys


def head():
    # The machine base's version and the fabrication machine's two tolerances.
    return struct.pack("<i2d", 1001, 0.0, 0.0)


FIXTURES = {
    "params-v1001": struct.pack("<i2d", 1001, 0.7, 3.0),
    "params-old": struct.pack("<d", -1.2) + struct.pack("<i", 4711),
    "bender-v2003": head() + struct.pack("<iBdB", 2003, 0, 5.0, 1),
    "bender-v2002": head() + struct.pack("<iBd", 2002, 1, 7.0),
    "bender-v2001": head() + struct.pack("<iB", 2001, 1),
    "bender-none": head() + struct.pack("<i", 4711),
}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in FIXTURES:
        sys.exit("usage: bender_blocks_fixtures.py " + "|".join(FIXTURES))
    print(FIXTURES[sys.argv[1]].hex())
