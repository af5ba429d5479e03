#!/usr/bin/python3
# An independent look with shapely at the hits the CNC punch nibbles a circle with, one answer line
# per record of the input file:
#
#   I <id> <R> <t> <A> <hits>   a hole of radius R nibbled from inside by round hits of radius t,
#                               their centres evenly on the circle of radius R - t
#   O <id> <R> <A> <hits>       an outline circle of radius R made by straight strokes tangent to
#                               it, evenly around it
#
# answers "<id> <covered> <fewer>": covered is 1 when the strokes leave no crest deeper than A
# (inside: the circle of radius R - A lies in the union of the hits; outside: the polygon of the
# strokes stays within R + A of the centre), fewer is 1 when one hit less would also do (so the
# count is not the least).
import math
import sys

from shapely.geometry import LineString, Point
from shapely.geometry import Polygon
from shapely.ops import unary_union

RESOLUTION = 1024  # segments per quarter circle: the disks fall short of the circle by ~1e-6 t


def ring(radius, points=8192):
    return LineString([(radius * math.cos(2 * math.pi * k / points), radius * math.sin(2 * math.pi * k / points))
                       for k in range(points + 1)])


def inside_covered(R, t, A, hits, slack):
    if hits < 1:
        return False
    b = R - t
    disks = unary_union([Point(b * math.cos(2 * math.pi * k / hits), b * math.sin(2 * math.pi * k / hits))
                         .buffer(t, RESOLUTION) for k in range(hits)])
    # The crest between two hits reaches in to where the hits' circles cross; no deeper than A.
    left = ring(R - A * slack).difference(disks)
    return left.length < 1e-9


def outside_covered(R, A, hits, slack):
    if hits < 3:
        return False
    half = math.pi / hits
    corner = R / math.cos(half)  # the strokes' ends, where two tangent strokes meet
    polygon = Polygon([(corner * math.cos(half * (2 * k + 1)), corner * math.sin(half * (2 * k + 1)))
                       for k in range(hits)])
    farthest = max(math.hypot(x, y) for x, y in polygon.exterior.coords)
    return farthest <= R + A * slack and polygon.contains(Point(0, 0).buffer(R * 0.999, 64))


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "I":
                ident, R, t, A, hits = words[1], float(words[2]), float(words[3]), float(words[4]), int(words[5])
                covered = inside_covered(R, t, A, hits, 1.001)
                fewer = inside_covered(R, t, A, hits - 1, 0.999)
            else:
                ident, R, A, hits = words[1], float(words[2]), float(words[3]), int(words[4])
                covered = outside_covered(R, A, hits, 1.001)
                fewer = outside_covered(R, A, hits - 1, 0.999)
            print(ident, int(covered), int(fewer))


main()
