#!/usr/bin/python3
"""Independent reckoning of a shipment leg's box, written from the box rules alone.

usage: box_chain_check.py CASES.jsonl

The first line holds the woods: {"plywood": [density, price per kg], "oak": [density, price per
kg]} (densities in lb per cubic inch, prices for the packing country). Every other line is one
object set: {"name": ..., "ocean": 0 or 1, "objects": [[size x, size y, size z (mm), weight of one
piece (lb), count, packed volume (mm3), wrapped individually 0/1], ...], "ours": {figure: value}}.
Every figure of "ours" is reckoned again with numpy from the default constants and must agree to
1e-9 (relative, or absolute for values near 0). Prints "<n> object sets agree".
"""
import json
import math
import sys

import numpy as np

# The registered defaults.
EFFICIENCY = 70.0            # %
WOOD_WALL = 15.0             # mm, oak sides
PLY_OCEAN = 10.0             # mm, plywood top and bottom on an ocean leg
PLY_OTHER = 5.0              # mm, elsewhere
SINGLE_WALL = 3.5            # mm
DOUBLE_WALL = 7.0            # mm
MIN_SIZE_IN = np.array([10.5, 6.0, 2.0])  # length, width, height (in)
MAX_DOUBLE_IN = 36.0
MAX_SINGLE_IN = 12.0
SINGLE_LB_SQFT = 0.141
DOUBLE_LB_SQFT = 0.282
MIN_BOX_PERCENT = 10.0
PRICE_SQFT = 0.1
MIN_COST = 0.25
WRAP_DENSITY = 0.000253      # lb per cubic inch
WRAP_MM_PER_LB = 13.61
WRAP_LAYER = 5.0             # mm
WRAP_MAX_IN = 1.0
NAIL_COST = 0.002926
NAIL_SPACING_IN = 6.0
WOOD_BASE_COST = 2.0
WOOD_COST_PER_IN = 0.03

INCH = 25.4
SQ_INCH = 645.16
CUBIC_INCH = 16387.0
LB_TO_KG = 0.45359702440351988
SINGLE, DOUBLE, WOOD = 0, 1, 2


def wrap_thickness(weight):
    t = weight * WRAP_MM_PER_LB
    t = math.ceil(t / WRAP_LAYER) * WRAP_LAYER
    return min(t, WRAP_MAX_IN * INCH)


def wrap_volumes(objects):
    """Individual wrap, bulk wrap, packed volume."""
    individual = 0.0
    for sx, sy, sz, w, n, packed, wrapped in objects:
        if wrapped:
            t = wrap_thickness(w)
            individual += n * (np.prod(np.array([sx, sy, sz]) + 2 * t) - sx * sy * sz)
    loose = [o for o in objects if not o[6]]
    wb = sum(o[3] * o[4] for o in loose)
    vb = sum(o[5] for o in loose)
    bulk = (2 * wrap_thickness(wb) + np.cbrt(vb)) ** 3 - vb
    packed = sum(o[5] for o in objects) + bulk
    return individual, bulk, packed


def inner_size(objects, packed):
    d = packed / (EFFICIENCY / 100)
    e = np.cbrt(d)
    ranked = np.array([sorted(o[:3], reverse=True) for o in objects]) if objects else np.zeros((1, 3))
    m = ranked.max(axis=0)
    side = np.full(3, e)
    listed = [k for k in range(3) if m[k] > e]
    for k in listed:
        side[k] = m[k]
    if len(listed) == 1:
        side[1] = side[2] = math.sqrt(d / side[0])
        # No side narrower than a piece: the width takes the piece's, the height the rest.
        if side[1] < m[1]:
            side[1] = m[1]
            side[2] = d / side[0] / side[1]
    elif len(listed) == 2:
        side[2] = d / side[0] / side[1]
    side[2] = max(side[2], m[2])
    return side


def proportion_ok(l, h):
    with np.errstate(divide="ignore", invalid="ignore"):
        return bool(np.float64(l) / np.float64(h) < 7)


def face_ok(l, w, h):
    with np.errstate(divide="ignore", invalid="ignore"):
        return bool(np.float64(l * w / SQ_INCH) / np.float64((4 * l + 4 * w + 4 * h) / INCH) < 3)


def kind_of(ocean, size, weight):
    l, w, h = size
    if ocean:
        return WOOD
    girth = (l + w + h) / INCH
    limit = max(2 * girth - 110, 60)
    a = proportion_ok(l, h) and weight < limit
    b = face_ok(l, w, h) and a and l < MAX_DOUBLE_IN * INCH
    c = weight < 2.0 and l < MAX_SINGLE_IN * INCH and b
    return SINGLE if c else DOUBLE if b else WOOD


