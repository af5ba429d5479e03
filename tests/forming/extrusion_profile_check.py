"""Areas, perimeters and box sizes of an extrusion cross-section measured by shapely,
independently of the extrusion run: the outline, the sum over the holes and the net area; and,
for "wall" lines, the distance between two outlines (the width of the gap or of the wall)."""
import sys

from shapely.geometry import Polygon


def pairs(values):
    return [(values[i], values[i + 1]) for i in range(0, len(values), 2)]


outline = None
holes = []
walls = []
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
        elif words[0] == "region":
            walls.append(Polygon(pairs(numbers)))

if outline is not None:
    minx, miny, maxx, maxy = outline.bounds
    print("outer_area", repr(outline.area))
    print("outer_perimeter", repr(outline.length))
    print("width", repr(maxx - minx))
    print("height", repr(maxy - miny))
    print("inner_area", repr(sum(h.area for h in holes)))
    print("inner_perimeter", repr(sum(h.length for h in holes)))
    print("inner_width", repr(sum(h.bounds[2] - h.bounds[0] for h in holes)))
    print("inner_height", repr(sum(h.bounds[3] - h.bounds[1] for h in holes)))
    net = outline
    for h in holes:
        net = net.difference(h)
    print("net_area", repr(net.area))
for i in range(len(walls)):
    for j in range(i + 1, len(walls)):
        print("distance_%d_%d" % (i, j), repr(walls[i].exterior.distance(walls[j].exterior)))
