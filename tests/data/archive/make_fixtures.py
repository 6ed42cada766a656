#!/usr/bin/env python3
"""Writes the keyed-archive fixtures of the archive tests with Python's plistlib, an independent
writer of binary property lists.  Run from this folder: python3 make_fixtures.py"""

import plistlib
import struct
from plistlib import UID


class Archive:
    """A tiny keyed-archiver: objects are appended to $objects and referenced by UID."""

    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}

    def add(self, obj):
        self.objects.append(obj)
        return UID(len(self.objects) - 1)

    def cls(self, *chain):
        if chain not in self.classes:
            self.classes[chain] = self.add({"$classname": chain[0], "$classes": list(chain)})
        return self.classes[chain]

    def obj(self, chain, **fields):
        fields["$class"] = self.cls(*chain)
        return self.add(fields)

    def array(self, items, chain=("NSMutableArray", "NSArray", "NSObject")):
        return self.obj(chain, **{"NS.objects": list(items)})

    def bytes(self, root):
        return plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000,
                               "$top": {"root": root}, "$objects": self.objects},
                              fmt=plistlib.FMT_BINARY, sort_keys=False)


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def every_kind():
    a = Archive()
    items = [
        a.add("h\u00e9llo \u2603"),
        a.obj(("NSMutableString", "NSString", "NSObject"), **{"NS.string": "mutable"}),
        a.add(42),
        a.add(-7),
        a.add(5000000000),
        a.add(2.5),
        a.add(True),
        a.obj(("NSDate", "NSObject"), **{"NS.time": 86400.5}),
        a.add(b"\x00\x01\x02\xff"),
        a.obj(("NSMutableData", "NSData", "NSObject"), **{"NS.data": b"abc"}),
    ]
    key, value = a.add("answer"), a.add(41)
    items.append(a.obj(("NSMutableDictionary", "NSDictionary", "NSObject"),
                       **{"NS.keys": [key], "NS.objects": [value]}))
    items.append(a.obj(("NSValue", "NSObject"), **{"NS.rangeval.location": 3, "NS.rangeval.length": 4,
                                                     "NS.special": 4}))
    items.append(a.obj(("NSIndexSet", "NSObject"), NSRangeCount=1, NSLocation=5, NSLength=2))
    items.append(a.obj(("NSMutableIndexSet", "NSIndexSet", "NSObject"), NSRangeCount=2,
                       NSRangeData=varint(1) + varint(1) + varint(300) + varint(2)))
    items.append(a.obj(("NSColor", "NSObject"), NSColorSpace=1, NSRGB=b"1 0.56 0.53\x00"))
    items.append(a.obj(("NSColor", "NSObject"), NSColorSpace=3, NSWhite=b"0.5 0.25\x00"))
    items.append(a.obj(("Customer", "NSObject"), name=a.add("ACME"), customerID=7, checked=True))
    items.append(UID(0))
    rgb = a.obj(("NSColor", "NSObject"), NSColorSpace=2, NSRGB=b"0 0 1 0.5\x00")
    items.append(a.obj(("NSColor", "NSObject"), NSColorSpace=6, NSCatalogName=a.add("System"),
                       NSColorName=a.add("controlColor"), NSColor=rgb))
    return a.bytes(a.array(items))


def patch_count(data, old, new):
    """Replaces an array header by one claiming a much larger count, fixing the offset table."""
    at = data.index(old)
    delta = len(new) - len(old)
    trailer = data[-32:]
    offset_size, ref_size, count, top, table = struct.unpack(">6xBBQQQ", trailer)
    offsets = [int.from_bytes(data[table + i * offset_size:table + (i + 1) * offset_size], "big")
               for i in range(count)]
    offsets = [o + delta if o > at else o for o in offsets]
    body = data[:at] + new + data[at + len(old):table]
    new_table = b"".join(o.to_bytes(offset_size, "big") for o in offsets)
    return body + new_table + struct.pack(">6xBBQQQ", offset_size, ref_size, count, top, table + delta)


