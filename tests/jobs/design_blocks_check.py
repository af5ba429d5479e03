#!/usr/bin/python3
"""Decodes the part block and the job block of a design file, written in the current layouts
(part block 1003, job block 1024, plan record 1007), straight from their field tables, and prints
one "name=value" line per field.

usage: design_blocks_check.py FILE OFFSET SETTINGS
  OFFSET    where the part block starts (the end of the drawing section)
  SETTINGS  the length of each machine kind's settings block, "code:bytes,code:bytes"
"""
import struct
import sys


class Reader:
    def __init__(self, data, pos):
        self.data = data
        self.pos = pos

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise SystemExit("short block at %d" % self.pos)
        value = struct.unpack_from(fmt, self.data, self.pos)[0]
        self.pos += size
        return value

    def i32(self):
        return self.take("<i")

    def u8(self):
        return self.take("<B")

    def i8(self):
        return self.take("<b")

    def f64(self):
        return format(self.take("<d"), ".15g")

    def text(self):
        n = self.i32()
        if n < 0 or self.pos + n > len(self.data):
            raise SystemExit("bad string length %d" % n)
        value = self.data[self.pos:self.pos + n].decode("latin-1")
        self.pos += n
        return value


def main():
    path, offset, settings = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    lengths = {int(k): int(v) for k, v in (pair.split(":") for pair in settings.split(",") if pair)}
    with open(path, "rb") as f:
        r = Reader(f.read(), offset)
    out = []

    def put(name, value):
        out.append("%s=%s" % (name, value))

    # The part block.
    put("part.version", r.i32())
    codes = []
    for _ in range(r.i32()):
        code = r.u8()
        codes.append(str(code))
        r.pos += lengths[code]
    put("part.machines", ",".join(codes))
    put("part.raw", r.i32())
    put("part.thickness", r.f64())
    put("part.tolerance", r.f64())
    put("part.grain", r.u8())

    # The job block.
    put("job.version", r.i32())
    put("plan.version", r.i32())
    put("plan.days", r.i32())
    put("plan.cost", r.f64())
    put("plan.records", r.i32())
    put("plan.legs", r.i32())
    put("quantity", r.i32())
    put("second", r.i32())
    put("extra", r.f64())
    put("ordercopy", r.u8())
    put("ordertype", r.u8())
    put("orderid", r.i32())
    put("item10", r.text())
    put("remark", r.text())
    put("item12", "|".join(r.text() for _ in range(3)))
    put("material", r.text())
    put("item14", r.f64())
    put("usematerial", r.u8())
    put("machineids", r.text())
    put("item17", r.text())
    put("sostext", r.text())
    put("staff", r.u8())
    put("sosid", r.i8())
    put("detail", r.text())
    put("summary", r.text())
    put("function", r.text())
    put("allow", r.u8())
    put("packing", r.u8())
    put("usedin", r.text())
    put("po", r.text())
    put("check", r.text())
    put("payment", r.u8())
    put("tax", r.text())
    put("seendays", r.i32())
    put("seentotal", r.f64())
    put("plancode", r.text())
    put("decorative", ",".join(str(r.i32()) for _ in range(r.i32())))
    put("marker", r.i32())
    put("permit", r.u8())
    text = r.data[r.pos:].decode("latin-1")
    lines = text.split("\r\n")
    if lines[-1] != "":
        raise SystemExit("customer text does not end with CR LF")
    put("customer", "|".join(lines[:-1]))
    print("\n".join(out))


main()
