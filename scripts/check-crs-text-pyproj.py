#!/usr/bin/env python3
"""Checks the CRS texts the engine writes against pyproj, by hand.

For every EPSG projected system of the catalogue (the codes of zones.csv's
columns epsg, epsg_us_ft, epsg_ft and epsg_south) and every geographic 2D
system of the registry (geodetic.csv) that zonvert opens, the engine's
WKT2:2019 and PROJJSON (zv_crs_text through the Python package) are read by
pyproj.CRS and compared with pyproj.CRS.from_epsg(code): equals() as it is
(axis order included), and with ignore_axis_order=True.  Prints the counts
per kind and format and the first few systems that differ or do not load.

    PYTHONPATH=build/python /usr/bin/python3 scripts/check-crs-text-pyproj.py [--show N]

Exit status 1 when a text does not load or differs from EPSG's system.
"""

import argparse
import collections
import csv
import os
import sys

import pyproj

import zonvert
from zonvert import _context, _zv


def rows(path):
    with open(path, encoding="utf-8", newline="") as f:
        yield from csv.DictReader(line for line in f if not line.startswith("#"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--show", type=int, default=10, help="differences shown per kind")
    args = parser.parse_args()
    data = zonvert.DATA_DIR
    projected = set()
    for row in rows(os.path.join(data, "zones.csv")):
        for column in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south"):
            if row[column]:
                projected.add(int(row[column]))
    geographic = {int(row["code"]) for row in rows(os.path.join(data, "geodetic.csv"))}
    context = _context(None)
    # Each system in its own unit (an EPSG foot code in feet), as CRS opens it.
    options = {"grid_unit": _zv.ZONE_UNIT, "method": _zv.METHOD_EXACT}
    counts = collections.Counter()
    problems = collections.defaultdict(list)
    formats = (("WKT2_2019", _zv.WKT2_2019), ("PROJJSON", _zv.PROJJSON))
    for kind, codes in (("projected", projected), ("geographic", geographic)):
        for code in sorted(codes):
            try:
                reference = pyproj.CRS.from_epsg(code)
            except pyproj.exceptions.CRSError:
                counts[kind, "not in pyproj's database"] += 1
                continue
            info = _zv.crs(context, f"epsg:{code}", options)
            if info is None or info["epsg"] != code:
                counts[kind, "not opened by zonvert"] += 1
                continue
            counts[kind, "opened"] += 1
            for label, fmt in formats:
                text = _zv.crs_text(context, f"epsg:{code}", fmt, options)
                if text is None:
                    counts[kind, label, "no text"] += 1
                    problems[kind, label].append((code, "no text"))
                    continue
                try:
                    written = pyproj.CRS(text)
                except pyproj.exceptions.CRSError as e:
                    counts[kind, label, "does not load"] += 1
                    problems[kind, label].append((code, str(e)[:300]))
                    continue
                if written.equals(reference):
                    counts[kind, label, "equal"] += 1
                elif written.equals(reference, ignore_axis_order=True):
                    counts[kind, label, "equal but the axis order"] += 1
                    problems[kind, label].append((code, "axis order"))
                else:
                    counts[kind, label, "differs"] += 1
                    problems[kind, label].append((code, text[:300]))
    for key in sorted(counts, key=str):
        print(" / ".join(key) + ":", counts[key])
    for key, found in sorted(problems.items()):
        print(f"\n{' / '.join(key)}: {len(found)} problems, first {min(len(found), args.show)}:")
        for code, what in found[:args.show]:
            print(f"  EPSG:{code}: {what}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
