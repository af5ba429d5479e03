#!/usr/bin/python3
"""Independent reference for the mill's spindle speed, feed and power.

The input is a price-file text (ini): the catalogue's tables and raw materials, and a section
[CASES] whose lines read
    <n>=power limit;speed limit;feed limit;surface finish (microns);tool code;material code;
        depth (in);width (in);finishing (0/1)
For each case, in order, the script prints "feed speed power" recomputed from the tables by the
rules of the cutting data (the tool read from its row and converted to millimetres, its cutting
diameter at the depth, the hardness groups, the speeds table, chip loads and drill feeds).
"""
import configparser
import math
import sys
from decimal import Decimal, ROUND_HALF_UP

import numpy as np

INCH = 25.4


def table(ini, name):
    """The section's records as dicts by column name (code under 'code'), in section order."""
    if not ini.has_section(name):
        return []
    section = ini[name]
    columns = section["Structure"].split(";")
    rows = []
    for key, value in section.items():
        if not key.isdigit():
            continue
        cells = value.split(";")
        row = {"code": int(cells[0])}
        for i, column in enumerate(columns[1:], start=1):
            row[column] = cells[i] if i < len(cells) else ""
        rows.append(row)
    return rows


def num(text):
    return float(text) if text.strip() else 0.0


def round_to(x, decimals):
    """Half up on the exact value the binary number holds (1/16 in is 1.58749999... mm)."""
    return float(Decimal(x).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))


def read_tool(row):
    tool_type = int(num(row["ToolType"]))
    sub = row["ToolSubType"].strip()[:1] or " "
    diameter = round_to(num(row["Diameter"]) * INCH, 3)
    if abs(diameter) < 1e-9:
        diameter = 0.1
    add = num(row["AddDimension"])
    return {
        "D": diameter,
        "U": num(row["UpperToolDiameter"]) * INCH,
        "S": num(row["ShankDiameter"]) * INCH,
        "L": num(row["Length"]) * INCH,
        "A": num(row["Angle"]),
        "type": tool_type,
        "sub": sub,
        "teeth": int(num(row["QuantityOfEdges"])),
        "flute": int(num(row["FluteMaterialCode"])),
        "add": add if tool_type == 7 and sub != "M" else add * INCH,
    }


def cut_diameter(t, d):
    """The diameter the tool cuts at depth d (mm)."""
    D, U, S, L, A = t["D"], t["U"], t["S"], t["L"], t["A"]
    d = max(d, 0.0)
    if t["type"] == 3:
        if d >= L:
            return max(D, U, S)
        if t["sub"] == "C":
            return 2 * (L - math.sqrt(abs(L * L - d * d))) + D
        if t["sub"] == "V":
            return 2 * math.sqrt(abs(L * L - (L - d) ** 2)) + D
        return max(D, U, S)
    if A == 90 or A <= 0:
        return max(D, S) if d >= L else D
    if A > 90:
        return max(D, S) if d >= L else max(D, U, S)
    return U if d >= L else 2 * abs(d / math.tan(math.radians(A))) + D


def snap_microns(microinches):
    grades = np.array([0.0125, 0.025, 0.05, 0.1, 0.2, 0.4, 0.8, 1.6, 3.2, 6.3, 12.5])
    microns = microinches * 0.000001 * INCH * 1000
    return float(grades[np.argmin(np.abs(grades - microns))])


def diameter_factor(d):
    for low, high, factor in ((1, 3, 0.7), (3, 5, 0.8), (5, 6, 0.85), (6, 8, 0.9)):
        if low + 1e-9 < d <= high + 1e-9:
            return factor
    return 1.0


