#!/usr/bin/python3
"""Independent check of the plan search: enumerates every fabricator sequence of a small
two-step fixture, with or without the maker's hub and every shipping method on every hop, and
prints the (days, total) pairs of the plans that nothing beats in both, one per line.

Input (JSON): steps (lists of candidates: id, fab, country, shipTo, price, days), hub (price,
days), links (prev candidate id -> candidate id -> methods; -1 means nothing shipped; "hub" and
"customer" name the special candidates) and legCost (per method: base total and days, and the
total's factors on the source and destination IDs).
"""
import itertools
import json
import sys

SAME_DAYS = 0.5
SAME_TOTAL = 0.005


def leg(data, method, src, dst):
    if method == -1:
        return 0.0, 0
    base = data["legCost"][str(method)]
    total = base["total"] + data["legCost"]["srcFactor"] * abs(src) + data["legCost"]["dstFactor"] * abs(dst)
    return total, base["days"]


def main():
    data = json.load(open(sys.argv[1]))
    links = data["links"]
    hub = data["hub"]
    plans = []
    first, second = data["steps"]
    for a, b in itertools.product(first, second):
        methods_ab = links.get(str(a["id"]), {}).get(str(b["id"]), [])
        if not methods_ab:
            continue
        # Two real fabricators of different countries one after the other never make a plan.
        if a["country"] != b["country"]:
            continue
        needs_hub = a["shipTo"] == 1 or b["shipTo"] == 1
        to_hub = links.get(str(b["id"]), {}).get("hub", [])
        hub_to_customer = links.get("hub", {}).get("customer", [])
        for m1 in methods_ab:
            t1, d1 = leg(data, m1, a["fab"], b["fab"])
            base_total = a["price"] + b["price"] + t1
            base_days = a["days"] + b["days"] + d1
            if needs_hub:
                for m2, m3 in itertools.product(to_hub, hub_to_customer):
                    t2, d2 = leg(data, m2, b["fab"], -1)
                    t3, d3 = leg(data, m3, -1, -2)
                    plans.append((base_days + d2 + d3 + hub["days"], base_total + t2 + t3 + hub["price"]))
            else:
                # Straight to the customer by the methods that lead towards the hub.
                for m2 in to_hub:
                    t2, d2 = leg(data, m2, b["fab"], -2)
                    plans.append((base_days + d2, base_total + t2))

    def beats(x, y):
        return y[0] - x[0] > SAME_DAYS or y[1] - x[1] > SAME_TOTAL

    # A plan is beaten when another is no worse in both and better in one.
    front = [p for p in plans if not any(not beats(p, q) and beats(q, p) for q in plans)]
    # Equal offers count once.
    unique = []
    for p in sorted(front):
        if not any(abs(p[0] - q[0]) <= SAME_DAYS and abs(p[1] - q[1]) <= SAME_TOTAL for q in unique):
            unique.append(p)
    for days, total in sorted(unique, key=lambda p: (p[1], p[0])):
        print("%d %.4f" % (days, total))


if __name__ == "__main__":
    main()
