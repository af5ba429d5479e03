#!/usr/bin/python3
"""Golden bytes of the sheet machines' design-file blocks, packed field by field from their
definitions (little-endian), printed as one line of hex.

usage: sheet_blocks_fixtures.py NAME

Sheet line parameters (the data block of CSheetParams):
  params-fresh     version 1000, depth fraction 1, second fraction 1, depth value 0, unset 1,
                   repeat count 5
  params-depth     version 1000, 0.5, 1, depth value 0.3, set, repeat count 0
  params-v1001     version 1001, 0.25, 1, 0.2, set, repeat count 7
  params-old       no version word: three doubles 0.5, 0.7, 1.5, then a marker word 4711
  params-short     version 1000 and the depth fraction 0.4 only

Sheet machine settings (the machine base's 1001, the fabrication machine's two tolerances, then
the sheet part):
  sheet-v1003      tolerance 0.1, face change 0.2; 1003, 0.1, cut width 0.3 mm, edge finish 3.2
  sheet-v1002      tolerance 0.1, face change 0.2; 1002, 0.1, cut width 0.3 mm
  sheet-v1001      tolerance 0.1, face change 0.2; 1001, 0.1, cut width 0.01 inch
  sheet-unversioned tolerance 0.1, face change 0.2; 0.1, cut width 0.01 inch, two doubles, then a
                   marker word 4711
  sheet-short      tolerance 0.1, face change 0.2; 1003 and the tolerance only
  sheet-fresh      what a fresh router writes: tolerance 0 and 0; 1003, 0, cut width 0, the
                   largest double as edge finish

Part blocks for the fuzzing seeds (part block 1003 with one router machine, material -1,
thickness 0, tolerance 0, grain 0; then the empty job's block is left to the harness):
  part-router-v1003
  part-router-unversioned
"""
import struct
import sys

DBL_MAX = sys.float_info.max


def params(version, fractions, unset=None, repeat=None):
    out = b""
    if version is not None:
        out += struct.pack("<i", version)
    out += struct.pack("<3d", *fractions)
    if unset is not None:
        out += struct.pack("<B", unset)
    if repeat is not None:
        out += struct.pack("<d", repeat)
    return out


def machine_head():
    # The machine base's version and the fabrication machine's two tolerances.
    return struct.pack("<i2d", 1001, 0.1, 0.2)


FIXTURES = {
    "params-fresh": params(1000, (1.0, 1.0, 0.0), 1, 5.0),
    "params-depth": params(1000, (0.5, 1.0, 0.3), 0, 0.0),
    "params-v1001": params(1001, (0.25, 1.0, 0.2), 0, 7.0),
    "params-old": params(None, (0.5, 0.7, 1.5)) + struct.pack("<i", 4711),
    "params-short": struct.pack("<id", 1000, 0.4),
    "sheet-v1003": machine_head() + struct.pack("<i3d", 1003, 0.1, 0.3, 3.2),
    "sheet-v1002": machine_head() + struct.pack("<i2d", 1002, 0.1, 0.3),
    "sheet-v1001": machine_head() + struct.pack("<i2d", 1001, 0.1, 0.01),
    "sheet-unversioned": machine_head() + struct.pack("<4di", 0.1, 0.01, 7.5, 8.5, 4711),
    "sheet-short": machine_head() + struct.pack("<id", 1003, 0.1),
    "sheet-fresh": struct.pack("<i2d", 1001, 0.0, 0.0) + struct.pack("<i3d", 1003, 0.0, 0.0, DBL_MAX),
}

PART_TAIL = struct.pack("<i2dB", -1, 0.0, 0.0, 0)
FIXTURES["part-router-v1003"] = (struct.pack("<iiB", 1003, 1, 21) + FIXTURES["sheet-v1003"] + PART_TAIL)
FIXTURES["part-router-unversioned"] = (struct.pack("<iiB", 1003, 1, 21) + machine_head() +
                                       struct.pack("<4d", 0.1, 0.01, 7.5, 8.5) + PART_TAIL)


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in FIXTURES:
        raise SystemExit("usage: sheet_blocks_fixtures.py {%s}" % ",".join(sorted(FIXTURES)))
    print(FIXTURES[sys.argv[1]].hex())


if __name__ == "__main__":
    main()