def refit(ocean, size, weight):
    if ocean:
        return WOOD, size
    l, w, h = size
    if not proportion_ok(l, h):
        h = l / 7 + 1
        w = max(w, h)
    if not face_ok(l, w, h):
        li, wi = l / INCH, w / INCH
        c = 0.75 * li * wi - li - wi + 1 / INCH
        if wi + 0.0001 < c:
            c = wi
        h = c * INCH
    kind = kind_of(False, (l, w, h), weight)
    return (kind, np.array([l, w, h])) if kind != WOOD else (WOOD, size)


def outer_size(ocean, inner, weight):
    first = kind_of(ocean, inner, weight)
    kind, size = (first, inner.copy())
    if first == WOOD:
        kind, size = refit(ocean, inner.copy(), weight)
    if kind == SINGLE:
        size = size + 2 * SINGLE_WALL
    elif kind == DOUBLE:
        size = size + 2 * DOUBLE_WALL
    else:
        size = size + np.array([2 * WOOD_WALL, 2 * WOOD_WALL, 2 * (PLY_OCEAN if ocean else PLY_OTHER)])
    return first, np.maximum(size, MIN_SIZE_IN * INCH)


def board_sq_ft(l, w, h):
    return (w * w + 2 * (l * w + l * h + w * h)) / SQ_INCH / 144


def wood_weights(woods, ply, l, w, h):
    plywood = ply * 2 * l * w / CUBIC_INCH * woods["plywood"][0]
    oak = WOOD_WALL * (2 * l * h + 2 * w * h) / CUBIC_INCH * woods["oak"][0]
    return plywood, oak


def wood_price(woods, ocean, l, w, h):
    nails = math.ceil((4 * l + 4 * w + 4 * h) / (NAIL_SPACING_IN * INCH) - 1e-9)
    plywood, oak = wood_weights(woods, PLY_OCEAN if ocean else PLY_OTHER, l, w, h)
    materials = (nails * NAIL_COST + plywood * LB_TO_KG * woods["plywood"][1] +
                 oak * LB_TO_KG * woods["oak"][1])
    making = WOOD_BASE_COST + WOOD_COST_PER_IN * (2 * l + 2 * w + 4 * h) / INCH
    return materials + making


def reckon(case, woods):
    objects = case["objects"]
    ocean = bool(case["ocean"])
    weight = sum(o[3] * o[4] for o in objects)
    individual, bulk, packed = wrap_volumes(objects)
    inner = inner_size(objects, packed)
    first, outer = outer_size(ocean, inner, weight)
    l, w, h = outer
    kind = kind_of(ocean, outer, weight)
    ply = PLY_OCEAN if ocean else PLY_OTHER
    if kind == WOOD:
        box_weight = sum(wood_weights(woods, ply, l, w, h))
        cost = wood_price(woods, ocean, l, w, h)
    else:
        box_weight = board_sq_ft(l, w, h) * (SINGLE_LB_SQFT if kind == SINGLE else DOUBLE_LB_SQFT)
        box_weight = max(box_weight, MIN_BOX_PERCENT / 100 * weight)
        cost = board_sq_ft(l, w, h) * PRICE_SQFT + MIN_COST
    wrap_weight = (bulk + individual) / CUBIC_INCH * WRAP_DENSITY
    needs_wood = kind == WOOD and not (proportion_ok(l, h) and face_ok(l, w, h) and
                                       l < MAX_DOUBLE_IN * INCH)
    return {
        "individual_wrap": individual, "bulk_wrap": bulk, "packed": packed,
        "wrap_weight": wrap_weight,
        "inner_l": inner[0], "inner_w": inner[1], "inner_h": inner[2],
        "first_kind": first, "outer_l": l, "outer_w": w, "outer_h": h, "kind": kind,
        "box_weight": box_weight, "shipped_weight": weight + box_weight + wrap_weight,
        "box_volume": l * w * h, "box_cost": cost, "needs_wood_for_size": int(needs_wood),
    }


def main():
    with open(sys.argv[1]) as f:
        lines = [json.loads(line) for line in f if line.strip()]
    woods, cases = lines[0], lines[1:]
    failures = []
    for case in cases:
        expected = reckon(case, woods)
        for key, ours in case["ours"].items():
            want = float(expected[key])
            if not math.isclose(ours, want, rel_tol=1e-9, abs_tol=1e-9):
                failures.append(f"{case['name']}: {key} is {ours!r}, reckoned {want!r}")
        missing = set(expected) - set(case["ours"])
        if missing:
            failures.append(f"{case['name']}: no value for {sorted(missing)}")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(cases)} object sets agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
