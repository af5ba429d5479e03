#!/usr/bin/python3
"""Independent decimal reference for the prices of seven designs.

    price_reference.py ZOV_INI DESIGN DUMP

ZOV_INI is the plain sample price file, DESIGN names the design ("laser-plate-q1", "milled-block-q10",
"blank-block-q1", "bent-plate-q1", "vacuum-tray-q10", "tapped-plate-q1", "wire-edm-part-q10", ...) and DUMP is what the
running program showed: the plan's records,
the design's facts and the cost breakdown of &Coor | Info... (see tests/program/support/breakdown_dump.h).

The reference prices the plan the breakdown explains in exact decimal arithmetic, from the price
file and the facts alone: the machines' steps, the material, the fabricator's and the order's
additions. It prints every figure it compares and each one that differs by a cent or more (times
by more than the breakdown's own rounding), and exits with the number of differences.
"""
import math
import re
import sys
from decimal import Decimal as D, ROUND_HALF_UP, ROUND_CEILING, getcontext

getcontext().prec = 40
CENT = D("0.01")
ZERO = D(0)
MM_PER_INCH = D("25.4")
LB_PER_KG = D("2.2046")
CUBIC_MM_PER_INCH = D(16387)
SQ_MM_PER_INCH = D("645.16")


def lb_to_kg(x):
    return x / LB_PER_KG


def cents(x):
    return x.quantize(CENT, rounding=ROUND_HALF_UP)


def dec(text):
    text = text.strip()
    return D(text) if text else ZERO


# ---------------------------------------------------------------- the price file

class PriceFile:
    """The sections of the plain price file: named values and tables of records."""

    def __init__(self, path):
        self.sections = {}
        section = None
        with open(path, encoding="utf-8") as f:
            for raw in f:
                line = raw.rstrip("\n")
                if not line or line.startswith(";"):
                    continue
                if line.startswith("["):
                    section = line.strip()[1:-1]
                    self.sections[section] = {}
                    continue
                key, _, value = line.partition("=")
                self.sections[section][key] = value

    def const(self, section, name):
        return dec(self.sections[section][name])

    def general(self, name):
        return self.const("General", name)

    def table(self, name):
        """Records by code: column name -> text (the first column is the code, the second the name)."""
        s = self.sections[name]
        columns = s["Structure"].split(";")
        records = []
        for key, value in s.items():
            if not key.isdigit():
                continue
            values = value.split(";")
            record = {"#": values}
            for i, column in enumerate(columns):
                record[column] = values[i] if i < len(values) else ""
            record["Code"] = int(values[0])
            records.append(record)
        return records


# ---------------------------------------------------------------- what the program showed

class Shown:
    """The dump: records of the plan, facts, and the breakdown's nodes and rows."""

    def __init__(self, path):
        self.quantity = 0
        self.search_price = ""
        self.records = []  # (machine id, fabricator id, machine-tool type, pieces to make)
        self.rush = {}  # machine id -> whether its record is a rush one
        self.facts = {}
        self.nodes = {}  # id -> (parent id, caption)
        self.grids = []  # (node id, [rows of cells]) in order; a grid starts at its caption row
        self.texts = []  # (node id, caption)
        self.memos = []
        with open(path, encoding="utf-8") as f:
            for raw in f:
                cells = raw.rstrip("\n").split("\t")
                kind = cells[0]
                if kind == "Q":
                    self.quantity = int(cells[1])
                elif kind == "P":
                    self.search_price = cells[1]
                elif kind == "S":
                    self.records.append((int(cells[1]), int(cells[2]), int(cells[3]), int(cells[4])))
                    self.rush[int(cells[1])] = len(cells) > 5 and cells[5] == "1"
                elif kind == "F":
                    self.facts.setdefault(cells[1], []).append(cells[2:])
                elif kind == "N":
                    self.nodes[int(cells[1])] = (int(cells[2]), cells[3])
                elif kind == "R":
                    node = int(cells[1])
                    if self.grids and self.grids[-1][0] == node and not self._is_header(cells[2:]):
                        self.grids[-1][1].append(cells[2:])
                    else:
                        self.grids.append((node, [cells[2:]]))
                elif kind == "T":
                    self.texts.append((int(cells[1]), cells[2]))
                elif kind == "M":
                    self.memos.append((int(cells[1]), cells[2]))

    @staticmethod
    def _is_header(cells):
        return any(c in ("Qty", "Parameter") for c in cells) and not any(c.startswith("$") for c in cells)

    def fact(self, name, index=0):
        return self.facts[name][index]

    def path(self, node):
        parts = []
        while node in self.nodes:
            parent, caption = self.nodes[node]
            parts.append(caption)
            node = parent
        return list(reversed(parts))

    def rows(self, node_prefix=None):
        """(node path, columns by caption, cells) of every data row, optionally under a node whose caption
        starts with the prefix."""
        for node, grid in self.grids:
            path = self.path(node)
            if node_prefix is not None and not any(p.startswith(node_prefix) for p in path):
                continue
            header = grid[0]
            for cells in grid[1:]:
                yield path, header, cells


# ---------------------------------------------------------------- reading cell texts

def read_value(text):
    """A cell text as the program formats it: ("money", dollars), ("time", hours, unit step) or None."""
    t = text.replace("(const) ", "").replace(" (const)", "").strip()
    t = t.rstrip("*").strip()
    m = re.fullmatch(r"(-?)\$(-?[0-9]+(?:[.,][0-9]+)?)(/hr)?", t)
    if m:
        value = D(m.group(2).replace(",", "."))
        return ("money", -value if m.group(1) else value)
    m = re.fullmatch(r"(-?[0-9]+(?:[.,][0-9]+)?) (hrs|hr|min|sec)", t)
    if m:
        number = m.group(1).replace(",", ".")
        value = D(number)
        decimals = len(number.split(".")[1]) if "." in number else 0
        scale = {"hrs": D(1), "hr": D(1), "min": D(1) / 60, "sec": D(1) / 3600}[m.group(2)]
        return ("time", value * scale, D(10) ** -decimals * scale)
    return None


# ---------------------------------------------------------------- the cost record

class Cost:
    """A step's cost for a quantity: once per job, per part, first part, each further part (hours and dollars)."""

    def __init__(self, quantity, rate=ZERO):
        self.q = quantity
        self.rate = rate
        self.job_time = self.part_time = self.first_time = self.next_time = ZERO
        self.job_cost = self.part_cost = self.first_cost = self.next_cost = ZERO

    def set_job_time(self, t):
        self.job_time, self.job_cost = t, t * self.rate

    def set_part_time(self, t):
        self.part_time, self.part_cost = t, t * self.rate

    def set_first_time(self, t):
        self.first_time, self.first_cost = t, t * self.rate

    def set_next_time(self, t):
        self.next_time, self.next_cost = t, t * self.rate

    def time_without_job(self):
        if self.q <= 0:
            return ZERO
        t = self.first_time + self.q * self.part_time
        if self.q > 1:
            t += (self.q - 1) * self.next_time
        return t

    def total_time(self):
        return ZERO if self.q <= 0 else self.job_time + self.time_without_job()

    def time_per_part(self):
        return ZERO if self.q == 0 else self.time_without_job() / self.q

    def total(self):
        if self.q <= 0:
            return ZERO
        c = self.job_cost + self.first_cost + self.q * self.part_cost
        if self.q > 1:
            c += (self.q - 1) * self.next_cost
        return c


# ---------------------------------------------------------------- shared steps

def linear(nodes, x):
    """The linear rule: the first segment holding x, the end segments extrapolated."""
    n = len(nodes)
    i = None
    for k in range(n - 1):
        if (k == 0 and x <= nodes[1][0]) or (nodes[k][0] <= x <= nodes[k + 1][0]):
            i = k
            break
    if i is None:
        i = n - 2
    (x0, y0), (x1, y1) = nodes[i], nodes[i + 1]
    slope = (y0 - y1) / (x0 - x1)
    return slope * x + (y1 - slope * x1)


def piecewise(nodes, x, clamp, non_negative):
    """Straight lines between the enclosing nodes; with clamp the end values outside the nodes."""
    n = len(nodes)
    if clamp and not x >= nodes[0][0]:
        r = nodes[0][1]
    elif clamp and x > nodes[-1][0]:
        r = nodes[-1][1]
    else:
        a = next((k - 1 for k in range(1, n) if nodes[k][0] > x), n - 2)
        (xa, ya), (xb, yb) = nodes[a], nodes[a + 1]
        r = ya + (x - xa) * (yb - ya) / (xb - xa)
    if non_negative and not r >= 0:
        r = ZERO
    return r


class Handling:
    """Seconds to pick up and move a part by its weight and by its size, from the price file's two tables."""

    def __init__(self, prices):
        self.weight = [(dec(r["Weight"]), dec(r["Time"])) for r in prices.table("MovingPartTimeOnWeightTable")]
        self.size = [(dec(r["Size"]), dec(r["Time"])) for r in prices.table("MovingPartTimeOnSizesTable")]

    def precise_hours(self, pounds, square_inches):
        tw = cents(linear(self.weight, pounds)) if pounds >= D("1e-6") else ZERO
        ts = cents(linear(self.size, square_inches)) if square_inches >= D("1e-6") else ZERO
        return (tw + ts + max(tw, ts)) * D("0.5") / 3600


def rejection_fraction(prices, mti, quantity, multiplier=D(1)):
    if quantity <= 0:
        return ZERO
    column = ("Percent1" if quantity <= 1 else "Percent2" if quantity == 2 else "Percent3" if quantity == 3 else
              "Percent10" if quantity <= 10 else "Percent30" if quantity <= 30 else "Percent100" if quantity <= 100
              else "Percent300" if quantity <= 300 else "Percent1000")
    for r in prices.table("RejectionPercentsTable"):
        if int(r["MachineType"]) == mti:
            return dec(r[column]) * D("0.01") * multiplier
    return ZERO


def learning_percent(machine, quantity):
    nodes = [(D(1), machine.p(51)), (D(3), machine.p(52)), (D(10), machine.p(53)), (D(100), machine.p(54))]
    if all(abs(y) <= D("1e-10") for _, y in nodes) or quantity <= 0:
        return ZERO
    at = lambda x: piecewise(nodes, x, True, True)
    q = D(quantity)
    s = ZERO
    for i in range(1, 4):
        x0, x1 = nodes[i - 1][0], nodes[i][0]
        last = i == 3
        tail = x1
        if q > x1:
            s += (x1 - x0) * at((x0 + x1) / 2)
        else:
            last = True
            tail = x0
        if last:
            s += (q - tail) * at(tail + (q - tail) / 2) * D("0.5")
            if s == 0 and quantity == 1:
                s = nodes[0][1]
            break
    return s / q


class FabMachine:
    """A row of FABRICATION_TABLE: property k is value k (value 1 the code); properties 5 to 12 are read in mm."""

    def __init__(self, record):
        self.values = record["#"]
        self.code = record["Code"]
        self.name = self.values[1]

    def missing(self, k):
        v = self.values[k - 1].strip() if k - 1 < len(self.values) else ""
        return v == "-1"

    def p(self, k):
        v = self.values[k - 1].strip() if k - 1 < len(self.values) else ""
        value = dec(v) if v else ZERO
        if 5 <= k <= 12 and value != -1:
            value *= MM_PER_INCH
        return value


def fab_machine(prices, code, mti=None):
    for r in prices.table("FABRICATION_TABLE"):
        if r["Code"] == code and (mti is None or int(r["Machine_ID"]) == mti):
            return FabMachine(r)
    raise KeyError(f"machine {code}")


def fabricator(prices, fid):
    for r in prices.table("Fabricators"):
        if int(r["ID"]) == fid:
            return r
    raise KeyError(f"fabricator {fid}")


# ---------------------------------------------------------------- the laser's cut (beam cutter)

