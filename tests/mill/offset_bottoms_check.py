#!/usr/bin/python3
# Reads the outlines the mill's region processing moved for a rounded bottom edge, a case at a time:
#   case <name> <distance>
#   polygon n x0 y0 ... x(n-1) y(n-1)     the region as drawn, or
#   circle cx cy r
#   piece m x0 y0 ...                     one line of the moved outline, as points along it
#   end
# and prints for each case its name and the Hausdorff distance between the moved outline and the
# boundary of shapely's round buffer of the drawn region by the distance (negative: inward): the
# farthest either lies from the other, over points every 0.05 along the moved outline and the
# buffer's vertices.
import sys

from shapely.geometry import LineString, MultiLineString, Point, Polygon


def main(path):
    with open(path) as stream:
        tokens = stream.read().split()
    i = 0
    while i < len(tokens):
        assert tokens[i] == "case", tokens[i]
        name, distance = tokens[i + 1], float(tokens[i + 2])
        i += 3
        region, pieces = None, []
        while tokens[i] != "end":
            kind = tokens[i]
            if kind == "polygon":
                n = int(tokens[i + 1])
                values = [float(v) for v in tokens[i + 2:i + 2 + 2 * n]]
                region = Polygon(list(zip(values[0::2], values[1::2])))
                i += 2 + 2 * n
            elif kind == "circle":
                cx, cy, r = (float(v) for v in tokens[i + 1:i + 4])
                region = Point(cx, cy).buffer(r, 1024)
                i += 4
            elif kind == "piece":
                m = int(tokens[i + 1])
                values = [float(v) for v in tokens[i + 2:i + 2 + 2 * m]]
                pieces.append(list(zip(values[0::2], values[1::2])))
                i += 2 + 2 * m
            else:
                raise ValueError(kind)
        i += 1
        expected = region.buffer(distance, 1024).exterior
        moved = MultiLineString(pieces)
        farthest = max(Point(x, y).distance(moved) for x, y in expected.coords)
        for piece in pieces:
            line = LineString(piece)
            steps = max(1, int(line.length / 0.05))
            for k in range(steps + 1):
                farthest = max(farthest, line.interpolate(line.length * k / steps).distance(expected))
        print(name, farthest)


if __name__ == "__main__":
    main(sys.argv[1])
