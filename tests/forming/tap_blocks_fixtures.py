#!/usr/bin/python3
"""Golden bytes of the tapping lines' parameter blocks (the data block of CTapParams), packed
field by field from their definition (little-endian), printed as one line of hex.

usage: tap_blocks_fixtures.py NAME

  params-v1003   1003, specified 1, type 1 (metric), hand 0, nominal 6 mm, pitch 1 mm, full thread 0,
                 thread length 8 mm
  params-v1002   1002, specified 1, type 0 (inch), hand 1, nominal 6.35 mm, pitch 20 threads per inch
  params-v1001   1001, specified 0, type 2 (taper), hand 1, nominal 13.7 mm, a dropped double 99,
                 pitch 18 threads per inch
  params-old     no version word: the 1001 layout, specified 1, type 1, hand 1, nominal 8 mm, dropped
                 double 7, pitch 1.25 mm
"""
import struct
import sys

FIXTURES = {
    "params-v1003": struct.pack("<iBBBddBd", 1003, 1, 1, 0, 6.0, 1.0, 0, 8.0),
    "params-v1002": struct.pack("<iBBBdd", 1002, 1, 0, 1, 6.35, 20.0),
    "params-v1001": struct.pack("<iBBBddd", 1001, 0, 2, 1, 13.7, 99.0, 18.0),
    "params-old": struct.pack("<BBBddd", 1, 1, 1, 8.0, 7.0, 1.25),
}

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in FIXTURES:
        sys.exit("usage: tap_blocks_fixtures.py " + "|".join(FIXTURES))
    print(FIXTURES[sys.argv[1]].hex())
