#!/usr/bin/python3
# An independent look at the sheet expert's geometry with shapely, one answer line per record of
# the input file:
#
#   N <id> <width> <shape>              -> "<id> <1 when buffer(-width/2) of the shape is empty, else 0>"
#   D <id> <shape> ; <shape>            -> "<id> <distance> <px> <py> <qx> <qy>": the distance between
#                                          the two outlines and their nearest points
#
# A shape is "P x y x y ..." (a closed polygon through the points) or "C cx cy r" (a circle).
# Outlines are compared, not areas: a hole lies inside its outline, yet the material between them
# is what the expert measures.
import sys

from shapely.geometry import Point, Polygon
from shapely.ops import nearest_points


def shape(words):
    if words[0] == "P":
        values = [float(v) for v in words[1:]]
        return Polygon(list(zip(values[0::2], values[1::2])))
    if words[0] == "C":
        cx, cy, r = (float(v) for v in words[1:4])
        return Point(cx, cy).buffer(r, 1024)
    raise ValueError("unknown shape " + words[0])


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            kind, ident = words[0], words[1]
            if kind == "N":
                width = float(words[2])
                print(ident, 1 if shape(words[3:]).buffer(-width / 2.0).is_empty else 0)
            elif kind == "D":
                split = words.index(";")
                a = shape(words[2:split]).exterior
                b = shape(words[split + 1:]).exterior
                p, q = nearest_points(a, b)
                print(ident, repr(a.distance(b)), repr(p.x), repr(p.y), repr(q.x), repr(q.y))
            else:
                raise ValueError("unknown record " + kind)


if __name__ == "__main__":
    main()
