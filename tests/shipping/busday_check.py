#!/usr/bin/python3
"""Checks our business-day arithmetic against numpy's busday_offset.

usage: busday_check.py CASES

Day numbers count from 1899-12-30 (day 0). The file holds lines of three kinds:
  H <fab> <first> <last>          a holiday of a fabricator, both days included
  A <start> <n> <ours>            AddBusinessDays(start, n) gave ours
  W <fab> <start> <n> <ours>      from a weekday, AddBusinessDays(start, n - 1 + GetHolidayDays(fab,
                                  start, n)) gave ours
"A" lines must equal numpy's offset (from a weekday busday_offset(start, n); from Saturday or
Sunday busday_offset(start, n - 1, roll='forward')). "W" lines must not end before numpy's last
of n working days with that fabricator's holidays (busday_offset(start, n - 1, roll='forward',
holidays=...)). Prints "<a> offsets agree, <w> holiday windows hold".
"""
import sys
from collections import defaultdict

import numpy as np

DAY0 = np.datetime64("1899-12-30", "D")


def date(n):
    return DAY0 + np.timedelta64(int(n), "D")


def main():
    holidays = defaultdict(list)
    offsets = []
    windows = []
    with open(sys.argv[1]) as f:
        for line in f:
            kind, *values = line.split()
            if kind == "H":
                fab, first, last = map(int, values)
                holidays[fab].extend(date(d) for d in range(first, last + 1))
            elif kind == "A":
                offsets.append(tuple(map(int, values)))
            elif kind == "W":
                windows.append(tuple(map(int, values)))
    failures = []
    if offsets:
        start, n, ours = (np.array(column) for column in zip(*offsets))
        days = DAY0 + start.astype("timedelta64[D]")
        weekday = np.is_busday(days)
        # From a weekend day numpy rolls to Monday first, which is then the first day counted.
        expected = np.where(weekday, np.busday_offset(days, n, roll="forward"),
                            np.busday_offset(days, n - 1, roll="forward"))
        for i in np.nonzero(expected != DAY0 + ours.astype("timedelta64[D]"))[0]:
            failures.append(f"A {days[i]} + {n[i]}: numpy {expected[i]}, ours {date(ours[i])}")
    by_fab = defaultdict(list)
    for fab, start, n, ours in windows:
        by_fab[fab].append((start, n, ours))
    for fab, rows in by_fab.items():
        start, n, ours = (np.array(column) for column in zip(*rows))
        days = DAY0 + start.astype("timedelta64[D]")
        for i in np.nonzero(~np.is_busday(days))[0]:
            failures.append(f"W {days[i]} is not a weekday")
        calendar = np.busdaycalendar(holidays=np.array(holidays[fab], dtype="datetime64[D]"))
        last = np.busday_offset(days, n - 1, roll="forward", busdaycal=calendar)
        for i in np.nonzero(last > DAY0 + ours.astype("timedelta64[D]"))[0]:
            failures.append(f"W fab {fab} {days[i]} + {n[i]}: numpy ends {last[i]}, "
                            f"ours {date(ours[i])}")
    for failure in failures[:20]:
        print(failure)
    if failures:
        sys.exit(1)
    print(f"{len(offsets)} offsets agree, {len(windows)} holiday windows hold")


if __name__ == "__main__":
    main()
