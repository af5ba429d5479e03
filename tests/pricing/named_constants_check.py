#!/usr/bin/python3
"""Independent reading of the general constants of a price file.

usage: named_constants_check.py PRICE_FILE.ini CONSTANTS.tsv

CONSTANTS.tsv has one line per registered constant: name, type (0 integer, 1 real, 2 text),
registered default, the value the program's getter gave and, for the three text constants that
hold whole numbers, the integer getter's value. The ini file is read with configparser; each
constant must be the file's entry of section "General" (names without regard to case), else the
registered default. Every constant must have an entry in the file.
"""
import configparser
import math
import sys

MISSING_REAL = -1111.1111
MISSING_INT = -1111


def as_real(text):
    try:
        value = float(text.strip())
    except ValueError:
        return 0.0
    if not math.isfinite(value) or abs(value - MISSING_REAL) < 1e-9:
        return 0.0
    return value


def as_int(text):
    try:
        if text[:2] in ("0x", "0X"):
            value = int(text[2:], 16)
            value = value - (1 << 32) if value >= 1 << 31 else value
        else:
            value = int(text, 10)
    except ValueError:
        return 0
    return 0 if value == MISSING_INT else value


def main():
    ini_path, table_path = sys.argv[1], sys.argv[2]
    parser = configparser.ConfigParser(delimiters=("=",), comment_prefixes=(";",),
                                       inline_comment_prefixes=None, interpolation=None,
                                       strict=True)
    parser.optionxform = str.lower  # names without regard to case, as the program reads them
    with open(ini_path, encoding="latin-1") as f:
        parser.read_file(f)
    general = parser["General"]

    errors = []
    count = 0
    with open(table_path, encoding="latin-1") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            name, kind, default, got = fields[0], int(fields[1]), fields[2], fields[3]
            count += 1
            if name.lower() not in general:
                errors.append("%s: no entry in the sample price file" % name)
            raw = general.get(name.lower())
            if kind == 1:
                expected = as_real(raw) if raw is not None else float(default)
                if float(got) != expected:
                    errors.append("%s: program %s, configparser %r" % (name, got, expected))
            elif kind == 0:
                expected = as_int(raw) if raw is not None else int(default)
                if int(got) != expected:
                    errors.append("%s: program %s, configparser %r" % (name, got, expected))
            else:
                expected = raw if raw is not None else default
                if expected == "-1111.1111":
                    expected = ""
                if got != expected:
                    errors.append("%s: program %r, configparser %r" % (name, got, expected))
                if len(fields) > 4:
                    whole = as_int(raw) if raw is not None else int(default)
                    if int(fields[4]) != whole:
                        errors.append("%s: program %s as integer, configparser %r" % (name, fields[4], whole))
    if count != 119:
        errors.append("%d constants, not 119" % count)
    if errors:
        print("\n".join(errors))
        return 1
    print("%d constants agree" % count)
    return 0


if __name__ == "__main__":
    sys.exit(main())
