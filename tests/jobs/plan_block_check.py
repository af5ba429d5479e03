#!/usr/bin/python3
"""Decodes a plan block of the design file (version 1007) from its field table, its legs with
the leg decoder of the shipping tests, and prints one line per field.

usage: plan_block_check.py FILE

Layout (little-endian): int32 version, int32 delivery days, double order cost, int32 record
count, per record int32 fabricator, uint8 machine type, int32 length + bytes machine text,
uint8 rush; int32 leg count, then the leg blocks.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shipping"))
import leg_block_decode  # noqa: E402


def main():
    with open(sys.argv[1], "rb") as f:
        r = leg_block_decode.Reader(f.read())
    out = []
    try:
        out.append("version %d" % r.take("<i"))
        out.append("days %d" % r.take("<i"))
        out.append("cost %s" % repr(r.take("<d")))
        count = r.take("<i")
        out.append("records %d" % count)
        for _ in range(count):
            fab = r.take("<i")
            mti = r.take("<B")
            length = r.take("<i")
            text = bytes(r.take("<B") for _ in range(length)).decode("latin-1")
            rush = r.take("<B")
            out.append("record %d %d '%s' %d" % (fab, mti, text, rush))
        legs = r.take("<i")
        out.append("legs %d" % legs)
        for _ in range(legs):
            lines = []
            leg_block_decode.read_block(r, lines)
            ends = lines[1].split()[1:]
            material = lines[2].split()
            parts = lines[3].split()[1]
            out.append("leg %s material %s code %s parts %s" % (" ".join(ends), "%g" % float(material[2]),
                                                                 material[3], parts))
        if not r.done():
            raise ValueError("bytes after the block")
        out.append("end")
    except ValueError as e:
        print("cannot decode: %s" % e)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
