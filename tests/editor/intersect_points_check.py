"""Every crossing of a drawing's lines, computed independently with shapely.

Reads the lines, one a line, from the file named by the first argument:
  S x1 y1 x2 y2                  straight
  C cx cy r                      circle
  A cx cy r start sweep          arc, counter-clockwise from start over sweep (radians)
and prints every point where two lines cross, "x y" a line. Points where two lines only meet end
to end (an end of both) are left out, as the editor's snapping leaves them out. Circles and arcs
are densified to 20000 segments a turn.
"""
import math
import sys

from shapely.geometry import LineString

TURN_SEGMENTS = 20000
END_TOLERANCE = 1e-4


def read(path):
    lines = []
    with open(path) as f:
        for row in f:
            parts = row.split()
            if not parts:
                continue
            kind, values = parts[0], [float(v) for v in parts[1:]]
            if kind == "S":
                x1, y1, x2, y2 = values
                lines.append((LineString([(x1, y1), (x2, y2)]), [(x1, y1), (x2, y2)]))
            else:
                cx, cy, r = values[:3]
                start, sweep = (values[3], values[4]) if kind == "A" else (0.0, 2 * math.pi)
                n = max(8, int(TURN_SEGMENTS * sweep / (2 * math.pi)))
                pts = [(cx + r * math.cos(start + sweep * i / n), cy + r * math.sin(start + sweep * i / n))
                       for i in range(n + 1)]
                ends = [pts[0], pts[-1]] if kind == "A" else []
                lines.append((LineString(pts), ends))
    return lines


def points(geometry):
    if geometry.is_empty:
        return []
    kind = geometry.geom_type
    if kind == "Point":
        return [(geometry.x, geometry.y)]
    if kind in ("MultiPoint", "GeometryCollection"):
        out = []
        for part in geometry.geoms:
            out.extend(points(part))
        return out
    return []  # lines running along each other have no crossing point


def is_end(p, ends):
    return any(abs(p[0] - e[0]) <= END_TOLERANCE and abs(p[1] - e[1]) <= END_TOLERANCE for e in ends)


def main():
    lines = read(sys.argv[1])
    for i in range(len(lines)):
        for j in range(i + 1, len(lines)):
            a, a_ends = lines[i]
            b, b_ends = lines[j]
            for p in points(a.intersection(b)):
                if is_end(p, a_ends) and is_end(p, b_ends):
                    continue
                print("%.9f %.9f" % p)


main()
