#!/usr/bin/python3
"""Independent decimal reference for the order's surcharges.

Each input line: name;tooling;parts;overhead;ship;quantity;payment;country;state;exempt;fee;rounding;tax;total
(the last four are the program's answers). The reference recomputes fee, per-part rounding,
tax and grand total in exact decimal arithmetic and prints every case that differs by a cent
or more; the exit status is the number of such cases (0 when all agree).
"""
import sys
from decimal import Decimal, ROUND_CEILING, ROUND_HALF_UP

CENT = Decimal("0.01")


def cents(x):
    return x.quantize(CENT, rounding=ROUND_HALF_UP)


def reference(tooling, parts, overhead, ship, quantity, payment, country, state, exempt):
    fee = Decimal(0)
    if payment in (0, 3):
        fee = cents(Decimal(3) / 100 * (tooling + parts + overhead + ship))
        if quantity > 0:
            parts += fee
        else:
            tooling += fee
    rounding = Decimal(0)
    if quantity > 0 and parts + overhead != 0:
        amount = parts + overhead
        each = (amount / quantity).quantize(CENT, rounding=ROUND_CEILING)
        rounding = each * quantity - amount
        parts += rounding
    total = tooling + parts + overhead + ship
    percent = Decimal(6) if country == "U.S.A." and state == "NJ" and exempt.strip() == "" else Decimal(0)
    tax = cents(percent / 100 * (total - ship))
    return fee, rounding, tax, total + tax


def main():
    bad = 0
    count = 0
    with open(sys.argv[1], encoding="utf-8") as table:
        for line in table:
            line = line.rstrip("\n")
            if not line:
                continue
            f = line.split(";")
            name = f[0]
            money = [Decimal(x) for x in f[1:5]]
            quantity, payment = int(f[5]), int(f[6])
            country, state, exempt = f[7], f[8], f[9]
            got = [Decimal(x) for x in f[10:14]]
            want = reference(*money, quantity, payment, country, state, exempt)
            count += 1
            for label, g, w in zip(("fee", "rounding", "tax", "total"), got, want):
                if abs(g - w) >= CENT / 2:
                    print(f"{name}: {label} {g} != {w}")
                    bad += 1
    print(f"{count} cases")
    sys.exit(min(bad, 100))


main()
