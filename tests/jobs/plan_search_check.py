#!/usr/bin/python3
"""Independent check of the plan search: enumerates every route of a plan-search fixture by the
route rules, keeps those that no other route beats, and prints the plans the search must offer.

Usage: plan_search_check.py FIXTURE PRICE_FILE_INI

The shipping rules come from the price file's own tables (SHIPPING_METHODS_TABLE,
ShippingPricingTable, CountriesTable and the constant MinOceanShippingWeight of [General]); the
fabricators, their machines, the steps and the plain figures of records and legs come from the
fixture. Nothing here is shared with the program's code.

Fixture lines (fields separated by ';', '#' starts a comment line):
  machines;MTI...           the part's machines (8 laser, 10 press brake, 1 mill)
  finishing;METHOD          a finishing process of that method (optional)
  main;MTI                  machine-type ID of the part's main fabrication machine
  methods;ID...             the shipping methods the search tries, in order
  plans;N                   how many plans the search may offer
  required;FAB              the fabricator every plan must hold, -1 for none
  weight;MTI;POUNDS         what leaves a machine of that type: one part object of that weight
  fab;ID;COUNTRY;STATE;CITY;SHIPTO
  machine;CODE;MTI;FAB;TOTAL;DAYS   a fabricator machine, named by its code
  offer;FAB;METHOD;TOTAL;DAYS       a finishing offer (MTI 6), named F<fab>/<method>
  hub;TOTAL;DAYS            the maker's own record at its hub
  leg;METHOD;TOTAL;DAYS     a leg's plain figures by method...
  legfactors;SRC;DST        ...whose total grows by SRC x |source ID| + DST x |destination ID|
  step;NAME...              the candidates of one process step, in order

Output: one line per offered plan, in the offered order:
  DAYS TOTAL RECORDS LEGS
where RECORDS are the records' machine names (the hub's record is "-1") and LEGS the carrier legs
as SOURCE>DESTINATION:METHOD, both joined by ','.

Route rules (the plan search's, applied to every route before any comparison):
- steps follow each other; the maker's hub follows the last step of real fabricators; a
  finishing step makes the main machine's fabricators a further step (return visits), where a
  route continues only at the fabricator of its first plain fabrication record;
- a candidate is linked from each candidate of the step before: without shipping when both are
  the same fabricator, else by every method whose weight range, route rule (domestic U.S.A.,
  domestic elsewhere, international), ocean minimum and pricing-model rows admit the pair; a
  candidate that no method reaches is dropped, and the next step does not see it;
- the hub takes only routes whose fabricators include one with ShipTo 1; the customer takes such
  routes only from the hub, the others only directly from the last step, by the methods that
  lead towards the hub;
- a return visit adds no record; two consecutive records of real fabricators in different
  countries never make a plan; with a required fabricator only plans holding it count.
Then a plan is dropped when another is no later (by more than half a day) and no dearer (by more
than half a cent), the first of equals in the search's order surviving; the rest is sorted by
total and thinned to N as the offered list is.

Under the fixtures' plain figures a route's consolidated wood-box variant prices exactly as the
route itself and follows it, so it never survives; it is left out. Raw-material deliveries add
nothing to the plain figures and are left out too.
"""
import configparser
import math
import sys

SAME_DAYS = 0.5
SAME_TOTAL = 0.005
LB_TO_KG = 0.45359702
USA = "U.S.A."
HUB, CUSTOMER = -1, -2
FINISHER_MTI = 6


# ---- the price file's tables

def read_tables(path):
    ini = configparser.ConfigParser(interpolation=None, strict=False, comment_prefixes=(";", "#"))
    ini.optionxform = str
    with open(path, encoding="latin-1") as f:
        ini.read_file(f)

    def table(name):
        section = ini[name]
        columns = section["Structure"].split(";")[1:]  # the count's name first
        rows = []
        count = int(section[name + "Count"])
        for i in range(1, count + 1):
            values = section[str(i)].split(";")
            row = {"Code": values[0]}
            row.update(zip(columns, values[1:]))
            rows.append(row)
        return rows

    countries = {int(r["Code"]): r for r in table("CountriesTable")}
    methods = {int(r["Code"]): r for r in table("SHIPPING_METHODS_TABLE")}
    models = table("ShippingPricingTable")
    min_ocean_kg = float(ini["General"]["MinOceanShippingWeight"])
    return countries, methods, models, min_ocean_kg