def machines_of_kind(prices, mti):
    """The fabricator machines of a price-file machine type at active fabricators (a lathe, 24, counts as a mill)."""
    active = {int(f["ID"]) for f in prices.table("Fabricators") if int(f["Status"]) in (3, 4)}
    found = []
    for r in prices.table("FABRICATION_TABLE"):
        raw = int(r["Machine_ID"])
        kind = 1 if raw == 24 else raw
        if kind == mti and int(r["FabricatorID"]) in active:
            found.append(FabMachine(r))
    return found


def speed_columns(prices, table, prefix):
    columns = prices.sections[table]["Structure"].split(";")
    return [(i, D(re.match(prefix + r"(\d+)MM", c.upper()).group(1))) for i, c in enumerate(columns)
            if c.upper().startswith(prefix)]


def material(prices, code):
    for r in prices.table("RAW_MATERIALS_TABLE"):
        if r["Code"] == code:
            groups = {g["Code"]: g for g in prices.table("MATERIAL_GROUPS_TABLE")}
            r["Group"] = groups[int(r["#"][2])]
            return r
    raise KeyError(code)


def laser_speed(prices, machine_id, raw, thickness):
    """Metres per minute: the first row of the bound machine that matches the material's group or code,
    interpolated at the thickness (clamped), no faster than the fastest laser slews."""
    columns = speed_columns(prices, "CNCLaserSpeedTable", "CUTSPEEDAT_")
    max_speed = max(m.p(38) for m in machines_of_kind(prices, 8)) * MM_PER_INCH / 1000
    group, code = int(raw["#"][2]), raw["Code"]
    for r in prices.table("CNCLaserSpeedTable"):
        if int(r["MachineID"]) != machine_id:
            continue
        if not (int(r["MaterialGroup"]) == group or int(r["RawMaterialID"]) == code):
            continue
        nodes = [(t, dec(r["#"][i])) for i, t in columns]
        v = piecewise(nodes, thickness, True, False)
        return min(max(v, ZERO), max_speed)
    return ZERO


