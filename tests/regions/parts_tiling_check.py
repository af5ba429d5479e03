#!/usr/bin/python3
"""Brute-force tiler for copies of a rectangular part on rectangular stock.

Input (argv[1]), one record a line:
  <stock1> <stock2> <part1> <part2> <total> <n> then n blocks of
      <orientation> <columns> <rows> <count> <offsetX> <offsetY>
Output (argv[2]): per record "OK" or "BAD <record> <why>", then "BEST <k>": in how many records
our total equals the brute force's best.

The brute force tries every main block of either orientation (any number of rows and columns)
with the better strip of turned parts beside it, along the long side or along the short side.
Our total must not exceed its best, and our blocks, placed from their offsets, must lie inside
the stock and not overlap. How the blocks are placed: L is the stock's longer side, W the other;
P1 >= P2 are the two largest of the part's sizes and 1.0. The first block tells the layout:
  orientation 0 (P1 along L): rows along L, columns along W; its strip (orientation 1) at
      OffsetX along L has its columns along L (P2 each) and its rows along W (P1 each);
  orientation 1 (P2 along L): rows along L, columns along W; its strip (orientation 0) at
      OffsetY along W has its rows along L (P1 each) and its columns along W (P2 each).
"""
import sys
from functools import lru_cache

EPS = 1e-9


@lru_cache(maxsize=None)
def best(length, width, p1, p2):
    result = 0
    for a, c in ((p1, p2), (p2, p1)):  # the main block's part: a along L, c along W
        for rows in range(int(length // a) + 1):
            for cols in range(int(width // c) + 1):
                beside_l = int((length - rows * a) // c) * int(width // a)
                beside_w = int(length // c) * int((width - cols * c) // a)
                result = max(result, rows * cols + max(beside_l, beside_w))
    return result


def rectangles(blocks, p1, p2):
    """Each block's extent as (x0, y0, x1, y1), x along L and y along W."""
    out = []
    first = blocks[0]["orientation"]
    for i, b in enumerate(blocks):
        x, y = b["offsetX"], b["offsetY"]
        if first == 0 and i == 0:
            out.append((x, y, x + b["rows"] * p1, y + b["columns"] * p2))
        elif first == 0:
            out.append((x, y, x + b["columns"] * p2, y + b["rows"] * p1))
        elif i == 0:
            out.append((x, y, x + b["rows"] * p2, y + b["columns"] * p1))
        else:
            out.append((x, y, x + b["rows"] * p1, y + b["columns"] * p2))
    return out


def empty(r):
    return r[2] - r[0] <= EPS or r[3] - r[1] <= EPS


def check(rid, s1, s2, q1, q2, total, blocks):
    length, width = (s2, s1) if s2 - 0.0001 > s1 else (s1, s2)
    p1, p2 = sorted([q1, q2, 1.0], reverse=True)[:2]
    if total != sum(b["count"] for b in blocks):
        return "BAD %s total %d is not the sum of the blocks" % (rid, total), False
    for b in blocks:
        if b["count"] != b["rows"] * b["columns"]:
            return "BAD %s a block counts %d of %d x %d" % (rid, b["count"], b["rows"], b["columns"]), False
    top = best(length, width, p1, p2)
    if total > top:
        return "BAD %s %d parts, the brute force fits only %d" % (rid, total, top), False
    rects = [r for r in rectangles(blocks, p1, p2) if not empty(r)]
    for r in rects:
        if r[0] < -EPS or r[1] < -EPS or r[2] > length + EPS or r[3] > width + EPS:
            return "BAD %s block %r leaves the stock %g x %g" % (rid, r, length, width), False
    for i in range(len(rects)):
        for j in range(i + 1, len(rects)):
            a, b = rects[i], rects[j]
            if min(a[2], b[2]) - max(a[0], b[0]) > EPS and min(a[3], b[3]) - max(a[1], b[1]) > EPS:
                return "BAD %s blocks %r and %r overlap" % (rid, a, b), False
    return "OK", total == top


def main():
    verdicts = []
    reached = 0
    with open(sys.argv[1]) as f:
        for n, row in enumerate(f):
            w = row.split()
            if not w:
                continue
            s1, s2, q1, q2 = (float(v) for v in w[:4])
            total, count = int(w[4]), int(w[5])
            blocks = []
            for k in range(count):
                v = w[6 + 6 * k:12 + 6 * k]
                blocks.append({"orientation": int(v[0]), "columns": int(v[1]), "rows": int(v[2]),
                               "count": int(v[3]), "offsetX": float(v[4]), "offsetY": float(v[5])})
            verdict, equal = check("%s" % " ".join(w[:4]), s1, s2, q1, q2, total, blocks)
            verdicts.append(verdict)
            reached += equal
    verdicts.append("BEST %d" % reached)
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(verdicts) + "\n")


if __name__ == "__main__":
    main()
