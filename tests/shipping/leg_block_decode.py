#!/usr/bin/python3
"""Independent reader of shipment-leg blocks, written from the block's layout alone.

usage: leg_block_decode.py BLOCKS.bin

The file holds leg blocks one after another (little-endian):
  int32 version (1000 to 1004); int32 source, destination, method;
  from 1002: double (unnamed), double material weight; from 1003: int32 material code;
  from 1004: one byte, the shared-box-run mark;
  then the parts list and the tooling list; version 1000 has a third list that is dropped,
  from 1003 the third list is the extra objects.
An objects list: int32 version (1000 or 1001), int32 count, then per record
  double weight, int32 count, double area and, in version 1001, double volume.

Prints one description per block (fields a block lacks at their defaults):
  block <version>
  ends <source> <destination> <method>
  material <unnamed> <weight> <code> <shared>
  <list name> <records>
    <weight> <count> <area> <volume>
Reals are printed with %.17g. A block that does not decode ends the run with status 1.
"""
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise ValueError("block ends early at byte %d" % self.pos)
        value = struct.unpack_from(fmt, self.data, self.pos)[0]
        self.pos += size
        return value

    def done(self):
        return self.pos >= len(self.data)


def real(x):
    return "%.17g" % x


def read_list(r):
    version = r.take("<i")
    if version not in (1000, 1001):
        raise ValueError("objects list of version %d" % version)
    count = r.take("<i")
    if count < 0:
        raise ValueError("negative count")
    records = []
    for _ in range(count):
        weight = r.take("<d")
        pieces = r.take("<i")
        area = r.take("<d")
        volume = r.take("<d") if version == 1001 else 0.0
        records.append((weight, pieces, area, volume))
    return records


def describe(name, records, out):
    out.append("%s %d" % (name, len(records)))
    for weight, pieces, area, volume in records:
        out.append("  %s %d %s %s" % (real(weight), pieces, real(area), real(volume)))


def read_block(r, out):
    version = r.take("<i")
    if not 1000 <= version <= 1004:
        raise ValueError("block of version %d" % version)
    source, destination, method = r.take("<i"), r.take("<i"), r.take("<i")
    unnamed, weight, code, shared = 0.0, 0.0, -1, 0
    if version >= 1002:
        unnamed, weight = r.take("<d"), r.take("<d")
    if version >= 1003:
        code = r.take("<i")
    if version >= 1004:
        shared = r.take("<B")
    parts = read_list(r)
    tooling = read_list(r)
    extra = []
    if version == 1000:
        read_list(r)
    elif version >= 1003:
        extra = read_list(r)
    out.append("block %d" % version)
    out.append("ends %d %d %d" % (source, destination, method))
    out.append("material %s %s %d %d" % (real(unnamed), real(weight), code, 1 if shared else 0))
    describe("parts", parts, out)
    describe("tooling", tooling, out)
    describe("extra", extra, out)


def main():
    with open(sys.argv[1], "rb") as f:
        r = Reader(f.read())
    out = []
    try:
        while not r.done():
            read_block(r, out)
    except ValueError as e:
        print("cannot decode: %s" % e)
        return 1
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
