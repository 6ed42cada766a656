#!/usr/bin/env python3
"""Reads a keyed archive with Python's plistlib and prints its root as JSON, so the archive tests
can check what an independent reader sees in the files this program writes.
Usage: python3 read_archive.py FILE"""

import json
import plistlib
import sys
from plistlib import UID


def main(path):
    with open(path, "rb") as f:
        archive = plistlib.load(f)
    assert archive["$archiver"] == "NSKeyedArchiver", archive["$archiver"]
    assert archive["$version"] == 100000
    objects = archive["$objects"]
    assert objects[0] == "$null"

    def plain(value):
        if isinstance(value, UID):
            return resolve(value)
        if isinstance(value, bytes):
            return {"bytes": value.hex()}
        return value

    def resolve(uid):
        if uid.data == 0:
            return None
        obj = objects[uid.data]
        if not isinstance(obj, dict):
            return plain(obj)
        description = objects[obj["$class"].data]
        name = description["$classname"]
        assert description["$classes"][0] == name
        if name in ("NSArray", "NSMutableArray"):
            return [resolve(u) for u in obj["NS.objects"]]
        if name in ("NSDictionary", "NSMutableDictionary"):
            return {resolve(k): resolve(v) for k, v in zip(obj["NS.keys"], obj["NS.objects"])}
        if name == "NSDate":
            return {"NSDate": obj["NS.time"]}
        if name == "NSValue":
            return {"NSRange": [obj["NS.rangeval.location"], obj["NS.rangeval.length"]],
                    "special": obj["NS.special"]}
        if name == "NSColor":
            return {"NSColor": obj["NSColorSpace"], "NSRGB": obj["NSRGB"].decode("ascii")}
        fields = {k: plain(v) for k, v in obj.items() if k != "$class"}
        fields["$classname"] = name
        fields["$inline"] = sorted(k for k, v in obj.items() if k != "$class" and not isinstance(v, UID))
        return fields

    print(json.dumps(resolve(archive["$top"]["root"]), sort_keys=True))


if __name__ == "__main__":
    main(sys.argv[1])
