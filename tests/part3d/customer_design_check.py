#!/usr/bin/python3
# The volume and surface area of a drawn part worked out independently of the program (shapely),
# from the drawing alone.
#
# Input: a file of designs, one JSON object a line (tests/part3d/support/customer_designs.h):
#   {"seed": s, "kind": "plate" | "milled" | "bent", "thickness": t, "figures": [names],
#    "scales": [the factor each figure's copy was scaled by], "outlines": [{"height": h, "points": [[x, y], ...]} or {"height": h, "circle": [cx, cy, r],
#                 "sides": [n per figure]}, ...], "bends": [[x0, y0, x1, y1, degrees], ...]}
# An outline with "below": true is drawn in the Bottom view. The first outline is the part's main
# outline. Output: one line a design and figure,
# "seed figure volume area pieces largest_volume largest_area levels" (pieces: the separate pieces
# the material falls into, seen from above; the largest piece's figures alone: a model of one
# plate leaves a sliver out that two notches cut free; levels: the heights at which the material
# has a top or a bottom face, ascending, separated by commas).
#
# The figures:
#  - "drawn": the drawing as drawn, circles as circles: the part's facts of a flat part.
#  - "solid" and "preview": circles as the regular polygons of the given numbers of sides (the
#    straights the solid builders turn a circle into), heights as the machined builder reads a
#    milled drawing (a top or floor without a start height stands 0.1 lower, the main outline
#    0.01 higher than that again, in the units of the copy built: the preview's copy is scaled);
#    a bent sheet's figure adds its bend zones. A plate's solid, for its facts and its preview,
#    is the flat builder's: the sheet as drawn.
#
# The height at a point of a milled part: the height of the innermost outlines that hold the
# point (an outline inside another stands for what is inside it: a pocket in the block, an island
# in the pocket); where outlines cross without one holding the other (crossing grooves, stepped
# pockets side by side, a cut reaching over the edge) the lowest of them: both are cut. Outside the
# main outline there is nothing. A plate or a sheet is the main outline at the thickness less
# every cut through it. An outline of the Bottom view is a hole or pocket from below: its height
# is the material left over it, from the block's top down, so the material over the point starts
# at the block's height less that (the deepest of the innermost such outlines holding the point;
# one of height 0 goes through).
#
# The volume is the sum over the cells of the drawing's arrangement (shapely's polygonize of the
# noded outlines) of the cell's area times its material's height; the area is the cells' tops and
# bottoms and, along every piece of the noded outlines, the wall where the material stands on one
# side only.
# A bend zone (bent sheets) is the sector of the sheet's thickness round the bend line, along
# the line's runs through the material; the flat pieces on either side are closed solids of their
# own, so the faces where pieces and zones meet count on both sides.
import json
import math
import sys

from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union
from shapely.prepared import prep


def circle_polygon(cx, cy, r, sides):
    if sides <= 0:
        return Point(cx, cy).buffer(r, resolution=256)
    return Polygon([(cx + r * math.cos(2 * math.pi * i / sides), cy + r * math.sin(2 * math.pi * i / sides))
                    for i in range(sides)])


