#!/usr/bin/python3
# Independent check of a whole mill plan (tests/toolpaths/sample_plan_shapely_test.cpp). Input:
#   PLAN name            a plan; VIEW v: a view of it
#   R id height outer    a mill region, then its members "L n x y x y ..." (points along each line)
#   Z id kind bottom d plunge   a zone of region id with its tool diameter, then its cutting moves
#                        "M n x y ..." or, for a plunging tool, its centres "P x y"
# The part's surface in a view is the height of the innermost region over each point. For each
# zone the material rising above its bottom (above the region's own height for a plunge, whose
# point goes below a drilled floor by design) must not meet the disc of the tool swept along a
# cutting move; grooves (7) and edge effects (9) cut into their wall by design and are left out.
# Every move of a pocket layer (kind 1 of a region that is not the part's outline) keeps its disc
# inside the pocket. Writes one line per plan: "OK name zones moves" or "FAIL name ..." reasons.
import sys

from shapely.geometry import LineString, Point, Polygon
from shapely.ops import polygonize, unary_union
from shapely.prepared import prep

TOLERANCE = 0.01  # mm: outlines are drawn from chords; the tool may touch what it finishes


def region_polygon(lines):
    segments = []
    for pts in lines:
        for a, b in zip(pts, pts[1:]):
            if a != b:
                segments.append(LineString([a, b]))
    polys = list(polygonize(unary_union(segments)))
    return unary_union(polys) if polys else Polygon()


def read(path):
    plans = []
    with open(path) as f:
        for raw in f:
            p = raw.split()
            if not p:
                continue
            tag = p[0]
            if tag == "PLAN":
                plans.append({"name": p[1], "views": []})
            elif tag == "VIEW":
                plans[-1]["views"].append({"regions": {}, "zones": []})
            elif tag == "R":
                view = plans[-1]["views"][-1]
                view["regions"][int(p[1])] = {"height": float(p[2]), "outer": p[3] == "1", "lines": []}
                view["last"] = int(p[1])
            elif tag == "L":
                view = plans[-1]["views"][-1]
                n = int(p[1])
                vals = [float(v) for v in p[2:2 + 2 * n]]
                view["regions"][view["last"]]["lines"].append(list(zip(vals[0::2], vals[1::2])))
            elif tag == "Z":
                plans[-1]["views"][-1]["zones"].append({"region": int(p[1]), "kind": int(p[2]), "bottom": float(p[3]),
                                                        "d": float(p[4]), "plunge": p[5] == "1", "moves": [],
                                                        "points": []})
            elif tag == "M":
                n = int(p[1])
                vals = [float(v) for v in p[2:2 + 2 * n]]
                plans[-1]["views"][-1]["zones"][-1]["moves"].append(list(zip(vals[0::2], vals[1::2])))
            elif tag == "P":
                plans[-1]["views"][-1]["zones"][-1]["points"].append((float(p[1]), float(p[2])))
    return plans


def surface_faces(regions):
    # Each region's face: its outline less the regions inside it, which carry their own heights.
    faces = []
    listed = sorted(regions.values(), key=lambda r: -r["poly"].area)
    for i, r in enumerate(listed):
        inner = [o["poly"] for o in listed[i + 1:] if r["prepared"].contains(o["poly"])]
        faces.append((r["height"], r["poly"].difference(unary_union(inner)) if inner else r["poly"]))
    return faces


def material_above(faces, z):
    return unary_union([face for height, face in faces if height > z + 1e-6])


def check(plan):
    faults, zones, moves = [], 0, 0
    for view in plan["views"]:
        regions = view["regions"]
        for r in regions.values():
            r["poly"] = region_polygon(r["lines"])
            r["prepared"] = prep(r["poly"])
        faces = surface_faces(regions)
        cache = {}
        for zone in view["zones"]:
            if zone["kind"] in (7, 9):
                continue
            zones += 1
            region = regions.get(zone["region"])
            if region is None:
                faults.append("zone of unknown region %d" % zone["region"])
                continue
            z = zone["bottom"]
            if zone["plunge"]:
                z = max(z, region["height"])
            # The material above z depends only on which surface heights stand above it.
            key = frozenset(h for h, _ in faces if h > z + 1e-6)
            if key not in cache:
                shape = material_above(faces, z).buffer(-TOLERANCE)
                cache[key] = (shape, prep(shape))
            solid, prepared = cache[key]
            radius = zone["d"] / 2
            # Chords of a disc of 32 per quarter stay within 0.005 mm of it for every catalogue tool.
            discs = [Point(pt).buffer(radius, resolution=32) for pt in zone["points"]]
            discs += [LineString(m).buffer(radius, resolution=32) if len(m) > 1 else Point(m[0]).buffer(radius)
                      for m in zone["moves"]]
            moves += len(discs)
            pocket = None
            if zone["kind"] == 1 and not region["outer"]:
                pocket = region["poly"].buffer(TOLERANCE)
                inside = prep(pocket)
            for i, disc in enumerate(discs):
                cut = disc.intersection(solid).area if prepared.intersects(disc) else 0.0
                if cut > 1e-6:
                    faults.append("region %d kind %d bottom %.4f move %d cuts %.6f mm2 of material above it"
                                  % (zone["region"], zone["kind"], zone["bottom"], i, cut))
                if pocket is not None and not inside.contains(disc):
                    out = disc.difference(pocket).area
                    faults.append("pocket %d layer at %.4f move %d leaves the pocket by %.6f mm2"
                                  % (zone["region"], zone["bottom"], i, out))
    if faults:
        return "FAIL %s %d faults: %s" % (plan["name"], len(faults), "; ".join(faults[:8]))
    return "OK %s %d %d" % (plan["name"], zones, moves)


def main():
    plans = read(sys.argv[1])
    with open(sys.argv[2], "w") as out:
        for plan in plans:
            out.write(check(plan) + "\n")


main()
