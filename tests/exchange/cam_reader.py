#!/usr/bin/python3
"""Reads a CAM text file ("DiridOZA drawing") as docs/cam-format.md describes it, independently
of the program, and prints its records one a line in a fixed form for the test to compare:
"L x1 y1 x2 y2", "A cx cy r start sweep sx sy ex ey" (with the arc's start and end points),
"C cx cy r", numbers with 6 decimals. Any departure from the format ends with exit status 1 and
the reason on standard error."""
import math
import re
import sys

NUMBER = re.compile(r'^-?[0-9]+(\.[0-9]+)?$')


def fail(line_no, why):
    sys.stderr.write("line %d: %s\n" % (line_no, why))
    sys.exit(1)


def main(path):
    with open(path, 'rb') as f:
        data = f.read()
    try:
        text = data.decode('ascii')
    except UnicodeDecodeError:
        fail(0, "not ASCII")
    if '\r' in text:
        fail(0, "carriage return found")
    if not text.endswith('\n'):
        fail(0, "the last line is not ended")
    lines = text[:-1].split('\n')
    if lines[0] != 'DIRIDOZA 1':
        fail(1, "bad header %r" % lines[0])
    counts = {'L': 5, 'A': 6, 'C': 4}
    for no, line in enumerate(lines[1:], start=2):
        fields = line.split(' ')
        kind = fields[0]
        if kind not in counts:
            fail(no, "unknown record %r" % kind)
        if len(fields) != counts[kind]:
            fail(no, "%s takes %d numbers" % (kind, counts[kind] - 1))
        for field in fields[1:]:
            if not NUMBER.match(field):
                fail(no, "bad number %r" % field)
        v = [float(x) for x in fields[1:]]
        if kind == 'L':
            print("L %.6f %.6f %.6f %.6f" % tuple(v))
        elif kind == 'A':
            cx, cy, r, start, sweep = v
            if r <= 0:
                fail(no, "radius not positive")
            if not (0 <= start < 360):
                fail(no, "start angle out of range")
            if sweep == 0 or abs(sweep) > 360:
                fail(no, "sweep out of range")
            a0 = math.radians(start)
            a1 = math.radians(start + sweep)
            print("A %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f" %
                  (cx, cy, r, start, sweep, cx + r * math.cos(a0), cy + r * math.sin(a0),
                   cx + r * math.cos(a1), cy + r * math.sin(a1)))
        else:
            if v[2] <= 0:
                fail(no, "radius not positive")
            print("C %.6f %.6f %.6f" % tuple(v))


if __name__ == '__main__':
    main(sys.argv[1])
