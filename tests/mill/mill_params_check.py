#!/usr/bin/python3
# Reads a mill line parameters record of version 1009 or 1010 with struct, as the format defines
# it, and prints its fields as JSON: version, near and far edge blocks, edge flags, turned byte,
# for 1010 the line's two operation sets (class name and zones, each zone as its kind, tool code
# and the fields of its kind) with the marker between them, and the bytes left over.
import json
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0


def take(fmt):
    global pos
    values = struct.unpack_from("<" + fmt, data, pos)
    pos += struct.calcsize("<" + fmt)
    return values


def edge():
    top_type, top_size, bottom_type, bottom_radius, side_angle, count = take("BdBddi")
    grooves = [list(take("ddd")) for _ in range(count)]
    hole_bottom, chamfer = take("Bd")
    return [top_type, top_size, bottom_type, bottom_radius, side_angle, grooves, hole_bottom, chamfer]


# The fields behind the tool code, by zone kind.
ZONE_FIELDS = {0: "dd", 1: "ddd", 2: "dddddB", 3: "dddddB", 4: "dddddB", 5: "dd", 6: "dd", 7: "dddd",
               8: "dd", 9: "dBd", 10: "dddddB", 11: "dddddB", 12: "dd"}


def short_string():
    (length,) = take("B")
    (text,) = take("%ds" % length)
    return text.decode("ascii")


def operation_set():
    assert data[pos:pos + 4] == b"TPF0", "no component signature at %d" % pos
    take("4s")
    name = short_string()
    assert short_string() == "", "a named operation set"
    assert take("BB") == (0, 0), "properties or children in an operation set"
    if name == "CMachineOperationParams":
        return [name, []]
    (count,) = take("i")
    zones = []
    for _ in range(count):
        kind, tool = take("ii")
        zones.append([kind, tool] + list(take(ZONE_FIELDS[kind])))
    return [name, zones]


(version,) = take("i")
near = edge()
far = edge()
flags, turned = take("iB")
answer = {"version": version, "near": near, "far": far, "flags": flags, "turned": turned}
if version >= 1010:
    answer["operations"] = operation_set()
    (answer["marker"],) = take("i")
    answer["far_operations"] = operation_set()
answer["left"] = len(data) - pos
print(json.dumps(answer, sort_keys=True))
