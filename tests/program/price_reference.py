#!/usr/bin/python3
"""Independent decimal reference for the prices of three designs.

    price_reference.py ZOV_INI DESIGN DUMP

ZOV_INI is the plain sample price file, DESIGN names the design ("laser-plate-q1", "milled-block-q10",
"bent-plate-q1", ...) and DUMP is what the running program showed: the plan's records, the design's
facts and the cost breakdown of &Coor | Info... (see tests/program/support/breakdown_dump.h).

The reference prices the plan the breakdown explains in exact decimal arithmetic, from the price
file and the facts alone: the machines' steps, the material, the fabricator's and the order's
additions. It prints every figure it compares and each one that differs by a cent or more (times
by more than the breakdown's own rounding), and exits with the number of differences.
"""
import re
import sys
from decimal import Decimal as D, ROUND_HALF_UP, ROUND_CEILING, getcontext

getcontext().prec = 40
CENT = D("0.01")
ZERO = D(0)
MM_PER_INCH = D("25.4")
KG_PER_LB = D("0.45359702")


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


class LaserRun:
    """The laser's run time of one part, minutes."""

    def __init__(self, prices, machine, raw, thickness, regions, corners, quantity, rect):
        self.slew_speed = machine.p(38) * MM_PER_INCH / 1000
        self.speed = laser_speed(prices, machine.code, raw, thickness)
        self.pierce_seconds = ZERO if machine.missing(48) else machine.p(48)
        self.turn_seconds = ZERO if machine.missing(49) else machine.p(49)
        self.pierces = self.cut_lines = 0
        self.cut_length = self.slew_length = ZERO
        previous = (ZERO, ZERO)
        for k, region in enumerate(regions):
            self.pierces += 1
            self.cut_lines += 1
            self.cut_length += region["length"]
            if k > 0 and region["has_first"]:
                dx, dy = region["first"][0] - previous[0], region["first"][1] - previous[1]
                self.slew_length += (dx * dx + dy * dy).sqrt()
            if region["has_last"]:
                previous = region["last"]
        self.cut = self.cut_length / 1000 / self.speed
        self.shared = shared_cut(rect, (rect[0], rect[1], rect[0], rect[1]), quantity)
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

    # -- profit (component 8) on the sum of the components so far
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
            # A value on the half cent may round either way in binary.
            if not (got is not None and got[0] == "money" and abs(got[1] - exp) <= CENT and
                    abs(abs(expected * 100 - int(expected * 100)) - D("0.5")) < D("1e-6")):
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

    def row_time(self, node, caption, column, expected, nth=0):
        self.time(f"{node} / {caption} [{column}]", self.cell(node, caption, column, nth), expected)


def main():
    ini, design, dump = sys.argv[1:4]
    prices = PriceFile(ini)
    shown = Shown(dump)
    print(f"{design}: the reference is not written yet; {len(shown.grids)} grids shown")
    for path, header, cells in shown.rows():
        print(" / ".join(path), "|", " | ".join(cells))
    sys.exit(1)


if __name__ == "__main__":
    main()
