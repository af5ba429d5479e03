#!/usr/bin/python3
"""Golden bytes of the fixed-tool punch's design-file block, packed field by field from its
definition (little-endian), printed as one line of hex.

usage: punch_blocks_fixtures.py NAME

The block is the press run's sheet-machine block (the machine base's 1001, the two tolerances,
then sheet version 1003, the tolerance again, the cut width and the edge finish), the tool's block
(the machine base's 1001, the two tolerances, then tool version 1004, origin byte, storage byte,
the mark as an int32 length and its characters, the material code, the number of tools, the
adjust byte) and the int32 1001.
  punch-fresh      what a fresh punch writes: tolerances 0, edge finish the largest double; the
                   tool to be made, kept, no mark, no material, one tool, not adjusted
  punch-set        the run's tolerance 0.1; the tool reused, sent to the customer, marked
                   "PF-17", material 91, three tools, adjusted
  punch-no-marker  punch-set as designs before the marker stored it: one byte (0x2A) after the
                   tool block, then a word 4711 that belongs to the next block
  punch-short      punch-set with the tool block cut after its mark

The fuzzing seeds tests/fuzz/corpus/job_blocks/seed-punch-fixed and seed-punch-fixed-no-marker are
the part block 1003 with one fixed punch (type byte 1) holding punch-set, or punch-no-marker
without its last word, followed by the part's tail and the job block of seed-sheet-version-1003.
"""
import struct
import sys

DBL_MAX = sys.float_info.max


def run_block(tolerance):
    return struct.pack("<i2d", 1001, tolerance, 0.0) + struct.pack("<i3d", 1003, tolerance, 0.0, DBL_MAX)


def tool_block(origin, storage, mark, material, tools, adjust, cut_after_mark=False):
    out = struct.pack("<i2d", 1001, 0.0, 0.0) + struct.pack("<iBB", 1004, origin, storage)
    out += struct.pack("<i", len(mark)) + mark.encode("ascii")
    if cut_after_mark:
        return out
    return out + struct.pack("<iiB", material, tools, adjust)


SET = run_block(0.1) + tool_block(1, 1, "PF-17", 91, 3, 1)

FIXTURES = {
    "punch-fresh": run_block(0.0) + tool_block(0, 0, "", -1, 1, 0) + struct.pack("<i", 1001),
    "punch-set": SET + struct.pack("<i", 1001),
    "punch-no-marker": SET + struct.pack("<B", 0x2A) + struct.pack("<i", 4711),
    "punch-short": run_block(0.1) + tool_block(1, 1, "PF-17", 91, 3, 1, cut_after_mark=True),
}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in FIXTURES:
        raise SystemExit("usage: punch_blocks_fixtures.py {%s}" % ",".join(sorted(FIXTURES)))
    print(FIXTURES[sys.argv[1]].hex())


if __name__ == "__main__":
    main()
