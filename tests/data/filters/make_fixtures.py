#!/usr/bin/env python3
"""Writes the filters-file fixtures of tests/filters with an archiver of its own (plistlib), so the
reader is checked against files that our own writer did not produce.

    python3 make_fixtures.py        (run inside tests/data/filters)
"""
import plistlib
from plistlib import UID


class Obj:
    """An archived object of a class: fields are objects unless wrapped in Inline."""

    def __init__(self, classname, **fields):
        self.classname = classname
        self.fields = fields


class Inline:
    def __init__(self, value):
        self.value = value


class Date:
    def __init__(self, seconds_since_2001):
        self.seconds = seconds_since_2001


class Archiver:
    def __init__(self):
        self.objects = ["$null"]
        self.class_refs = {}

    def class_ref(self, name):
        if name not in self.class_refs:
            self.objects.append({"$classname": name, "$classes": [name, "NSObject"]})
            self.class_refs[name] = UID(len(self.objects) - 1)
        return self.class_refs[name]

    def ref(self, value):
        if value is None:
            return UID(0)
        index = len(self.objects)
        self.objects.append(None)
        self.objects[index] = self.encode(value)
        return UID(index)

    def encode(self, value):
        if isinstance(value, (str, bool, int, float)):
            return value
        if isinstance(value, Date):
            return {"$class": self.class_ref("NSDate"), "NS.time": float(value.seconds)}
        if isinstance(value, list):
            refs = [self.ref(v) for v in value]
            return {"$class": self.class_ref("NSArray"), "NS.objects": refs}
        if isinstance(value, dict):
            keys = [self.ref(k) for k in value]
            values = [self.ref(v) for v in value.values()]
            return {"$class": self.class_ref("NSDictionary"), "NS.keys": keys, "NS.objects": values}
        if isinstance(value, Obj):
            encoded = {}
            for key, field in value.fields.items():
                encoded[key] = field.value if isinstance(field, Inline) else self.ref(field)
            encoded["$class"] = self.class_ref(value.classname)
            return encoded
        raise TypeError(value)

    def archive(self, root):
        top = self.ref(root)
        return plistlib.dumps({"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {"root": top},
                               "$objects": self.objects}, fmt=plistlib.FMT_BINARY)


def criterion(name, identifier, kind, datatype, value, ignores_case=True):
    return Obj("MPSearchCriterion", mp_sq_crit_name=name, mp_sq_crit_identifier=identifier,
               mp_sq_crit_matchkind=Inline(kind), mp_sq_crit_ignorescase=Inline(ignores_case),
               mp_sq_crit_datatype=Inline(datatype), mp_sq_crit_objectvalue=value)


def query(criteria, mode=0):
    return Obj("MPSearchQuery", mp_sq_matchmode=Inline(mode), mp_sq_searchmode=Inline(1),
               mp_sq_wraps=Inline(True), mp_sq_criteria=criteria, mp_sq_auxiliarydata=None)


def filter_(name, project_query, entry_query, projects_active=True, entries_active=True):
    return Obj("Filter", name=name, projectQuery=project_query, entryQuery=entry_query,
               isProjectsQueryActive=projects_active, isEntriesQueryActive=entries_active)


def write(path, root):
    with open(path, "wb") as f:
        f.write(Archiver().archive(root))


# A well-formed list as another writer produces it: every field kind the filters use.
calls = filter_("Calls", None, query([criterion("Description", "comment", 8, 3, "call")]), False, True)
well_formed = [
    filter_("Big clients", query([criterion("Hourly wages", "hourlyWage", 1, 2, 80.5),
                                  criterion("Customer", "customer", 0, 10, 3),
                                  criterion("Tags", "tags", 8, 11, "billable,travel")], mode=1), None, True, False),
    filter_("March", None, query([criterion("From", "fromDateAsDate", 23, 8, Date(257727600.0)),
                                  criterion("Is Checked", "isChecked", 12, 0, True),
                                  criterion("Duration", "effectiveDuration", 1, 9, 90)])),
    calls,
]
write("well_formed.plist", well_formed)

# Damaged files: each must load without a crash, keeping what can be read.
with open("damaged/not_a_plist.plist", "wb") as f:
    f.write(b"This is not a property list.\n")
write("damaged/root_not_a_list.plist", calls)
full = Archiver().archive(well_formed)
with open("damaged/truncated.plist", "wb") as f:
    f.write(full[: len(full) // 2])
write("damaged/wrong_field_types.plist", [
    # name a number, queries of the wrong kinds, flags texts
    filter_(5, "oops", Obj("NSDate"), "yes", None),
    "a stray text",
    Obj("MPSearchCriterion"),
    # a query whose criteria are a dictionary, and one whose criteria hold non-criteria
    filter_("Odd queries", query({"a": 1}), query(["x", 7, criterion("Description", "comment", 8, 3, "call")])),
    # a criterion with every field of the wrong kind
    filter_("Odd criterion", None, query([Obj("MPSearchCriterion", mp_sq_crit_name=7, mp_sq_crit_identifier=[1],
                                                mp_sq_crit_matchkind="8", mp_sq_crit_ignorescase="no",
                                                mp_sq_crit_datatype=Date(0), mp_sq_crit_objectvalue={"k": "v"})])),
    calls,
])
