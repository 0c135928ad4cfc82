#!/usr/bin/env python3
"""Checks the CRS texts the engine writes for systems of three coordinates
against pyproj, by hand.

For every geographic 3D and geocentric system of the registry
(geodetic3d.csv) and every compound system (compound.csv) that zonvert
opens, the engine's WKT2:2019 and PROJJSON (zv_crs_text through the Python
package) are read by pyproj.CRS and compared with pyproj.CRS.from_epsg(code):
equals() as it is (axis order included).  The projection string is compared
with pyproj's to_proj4() as text.  Prints the counts per kind and format and
the first few systems that differ or do not load.

    PYTHONPATH=build/python /usr/bin/python3 scripts/check-crs-text-heights-pyproj.py [--show N]

Exit status 1 when a text does not load or differs from EPSG's system.
"""

import argparse
import collections
import csv
import os
import sys
import warnings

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
    warnings.simplefilter("ignore")  # pyproj's warning on to_proj4()
    data = zonvert.DATA_DIR
    kinds = collections.defaultdict(set)
    for row in rows(os.path.join(data, "geodetic3d.csv")):
        kinds[row["type"]].add(int(row["code"]))
    for row in rows(os.path.join(data, "compound.csv")):
        kinds["compound"].add(int(row["code"]))
    context = _context(None)
    options = {"grid_unit": _zv.ZONE_UNIT, "method": _zv.METHOD_EXACT}
    counts = collections.Counter()
    problems = collections.defaultdict(list)
    formats = (("WKT2_2019", _zv.WKT2_2019), ("PROJJSON", _zv.PROJJSON),
               ("PROJ string", _zv.PROJ_STRING))
    for kind, codes in sorted(kinds.items()):
        for code in sorted(codes):
            try:
                reference = pyproj.CRS.from_epsg(code)
            except pyproj.exceptions.CRSError:
                counts[kind, "not in pyproj's database"] += 1
                continue
            if _zv.crs(context, f"epsg:{code}", options) is None:
                counts[kind, "not opened by zonvert"] += 1
                continue
            counts[kind, "opened"] += 1
            for label, fmt in formats:
                text = _zv.crs_text(context, f"epsg:{code}", fmt, options)
                if not text:
                    counts[kind, label, "no text"] += 1
                    problems[kind, label].append((code, "no text"))
                    continue
                if fmt == _zv.PROJ_STRING:
                    expected = reference.to_proj4()
                    if text == expected:
                        counts[kind, label, "same text"] += 1
                    elif pyproj.CRS(text).equals(pyproj.CRS(expected), ignore_axis_order=True):
                        counts[kind, label, "equal, other spelling"] += 1
                    else:
                        counts[kind, label, "differs"] += 1
                        problems[kind, label].append((code, f"{text} | {expected}"))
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
                elif kind == "compound" and len(written.sub_crs_list) == 2:
                    # Which part differs: the horizontal one is the 2D
                    # writer's text (check-crs-text-pyproj.py checks it).
                    parts = [w.equals(r) for w, r in zip(written.sub_crs_list,
                                                         reference.sub_crs_list)]
                    what = ("horizontal part differs" if parts == [False, True] else
                            "vertical part differs" if parts == [True, False] else "differs")
                    counts[kind, label, what] += 1
                    problems[kind, label].append((code, what + ": " + text[:300]))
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