def measure(design, figure):
    k = design["figures"].index(figure)
    milled = design["kind"] == "milled"
    t = design["thickness"]
    scale = design.get("scales", [1.0] * len(design["figures"]))[k]
    polygons, heights, below = [], [], []
    for i, o in enumerate(design["outlines"]):
        if "circle" in o:
            cx, cy, r = o["circle"]
            polygons.append(circle_polygon(cx, cy, r, o["sides"][k] if figure != "drawn" else 0))
        else:
            polygons.append(Polygon(o["points"]))
        below.append(bool(o.get("below", False)))
        if not milled:
            heights.append(t if i == 0 else 0.0)
        else:
            h = o["height"]
            if figure != "drawn" and h != 0:
                # The builder's tenth and hundredth are of the copy it builds: the preview's copy
                # is scaled to about 300 wide.
                h -= 0.1 / scale
                if i == 0:
                    h += 0.01 / scale
            heights.append(h)
    prepared = [prep(p) for p in polygons]
    n = len(polygons)
    inside = [[j != i and below[i] == below[j] and polygons[j].within(polygons[i]) for j in range(n)]
              for i in range(n)]
    if milled and figure != "drawn":
        # The mill stands an outline that rises above the surface round it (a boss) on that
        # surface: its top is where it is drawn, without the builder's tenth.
        for i in range(1, n):
            h = design["outlines"][i]["height"]
            if below[i] or h == 0:
                continue
            around = [j for j in range(n) if inside[j][i]]
            innermost = [j for j in around if not any(inside[j][m] for m in around)]
            if innermost and all(h > design["outlines"][j]["height"] for j in innermost):
                heights[i] = h
    # The block's top as built, from which an outline of the Bottom view measures its height
    # down: the material over a hole from below.
    top = heights[0]

    def interval_at(x, y):
        """The material's bottom and top over the point (equal where there is none)."""
        p = Point(x, y)
        holding = [i for i in range(n) if prepared[i].contains(p)]
        if 0 not in holding:
            return 0.0, 0.0
        upper = [i for i in holding if not below[i]]
        innermost = [i for i in upper if not any(inside[i][j] for j in upper)]
        hi = min(heights[i] for i in innermost)
        lower = [i for i in holding if below[i]]
        lo = 0.0
        if lower:
            innermost = [i for i in lower if not any(inside[i][j] for j in lower)]
            # A through cut from below takes all; else the deepest of the cuts holding the point.
            lo = max((top - heights[i]) if heights[i] != 0 else math.inf for i in innermost)
        return (lo, hi) if hi > lo else (0.0, 0.0)

    def thickness(interval):
        return interval[1] - interval[0]

    def between(a, b):
        """How much of a wall's height has material on one side only."""
        if a[1] <= a[0]:
            return thickness(b)
        if b[1] <= b[0]:
            return thickness(a)
        common = max(0.0, min(a[1], b[1]) - max(a[0], b[0]))
        return thickness(a) + thickness(b) - 2 * common

    noded = unary_union([LineString(list(p.exterior.coords)) for p in polygons])
    pieces = list(noded.geoms) if hasattr(noded, "geoms") else [noded]
    volume = 0.0
    area = 0.0
    material = []
    levels = []
    for cell in polygonize(pieces):
        q = cell.representative_point()
        interval = interval_at(q.x, q.y)
        h = thickness(interval)
        if h > 0:
            volume += cell.area * h
            area += 2 * cell.area
            material.append((cell, interval))
            levels.extend(interval)
    e = 1e-6
    walls = []
    for piece in pieces:
        length = piece.length
        if length <= 0:
            continue
        m = piece.interpolate(0.5, normalized=True)
        a = piece.interpolate(max(0.0, length * 0.5 - min(1e-3, length * 0.25)))
        b = piece.interpolate(min(length, length * 0.5 + min(1e-3, length * 0.25)))
        dx, dy = b.x - a.x, b.y - a.y
        d = math.hypot(dx, dy)
        if d == 0:
            continue
        nx, ny = -dy / d, dx / d
        wall = length * between(interval_at(m.x + e * nx, m.y + e * ny), interval_at(m.x - e * nx, m.y - e * ny))
        area += wall
        walls.append((m, wall))
    # The separate pieces the material falls into (two notches whose circles overlap just inside
    # the edge cut a sliver free).
    union = unary_union([cell for cell, _ in material])
    pieces = len(union.geoms) if hasattr(union, "geoms") else (0 if union.is_empty else 1)
    # The largest piece's own figures: its cells and the walls along it.
    largest_volume, largest_area = volume, area
    if pieces > 1:
        largest = prep(max(union.geoms, key=lambda g: g.area).buffer(1e-5))
        largest_volume, largest_area = 0.0, 0.0
        for cell, interval in material:
            q = cell.representative_point()
            if largest.contains(q):
                largest_volume += cell.area * thickness(interval)
                largest_area += 2 * cell.area
        largest_area += sum(wall for m, wall in walls if largest.contains(m))
    if design["kind"] == "bent" and figure != "drawn":
        flat = union
        for x0, y0, x1, y1, degrees in design["bends"]:
            theta = abs(math.radians(degrees))
            runs = LineString([(x0, y0), (x1, y1)]).intersection(flat)
            parts = [g for g in (runs.geoms if hasattr(runs, "geoms") else [runs]) if g.length > 0.1]
            length = sum(g.length for g in parts)
            volume += 0.5 * theta * t * t * length
            area += 4 * t * length + theta * t * length + theta * t * t * len(parts)
        largest_volume, largest_area = volume, area
    # The heights at which the material has a top or a bottom, each once.
    distinct = []
    for z in sorted(levels):
        if not distinct or z - distinct[-1] > 1e-9:
            distinct.append(z)
    return volume, area, pieces, largest_volume, largest_area, distinct


def main():
    with open(sys.argv[1]) as lines:
        for line in lines:
            line = line.strip()
            if not line:
                continue
            design = json.loads(line)
            for figure in design["figures"]:
                volume, area, pieces, largest_volume, largest_area, levels = measure(design, figure)
                print("%d %s %.9f %.9f %d %.9f %.9f %s" % (design["seed"], figure, volume, area, pieces, largest_volume,
                                                            largest_area, ",".join("%.9f" % z for z in levels)))


main()
