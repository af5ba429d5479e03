"""Distances of bend lines on a flat part measured by shapely, independently of the bender's
expert: between every two bend lines, from every bend line to every hole, and how far the
outline reaches on the nearer side of each bend line (the largest distance of the piece on that
side from the line)."""
import sys

from shapely.geometry import LineString, Polygon
from shapely.ops import split


def pairs(values):
    return [(values[i], values[i + 1]) for i in range(0, len(values), 2)]


outline = None
holes = []
bends = []
with open(sys.argv[1]) as source:
    for line in source:
        words = line.split()
        if not words:
            continue
        numbers = [float(w) for w in words[1:]]
        if words[0] == "outline":
            outline = Polygon(pairs(numbers))
        elif words[0] == "hole":
            holes.append(Polygon(pairs(numbers)))
        elif words[0] == "bend":
            bends.append(LineString(pairs(numbers)))

for i in range(len(bends)):
    for j in range(i + 1, len(bends)):
        print("pair", i, j, "%.9f" % bends[i].distance(bends[j]))
for i, bend in enumerate(bends):
    for hole in holes:
        if not bend.intersects(hole):
            print("hole", i, "%.9f" % bend.distance(hole))
for i, bend in enumerate(bends):
    pieces = split(outline, bend)
    reaches = [piece.hausdorff_distance(bend) for piece in pieces.geoms]
    if len(reaches) == 2:
        print("edge", i, "%.9f" % min(reaches))
