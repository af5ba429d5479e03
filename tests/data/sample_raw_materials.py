#!/usr/bin/python3
"""Reads the raw materials of a plain price file (ini) with configparser, independently of the
program: the rows whose value 65 is exactly "1", sorted by name in byte order, with the base price
raised by "MaterialsCostAdjust" percent and rescaled by the exchange rates of [General].
Prints one line per material: code|name|class name|base price|region-0 price|powder price."""
import configparser
import sys

CLASS_NAMES = {1: "Metal", 2: "Plastic", 3: "Wood", 4: "Paper", 5: "Resin", 6: "Non-metal"}


def number(text):
    return float(text) if text else 0.0


def main(path):
    ini = configparser.ConfigParser(interpolation=None, strict=False, comment_prefixes=(";",))
    ini.optionxform = str
    ini.read(path, encoding="utf-8")
    general = ini["General"]
    adjust = float(general["MaterialsCostAdjust"])
    rate = float(general["DizuRupeeExchangeRate"]) / float(general["CurrentRupeeExchangeRate"])

    groups = {}
    group_section = ini["MATERIAL_GROUPS_TABLE"]
    group_columns = group_section["Structure"].split(";")
    for key, line in group_section.items():
        if key.isdigit():
            values = dict(zip(group_columns, line.split(";")))
            groups[int(values["MATERIAL_GROUPS_TABLECount"])] = int(values["Class"])

    materials = []
    for key, line in ini["RAW_MATERIALS_TABLE"].items():
        if not key.isdigit():
            continue
        values = line.split(";")
        if values[65] != "1":
            continue
        code = int(values[0])
        name = values[4]
        base = number(values[74]) * (1 + adjust / 100) * rate
        powder = number(values[82]) * rate
        materials.append((name.encode("utf-8"), code, name, CLASS_NAMES.get(groups[int(values[2])], ""),
                          base, number(values[73]), powder))
    materials.sort(key=lambda m: m[0])  # stable: equal names keep the file's order
    for _, code, name, class_name, base, region0, powder in materials:
        print("%d|%s|%s|%.12g|%.12g|%.12g" % (code, name, class_name, base, region0, powder))


if __name__ == "__main__":
    main(sys.argv[1])
