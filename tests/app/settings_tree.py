#!/usr/bin/python3
"""Prints the keys and values of one tree of a settings file, read independently of the program.

usage: settings_tree.py <settings.txt> <root key>

Each key at or below the root (names compare without ASCII case) gives a line "[<path below the
root>]", followed by its values as they stand in the file, sorted; nothing is printed when the
tree is missing. The file's format: key lines "[\\A\\B]", value lines "name"=type:value, ";"
comments, "%HH" escapes in names.
"""
import re
import sys
import urllib.parse


def unescape(text):
    return urllib.parse.unquote(text, encoding="latin-1")


def main():
    path, root = sys.argv[1], sys.argv[2].strip("\\")
    keys = {}
    current = None
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith(";"):
                continue
            m = re.fullmatch(r"\[(.*)\]", line)
            if m:
                current = unescape(m.group(1)).strip("\\")
                keys.setdefault(current, [])
                continue
            if current is not None:
                keys[current].append(line)
    low = root.lower()
    for key in sorted(keys, key=str.lower):
        k = key.lower()
        if k == low or k.startswith(low + "\\"):
            print("[" + key[len(root):].lstrip("\\") + "]")
            for value in sorted(keys[key]):
                print(value)


main()
