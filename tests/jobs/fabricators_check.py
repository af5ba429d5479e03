#!/usr/bin/python3
"""Independent reading of the fabricators of a price file.

usage: fabricators_check.py PRICE_FILE.ini LOADED.tsv

The ini file is read with configparser. From the tables "Fabricators", "HOUSEMATERIALS" and
"FABRICATION_TABLE" it works out what the program must have loaded, and compares it with
LOADED.tsv, the program's dump of its records, line by line:
  F <id> <status> <country> <house materials>    every fabricator, in table order
  H <fab id> <raw id> <price per kg>              a fabricator's house materials, after it
  M <machine id> <mti> <raw mti> <lathe> <fab id> <quality> <numeric properties...> <integer properties...>
Machines belong to the first fabricator of their ID and load only when its status is 3 or 4;
"Machine_ID" 24 (the lathe) is filed under 1. Numeric property k is value k of the row: empty
is 0, -1 is missing (printed -1), values 5 to 12 are inches turned into millimetres. The whole
number of a value is its leading sign and digits. House prices are rescaled by
DizuRupeeExchangeRate / CurrentRupeeExchangeRate of "General"; rows of FabID <= 0 or of an
unknown fabricator are dropped.
"""
import configparser
import math
import re
import sys

NUMERIC = [k for k in range(3, 68) if k not in (20, 23, 28, 29, 33, 47, 57)]
INTEGER = [48, 49, 50, 55, 56, 58, 59, 60, 61, 62, 63, 64, 67]


def table(parser, name):
    section = parser[name]
    columns = [c for c in section["Structure"].split(";") if c]
    rows = []
    for key, value in section.items():
        if not key.isdigit() or value == "Deleted":
            continue
        rows.append(value.split(";"))
    return columns, rows


def leading_int(text):
    m = re.match(r"[ \t]*([+-]?\d+)", text)
    if not m:
        return 0
    value = int(m.group(1))
    return value if -2**31 <= value < 2**31 else 0


def expected_lines(ini_path):
    parser = configparser.ConfigParser(delimiters=("=",), comment_prefixes=(";",),
                                       inline_comment_prefixes=None, interpolation=None,
                                       strict=True)
    parser.optionxform = str
    with open(ini_path, encoding="latin-1") as f:
        parser.read_file(f)
    general = {k.lower(): v for k, v in parser["General"].items()}
    rate = float(general["dizurupeeexchangerate"]) / float(general["currentrupeeexchangerate"])

    columns, rows = table(parser, "Fabricators")
    col = {c: i for i, c in enumerate(columns)}
    fabricators = []  # [id, status, country, house materials]
    first = {}
    for row in rows:
        fab = [int(row[col["ID"]]), int(row[col["Status"]]) & 0xFF, int(row[col["Country"]]), []]
        fabricators.append(fab)
        first.setdefault(fab[0], fab)

    columns, rows = table(parser, "HOUSEMATERIALS")
    col = {c: i for i, c in enumerate(columns)}
    for row in rows:
        fab_id, raw_id = int(row[col["FabID"]]), int(row[col["RawID"]])
        price = float(row[col["PricePerKg"]]) * rate
        if fab_id > 0 and fab_id in first:
            first[fab_id][3].append((fab_id, raw_id, price))

    lines = []
    for fab in fabricators:
        lines.append(["F", fab[0], fab[1], fab[2], len(fab[3])])
        for material in fab[3]:
            lines.append(["H", *material])

    columns, rows = table(parser, "FABRICATION_TABLE")
    col = {c: i for i, c in enumerate(columns)}
    for row in rows:
        fab = first.get(int(row[col["FabricatorID"]]))
        if fab is None or fab[1] not in (3, 4):
            continue
        raw = int(row[col["Machine_ID"]])
        line = ["M", int(row[0]), 1 if raw == 24 else raw, raw, int(raw == 24), fab[0],
                row[col["QualityLevel"]]]
        for k in NUMERIC:
            text = row[k - 1].strip() if k - 1 < len(row) else "-1"
            value = float(text) if text else 0.0
            if 5 <= k <= 12 and value != -1:
                value *= 25.4
            line.append(value)
        for k in INTEGER:
            text = row[k - 1].strip() if k - 1 < len(row) else ""
            value = leading_int(text) if text else 0
            line.append(0 if value == -1 else value)
        lines.append(line)
    return lines


def same(expected, got):
    if isinstance(expected, float):
        try:
            value = float(got)
        except ValueError:
            return False
        return math.isclose(expected, value, rel_tol=1e-12, abs_tol=1e-12)
    return str(expected) == got


def main():
    expected = expected_lines(sys.argv[1])
    with open(sys.argv[2], encoding="latin-1") as f:
        loaded = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    errors = []
    if len(expected) != len(loaded):
        errors.append("%d lines expected, %d loaded" % (len(expected), len(loaded)))
    for number, (want, got) in enumerate(zip(expected, loaded), 1):
        if len(want) != len(got) or not all(same(w, g) for w, g in zip(want, got)):
            errors.append("line %d: expected %s, loaded %s" % (number, want, got))
    if errors:
        print("\n".join(errors[:20]))
        return 1
    counts = {kind: sum(1 for line in expected if line[0] == kind) for kind in "FHM"}
    print("%d fabricators, %d house materials, %d machines agree" % (counts["F"], counts["H"], counts["M"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