class Shipping:
    def __init__(self, price_file):
        self.countries, self.methods, self.models, self.min_ocean_kg = read_tables(price_file)
        self.by_name = {r["Country"].strip(): code for code, r in self.countries.items()}

    def country_matches(self, column, name):
        row = self.countries[self.by_name[name]]
        value = int(column)
        return value in (-1, int(row["Code"]), int(row["USPSZone"]), int(row["FedExZone"]))

    def has_pricing_model(self, method, point1, point2):
        international = self.methods[method]["International"] == "1"
        for row in self.models:
            if int(row["ShippingMethodID"]) != method:
                continue
            if not international:
                return True
            if self.country_matches(row["SourceCountry"], point1) and \
                    self.country_matches(row["DestCountry"], point2):
                return True
        return False

    def applicable(self, method, source, destination, weight):
        row = self.methods[method]
        if weight > float(row["MaxWeight"]) + 0.0001 or weight < float(row["MinWeight"]) - 0.0001:
            return False
        if row["International"] == "1":
            route = source != destination
        elif row["WorksInUSA"] == "1":
            route = source == USA and destination == USA
        else:
            route = source == destination and source != USA
        if not route:
            return False
        if method == 11 and self.min_ocean_kg - 0.0001 > weight * LB_TO_KG:
            return False
        # The model is looked up with the destination first.
        return self.has_pricing_model(method, destination, source)


# ---- the fixture

class Candidate:
    def __init__(self, name, fab, mti, country, ship_to, figures, plain, weight):
        self.name, self.fab, self.mti, self.country = name, fab, mti, country
        self.ship_to, self.figures, self.plain, self.weight = ship_to, figures, plain, weight
        self.returning = False
        self.links = []  # (previous candidate, method), in order

    @property
    def real(self):
        return self.fab not in (HUB, CUSTOMER)


def read_fixture(path, shipping):
    fixture = {"required": -1, "finishing": None, "weights": {}, "fabs": {}, "records": {},
               "legs": {}, "factors": (0.0, 0.0), "steps": []}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        key, *values = line.split(";")
        if key == "machines":
            fixture["machines"] = [int(v) for v in values]
        elif key == "finishing":
            fixture["finishing"] = int(values[0])
        elif key == "main":
            fixture["main"] = int(values[0])
        elif key == "methods":
            fixture["methods"] = [int(v) for v in values]
        elif key == "plans":
            fixture["plans"] = int(values[0])
        elif key == "required":
            fixture["required"] = int(values[0])
        elif key == "weight":
            fixture["weights"][int(values[0])] = float(values[1])
        elif key == "fab":
            fab, country, state, city, ship_to = values
            fixture["fabs"][int(fab)] = (shipping.countries[int(country)]["Country"].strip(), int(ship_to))
        elif key == "machine":
            code, mti, fab, total, days = values
            fixture["records"][code] = (int(fab), int(mti), float(total), int(days), True)
        elif key == "offer":
            fab, method, total, days = values
            fixture["records"]["F%s/%s" % (fab, method)] = (int(fab), FINISHER_MTI, float(total), int(days), False)
        elif key == "hub":
            fixture["hub"] = (float(values[0]), int(values[1]))
        elif key == "leg":
            fixture["legs"][int(values[0])] = (float(values[1]), int(values[2]))
        elif key == "legfactors":
            fixture["factors"] = (float(values[0]), float(values[1]))
        elif key == "step":
            fixture["steps"].append(values)
        else:
            raise ValueError("unknown fixture line: " + line)
    return fixture


def make_groups(fixture):
    groups = []
    for names in fixture["steps"]:
        group = []
        for name in names:
            fab, mti, total, days, plain = fixture["records"][name]
            country, ship_to = fixture["fabs"][fab]
            group.append(Candidate(name, fab, mti, country, ship_to, (total, days), plain,
                                   fixture["weights"].get(mti, 0.0)))
        groups.append(group)
    # A finishing step: every candidate of the first step holding a main-machine candidate
    # gets a return visit after the last step.
    if any(c.mti == FINISHER_MTI for g in groups for c in g):
        for group in groups:
            if any(c.mti == fixture["main"] for c in group):
                visits = []
                for c in group:
                    again = Candidate(c.name, c.fab, c.mti, c.country, c.ship_to, c.figures, c.plain, c.weight)
                    again.returning = True
                    visits.append(again)
                groups.append(visits)
                break
    # The hub carries what leaves the first candidate of the last step.
    hub = Candidate("-1", HUB, 255, USA, 0, fixture["hub"], False, groups[-1][0].weight)
    groups.append([hub])
    groups.append([Candidate("customer", CUSTOMER, 0, USA, 0, (0.0, 0), False, 0.0)])
    return groups, hub