def main():
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.optionxform = str
    ini.read(sys.argv[1])

    tools = {row["code"]: read_tool(row) for row in table(ini, "CUTTING_TOOLS_TABLE")}
    materials = {}
    groups = {}
    for row in table(ini, "RAW_MATERIALS_TABLE"):
        g, h = int(num(row["GroupCode"])), num(row["Hardness"])
        materials.setdefault(row["code"], (g, h))
        known = groups.setdefault(g, [])
        if abs(h) > 1e-9:
            known.append(h)
    coefficients = {}
    for row in table(ini, "MILL_POWER_COEFF"):
        coefficients[int(num(row["MaterialGroup"]))] = num(row["MillPowerCoeff"])
    loads = table(ini, "MILL_CHIP_LOAD")[0]
    chip = {k: num(loads[k]) for k in ("FaceMilling", "StraddleMilling", "SlotMilling",
                                       "SlabLightDutyMilling", "SlabHeavyDutyMilling")}
    points = np.array([num(r["FPRValue"]) for r in table(ini, "MILL_DRILL_FPR")][:12])
    drills = table(ini, "MILL_DRILL_FEEDS")
    speeds = table(ini, "MILL_FPM_SPEEDS")

    for _, case in sorted(table_lines(ini), key=lambda kv: kv[0]):
        P, limit, feed_limit, finish, code, material, depth, width, finishing = case
        t = tools[int(code)]
        D = cut_diameter(t, depth * INCH) / INCH
        if t["type"] == 5:
            limit = 3000
        if t["type"] == 7:
            limit = 100
        g, H = materials.get(int(material), (10, 100.0))
        k = 1.0
        if finishing:
            for mi, factor in ((32, 0.5), (63, 0.75), (125, 0.9)):
                if abs(snap_microns(mi) - finish) <= 0.001:
                    k = factor
        if g in groups:
            hmin, hmax = (min(groups[g]), max(groups[g])) if groups[g] else (0.0, 0.0)
            K = coefficients.get(g, 0.0)
            K = K if K > 0 else 0.4
        else:
            hmin, hmax, K = 0.0, 400.0, 0.4
        H = float(np.clip(H, hmin, hmax)) if hmax >= hmin else H
        category = 1 if t["type"] in (5, 6) else 2 if t["type"] == 7 else 0
        flute = t["flute"] if 1 <= t["flute"] <= 3 else 1
        vmin, vmax = 50.0, 80.0
        for row in speeds:
            if (int(num(row["MaterialGroup"])), int(num(row["ToolType"])), int(num(row["FluteMaterialCode"]))) == \
                    (g, category, flute):
                vmin, vmax = num(row["MinFPM"]), num(row["MaxFPM"])
                break
        V = vmin + (H - hmin) * (vmax - vmin) / abs(hmax - hmin) if abs(hmax - hmin) > 1e-9 else vmin
        N = min(V * 3.82 / D, limit)
        if N <= 4.000000001:
            N = 4.0
        s = 0.0
        if t["type"] in (5, 6):
            q = 0.025
            rows = [r for r in drills if num(r["DiamFrom"]) - 1e-9 <= D < num(r["DiamTo"]) - 1e-9]
            if rows:
                r = rows[0]
                lo, hi = num(r["DiamFrom"]), num(r["DiamTo"])
                q = num(r["MinFPR"]) + (D - lo) * (num(r["MaxFPR"]) - num(r["MinFPR"])) / (hi - lo)
                sp = np.array([num(r["SP%d" % i]) for i in range(1, 13)])
                least = max(points[0], 0.001)
                while True:
                    s = float(np.interp(q, points, sp))
                    if s <= P + 1e-9 or q <= least + 1e-9:
                        break
                    q = max(q - 0.001, least)
            F = N * q
        elif t["type"] == 7:
            pitch = t["add"] / INCH if t["sub"] == "M" else (1 / t["add"] if abs(t["add"]) > 0.0001 else 0.0)
            F, s = N * pitch, 0.5
        else:
            applies = False
            if t["type"] == 1:
                f = chip["FaceMilling"]
            elif t["type"] == 2:
                f = chip["SlabLightDutyMilling"]
            elif t["type"] == 3:
                f = chip["StraddleMilling"]
            elif width >= D - 1e-9:
                if depth >= 0.9 * D - 1e-9:
                    f = chip["SlotMilling"]
                else:
                    f = chip["SlabLightDutyMilling"] if depth < 0.1 * D - 1e-9 else chip["StraddleMilling"]
                    applies = True
            elif width < 0.5 * D - 1e-9:
                f, applies = chip["SlabLightDutyMilling"], True
            else:
                f = chip["SlabHeavyDutyMilling"]
            factor = diameter_factor(t["D"])
            f, N = f * factor, N * factor
            if applies:
                f *= k
            while True:
                F = min(t["teeth"] * f * N, feed_limit)
                s = width * depth * F / K
                if s > P + 1e-9:
                    if f >= 0.000999999:
                        f -= 0.0005
                    else:
                        N *= 0.9
                if not (s > P + 1e-9 and F > 0.500000001):
                    break
            if F < 0.499999999:
                F = 0.5
        print("%.12g %.12g %.12g" % (min(F, feed_limit), N, s))


def table_lines(ini):
    for key, value in ini["CASES"].items():
        cells = [float(c) for c in value.split(";")]
        cells[-1] = bool(cells[-1])
        yield int(key), cells


if __name__ == "__main__":
    main()