def shared_cut(outer_sizes, sides, quantity, width=D(1000), height=D(1000)):
    """The outline length that copies tiled on a sheet share (mm): sides are the lengths of the outline's lines
    on the bottom, right, top and left of the bounding box."""
    if quantity <= 1:
        return ZERO
    bx, by = outer_sizes
    nx = int(width / bx)
    ny = int(height / by)
    bottom, right, top, left = sides
    total = bottom + right + top + left
    if quantity < nx * ny:
        nx = ny = -(-quantity // 2)
        if quantity == 2:
            if by >= bx:
                ny = 2
            else:
                nx = 2
    if nx > 0 and ny > 0 and nx * ny > 1 and total > 0:
        coefficient = ((top + bottom) * (ny + 1) / (2 * ny) + (left + right) * (nx + 1) / (2 * nx)) / total
        return (1 - coefficient) * total
    return ZERO


def outline_sides(shown, size):
    """The lengths of the outline's straight lines on the bottom, right, top and left of the outlines' box (mm):
    a line lies on a side when both its ends lie on the side's line and it runs along the side. Without
    the outline's lines among the facts, the box's own sides."""
    boxes, edges = fact_numbers(shown, "bounds"), fact_numbers(shown, "edge")
    if not boxes:
        return (size[0], size[1], size[0], size[1])
    x0, y0 = min(b[0] for b in boxes), min(b[1] for b in boxes)
    x1, y1 = max(b[2] for b in boxes), max(b[3] for b in boxes)
    near = D("0.0001")
    corners = {"bottom": ((x0, y0), (x1, y0)), "right": ((x1, y0), (x1, y1)),
               "top": ((x0, y1), (x1, y1)), "left": ((x0, y0), (x0, y1))}
    sums = {k: ZERO for k in corners}

    def along(side, e):
        (ax, ay), (bx, by) = side
        horizontal = ay == by
        fixed = ay if horizontal else ax
        ends = [(e[0], e[1]), (e[2], e[3])]
        if any(abs((p[1] if horizontal else p[0]) - fixed) > near for p in ends):
            return False
        lo, hi = (ax, bx) if horizontal else (ay, by)
        s0, s1 = sorted(p[0] if horizontal else p[1] for p in ends)
        return min(hi, s1) - max(lo, s0) > near

    for e in edges:
        for side in ("top", "bottom", "left", "right"):
            if along(corners[side], e):
                sums[side] += ((e[2] - e[0]) ** 2 + (e[3] - e[1]) ** 2).sqrt()
                break
    return (sums["bottom"], sums["right"], sums["top"], sums["left"])


class LaserRun:
    """The laser's run time of one part, minutes."""

    def __init__(self, prices, machine, raw, thickness, regions, corners, quantity, rect, sides=None):
        self.slew_speed = machine.p(38) * MM_PER_INCH / 1000
        self.speed = laser_speed(prices, machine.code, raw, thickness)
        self.pierce_seconds = ZERO if machine.missing(48) else machine.p(48)
        self.turn_seconds = ZERO if machine.missing(49) else machine.p(49)
        self.pierces = self.cut_lines = 0
        self.cut_length = self.slew_length = ZERO
        previous = (ZERO, ZERO)
        for k, region in enumerate(regions):
            self.pierces += 1
            # The laser leaves a tapped hole's drill to the tapper: pierced, not cut, no slew to it.
            if region.get("tapped"):
                continue
            self.cut_lines += 1
            self.cut_length += region["length"]
            if k > 0 and region["has_first"]:
                dx, dy = region["first"][0] - previous[0], region["first"][1] - previous[1]
                self.slew_length += (dx * dx + dy * dy).sqrt()
            if region["has_last"]:
                previous = region["last"]
        self.cut = self.cut_length / 1000 / self.speed
        self.shared = shared_cut(rect, sides or (rect[0], rect[1], rect[0], rect[1]), quantity)
        self.saving = ZERO
        if self.shared > 1:
            metres = self.shared / 1000
            self.saving = max(metres / self.speed - metres / self.slew_speed, ZERO)
        self.slew = self.slew_length / 1000 / self.slew_speed
        self.pierce = self.pierces * self.pierce_seconds / 60
        self.turns = corners
        self.turn = corners * self.turn_seconds / 60
        self.total = self.cut - self.saving + self.slew + self.pierce + self.turn

# ---------------------------------------------------------------- the template's steps

class Record:
    """One machine's price at one fabricator machine: the template's components (Parts of the pricing engine)."""

    def __init__(self, prices, machine, mti, quantity):
        self.prices = prices
        self.m = machine
        self.mti = mti
        self.q = quantity
        self.components = {}
        self.rows = {}

    # -- preparation (component 3)
    def preparation(self, has_preparation=True, pieces=1, review_points=None, extra_job=ZERO):
        c = Cost(self.q, self.m.p(13) if has_preparation else ZERO)
        if has_preparation:
            c.set_job_time(self.m.p(14) / 60)
            if pieces > 1:
                c.set_job_time(c.job_time + (pieces - 1) * self.prices.general("ExtraTimeNeededToArrangeEachAddPartOnSheet") / 60)
            if review_points is not None:
                c.set_job_time(c.job_time + review_points * self.m.p(15) / 60)
            if extra_job:
                c.set_job_time(c.job_time + extra_job)
        self.components[3] = c
        return c

    # -- machining (component 5)
    def machining(self, job_extra, per_part_setup, parts, run, handling, rejection_multiplier=D(1),
                  first_extra=ZERO, next_extra=ZERO):
        c = Cost(self.q, self.m.p(19))
        c.set_job_time(self.m.p(17) / 60 + job_extra)
        c.set_part_time(per_part_setup * parts + run + handling)
        if first_extra or next_extra:
            c.set_first_time(c.first_time + first_extra)
            c.set_next_time(c.next_time + next_extra)
        self.rows["run"] = run
        added = (self.m.p(44) - 1) * c.time_per_part()
        c.set_part_time(c.part_time + added)
        self.rows["fab adjustment"] = added
        percent = learning_percent(self.m, self.q)
        added = percent * D("0.01") * c.time_per_part()
        c.set_part_time(c.part_time + added)
        self.rows["learning"] = added
        fraction = rejection_fraction(self.prices, self.mti, self.q, rejection_multiplier)
        added = c.time_per_part() * fraction
        c.set_part_time(c.part_time + added)
        self.rows["rejection"] = added
        self.components[5] = c
        return c

    # -- inspection (component 6)
    def inspection(self, handling_each=None, objects=()):
        q = self.q
        c = Cost(q, self.m.p(27))
        c.set_job_time(self.m.p(26) / 60)
        if handling_each is not None:
            mandatory = int(self.prices.general("MandatoryMachineInspectionPartsQty"))
            percent = self.prices.general("RemainingMachineInspectionPartsPickupPercent")
            first, rest = q, 0
            if mandatory < q:
                first = max(mandatory, 0)
                if percent > 0:
                    rest = min(q - first, int((D(q - first) * percent * D("0.01") - D("1e-9")).to_integral_value(ROUND_CEILING)))
            c.set_job_time(c.job_time + first * handling_each + rest * handling_each)
        s = sum((count * hours for count, hours in objects), ZERO)
        c.set_first_time(s)
        c.set_next_time(self.m.p(25) * D("0.01") * s)
        self.components[6] = c
        return c

    # -- rush surcharge (component 7) on the sum of the components so far, for a rush record
    def rush(self, is_rush):
        if not is_rush:
            return None
        base = sum((c.total() for c in self.components.values()), ZERO)
        c = Cost(self.q)
        if base > 0:
            c.job_cost = base * self.prices.general("FabRushJobSurchargePerc") * D("0.01")
        self.components[7] = c
        return c

    # -- profit (component 8) on the sum of the components so far (the rush surcharge included)
    def profit(self):
        base = sum((c.total() for c in self.components.values()), ZERO)
        percent = self.m.p(4)
        c = Cost(self.q)
        if base > 0:
            c.job_cost = cents(base * percent * D("0.01"))
        self.rows["profit base"] = base
        self.components[8] = c
        return c

    def total(self):
        return sum((c.total() for c in self.components.values()), ZERO)

# ---------------------------------------------------------------- materials

def fact_numbers(shown, name):
    return [[D(v) if re.fullmatch(r"-?[0-9.eE+-]+", v) else v for v in row] for row in shown.facts.get(name, [])]


def country_region(prices, country):
    for r in prices.table("CountriesTable"):
        if r["Code"] == country:
            return int(r["Region"])
    raise KeyError(country)


def base_price(prices, raw):
    return dec(raw["#"][74]) * (1 + prices.general("MaterialsCostAdjust") / 100) * rupee_scale(prices)


def rupee_scale(prices):
    return prices.general("DizuRupeeExchangeRate") / prices.general("CurrentRupeeExchangeRate")


def price_for_country(prices, raw, country):
    """A raw material's price per kg for a country: the special countries' price, else its region's, else the
    base price (with the home surcharge in the home region)."""
    if country in (40, 171):
        return dec(raw["#"][89])
    region = country_region(prices, country)
    price = {0: dec(raw["#"][73]), 1: base_price(prices, raw), 2: dec(raw["#"][75]), 3: dec(raw["#"][76]),
             4: dec(raw["#"][79]), 5: dec(raw["#"][78])}.get(region, ZERO)
    if abs(price) > D("1e-10"):
        return price
    return base_price(prices, raw) * (prices.general("USAMaterialSurcharge") if region == 0 else 1)


def price_per_kg(prices, fab_id, raw, stock_kind, thickness):
    """The stock's price per kg at the fabricator: its own house price, else the stock size's price,
    else the price of the fabricator's country."""
    for h in prices.table("HOUSEMATERIALS"):
        if int(h["FabID"]) == fab_id and int(h["RawID"]) == raw["Code"]:
            return dec(h["PricePerKg"]) * rupee_scale(prices)
    for shape in prices.table("SHAPED_MATERIALS_TABLE"):
        if int(shape["RawMaterialCode"]) == raw["Code"] and abs(dec(shape["Height"]) - thickness) <= D("1e-9"):
            return dec(shape["Price"]) * rupee_scale(prices)
    return price_for_country(prices, raw, int(fabricator(prices, fab_id)["Country"]))


def price_per_cubic_inch(prices, fab_id, raw, stock):
    kind, width, length, thickness = stock
    ppk = price_per_kg(prices, fab_id, raw, kind, thickness)
    density = dec(raw["Density"])
    volume = width * length * thickness / (MM_PER_INCH ** 3)
    weight_price = lb_to_kg(volume * density) * ppk
    price = weight_price
    area_price = dec(raw["#"][77]) * rupee_scale(prices)
    thin = kind == 1 or (kind == 2 and thickness / MM_PER_INCH < D("0.125"))
    if thin and abs(area_price) > D("1e-10"):
        price = max(width * D("0.001") * length * D("0.001") * area_price, weight_price)
    return price / volume


def tolerance_discount(prices, tolerance):
    for r in prices.table("MATERIAL_TOLERANCES"):
        if abs(dec(r["Tolerance"]) - tolerance) <= D("1e-9"):
            return dec(r["CostDiscount"])
    return ZERO


class Material:
    """The material step of the material machine (uncut blanks, the fabricator's share, the tolerance
    discount, the rejection allowance) and its recycling credit."""

    def __init__(self, prices, shown, fab_id, machine, mti, raw, stock, uncut_volume_mm3, scrap_mm3, q, sawing=ZERO,
                 rejection_multiplier=D(1)):
        self.q = q
        per_in3 = price_per_cubic_inch(prices, fab_id, raw, stock)
        self.per_in3 = per_in3
        # The blank is measured in inches (its sides as the material line states them), so its cubic
        # inches are exact: the shop's 16387 cubic millimetres to the cubic inch take it there and back.
        self.uncut = uncut_volume_mm3 / MM_PER_INCH ** 3 * per_in3
        part = self.uncut + sawing
        p = machine.p(43)
        b = D("0.01") * p * part
        self.fab_share = part - b
        t = tolerance_discount(prices, dec(shown.fact("tolerance")[0]))
        self.tolerance = D("0.01") * t * b
        part = b - self.tolerance
        # The machine's rejection multiplier (the mill's grows with its program's words) counts here too.
        self.rejection = part * rejection_fraction(prices, mti, q, rejection_multiplier)
        part += self.rejection
        self.part = part
        group = raw["Group"]
        recycles = fabricator(prices, fab_id)["RecyclesMetal" if int(group["Class"]) == 1 else "RecyclesPlastic"] == "1"
        recycle_per_kg = D("0.2") * dec(raw["#"][74]) * (1 + prices.general("MaterialsCostAdjust") / 100)
        self.recycle_volume = scrap_mm3 / CUBIC_MM_PER_INCH
        self.recycle = -(recycle_per_kg * lb_to_kg(1) * dec(raw["Density"])) * self.recycle_volume if recycles else ZERO
        self.total = q * (self.part + self.recycle)


def sheet_regions(shown):
    regions = []
    for row in fact_numbers(shown, "region"):
        regions.append({"length": row[0], "area": row[1], "size": (row[2], row[3]), "has_first": row[4] == 1,
                        "first": (row[5], row[6]), "has_last": row[7] == 1, "last": (row[8], row[9]),
                        "circle": row[10] == 1, "outer": row[11] == 1, "tapped": len(row) > 12 and row[12] == 1})
    return regions


def sheet_scrap(regions, thickness, margin_mm):
    area = ZERO
    for r in regions:
        if not r["outer"]:
            area += r["area"]
            continue
        w, h = r["size"]
        blank = ((w + margin_mm) / MM_PER_INCH) * ((h + margin_mm) / MM_PER_INCH) * SQ_MM_PER_INCH
        excess = blank - r["area"]
        if abs(excess) >= 2:
            area += excess
    return thickness * area

# ---------------------------------------------------------------- the fabricator and the order

def legs(shown):
    """Shipping legs by the point they belong to: (point, source, destination, parts, packing or None,
    paid by the fabricator, cost, consolidated orders, markup percent, markup)."""
    found = []
    for row in fact_numbers(shown, "leg"):
        found.append({"point": int(row[0]), "source": int(row[1]), "dest": int(row[2]), "parts": row[3] == 1,
                      "packing": None if row[4] < 0 else row[4], "paid_by_fab": row[5] == 1, "cost": row[6],
                      "consolidated": int(row[7]), "markup_percent": row[8], "markup": row[9]})
    return found


def percent_margin(base, percent):
    return cents(base * (1 + percent / 100) - base) if base > 0 else ZERO


class Order:
    """The plan's points (a real fabricator and the hub), its shipping, the coordinator margins and the
    order's card fee, per-part rounding and tax."""

    def __init__(self, prices, shown, q):
        self.prices = prices
        self.shown = shown
        self.q = q
        self.fab_totals = {}
        self.margins = {}
        self.parts = ZERO
        self.tooling = ZERO
        self.overhead = ZERO
        self.to_customer = ZERO

    def fabricator_point(self, fab_id, records, material_total, first_visit=True, several_fabs=False, main=True,
                         tool_material=ZERO):
        """records: [(price, coor margin percent, is tool)] in the plan's order; material_total: M (with the
        recycling credit), of which tool_material is the tools' stock. The tools, their stock and, at a
        fabricator whose last record is a tool's, what the fabricator adds are tooling; the rest is the parts'."""
        f = fabricator(self.prices, fab_id)
        point_legs = [leg for leg in legs(self.shown) if leg["point"] == fab_id]
        admin = ZERO
        if first_visit:
            admin = dec(f["OrderOverheadCost"])
            out = next((leg for leg in point_legs if leg["source"] == fab_id), None)
            s = dec(f["ShipmentOverheadCost"])
            if out is not None and s != 0:
                admin += s / out["consolidated"]
            if several_fabs and main:
                admin += self.prices.general("FabManagingMultiFabJobCost")
        markup = cents(material_total * dec(f["FabMaterialMargin"]) * D("0.01"))
        m = material_total + markup
        r = sum((price for price, _, _ in records), ZERO)
        tool_records = sum((price for price, _, tool in records if tool), ZERO)
        tooling_fab = bool(records) and records[-1][2]
        p = ZERO
        leg_tooling = ZERO
        for leg in point_legs:
            booked = ZERO
            if leg["source"] == fab_id and leg["packing"] is not None:
                booked += leg["packing"]
            if leg["paid_by_fab"]:
                booked += leg["cost"]
            p += booked
            if not leg["parts"]:
                leg_tooling += booked
        # The tools' stock is the fabricator's material but goes to the tooling as it is.
        self.tooling += tool_material
        fab_level = admin + m - tool_material
        other = tool_material + r + p
        minimum = dec(f["Minimum"])
        if first_visit and fab_level + other < minimum:
            fab_level = minimum - other
        total = fab_level + other
        margins = []  # (caption, value, per part)
        if r != 0 or p != 0:
            per_part = not tooling_fab
            fixed = dec(f["CoorFixedMargin"])
            if abs(fixed) > D("1e-10"):
                margins.append(("Coor fixed margin", fixed, per_part))
            for price, percent, tool in records:
                margins.append(("record", percent_margin(price, percent), not tool))
            if abs(tool_material) > D("1e-10"):
                margins.append(("Tooling material", percent_margin(tool_material, dec(f["CoorMargin"])), False))
            x = fab_level + other - r
            if x != 0:
                margins.append(("Other fab expenses", percent_margin(x, dec(f["CoorMargin"])), per_part))
            for leg in point_legs:
                # The leg's own markup on its cost, not brought to cents.
                margins.append(("leg", leg["markup_percent"] * D("0.01") * leg["cost"], per_part))
            self.tooling += tool_records + leg_tooling + (fab_level if tooling_fab else ZERO)
            self.parts += (r - tool_records) + (p - leg_tooling) + (ZERO if tooling_fab else fab_level)
        else:
            # Nothing made or packed here: the point costs nothing (its tools' stock is booked already).
            fab_level = other = total = ZERO
        self.fab_totals[fab_id] = {"admin": admin, "markup": markup, "material": material_total, "records": r,
                                   "packing": p, "total": total, "other": fab_level + other - r}
        self.margins[fab_id] = margins
        return total

    def hub(self, abroad):
        n = 1
        if abroad:
            consolidated = [leg["consolidated"] for leg in legs(self.shown) if leg["consolidated"] >= 2]
            if consolidated:
                n = consolidated[0]
        international = self.prices.general("IntProcessingOverhead") / n
        hours = self.prices.general("ProcessIncomingOrderTimeFor2DObjects" if self.two_d else
                                    "ProcessIncomingOrderTimeFor3DObjects") / 60
        incoming = hours * self.prices.general("ZOVIncomingOrderReviewLaborHourlyCost")
        self.hub_total = international + incoming
        self.hub_international = international
        self.hub_incoming = incoming
        self.overhead += self.hub_total
        return self.hub_total

    def through_hub(self):
        """Parts that pass through the hub on their way to the customer: at its last visit its bookkeeping and
        the outgoing order (overhead), the repacking of what it ships out (the parts'), its legs' markups.
        The hub's total for the parts' way through, or None when they do not pass it."""
        hub_legs = [leg for leg in legs(self.shown) if leg["point"] == -1]
        if not hub_legs:
            return None
        outgoing = self.prices.general("ProcessOutgoingOrderTime") / 60 * self.prices.general("ZovUSAAdminHourlyRate")
        repacking = sum((leg["packing"] for leg in hub_legs
                         if leg["source"] == -1 and leg["packing"] is not None), ZERO)
        hub_total = self.prices.general("ZovBookkeepingCost") + outgoing + repacking
        self.overhead += hub_total - repacking
        self.parts += repacking
        self.margins[-1] = [("leg", leg["markup_percent"] * D("0.01") * leg["cost"], True) for leg in hub_legs]
        return hub_total

    def finish(self):
        for leg in legs(self.shown):
            if leg["paid_by_fab"]:
                continue
            if leg["dest"] == -2:
                self.to_customer += leg["cost"]
            elif leg["parts"]:
                self.parts += leg["cost"]
            else:
                self.tooling += leg["cost"]
        self.coor = sum((v for margins in self.margins.values() for _, v, _ in margins), ZERO)
        self.parts += sum((v for margins in self.margins.values() for _, v, per_part in margins if per_part), ZERO)
        self.tooling += sum((v for margins in self.margins.values() for _, v, per_part in margins if not per_part), ZERO)
        base = self.tooling + self.parts + self.overhead + self.to_customer
        payment, country, state = self.shown.fact("payment")[0], self.shown.fact("payment")[1], self.shown.fact("payment")[2]
        self.fee = cents(D("0.01") * 3 * base) if int(payment) in (0, 3) else ZERO
        if self.q > 0:
            self.parts += self.fee
        else:
            self.tooling += self.fee
        self.rounding = ZERO
        if self.q > 0 and abs(self.parts + self.overhead) > D("1e-10"):
            amount = self.parts + self.overhead
            each = (amount / self.q * 100).to_integral_value(ROUND_CEILING) * D("0.01")
            self.rounding = self.q * each - amount
            self.parts += self.rounding
        self.grand_total = self.tooling + self.parts + self.overhead + self.to_customer
        percent = D(6) if country == "U.S.A." and state == "NJ" else ZERO
        self.tax = cents(percent * D("0.01") * (self.grand_total - self.to_customer))
        self.grand_total += self.tax
        return self.grand_total

# ---------------------------------------------------------------- comparing

class Checks:
    """The figures compared: each row the reference knows, with the program's cell and its own value."""

    def __init__(self, shown):
        self.shown = shown
        self.count = 0
        self.bad = []

    def find(self, node, caption, nth=0):
        """The cells of the nth row whose parameter starts with the caption, under a node whose caption starts with
        node (None: any node), with the grid's column captions."""
        found = []
        for path, header, cells in self.shown.rows(node):
            col = header.index("Parameter") if "Parameter" in header else 1
            if col < len(cells) and cells[col].startswith(caption):
                found.append((header, cells))
        return found[nth] if nth < len(found) else (None, None)

    def cell(self, node, caption, column, nth=0):
        header, cells = self.find(node, caption, nth)
        if header is None:
            return None
        for name in ([column] if isinstance(column, str) else column):
            if name in header and header.index(name) < len(cells):
                return cells[header.index(name)]
        return None

    def money(self, label, text, expected):
        self.count += 1
        exp = cents(expected)
        got = read_value(text) if text is not None else None
        line = f"{label}: program {text!r}, reference {exp} ({expected:.6f})"
        if got is None or got[0] != "money" or abs(got[1] - exp) > CENT / 2:
            # A value within a thousandth of a cent of the half cent may round either way: the program
            # works in binary and takes some conversions (a pound in kilograms) to fewer digits.
            if not (got is not None and got[0] == "money" and abs(got[1] - exp) <= CENT and
                    abs(abs(expected * 100 - int(expected * 100)) - D("0.5")) < D("0.001")):
                self.bad.append(line)
                print("DIFFERS " + line)
                return
        print("agrees  " + line)

    def time(self, label, text, expected_hours):
        self.count += 1
        got = read_value(text) if text is not None else None
        line = f"{label}: program {text!r}, reference {expected_hours * 60:.6f} min"
        if got is None or got[0] != "time" or abs(got[1] - expected_hours) > got[2] / 2 + D("1e-9"):
            self.bad.append(line)
            print("DIFFERS " + line)
            return
        print("agrees  " + line)

    def number(self, label, text, expected, step=D("0.001")):
        self.count += 1
        t = (text or "").replace("(const) ", "").replace(" (const)", "").rstrip("*").strip().replace(",", ".")
        try:
            got = D(t.split()[0])
        except Exception:
            got = None
        line = f"{label}: program {text!r}, reference {expected}"
        if got is None or abs(got - expected) > step:
            self.bad.append(line)
            print("DIFFERS " + line)
            return
        print("agrees  " + line)

    def row_money(self, node, caption, column, expected, nth=0):
        self.money(f"{node} / {caption} [{column}]", self.cell(node, caption, column, nth), expected)


def sheet_piece(prices, shown, raw):
    """The elementary part of a flat part of one piece: its weight (pounds) and plan area (square inches)."""
    regions = [r for r in sheet_regions(shown) if r["outer"]]
    w, h = regions[0]["size"]
    weight = fact_numbers(shown, "piece")[0][0] / CUBIC_MM_PER_INCH * dec(raw["Density"])
    return weight, w * h / SQ_MM_PER_INCH


def laser_record(prices, shown, checks, record, bent=False):
    """The laser's record of the plan: its price, its coordinator margin percent, and its material. A
    sheet part that is also bent is handled piece by piece at inspection."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 8)
    kind, width, length, thickness, raw_code = fact_numbers(shown, "stock")[0]
    raw = material(prices, int(raw_code))
    regions = sheet_regions(shown)
    outer = [r for r in regions if r["outer"]]
    corners = int(fact_numbers(shown, "corners")[0][0])
    run = LaserRun(prices, m, raw, thickness, regions, corners, pieces, outer[0]["size"],
                   outline_sides(shown, outer[0]["size"]))
    rec = Record(prices, m, 8, pieces)
    rec.preparation(pieces=len(outer))
    views = 1
    rec.machining(ZERO, m.p(18) / 60 * views, len(outer), run.total / 60, ZERO)
    handling = None
    if bent:
        weight, area = sheet_piece(prices, shown, raw)
        handling = 2 * Handling(prices).precise_hours(weight, area) / 2
    rec.inspection(handling, [(dec(shown.fact("points")[0]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()
    fab = f"Fab {fab_id}"
    checks.number(f"{fab} / Cut [speed m/min]", checks.cell(fab, "Cut", "Value"), run.speed, D("0.005"))
    checks.time(f"{fab} / Cut [time]", checks.cell(fab, "Cut", "Time"), run.cut / 60)
    checks.time(f"{fab} / Pierce [time]", checks.cell(fab, "Pierce", "Time"), run.pierce / 60)
    checks.time(f"{fab} / Turn [time]", checks.cell(fab, "Turn", "Time"), run.turn / 60)
    if run.saving > 0:
        checks.time(f"{fab} / Shared cut [time]", checks.cell(fab, "Shared cut", "Time"), -run.saving / 60)
    else:
        checks.count += 1
        if checks.cell(fab, "Shared cut", "Time") is not None:
            checks.bad.append(f"{fab} / Shared cut: shown without a saving")
    checks.time(f"{fab} / Machining [run time]", checks.cell(fab, "Machining", "Value"), run.total / 60)
    checks.row_money(fab, "Drawing, Programming, Planning", "Cost", rec.components[3].total())
    checks.time(f"{fab} / Run time total", checks.cell(fab, "Run time total", "Time"), rec.components[5].time_without_job())
    checks.row_money(fab, "Iron", "Cost", rec.components[5].total())
    checks.row_money(fab, "Inspection", "Cost", rec.components[6].total())
    checks.row_money(fab, "Fabricator profit", "Cost", rec.components[8].total())
    checks.row_money(fab, "Laser Cut (", "Cost", rec.total())
    margin = m.p(65)
    stock = (int(kind), width, length, thickness)
    uncut_mm3 = sum((r["size"][0] * r["size"][1] * thickness for r in outer), ZERO)
    scrap = sheet_scrap(regions, thickness, prices.const("LASER_TABLE", "AngleLoopExpand") * MM_PER_INCH)
    mat = Material(prices, shown, fab_id, m, 8, raw, stock, uncut_mm3, scrap, pieces)
    checks.row_money(fab, "Uncut cost", "Value", mat.uncut)
    checks.row_money(fab, "Cost per cubic inch", "Cost", mat.per_in3)
    checks.row_money(fab, "Material cost total", "Cost", mat.total)
    return rec.total(), margin, mat


def check_order(prices, shown, checks, order, fab_id):
    fab = f"Fab {fab_id}"
    t = order.fab_totals[fab_id]
    checks.row_money(fab, "Fab material markup", "Cost", t["markup"])
    checks.row_money("Order", fab, ("Cost", "Value"), t["total"])
    checks.row_money("Order", "Tessaline", ("Cost", "Value"), order.hub_total)
    checks.row_money("Coor margin", "Other fab expenses", "Cost", next(v for k, v, _ in order.margins[fab_id] if k == "Other fab expenses"))
    checks.row_money("Order", "Coor margin", ("Cost", "Value"), order.coor)
    checks.row_money("Misc", "CC processor fee", "Cost", order.fee)
    checks.row_money("Misc", "Round each part to penny", "Cost", order.rounding)
    checks.row_money("Order, info", "Order", ("Cost", "Value"), order.grand_total)
    checks.money("the plan search's price", shown.search_price, order.grand_total)


def price_at_one_fabricator(prices, shown, checks, fab_id, two_d, points, material_total, **point):
    """The order of records all made at one fabricator, its rows checked; the order."""
    order = Order(prices, shown, shown.quantity)
    order.two_d = two_d
    order.hub(int(fabricator(prices, fab_id)["Country"]) != 1)
    order.fabricator_point(fab_id, points, material_total, **point)
    hub_total = order.through_hub()
    order.finish()
    check_order(prices, shown, checks, order, fab_id)
    if hub_total is not None:
        checks.money("Order / Tessaline [the parts' way through]",
                     checks.cell("Order", "Tessaline", ("Cost", "Value"), 1), hub_total)
    return order


def price_laser_plate(prices, shown, checks):
    record = shown.records[0]
    price, margin, mat = laser_record(prices, shown, checks, record)
    price_at_one_fabricator(prices, shown, checks, record[1], True, [(price, margin, False)], mat.total)


class MillSteps:
    """The mill's steps on one of its fabricator machines for q parts, from the mill's facts (their names
    start with the prefix): planning, fixtures and tools, the run (times the ratio, for a mold the mill makes
    for another machine), the faces' setup, the keypad, the tools' order, the blanks, and inspection with
    handling; before inspection the hook may add a component. No rush surcharge or profit yet."""

    def __init__(self, prices, shown, m, mti, q, prefix="", run_ratio=D(1), before_inspection=None):
        mill = lambda name: prices.const("Mill", name)
        facts = lambda name: fact_numbers(shown, prefix + name)
        kind, width, length, thickness, raw_code = facts("stock")[0]
        self.stock = (int(kind), width, length, thickness)
        self.raw = raw = material(prices, int(raw_code))
        passes = facts("pass")
        fixtures = facts("fixture")
        regions = facts("mill region")
        faces = {int(f[0]): f for f in facts("face")}

        # The sequence's timing for this machine, seconds; the arcs' extra time.
        run_seconds = sum((p[6] for p in passes), ZERO)
        tool_change = sum((p[5] for p in passes), ZERO) / 3600
        moves = sum((int(p[7]) for p in passes), 0)
        p58 = int(m.p(58))
        p59 = int(m.p(59)) if p58 == 1 else 0
        rotary, adjusted = facts("arcs")[0]
        arcs = ZERO
        if p58 in (0, 1) and not (p58 == 1 and p59 != 0):
            arcs = rotary * mill("ArcOnRotaryTableTime") / 60 + adjusted * mill("ArcByAdjustedToolTime") / 60
        self.run = run = (run_seconds / 3600 + arcs) * run_ratio

        # Planning: the views and heights with milled regions, the tools, the drawing, the simulation.
        views, levels, drawing_seconds = 0, 0, ZERO
        for v in range(6):
            in_view = [r for r in regions if int(r[0]) == v]
            for t in sorted({int(r[1]) for r in in_view}):
                typed = [r for r in in_view if int(r[1]) == t]
                if not any(r[9] > 0 for r in typed):
                    continue
                views += 1
                heights = []
                for r in typed:
                    if r[10] == 1 and not any(abs(r[8] - h) <= D("1e-9") for h in heights):
                        heights.append(r[8])
                levels += len(heights)
                for r in typed:
                    circles, arcs_n, others = int(r[2]), int(r[3]), int(r[4])
                    n = circles + arcs_n + others
                    seconds = D(10) if n in (1, 4) and circles == n else 5 * arcs_n + 10 * (circles + others)
                    seconds += 15 * int(r[5]) + 15 * int(r[6]) + 120 * int(r[7])
                    drawing_seconds += seconds
        codes = []
        for p in passes:
            if int(p[1]) not in codes:
                codes.append(int(p[1]))
        tools = len(codes)
        into_holder = min(tools, int(mill("ToolHolderCapacity")))
        simulation = max(D("0.25") * (run - tool_change), mill("MinTimeToSimualateCutting") / 60)
        self.views, self.levels, self.drawing_seconds = views, levels, drawing_seconds
        self.milled_faces = sorted(v for v, f in faces.items() if f[1] == 1)
        self.unplanned = sum(1 for r in regions if r[9] <= 0)
        planning = (views * mill("TimeToMachThinkAboutView") / 60 + levels * mill("TimeToMachThinkAboutZLevel") / 60 +
                    simulation + tools * mill("TimeToMachThinkAboutTool") / 60 + drawing_seconds / 3600)

        self.rec = rec = Record(prices, m, mti, q)
        points = dec(shown.fact(prefix + "points")[0])
        rec.preparation(review_points=points, extra_job=planning)

        # Job setup: the tools into the holder, the fixtures to make and to set up.
        job = into_holder * mill("TimeToInstallToolIntoHolder") / 60
        for f in fixtures:
            if int(f[3]) == 0:  # made for this face, not reused
                job += f[5] + f[6]
        # The part's faces: each milled face's fixings, the first part once more.
        self.fix = fix = [mill(f"TimeToFixInFixture{c}") / 3600 for c in range(6)]
        mill_time = ZERO
        # The setups of one part: each milled face's fixtures (less one it reuses from the opposite
        # face, which stays set up), and its extra fixing.
        setups = 0
        for face in range(6):
            face_fixtures = [f for f in fixtures if int(f[0]) == face]
            milled = faces.get(face) is not None and faces[face][1] == 1
            if not milled:
                continue
            fixing = sum((fix[int(f[1])] for f in face_fixtures), ZERO)
            holes = any(int(f[1]) == 1 for f in face_fixtures)
            extra = faces[face][4] == 1 and not holes
            mill_time += fixing
            if extra and face_fixtures:
                mill_time += fix[int(face_fixtures[0][1])]
            reused = sum(1 for f in face_fixtures if int(f[3]) == 1 and int(f[4]) == face ^ 1)
            setups += max(0, len(face_fixtures) - reused) + (1 if extra else 0)
        self.mill_time = mill_time
        self.setups = setups
        first_extra = (fix[0] if abs(mill_time) > D("1e-9") else ZERO) + mill_time
        next_extra = mill_time
        keypad = moves * mill("PrimitiveKeyEntryTime") / 3600 if p58 == 1 else ZERO
        # Handling during the run: one imprecise pickup of the part (half the precise time).
        handling_hours = Handling(prices)
        part_weight = facts("piece")[0][0] / CUBIC_MM_PER_INCH * dec(raw["Density"])
        self.sx, self.sy = sx, sy = facts("part size")[0][0], facts("part size")[0][1]
        area = sx * sy / SQ_MM_PER_INCH
        imprecise = handling_hours.precise_hours(part_weight, area) / 2
        multiplier = facts("mill machine")[0][4]
        rec.machining(job, ZERO, 1, run, imprecise, multiplier, first_extra + keypad, next_extra + keypad)

        # The tools to order (mount type S with a surcharge) and, on a machine that finishes blanks, the blanks.
        catalogue = {t["Code"]: t for t in prices.table("CUTTING_TOOLS_TABLE")}
        surcharge = sum((dec(catalogue[c]["OrderSurcharge"]) for c in codes if c in catalogue and catalogue[c]["MountType"] == "S"), ZERO)
        tools_cost = Cost(q)
        tools_cost.job_cost = surcharge
        rec.components[11] = tools_cost
        self.blanks = None
        if int(m.p(67)) != 0:
            facing = facts("facing")[0]
            d, f = facing[1], facing[2]
            sizes = sorted([sx, sy, facts("part size")[0][2]], reverse=True)
            l1, l2, l3 = sizes

            def facing_time(a, b):
                short, long = min(a, b), max(a, b)
                n = int((short / d).to_integral_value(ROUND_CEILING))
                n = max(n, 1)
                return (n * long + d * (n - 1)) / MM_PER_INCH / f / 60

            fix0 = mill("TimeToFixInFixture0") / 3600
            all_surfaces = facts("mill machine")[0][3] == 1
            t = 2 * facing_time(l1, l3) + 2 * facing_time(l2, l3)
            t += (2 * facing_time(l2, l1) + 6 * fix0) if all_surfaces else 4 * fix0
            rate = m.p(19) * mill("PartBlankCostRatio")
            extra_rate = ZERO if m.missing(16) else m.p(16)
            self.blanks = blanks = Cost(q)
            blanks.job_cost = q * (t * rate + t * extra_rate)
            rec.components[12] = blanks
        if before_inspection is not None:
            before_inspection(rec)
        rec.inspection(2 * imprecise, [(points, m.p(24) / 3600),
                                        (D(sum(1 for r in regions if r[10] == 1)), m.p(24) / 3600)])


def mill_record(prices, shown, checks, record):
    """The mill's record of the plan (a milled part): planning, fixtures and tools, the run, the faces'
    setup, the keypad, inspection with handling, the blanks and the tools' order; its price, its coordinator
    margin percent and its material."""
    machine_id, fab_id, mtt, pieces = record
    q = pieces
    m = fab_machine(prices, machine_id, 1)
    fab = f"Fab {fab_id}"
    steps = MillSteps(prices, shown, m, 1, q)
    rec, run, mill_time, fix, raw = steps.rec, steps.run, steps.mill_time, steps.fix, steps.raw
    kind, width, length, thickness = steps.stock
    if steps.blanks is not None:
        # The blanks' total row gives the job cost as its value and the hourly rate in its amount.
        checks.row_money(fab, "Part blanks preparation", "Value", steps.blanks.total())
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()

    c5 = rec.components[5]
    # The mill's account of its run time refers to the simulation.
    checks.count += 1
    if not any(t == "Use Coor | Parameters for simulation" for _, t in shown.texts):
        checks.bad.append("the mill's run-time account is not in the breakdown")
    checks.time(f"{fab} / Machining [run time]", checks.cell(fab, "Machining", "Value"), run)
    checks.row_money(fab, "Drawing, Programming, Planning", "Cost", rec.components[3].total())
    checks.time(f"{fab} / Part faces setup/remove [time]", checks.cell(fab, "Part faces setup/remove", "Time"),
                q * mill_time + fix[0])
    checks.number(f"{fab} / Part faces setup/remove [quantity]", (checks.cell(fab, "Part faces setup/remove", "Qty") or "").split(" ")[0],
                  D(steps.setups * q + 1 if mill_time else 0), D(0))
    checks.time(f"{fab} / Run time total", checks.cell(fab, "Run time total", "Time"), c5.time_without_job())
    checks.row_money(fab, "Iron", "Cost", c5.total())
    checks.row_money(fab, "Inspection", "Cost", rec.components[6].total())
    checks.row_money(fab, "Fabricator profit", "Cost", rec.components[8].total())
    checks.row_money(fab, "Mill 3-Axis CNC (", "Cost", rec.total())

    stock = (int(kind), width, length, thickness)
    # The blank the part is cut from is the one the material line states: the stock's plan (the
    # part's box with the mill's margins) and the thickness of the stock chosen for it, which the
    # mill faces the part out of. The uncut cost charges for it, and what is milled off it is
    # recycled.
    blank_mm3 = width * length * thickness
    uncut_mm3 = blank_mm3
    # Sawing the stock: two cuts through it (rectangular stock), at the material's density.
    a, b, c = width, length, thickness
    sawn = (a * c + b * c) / SQ_MM_PER_INCH
    sawing = sawn * prices.general("SawingCost") * dec(raw["Density"]) * D("10.2040816326530608")
    scrap = blank_mm3 - sum((pc[0] for pc in fact_numbers(shown, "piece")), ZERO)
    mat = Material(prices, shown, fab_id, m, 1, raw, stock, uncut_mm3, scrap, q, sawing,
                   fact_numbers(shown, "mill machine")[0][4])
    checks.row_money(fab, "Uncut cost", "Value", mat.uncut)
    checks.row_money(fab, "2 sawings", "Value", sawing)
    checks.row_money(fab, "Material cost total", "Cost", mat.total)

    # The run is cut out of that blank: with the pre-cut surfaces machined, a blank thicker than the
    # part is faced first on the Top (its excess above the design), and a blank wider than the part
    # has the part's outline contoured out of it; both passes are timed into the run above.
    machine = fact_numbers(shown, "mill machine")[0]
    part_size = fact_numbers(shown, "part size")[0]
    top = [p for p in fact_numbers(shown, "pass") if int(p[0]) == 0]
    kinds = [(int(p[8]), p[6]) for p in top]
    def expect(label, holds):
        checks.count += 1
        if not holds:
            checks.bad.append(label)
        print(("agrees  " if holds else "DIFFERS ") + label)

    if machine[5] == 1 and machine[3] == 1 and thickness > part_size[2] + D("1e-6"):
        expect(f"{fab}: the Top's first pass faces the blank's excess off (first pass {kinds[:1]})",
               bool(kinds) and kinds[0][0] == 0 and kinds[0][1] > 0)
    if width * length > part_size[0] * part_size[1] + D("1e-6"):
        # A pass names its first zone only: the outline's contour may run in the pass of its tool
        # that starts on another zone.
        outline_tools = {int(z[2]) for z in fact_numbers(shown, "mill zone") if int(z[0]) == 0 and int(z[1]) == 3}
        expect(f"{fab}: a pass of the run contours the part's outline out of the blank",
               any((int(p[8]) == 3 or int(p[1]) in outline_tools) and p[6] > 0 for p in top))
    return rec.total(), m.p(65), mat


def price_milled_block(prices, shown, checks):
    record = shown.records[0]
    price, margin, mat = mill_record(prices, shown, checks, record)
    price_at_one_fabricator(prices, shown, checks, record[1], False, [(price, margin, False)], mat.total)


def bender_record(prices, shown, checks, record, raw):
    """The press brake's record: a time per bend, a precise pickup per bend and an imprecise one per piece,
    the setup per external and internal bend, the matchbox surcharge; no preparation and no material."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 10)
    bends = [int(b[0]) for b in fact_numbers(shown, "bend")]
    blocked = int(fact_numbers(shown, "blocked")[0][0]) == 1
    section = lambda name: prices.const("BendRun", name)
    external = sum(1 for b in bends if b == 0)
    internal = len(bends) - external
    job = external * section("JobSetupTimePerBend") / 60 + internal * section("JobSetupTimePerInternalBend") / 60
    run = len(bends) * m.p(36) / 3600
    if blocked:
        run += run * section("MatchBoxBendAdjustment") / 100
        job += (m.p(17) / 60 + job) * section("MatchBoxBendAdjustment") / 100
    weight, area = sheet_piece(prices, shown, raw)
    precise = Handling(prices).precise_hours(weight, area)
    handling = len(bends) * precise + precise / 2
    rec = Record(prices, m, 10, pieces)
    views = 1
    rec.machining(job, m.p(18) / 60 * views, 1 if bends else 0, run, handling)
    rec.inspection(2 * precise / 2, [(dec(shown.fact("bend points")[0]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()
    fab = f"Fab {fab_id}"
    for n in range(1, len(bends) + 1):
        checks.time(f"{fab} / Bending #{n}", checks.cell(fab, f"Bending #{n}", ("Time", "Value")), m.p(36) / 3600)
    checks.time(f"{fab} / Run time total (bend)", checks.cell(fab, "Run time total", "Time", 1),
                rec.components[5].time_without_job())
    checks.row_money(fab, "Iron", "Cost", rec.components[5].total(), 1)
    checks.row_money(fab, "Inspection", "Cost", rec.components[6].total(), 1)
    checks.row_money(fab, "Fabricator profit", "Cost", rec.components[8].total(), 1)
    checks.row_money(fab, "Bend (", "Cost", rec.total())
    return rec.total(), m.p(65)


def price_bent_plate(prices, shown, checks):
    laser = next(r for r in shown.records if r[2] == 5)
    bend = next(r for r in shown.records if r[2] == 6)
    price, margin, mat = laser_record(prices, shown, checks, laser, bent=True)
    raw = material(prices, int(fact_numbers(shown, "stock")[0][4]))
    bend_price, bend_margin = bender_record(prices, shown, checks, bend, raw)
    price_at_one_fabricator(prices, shown, checks, laser[1], True,
                            [(price, margin, False), (bend_price, bend_margin, False)], mat.total)


# ---------------------------------------------------------------- vacuum molding

PI = D("3.141592653589793238462643383279502884")


def caption_of(header, cells):
    col = header.index("Parameter") if "Parameter" in header else 1
    return cells[col] if col < len(cells) else ""


class RowRange:
    """Some rows of the breakdown in order, (column captions, cells): one record's part of a fabricator's."""

    def __init__(self, items):
        self.items = items

    def cell(self, caption, column, nth=0):
        """The column of the nth row (from the end when negative) whose parameter starts with the caption;
        None when there is none."""
        found = [(h, c) for h, c in self.items if caption_of(h, c).startswith(caption)]
        if not -len(found) <= nth < len(found):
            return None
        header, cells = found[nth]
        for name in ([column] if isinstance(column, str) else column):
            if name in header and header.index(name) < len(cells):
                return cells[header.index(name)]
        return None


def record_rows(shown, node, totals, after):
    """The rows under the node split by record: each record's rows end with its total, the last row captioned
    with its machine's name and number (an added component's total before it may carry the same caption), and
    start after the previous record's; the first record's start after
    the last row whose caption starts with after. Also the rows before the records."""
    items = [(header, cells) for _, header, cells in shown.rows(node)]
    marks = [i for i, (h, c) in enumerate(items) if caption_of(h, c).startswith(after)]
    start = (marks[-1] + 1) if marks else 0
    before = RowRange(items[:start])
    ends = {}
    for total in totals:
        found = [i for i, (h, c) in enumerate(items) if caption_of(h, c) == total]
        ends[total] = found[-1] if found else None
    result = {}
    for total in sorted((t for t in totals if ends[t] is not None), key=lambda t: ends[t]):
        result[total] = RowRange(items[start:ends[total] + 1])
        start = ends[total] + 1
    for total in totals:
        result.setdefault(total, RowRange([]))
    return before, result


def tray_facing_area(rim_x, rim_y, height, wall_angle, recess_radius, recess_height):
    """The area a sheet formed over the tray's mold covers, by hand (mm², floats): the mold's top round the
    recess, its four walls, the recess's floor and its wall. The drawn lines are the walls' feet: a wall leans
    by its angle less 90 degrees, the rim's in towards its top, the recess's out from its floor."""
    lean = math.tan(math.radians(wall_angle - 90))
    slant = 1 / math.cos(math.radians(wall_angle - 90))
    inset = height * lean
    depth = height - recess_height
    recess_top = recess_radius + depth * lean
    top = (rim_x - 2 * inset) * (rim_y - 2 * inset) - math.pi * recess_top ** 2
    walls = 2 * ((rim_x - inset) + (rim_y - inset)) * height * slant
    floor = math.pi * recess_radius ** 2
    recess_wall = math.pi * (recess_radius + recess_top) * depth * slant
    return top + walls + floor + recess_wall


class VacuumForming:
    """The facts of a vacuum-molded part and its geometry on the forming sheet: the formed piece (its volume
    is the facing area times the thickness), the copy's footprint on the sheet, the raw sheet, the formed wall,
    the mold's and the knife's base plates."""

    def __init__(self, prices, shown, run_machine, mold_machine):
        run_const = lambda name: prices.const("VacuumMoldingRun", name)
        tool_const = lambda name: prices.const("VacuumMoldingTool", name)
        facts = lambda name: fact_numbers(shown, name)[0]
        (self.volume, self.surface, _, _, sx, sy, _, _, _, _) = facts("vac part")
        self.width, self.length, _, copies, self.thickness, self.mold_height = facts("vac run")
        self.copies = max(int(copies), 1)
        self.tool_width, self.tool_length, self.tool_height = facts("vac tool")
        trim_width, trim_length, _ = facts("die cut")
        kind, width, length, thickness, raw_code = facts("stock")
        self.stock = (int(kind), width, length, thickness)
        self.raw = material(prices, int(raw_code))
        t = self.thickness
        # The formed piece, as the template handles it: its weight by the formed volume, its plan.
        self.piece_weight = self.volume / CUBIC_MM_PER_INCH * dec(self.raw["Density"])
        self.piece_area = sx * sy / SQ_MM_PER_INCH
        # A copy's footprint: the part's plan, grown evenly while its formed wall would be too thin, and at
        # least the mold's, which is the trim line's plan with the tool's allowance.
        l, w = self.length, self.width
        if t > D("1e-10"):
            wall = t * min(D(1), l * w / self.surface)
            least = run_const("MinWallThickness")
            if least - D("0.0001") > wall:
                grown = self.surface * least / t
                b, c = l + w, l * w - grown
                root = (-b + (b * b - 4 * c).sqrt()) / 2 if b * b - 4 * c >= 0 else ZERO
                if root > D("0.0001"):
                    l, w = l + root, w + root
        allowance = max(2 * tool_const("ToolMargin") * MM_PER_INCH, (2 if t > D("1.0001") else 1) * self.mold_height)
        self.copy = (max(l, trim_length + allowance), max(w, trim_width + allowance))
        # The forming sheet of the forming machine, and its clamping margins on each side.
        self.sheet = (run_machine.p(8), run_machine.p(9))
        margin = 2 * run_machine.p(35) * MM_PER_INCH
        self.raw_sheet = (self.sheet[0] + margin, self.sheet[1] + margin)
        # The formed wall: the sheet's share of each copy against the formed surface.
        self.wall = t * min(D(1), self.sheet[0] * self.sheet[1] / self.copies / self.surface)
        self.mold_margin = mold_machine.p(35) * MM_PER_INCH

    def base_plate(self, margin, copies):
        """The plate under the copies: rows of copies along the sheet's longer side, with the margin round,
        no larger than the sheet."""
        side1, side2 = self.sheet
        part_length, part_width = max(self.copy), min(self.copy)
        per_row = int(max(side1, side2) / part_length)
        if copies < per_row:
            length, width = copies * part_length + 2 * margin, part_width + 2 * margin
        else:
            rows = -(-copies // per_row)
            length, width = per_row * part_length + 2 * margin, rows * part_width + 2 * margin
        return min(length, side1), min(width, side2)


def forming_run_record(prices, shown, record, forming):
    """The forming run, per sheet: its setup, the forming, the material's forming and the heating of the
    formed wall, the handling of the formed piece, the predrying surcharge before inspection."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 11)
    raw = forming.raw
    sheets = -(-pieces // forming.copies) if pieces > 0 else 0
    t_in = forming.thickness / MM_PER_INCH
    times = {
        "Forming time": t_in * prices.const("VacuumMoldingRun", "FormingTimePer1TenthOfInch") * 10 / 3600,
        "Material forming time": dec(raw["#"][35]) * t_in / 60,
        "Heating time": D("1.7") * (forming.wall / MM_PER_INCH) ** 2 / (PI * dec(raw["#"][85])) / 60,
    }
    run = sum(times.values(), ZERO)
    precise = Handling(prices).precise_hours(forming.piece_weight, forming.piece_area)
    rec = Record(prices, m, 11, sheets)
    rec.preparation(has_preparation=False)
    rec.machining(ZERO, m.p(18) / 60, 1, run, precise + precise / 2)
    predrying = Cost(sheets)
    if raw["#"][91].strip() == "1" and abs(m.p(50)) > D("1e-10"):
        predrying.job_cost = m.p(50) * D("0.01") * rec.components[5].total()
    rec.components[171] = predrying
    rec.inspection(2 * precise / 2, [(dec(shown.fact("points")[0]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()
    rec.rows.update({"times": times, "run per sheet": run, "precise": precise, "sheets": sheets})
    return rec


def mold_record(prices, shown, record):
    """The mold, milled by the mill with the tool room's machine: the mill's steps with its run time times the
    mold's ratio, and before inspection the mill's cost adjusted by the mold's coefficient."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 12)
    tool_const = lambda name: prices.const("VacuumMoldingTool", name)

    def adjust(rec):
        base = sum((c.total() for c in rec.components.values()), ZERO)
        cost = Cost(rec.q)
        cost.part_cost = (base / rec.q if rec.q > 0 else ZERO) * (tool_const("MillCoef") - 1)
        rec.components[171] = cost

    steps = MillSteps(prices, shown, m, 12, pieces, "mold ",
                      tool_const("RatioOfVacMoldToolMachiningTimeToMillMachiningTime"), adjust)
    steps.rec.rush(shown.rush.get(machine_id, False))
    steps.rec.profit()
    return steps


def knife_record(prices, shown, record):
    """The die cutter's knife: the review of its lines, the steel rule bent along the trim line and its sharp
    corners, nothing handled."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 17)
    knife = lambda name: prices.const("VMDCTool", name)
    trim, corners = fact_numbers(shown, "trim")[0]
    rec = Record(prices, m, 17, pieces)
    rec.preparation(review_points=dec(shown.fact("points")[1]))
    run = trim / MM_PER_INCH * knife("ToolPerimTime") / 60 + corners * knife("TimeToMachine1SharpAngle") / 60
    rec.machining(ZERO, m.p(18) / 60, 1, run, ZERO)
    rec.inspection(None, [(dec(shown.fact("points")[1]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()
    rec.rows["run"] = run
    return rec


def die_cut_record(prices, shown, record, forming, sheets):
    """The die-cutting run: one stroke a formed sheet; the formed piece handled as by the forming run; no
    handling at inspection (a sheet machine on a part that is not bent)."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 18)
    stroke = m.p(36) / 3600
    precise = Handling(prices).precise_hours(forming.piece_weight, forming.piece_area)
    rec = Record(prices, m, 18, sheets)
    rec.preparation(has_preparation=False)
    rec.machining(ZERO, m.p(18) / 60, 1, stroke, precise + precise / 2)
    rec.inspection(None, [(dec(shown.fact("points")[1]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()
    rec.rows["stroke"] = stroke
    return rec


def tool_material(prices, m, mti, q, part_cost):
    """A tool's material step: its stock for one tool, the rejection allowance, then the fabricator's share
    of the region price (no tolerance discount)."""
    part = part_cost
    part += part * rejection_fraction(prices, mti, q)
    part = D("0.01") * m.p(43) * part
    cost = Cost(q)
    cost.part_cost = part
    return cost


def price_vacuum_tray(prices, shown, checks):
    records = shown.records
    kinds = {}
    for r in records:
        machine = next(x for x in prices.table("FABRICATION_TABLE") if x["Code"] == r[0])
        kinds[int(machine["Machine_ID"])] = r
    fab_id = records[0][1]
    country = int(fabricator(prices, fab_id)["Country"])
    fab = f"Fab {fab_id}"
    m_run, m_mold = fab_machine(prices, kinds[11][0], 11), fab_machine(prices, kinds[12][0], 12)
    m_knife, m_cut = fab_machine(prices, kinds[17][0], 17), fab_machine(prices, kinds[18][0], 18)
    forming = VacuumForming(prices, shown, m_run, m_mold)
    tool_const = lambda name: prices.const("VacuumMoldingTool", name)
    knife_const = lambda name: prices.const("VMDCTool", name)

    # The formed volume is the area the sheet covers over the mold times the sheet's thickness: the
    # program's, against the area worked out by hand for the tray (its heights as built differ by a tenth).
    rim_x, rim_y, height, angle, recess_r, recess_h = (float(v) for v in fact_numbers(shown, "tray")[0])
    by_hand = tray_facing_area(rim_x, rim_y, height, angle, recess_r, recess_h)
    formed = float(forming.volume / forming.thickness)
    checks.count += 1
    line = f"the formed sheet's facing area: program {formed:.1f} mm2, by hand {by_hand:.1f} mm2"
    if abs(formed - by_hand) > 0.005 * by_hand:
        checks.bad.append(line)
        print("DIFFERS " + line)
    else:
        print("agrees  " + line)

    run = forming_run_record(prices, shown, kinds[11], forming)
    sheets = run.rows["sheets"]
    mold = mold_record(prices, shown, kinds[12])

    # The mold is milled like a milled part: its two lines as drawn (the rim, four straights, and the
    # recess, one circle, both drafted at their own heights) are planned in the Top view, so the mill
    # thinks about one view and two heights, prepares the drawing of both lines (10 s a straight or a
    # lone circle, 15 s more for a drafted wall) and sets the part up on the Top face.
    expected = {"views": 1, "levels": len({height, recess_h}),
                "drawing seconds": D(4 * 10 + 15) + D(10 + 15) if angle != 90 else D(4 * 10 + 10),
                "milled faces": [0], "unplanned lines": 0}
    found = {"views": mold.views, "levels": mold.levels, "drawing seconds": mold.drawing_seconds,
             "milled faces": mold.milled_faces, "unplanned lines": mold.unplanned}
    for name, value in expected.items():
        checks.count += 1
        line = f"the mold's {name}: program {found[name]}, from the drawing {value}"
        if found[name] != value:
            checks.bad.append(line)
            print("DIFFERS " + line)
        else:
            print("agrees  " + line)
    knife = knife_record(prices, shown, kinds[17])
    cut = die_cut_record(prices, shown, kinds[18], forming, sheets)
    names = {11: "Vacuum Mold Run", 12: "Vacuum Mold Tool", 17: "Vacuum Mold Die Cut Tool", 18: "Vacuum Mold Die Cut Run"}
    totals = {mti: f"{names[mti]} ({kinds[mti][0]})" for mti in names}
    materials, parts = record_rows(shown, fab, list(totals.values()), "Fab material markup")

    # The forming run, per sheet.
    rr = parts[totals[11]]
    for caption, hours in run.rows["times"].items():
        checks.time(f"{fab} / {caption}", rr.cell(caption, "Time"), hours)
    checks.time(f"{fab} / forming run: Machining [per sheet]", rr.cell("Machining", "Value"), run.rows["run per sheet"])
    checks.time(f"{fab} / forming run: Precise pickup", rr.cell("Precise pickup and move", "Value"), run.rows["precise"])
    checks.time(f"{fab} / forming run: Run time total", rr.cell("Run time total", "Time"), run.components[5].time_without_job())
    checks.money(f"{fab} / forming run: Iron", rr.cell("Iron", "Cost"), run.components[5].total())
    checks.money(f"{fab} / forming run: predrying", rr.cell("Addition in iron cost for predrying", "Cost"),
                 run.components[171].total())
    checks.money(f"{fab} / forming run: Inspection", rr.cell("Inspection", "Cost"), run.components[6].total())
    checks.money(f"{fab} / forming run: Fabricator profit", rr.cell("Fabricator profit", "Cost"), run.components[8].total())
    checks.money(f"{fab} / {totals[11]}", rr.cell(totals[11], "Cost", -1), run.total())

    # The mold, milled.
    rr = parts[totals[12]]
    mrec = mold.rec
    checks.count += 1
    if not any(t == "Use Coor | Parameters for simulation" for _, t in shown.texts):
        checks.bad.append("the mold's run-time account is not in the breakdown")
    checks.time(f"{fab} / mold: Machining [run time]", rr.cell("Machining", "Value"), mold.run)
    checks.money(f"{fab} / mold: Drawing, Programming, Planning", rr.cell("Drawing, Programming, Planning", "Cost"),
                 mrec.components[3].total())
    checks.time(f"{fab} / mold: Run time total", rr.cell("Run time total", "Time"), mrec.components[5].time_without_job())
    checks.money(f"{fab} / mold: Iron", rr.cell("Iron", "Cost"), mrec.components[5].total())
    checks.money(f"{fab} / mold: Adjust Mill cost to Vac Tool Cost", rr.cell("Adjust Mill cost to Vac Tool Cost", "Cost"),
                 mrec.components[171].total())
    checks.money(f"{fab} / mold: Inspection", rr.cell("Inspection", "Cost"), mrec.components[6].total())
    checks.money(f"{fab} / mold: Fabricator profit", rr.cell("Fabricator profit", "Cost"), mrec.components[8].total())
    checks.money(f"{fab} / {totals[12]}", rr.cell(totals[12], "Cost", -1), mrec.total())

    # The knife.
    rr = parts[totals[17]]
    checks.money(f"{fab} / knife: Drawing, Planning", rr.cell("Drawing, Planning", "Cost"), knife.components[3].total())
    checks.time(f"{fab} / knife: Assembling [run time]", rr.cell("Assembling", "Value"), knife.rows["run"])
    checks.time(f"{fab} / knife: Run time total", rr.cell("Run time total", "Time"), knife.components[5].time_without_job())
    checks.money(f"{fab} / knife: Iron", rr.cell("Iron", "Cost"), knife.components[5].total())
    checks.money(f"{fab} / knife: Inspection", rr.cell("Inspection", "Cost"), knife.components[6].total())
    checks.money(f"{fab} / knife: Fabricator profit", rr.cell("Fabricator profit", "Cost"), knife.components[8].total())
    checks.money(f"{fab} / {totals[17]}", rr.cell(totals[17], "Cost", -1), knife.total())

    # The die cutting, a stroke a sheet.
    rr = parts[totals[18]]
    checks.time(f"{fab} / die cutting: Operations time [stroke]", rr.cell("Operations time", "Value"), cut.rows["stroke"])
    checks.time(f"{fab} / die cutting: Operations time [strokes]", rr.cell("Operations time", "Time"),
                sheets * cut.rows["stroke"])
    checks.time(f"{fab} / die cutting: Run time total", rr.cell("Run time total", "Time"), cut.components[5].time_without_job())
    checks.money(f"{fab} / die cutting: Iron", rr.cell("Iron", "Cost"), cut.components[5].total())
    checks.money(f"{fab} / die cutting: Inspection", rr.cell("Inspection", "Cost"), cut.components[6].total())
    checks.money(f"{fab} / die cutting: Fabricator profit", rr.cell("Fabricator profit", "Cost"), cut.components[8].total())
    checks.money(f"{fab} / {totals[18]}", rr.cell(totals[18], "Cost", -1), cut.total())

    # The materials: the mold's block, the knife's steel rule and plywood plate, the formed part's blank.
    mold_raw = material(prices, int(fact_numbers(shown, "mold material")[0][0]))
    plate = forming.base_plate(forming.mold_margin, forming.copies)
    block = (tool_const("ToolBaseThickness") * plate[0] * plate[1] +
             forming.copies * forming.tool_width * forming.tool_length * forming.tool_height)
    weight = block / CUBIC_MM_PER_INCH * dec(mold_raw["Density"])
    stock = weight * lb_to_kg(1) * price_for_country(prices, mold_raw, country)
    mold_material = tool_material(prices, m_mold, 12, kinds[12][3], stock)
    plywood = material(prices, 64)
    plate = forming.base_plate(knife_const("BaseplateMargin") * MM_PER_INCH, 1)
    plywood_mm3 = plate[0] * plate[1] * knife_const("PlywoodHeight") * MM_PER_INCH
    plywood_cost = plywood_mm3 / CUBIC_MM_PER_INCH * dec(plywood["Density"]) * lb_to_kg(1) * price_for_country(prices, plywood, country)
    trim = fact_numbers(shown, "trim")[0][0]
    rule_cost = trim / MM_PER_INCH * knife_const("KnifePerimCost")
    knife_material = tool_material(prices, m_knife, 17, kinds[17][3], plywood_cost + rule_cost)
    uncut_mm3 = sum((r[0] * r[1] * forming.thickness for r in fact_numbers(shown, "outer")), ZERO)
    part_material = Material(prices, shown, fab_id, m_run, 11, forming.raw, forming.stock, uncut_mm3, ZERO,
                             kinds[11][3])
    checks.money(f"{fab} / mold's material: Raw material for one part", materials.cell("Raw material for one part", "Value"),
                 stock)
    checks.money(f"{fab} / mold's material: Material cost total", materials.cell("Material cost total", "Cost", 0),
                 mold_material.total())
    checks.money(f"{fab} / knife's material: Plywood for one tool", materials.cell("Plywood for one tool", "Cost"),
                 plywood_cost)
    checks.money(f"{fab} / knife's material: Knife cost per tool perim", materials.cell("Knife cost per tool perim", "Cost"),
                 rule_cost)
    checks.money(f"{fab} / knife's material: Material cost total", materials.cell("Material cost total", "Cost", 1),
                 knife_material.total())
    checks.money(f"{fab} / part's material: Uncut cost", materials.cell("Uncut cost", "Value"), part_material.uncut)
    checks.money(f"{fab} / part's material: Material cost total", materials.cell("Material cost total", "Cost", 2),
                 part_material.total)

    # The fabricator, in the plan's order of its records, and the order.
    by_machine = {kinds[11][0]: (run.total(), m_run.p(65), False), kinds[12][0]: (mrec.total(), m_mold.p(65), True),
                  kinds[17][0]: (knife.total(), m_knife.p(65), True), kinds[18][0]: (cut.total(), m_cut.p(65), False)}
    tools = mold_material.total() + knife_material.total()
    # The die cutter is a sheet machine: the hub takes the order as a flat part's.
    order = price_at_one_fabricator(prices, shown, checks, fab_id, True, [by_machine[r[0]] for r in records],
                                    tools + part_material.total, tool_material=tools)
    checks.row_money("Coor margin", "Tooling material", "Cost",
                     next(v for k, v, _ in order.margins[fab_id] if k == "Tooling material"))


# ---------------------------------------------------------------- the plan's fabricators

def price_plan(prices, shown, checks, two_d, priced, materials):
    """The order of the plan's records at their fabricators, in the plan's order (the first fabricator manages
    a job of several), each fabricator's rows checked; the order. priced: machine id -> (price, coordinator
    margin percent, is a tool); materials: fabricator -> its material total."""
    fabs = []
    for r in shown.records:
        if r[1] > 0 and r[1] not in fabs:
            fabs.append(r[1])
    order = Order(prices, shown, shown.quantity)
    order.two_d = two_d
    # The hub's overhead: international when any of the plan's fabricators is abroad.
    order.hub(any(int(fabricator(prices, f)["Country"]) != 1 for f in fabs))
    for i, fab_id in enumerate(fabs):
        records = [priced[r[0]] for r in shown.records if r[1] == fab_id]
        order.fabricator_point(fab_id, records, materials.get(fab_id, ZERO), several_fabs=len(fabs) > 1, main=i == 0)
    hub_total = order.through_hub()
    order.finish()
    for i, fab_id in enumerate(fabs):
        fab = f"Fab {fab_id}"
        t = order.fab_totals[fab_id]
        if t["material"] != 0:
            checks.row_money(fab, "Fab material markup", "Cost", t["markup"])
        checks.row_money("Order", fab, ("Cost", "Value"), t["total"])
        other = [v for k, v, _ in order.margins[fab_id] if k == "Other fab expenses"]
        if other:
            checks.money(f"Coor margin / {fab}: Other fab expenses",
                         checks.cell("Coor margin", "Other fab expenses", "Cost", i), other[0])
    checks.row_money("Order", "Tessaline", ("Cost", "Value"), order.hub_total)
    if hub_total is not None:
        checks.money("Order / Tessaline [the parts' way through]",
                     checks.cell("Order", "Tessaline", ("Cost", "Value"), 1), hub_total)
    checks.row_money("Order", "Coor margin", ("Cost", "Value"), order.coor)
    checks.row_money("Misc", "CC processor fee", "Cost", order.fee)
    checks.row_money("Misc", "Round each part to penny", "Cost", order.rounding)
    checks.row_money("Order, info", "Order", ("Cost", "Value"), order.grand_total)
    checks.money("the plan search's price", shown.search_price, order.grand_total)
    return order


def expect_absent(checks, label, rows, caption):
    """A row the breakdown must not show: counted as a figure, a difference when it is there."""
    checks.count += 1
    found = rows.cell(caption, "Parameter")
    if found is not None:
        checks.bad.append(f"{label}: {found!r} is shown")
        print(f"DIFFERS {label}: {found!r} is shown")
    else:
        print(f"agrees  {label}: not shown")


# ---------------------------------------------------------------- tapping

def choose_tap(prices, diameter, thread_type, pitch):
    """The library's first tap of the thread's type whose nominal diameter is within 0.01 mm and whose pitch
    (mm for a metric thread, threads per inch otherwise) within 0.0001; None when none is."""
    letter = {0: "U", 1: "M", 2: "T"}[thread_type]
    for r in prices.table("CUTTING_TOOLS_TABLE"):
        if r["ToolType"].strip() != "7" or r["ToolSubType"].strip() != letter:
            continue
        nominal = dec(r["Diameter"]) * MM_PER_INCH
        # The price file holds a metric tap's pitch in inches.
        tap_pitch = dec(r["AddDimension"]) * (MM_PER_INCH if letter == "M" else 1)
        if abs(nominal - diameter) < D("0.01") and abs(tap_pitch - pitch) <= D("0.0001"):
            return r
    return None


def tap_record(prices, shown, checks, record, raw, thickness, rows):
    """The tapper's record: the threading of each tap (its turns through the sheet and a hole's minimal time),
    the tap changes, the face changes, its handling, the predrilling of the holes a laser cut, inspection with
    handling; no preparation and no material."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 19)
    tap = lambda name: prices.const("Tap", name)
    q = pieces
    entries = {}
    faces = set()
    predrilled, area = 0, ZERO
    for view, diameter, thread_type, pitch, full, length, hole, hole_type in fact_numbers(shown, "tap"):
        faces.add(int(view))
        chosen = choose_tap(prices, diameter, int(thread_type), pitch)
        if chosen is None:
            continue
        # A full thread on a part the mill does not make runs through the sheet.
        thread_mm = thickness if full == 1 else length
        tpi = MM_PER_INCH / pitch if int(thread_type) == 1 else pitch
        turns = thread_mm / MM_PER_INCH * tpi
        hours = (turns * tap("TimeToMachine1Thread") + tap("TimeToMachineMinimalDepthHole")) / 3600
        entries[chosen["Code"]] = entries.get(chosen["Code"], ZERO) + hours
        # The laser cannot leave its holes ready for tapping: they are drilled through the sheet (its
        # through cuts, marked below the sheet, are as deep as the sheet is thick).
        if int(hole_type) == 5:
            predrilled += 1
            area += thickness * hole / SQ_MM_PER_INCH
    run = sum(entries.values(), ZERO)
    if len(entries) > 1:
        run += (len(entries) - 1) * tap("OperationManualToolChangeTime") / 3600
    changes = max(len(faces) - 1, 0)
    first_change = changes * tap("TimePerFaceChangeForFirstPart") / 60 if q > 0 else ZERO
    later_change = (q - 1) * changes * tap("TimePerFaceChangeForSubsequentParts") / 60 if q > 1 else ZERO
    weight, plan_area = sheet_piece(prices, shown, raw)
    precise = Handling(prices).precise_hours(weight, plan_area)
    rec = Record(prices, m, 19, q)
    rec.preparation(has_preparation=False)
    rec.machining(first_change + later_change, m.p(18) / 60 * len(faces), 1, run, precise + precise / 2)
    drilling = Cost(q)
    if predrilled > 0:
        drilling.part_cost = area * prices.general("DrilledHolesCharge")
    rec.components[1002] = drilling
    rec.inspection(2 * precise / 2, [(dec(shown.fact("tap points")[0]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()

    label = f"Fab {fab_id} / Tapping ({machine_id})"
    checks.time(f"{label}: Machining [threading]", rows.cell("Machining", "Value"), run)
    checks.time(f"{label}: Precise pickup and move", rows.cell("Precise pickup and move", "Value"), precise)
    checks.time(f"{label}: Imprecise pickup and move", rows.cell("Imprecise pickup and move 1 piece", "Value"),
                precise / 2)
    checks.time(f"{label}: Run time total", rows.cell("Run time total", "Time"), rec.components[5].time_without_job())
    checks.money(f"{label}: Iron", rows.cell("Iron", "Cost"), rec.components[5].total())
    checks.money(f"{label}: Predrilling", rows.cell("Predrilling", "Cost"), drilling.total())
    checks.money(f"{label}: Inspection", rows.cell("Inspection", "Cost"), rec.components[6].total())
    checks.money(f"{label}: Fabricator profit", rows.cell("Fabricator profit", "Cost"), rec.components[8].total())
    checks.money(label, rows.cell(f"Tapping ({machine_id})", "Cost", -1), rec.total())
    # Tapping has no preparation of its own, and threads on one face need no face change.
    expect_absent(checks, f"{label}: preparation", rows, "Drawing, Programming, Planning")
    expect_absent(checks, f"{label}: review of the design", rows, "Review primitives")
    if changes == 0:
        expect_absent(checks, f"{label}: first part's face change", rows, "Face change for first part")
        expect_absent(checks, f"{label}: later parts' face changes", rows, "Faces change for subsequent parts")
    return rec.total(), m.p(65)


def price_tapped_plate(prices, shown, checks):
    laser = next(r for r in shown.records if r[2] == 5)
    tapper = next(r for r in shown.records if r[2] == 10)
    price, margin, mat = laser_record(prices, shown, checks, laser)
    kind, width, length, thickness, raw_code = fact_numbers(shown, "stock")[0]
    raw = material(prices, int(raw_code))
    # The tapper's rows: those after the laser's record where both are made at one fabricator.
    after = f"Laser Cut ({laser[0]})" if tapper[1] == laser[1] else "Fab material markup"
    _, parts = record_rows(shown, f"Fab {tapper[1]}", [f"Tapping ({tapper[0]})"], after)
    if tapper[1] != laser[1]:
        # At a fabricator of its own the tapper's rows start with its fabricator's own.
        items = [(h, c) for _, h, c in shown.rows(f"Fab {tapper[1]}")]
        end = next((i for i, (h, c) in enumerate(items) if caption_of(h, c) == f"Tapping ({tapper[0]})"), len(items))
        parts = {f"Tapping ({tapper[0]})": RowRange(items[:end + 1])}
    tap_price, tap_margin = tap_record(prices, shown, checks, tapper, raw, thickness, parts[f"Tapping ({tapper[0]})"])
    priced = {laser[0]: (price, margin, False), tapper[0]: (tap_price, tap_margin, False)}
    price_plan(prices, shown, checks, True, priced, {laser[1]: mat.total})


# ---------------------------------------------------------------- wire EDM

def wire_row(prices, machine_id, raw):
    """The wire EDM's row of the speeds table for the bound machine and the material (its group or its code)."""
    group, code = int(raw["#"][2]), raw["Code"]
    for r in prices.table("WireEdmSpeedTable"):
        if int(r["MachineID"]) == machine_id and (int(r["MaterialGroup"]) == group or int(r["RawMaterialID"]) == code):
            return r
    raise KeyError(f"no wire EDM row for machine {machine_id}")


def wire_value(prices, row, prefix, thickness):
    """A value of the row's columns of the prefix at the thickness: straight between the columns' thicknesses,
    the end values beyond them."""
    nodes = [(x, dec(row["#"][i])) for i, x in speed_columns(prices, "WireEdmSpeedTable", prefix)]
    return piecewise(nodes, thickness, True, False)


def wire_cost(prices, row, metres, holes, thickness, q):
    """The cutting cost of q parts in stacks of n (full stacks at the stack's thickness, the rest at its own),
    for the cheapest n within the machine's thickest cut and the highest stack; (cost, n)."""
    at = lambda prefix, t: wire_value(prices, row, prefix, t)

    def stacks(n):
        full, rest = q // n, q % n
        total = full * (metres * at("COSTOFMAT_", thickness * n) + holes * at("COSTTOSTARTREGIONAT_", thickness * n))
        if rest > 0:
            total += metres * at("COSTOFMAT_", thickness * rest) + holes * at("COSTTOSTARTREGIONAT_", thickness * rest)
        return total

    limit = min(dec(row["MaxZ"]), prices.const("WIREEDM_TABLE", "MaxStackHeight") * MM_PER_INCH)
    most = int(limit / thickness) if thickness > 0 else 1
    best, cost = 1, stacks(1)
    for n in range(2, min(most, q) + 1):
        c = stacks(n)
        if cost > c:
            best, cost = n, c
    return cost, best


def wire_record(prices, shown, checks, record):
    """The wire EDM's record: the machine's setups (no run time, no handling), the cutting cost of the cheapest
    stacks, inspection; no preparation."""
    machine_id, fab_id, mtt, pieces = record
    m = fab_machine(prices, machine_id, 26)
    kind, width, length, thickness, raw_code = fact_numbers(shown, "stock")[0]
    raw = material(prices, int(raw_code))
    regions = sheet_regions(shown)
    outer = [r for r in regions if r["outer"]]
    metres = sum((r["length"] for r in regions), ZERO) / 1000
    holes = len(regions) - len(outer)
    row = wire_row(prices, machine_id, raw)
    cost, best = wire_cost(prices, row, metres, holes, thickness, pieces)
    rec = Record(prices, m, 26, pieces)
    rec.preparation(has_preparation=False)
    rec.machining(ZERO, m.p(18) / 60, len(outer), ZERO, ZERO)
    cutting = Cost(pieces)
    cutting.job_cost = cost
    rec.components[261] = cutting
    rec.inspection(None, [(dec(shown.fact("points")[0]), m.p(24) / 3600)])
    rec.rush(shown.rush.get(machine_id, False))
    rec.profit()

    fab = f"Fab {fab_id}"
    _, parts = record_rows(shown, fab, [f"Wire EDM ({machine_id})"], "Fab material markup")
    rows = parts[f"Wire EDM ({machine_id})"]
    label = f"{fab} / Wire EDM ({machine_id})"
    checks.time(f"{label}: Run time total", rows.cell("Run time total", "Time"), rec.components[5].time_without_job())
    checks.money(f"{label}: Iron", rows.cell("Iron", "Cost"), rec.components[5].total())
    full, rest = pieces // best, pieces % best
    at = lambda prefix, t: wire_value(prices, row, prefix, t)
    if holes > 0:
        checks.money(f"{label}: Start inner region (full stacks)", rows.cell("Start inner region", "Cost"),
                     full * holes * at("COSTTOSTARTREGIONAT_", thickness * best))
    checks.money(f"{label}: Cutting (full stacks)", rows.cell("Cutting", "Cost"),
                 full * metres * at("COSTOFMAT_", thickness * best))
    if rest > 0:
        if holes > 0:
            checks.money(f"{label}: Start inner region (the rest)", rows.cell("Start inner region", "Cost", 1),
                         holes * at("COSTTOSTARTREGIONAT_", thickness * rest))
        checks.money(f"{label}: Cutting (the rest)", rows.cell("Cutting", "Cost", 1),
                     metres * at("COSTOFMAT_", thickness * rest))
    checks.money(f"{label}: Cutting cost", rows.cell("Cutting cost", "Cost"), cost)
    checks.money(f"{label}: Inspection", rows.cell("Inspection", "Cost"), rec.components[6].total())
    checks.money(f"{label}: Fabricator profit", rows.cell("Fabricator profit", "Cost"), rec.components[8].total())
    checks.money(label, rows.cell(f"Wire EDM ({machine_id})", "Cost", -1), rec.total())
    expect_absent(checks, f"{label}: preparation", rows, "Drawing, Programming, Planning")

    stock = (int(kind), width, length, thickness)
    uncut_mm3 = sum((r["size"][0] * r["size"][1] * thickness for r in outer), ZERO)
    # The wire adds no stock margins: a blank's excess over the part is only its cut-outs.
    scrap = sheet_scrap(regions, thickness, ZERO)
    mat = Material(prices, shown, fab_id, m, 26, raw, stock, uncut_mm3, scrap, pieces)
    checks.row_money(fab, "Uncut cost", "Value", mat.uncut)
    checks.row_money(fab, "Material cost total", "Cost", mat.total)
    return rec.total(), m.p(65), mat


def price_wire_edm_part(prices, shown, checks):
    record = shown.records[0]
    price, margin, mat = wire_record(prices, shown, checks, record)
    price_plan(prices, shown, checks, True, {record[0]: (price, margin, False)}, {record[1]: mat.total})


def main():
    ini, design, dump = sys.argv[1:4]
    prices = PriceFile(ini)
    shown = Shown(dump)
    checks = Checks(shown)
    if design.startswith("laser-plate"):
        price_laser_plate(prices, shown, checks)
    elif design.startswith("milled-block") or design.startswith("blank-block"):
        price_milled_block(prices, shown, checks)
    elif design.startswith("bent-plate"):
        price_bent_plate(prices, shown, checks)
    elif design.startswith("vacuum-tray"):
        price_vacuum_tray(prices, shown, checks)
    elif design.startswith("tapped-plate"):
        price_tapped_plate(prices, shown, checks)
    elif design.startswith("wire-edm-part"):
        price_wire_edm_part(prices, shown, checks)
    else:
        print(f"{design}: no reference for this design")
        sys.exit(1)
    print(f"{design}: {checks.count} figures compared, {len(checks.bad)} differ")
    sys.exit(min(len(checks.bad), 100))


if __name__ == "__main__":
    main()