def link_groups(groups, methods, shipping):
    for before, group in zip(groups, groups[1:]):
        for f in group:
            f.links = []
            for p in before:
                if p.fab == f.fab:
                    f.links.append((p, -1))
                    continue
                for m in methods:
                    if shipping.applicable(m, p.country, f.country, p.weight):
                        f.links.append((p, m))
        group[:] = [f for f in group if f.links]


# ---- routes

class Route:
    __slots__ = ("records", "legs", "total", "days")

    def __init__(self, records, legs, total, days):
        self.records, self.legs, self.total, self.days = records, legs, total, days


def primary_fab(records):
    for r in records:
        if r.plain:
            return r.fab
    return records[0].fab if records else 0


def every_route(groups, hub, fixture):
    legs = fixture["legs"]
    src_factor, dst_factor = fixture["factors"]
    first = set(id(c) for c in groups[0])
    customer = groups[-1][0] if groups[-1] else None
    if customer is not None and groups[-2] and groups[-2][0] is hub:
        customer.links = customer.links + hub.links
    routes = {}

    def extend(route, p, method, f):
        if f.returning and f.fab != primary_fab(route.records):
            return None
        needs_hub = any(r.ship_to == 1 for r in route.records) or p.ship_to == 1
        passed_hub = any(r.fab == HUB for r in route.records) or p.fab == HUB
        if not ((f.fab == HUB and needs_hub) or f.real or (f.fab == CUSTOMER and needs_hub == passed_hub)):
            return None
        records, total, days = route.records, route.total, route.days
        if not p.returning:
            records = records + [p]
            total += p.figures[0]
            days += p.figures[1]
        route_legs = route.legs
        if method != -1:
            base_total, base_days = legs[method]
            total += base_total + src_factor * abs(p.fab) + dst_factor * abs(f.fab)
            days += base_days
            route_legs = route_legs + [(p.fab, f.fab, method)]
        return Route(records, route_legs, total, days)

    for group in groups[1:]:
        for f in group:
            arrived = []
            for p, method in f.links:
                before = routes.get(id(p), [])
                if not before and id(p) in first:
                    before = [Route([], [], 0.0, 0)]
                for route in before:
                    made = extend(route, p, method, f)
                    if made is not None:
                        arrived.append(made)
            routes[id(f)] = arrived
    return routes.get(id(customer), []) if customer is not None else []


def foreign_hop(route):
    return any(a.real and b.real and a.country != b.country for a, b in zip(route.records, route.records[1:]))


def unbeaten(routes):
    """Routes that no other beats: another no later and no dearer (tolerances included) drops a
    route when it is better in one of the two, or equal and earlier."""
    for r in routes:
        assert r.days == int(r.days)
    kept = []
    by_days = {}
    for index, r in enumerate(routes):
        by_days.setdefault(r.days, []).append((r.total, index))
    cheapest_before = math.inf  # over routes faster by a whole day or more
    for days in sorted(by_days):
        same = sorted(by_days[days])
        for total, index in same:
            if cheapest_before <= total + SAME_TOTAL:
                continue
            if any(t < total - SAME_TOTAL or (abs(t - total) <= SAME_TOTAL and i < index) for t, i in same):
                continue
            kept.append(index)
        cheapest_before = min(cheapest_before, same[0][0])
    return [routes[i] for i in sorted(kept)]


def thin(plans, n):
    count = len(plans)
    if count <= n:
        return plans
    chosen = []
    rest = list(range(count))
    if n > 1:
        step = math.ceil((count - 1) / (n - 1))
        k = 0
        while k < n - 1:
            i = k * step
            stop = i >= count
            if stop:
                i = count - 1
            if i not in chosen:
                chosen.append(i)
            if chosen[-1] in rest:
                rest.remove(chosen[-1])
            k += 1
            if stop:
                break
    chosen += rest[:max(0, min(n - len(chosen), len(rest)))]
    return [plans[i] for i in sorted(chosen, key=lambda i: (plans[i].total, i))]


def main():
    shipping = Shipping(sys.argv[2])
    fixture = read_fixture(sys.argv[1], shipping)
    groups, hub = make_groups(fixture)
    link_groups(groups, fixture["methods"], shipping)
    routes = every_route(groups, hub, fixture)
    required = fixture["required"]
    routes = [r for r in routes if not foreign_hop(r) and
              (required == -1 or any(c.fab == required for c in r.records))]
    plans = unbeaten(routes)
    plans = sorted(plans, key=lambda r: r.total)  # stable: equal totals keep the search's order
    for r in thin(plans, fixture["plans"]):
        print("%d %.4f %s %s" % (r.days, r.total, ",".join(c.name for c in r.records),
                                 ",".join("%d>%d:%d" % leg for leg in r.legs)))


if __name__ == "__main__":
    main()