def damaged():
    files = {}
    good = every_kind()
    files["truncated.plist"] = good[: len(good) // 2]
    files["wrong_root.plist"] = plistlib.dumps(["$null", "not an archive"], fmt=plistlib.FMT_BINARY)
    files["not_keyed.plist"] = plistlib.dumps({"$top": {"root": UID(1)}, "$objects": ["$null", "x"]},
                                              fmt=plistlib.FMT_BINARY)
    a = Archive()
    a.add("only")
    files["root_out_of_range.plist"] = a.bytes(UID(99))

    a = Archive()
    files["member_out_of_range.plist"] = a.bytes(a.array([UID(1000)]))

    a = Archive()
    a.objects.append(None)  # placeholder for the array, filled below so it can contain itself
    a.objects[1] = {"$class": a.cls("NSArray", "NSObject"), "NS.objects": [UID(1), a.add("tail")]}
    files["cycle_array.plist"] = a.bytes(UID(1))

    a = Archive()
    a.objects += [None, None]
    c = a.cls("Customer", "NSObject")
    a.objects[1] = {"$class": c, "name": a.add("first"), "partner": UID(2)}
    a.objects[2] = {"$class": c, "name": a.add("second"), "partner": UID(1)}
    files["cycle_objects.plist"] = a.bytes(UID(1))

    a = Archive()
    items = [
        a.obj(("Customer", "NSObject"), name=12, customerID=a.add("seven"), checked="yes"),
        a.obj(("NSDate", "NSObject"), **{"NS.time": "yesterday"}),
        a.obj(("NSColor", "NSObject"), NSColorSpace=1, NSRGB=b"red green blue\x00"),
        a.obj(("NSValue", "NSObject"), **{"NS.special": 4}),
        a.obj(("NSIndexSet", "NSObject"), NSRangeCount=1000000, NSRangeData=varint(1) + varint(1)),
        a.obj(("NSArray", "NSObject"), **{"NS.objects": "not an array"}),
        a.add({"$class": "not a uid"}),
        a.add(["plain", "array"]),
    ]
    files["wrong_types.plist"] = a.bytes(a.array(items))

    # An array header that claims 2^31 members in a file of a few hundred bytes.
    a = Archive()
    members = [a.add("m%d" % i) for i in range(20)]
    small = a.bytes(a.array(members))
    files["huge_count.plist"] = patch_count(small, bytes([0xAF, 0x10, 20]),
                                            bytes([0xAF, 0x12]) + struct.pack(">I", 0x80000000))
    return files


def platform_customers(tiff):
    """A customers file in the layout the earlier program wrote: the picture as TIFF inside NSReps."""
    a = Archive()
    color = a.obj(("NSColor", "NSObject"), NSColorSpace=1, NSRGB=b"1 0.56 0.53\x00")
    data = a.obj(("NSMutableData", "NSData", "NSObject"), **{"NS.data": tiff})
    rep = a.obj(("NSBitmapImageRep", "NSImageRep", "NSObject"), NSTIFFRepresentation=data)
    reps = a.array([a.array([a.add(0), rep])])
    image = a.obj(("NSImage", "NSObject"), NSReps=reps, NSImageFlags=12648448)
    first = a.obj(("Customer", "NSObject"), id=3, name=a.add("Zeta Werke"), visible=True, color=color,
                  image=image, ABid=a.add("8E3C6A2F:ABPerson"))
    second = a.obj(("Customer", "NSObject"), id=5, name=a.add("acme"), visible=False, color=color,
                   image=UID(0), ABid=UID(0))
    return a.bytes(a.array([first, second]))


if __name__ == "__main__":
    with open("green.tiff", "rb") as f:
        tiff = f.read()
    with open("../people/customers_platform.plist", "wb") as f:
        f.write(platform_customers(tiff))
    with open("python_every_kind.plist", "wb") as f:
        f.write(every_kind())
    for name, data in damaged().items():
        with open("damaged/" + name, "wb") as f:
            f.write(data)
