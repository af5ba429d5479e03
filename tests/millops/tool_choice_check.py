#!/usr/bin/env python3
"""Independent reference of the mill planner's tool choice.

Reads a JSON file with the catalogue's tools (millimetres, degrees), the chuck's length and
largest diameter and a list of requests, and prints for each request the code of the tool the
choice must give (-1 for none), one per line. Written from the rules of the tool choice, not from
the program's code:

- the lists: one per tool type 0..8 in catalogue order, end mills thinner than 1.5 mm dropped,
  sorted by diameter descending, then cutting length ascending;
- the flute-material order: hardness 120 or more (200 without material) 2,3,1,0; else the
  fabricator machine's two preferences (1..3, anything else 0) then 0; else 1,3,2,0; a
  finishing zone searches 3,1,2,0 (0 is any material);
- a roughing wall (end mill, inner or outer contour, full width, vertical) plunges and starts at
  12.7 mm, widening by 5.08 mm up to the caller's limit (or the largest end mill + 0.1) unless
  the part is turned;
- a side angle that is not 90 degrees turns an end-mill request into angular mills 'G'/'T';
- the primary tests (diameter, cuts, angle, add dimension exact or at least, chuck, reach,
  subtype, upper diameter), then the grooving, shank, angular-height and corner-radius tests.
"""
import json
import math
import sys

EPS = 1e-9
HALF_INCH = 12.7
STEP = 5.08


def lists_of(tools):
    lists = [[] for _ in range(9)]
    for t in tools:
        kind = t["type"]
        if kind < 0 or kind > 8:
            continue
        if kind == 0 and t["diameter"] < 1.499999999:
            continue
        lists[kind].append(t)
    for lst in lists:
        lst.sort(key=lambda t: (-t["diameter"], t["length"]))  # stable
    return lists


def flute_from_property(value):
    return value if value in (1, 2, 3) else 0


def choose(r, lists, chuck_length, max_chuck):
    tool_type = r["toolType"]
    max_diameter = r["maxDiameter"]
    cuts_z = r["cutsZ"]
    kind = r["kind"]
    subtypes = r["subtypes"]
    add = r["add"]
    work_length = r["workLength"]
    widening = False
    ceiling = 0.0
    roughing = False
    if (tool_type == 0 and kind in (2, 3) and r["fullWidth"]
            and abs(r["sideAngle"] - math.pi / 2) < 0.001):
        cuts_z = 1
        roughing = True
        if max_diameter > HALF_INCH and not r["turned"]:
            if max_diameter != sys.float_info.max:
                ceiling, widening, max_diameter = max_diameter, True, HALF_INCH
            elif lists[0]:
                ceiling, widening, max_diameter = lists[0][0]["diameter"] + 0.1, True, HALF_INCH
    angle = math.fmod(r["sideAngle"] * 57.29577951308232, 180.0)
    if abs(angle - 90.0) >= 0.001 and tool_type == 0:
        tool_type = 4
        subtypes = "GT"
    exact_add = tool_type in (0, 3, 7)
    depth = r["depth"]
    contour_end_mill = tool_type == 0 and kind in (1, 2, 3)
    corner = 0.0
    groove_depth = 0.0
    if tool_type == 0 and add > 0:
        corner, add, exact_add = add, 0.0, False
    if tool_type == 2 and add > 0:
        groove_depth, add = add, 0.0

    hardness = r["hardness"] if r["material"] else 200.0
    if hardness >= 120:
        order = [2, 3, 1, 0]
    elif r["machine"]:
        order = [flute_from_property(r["flute1"]), flute_from_property(r["flute2"]), 0]
    else:
        order = [1, 3, 2, 0]
    if r["finishing"]:
        order = [3, 1, 2, 0]

    tools = lists[tool_type]

    def primary(t):
        if r["exact"]:
            if not abs(t["diameter"] - max_diameter) < 0.01:
                return False
        elif not t["diameter"] <= max_diameter + 0.0001:
            return False
        if r["cutsXY"] and t["cutsXY"] != r["cutsXY"]:
            return False
        if cuts_z and t["cutsZ"] != cuts_z:
            return False
        if not abs(angle - t["angle"]) < 0.001:
            return False
        if exact_add:
            if abs(t["add"] - add) > 0.0001:
                return False
        elif t["add"] < add - 0.0001:
            return False
        if t["shank"] > max_chuck + EPS:
            return False
        if not (abs(depth) < EPS or depth <= t["overall"] - chuck_length + EPS):
            return False
        if subtypes is not None and t["subtype"] not in subtypes:
            return False
        if r["maxUpper"] >= 0 and t["upper"] > r["maxUpper"] + EPS:
            return False
        return True

    def specific(t):
        if tool_type == 2:
            if work_length != sys.float_info.max and work_length + EPS < t["length"]:
                return False
            if t["add"] + EPS < groove_depth:
                return False
        if ((contour_end_mill or roughing) and t["diameter"] + EPS < t["shank"]
                and t["length"] + EPS < work_length):
            return False
        if tool_type == 4 and kind in (2, 3) and r["zoneHeight"] > t["length"]:
            return False
        if tool_type == 0 and corner > 0 and abs(t["add"] - corner) > 0.001:
            return False
        return True

    while True:
        for m in order:
            for t in tools:
                if m != 0 and t["flute"] != m:
                    continue
                if primary(t) and specific(t):
                    return t["code"]
        if not widening or max_diameter >= ceiling - EPS:
            return -1
        max_diameter += STEP
        if max_diameter > ceiling + EPS:
            max_diameter = ceiling


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        data = json.load(f)
    lists = lists_of(data["tools"])
    for r in data["requests"]:
        print(choose(r, lists, data["chuckLength"], data["maxChuck"]))


if __name__ == "__main__":
    main()
