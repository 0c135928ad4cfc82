#!/usr/bin/python3
"""Compares zonvert.Transformer.from_crs with pyproj's Transformer.from_crs
for every EPSG projected system zonvert opens (the EPSG codes of its
catalogue), at the centre of each one's area of use:

  forward   (lon, lat) -> (easting, northing), always_xy=True: within 1 mm
            (the difference in the system's unit times its size in metres)
  inverse   pyproj's (easting, northing) back to (lon, lat): within 1e-8
            degree of pyproj's inverse
  default   the same point in each side's own axis order (always_xy=False)

from the system's own geographic CRS (no datum step: the projection and
the axis order alone) and from EPSG:4326 (with the datum step each picks).
With --forms, each system written as pyproj writes it instead: to_wkt()
(WKT2:2019), to_wkt("WKT2_2015"), to_wkt("WKT1_GDAL"), to_wkt("WKT1_ESRI"),
to_json(), to_json_dict(), to_proj4() (degree systems) and the pyproj CRS
itself, each from the same form of its geographic CRS, against the EPSG
code's results (1 mm forward, 1e-8 degree back).

Run by hand:

  PYTHONPATH=build/python /usr/bin/python3 scripts/compare-fromcrs-pyproj.py [--limit N] [--forms]

It prints a line per system that differs and the counts of each outcome.
"""

import argparse
import collections
import csv
import math
import os
import sys
import warnings

import pyproj
import zonvert

FORWARD_TOLERANCE = 1e-3   # metres (in the system's unit: feet are tighter)
INVERSE_TOLERANCE = 1e-8   # degrees


def codes():
    path = os.path.join(zonvert.DATA_DIR, "zones.csv")
    found = set()
    with open(path, encoding="utf-8") as f:
        for row in csv.DictReader(line for line in f if not line.startswith("#")):
            if row["family"] == "geog":
                continue
            for column in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south"):
                if row[column]:
                    found.add(int(row[column]))
    return sorted(found)


def centre(area):
    west, east = area.west, area.east
    if west > east:
        east += 360.0
    lon = (west + east) / 2.0
    if lon > 180.0:
        lon -= 360.0
    return lon, (area.south + area.north) / 2.0


def compare(source, code, outcomes, problems):
    try:
        theirs_xy = pyproj.Transformer.from_crs(source, code, always_xy=True)
        theirs = pyproj.Transformer.from_crs(source, code)
        crs = pyproj.CRS(code)
    except pyproj.exceptions.ProjError:
        outcomes["pyproj refuses"] += 1
        return
    lon, lat = centre(crs.area_of_use)
    ex, ey = theirs_xy.transform(lon, lat)
    if not (math.isfinite(ex) and math.isfinite(ey)):
        outcomes["pyproj gives inf"] += 1
        return
    try:
        ours_xy = zonvert.Transformer.from_crs(source, code, always_xy=True)
        ours = zonvert.Transformer.from_crs(source, code)
    except zonvert.ZonvertError as e:
        if "Ballpark" in theirs_xy.description:
            # No EPSG operation between the datums: pyproj offsets nothing
            # and calls it a ballpark, zonvert refuses.
            outcomes["zonvert refuses, pyproj ballpark"] += 1
            return
        outcomes["zonvert refuses"] += 1
        problems.append(f"EPSG:{source} -> EPSG:{code}: zonvert refuses: {e}")
        return
    metres = crs.axis_info[0].unit_conversion_factor
    x, y = ours_xy.transform(lon, lat)
    if not (math.isfinite(x) and math.isfinite(y)):
        outcomes["zonvert gives inf (no operation's area holds the point)"] += 1
        problems.append(f"EPSG:{source} -> EPSG:{code} at ({lon:.4f}, {lat:.4f}): zonvert inf "
                        f"({theirs_xy.description})")
        return
    forward = max(abs(x - ex), abs(y - ey)) * metres
    plon, plat = theirs_xy.transform(ex, ey, direction="INVERSE")
    blon, blat = ours_xy.transform(ex, ey, direction="INVERSE")
    inverse = max(abs(blon - plon), abs(blat - plat))
    # The default order: each side's own, from pyproj's axis order of the source.
    source_crs = pyproj.CRS(source)
    first_is_lat = source_crs.axis_info[0].direction in ("north", "south")
    a, b = (lat, lon) if first_is_lat else (lon, lat)
    pa, pb = theirs.transform(a, b)
    za, zb = ours.transform(a, b)
    default = max(abs(za - pa), abs(zb - pb)) * metres
    ok = forward <= FORWARD_TOLERANCE and inverse <= INVERSE_TOLERANCE and \
        default <= FORWARD_TOLERANCE
    outcomes["equal" if ok else "differ"] += 1
    if abs(default - forward) > FORWARD_TOLERANCE * max(1.0, forward):
        # The same point differs by another amount in the default order:
        # the axis orders disagree (a datum step chosen otherwise moves
        # the point alike in both).
        outcomes["axis orders disagree"] += 1
    if ok:
        outcomes["worst forward (m)"] = max(outcomes["worst forward (m)"], forward)
        outcomes["worst inverse (deg)"] = max(outcomes["worst inverse (deg)"], inverse)
    if not ok:
        problems.append(f"EPSG:{source} -> EPSG:{code} at ({lon:.4f}, {lat:.4f}): forward "
                        f"{forward:.3g}, inverse {inverse:.3g} deg, default order {default:.3g} "
                        f"({theirs.description} / {ours.description})")


FORMS = {
    "WKT2_2019": lambda c: c.to_wkt(),
    "WKT2_2015": lambda c: c.to_wkt("WKT2_2015"),
    "WKT1_GDAL": lambda c: c.to_wkt("WKT1_GDAL"),
    "WKT1_ESRI": lambda c: c.to_wkt("WKT1_ESRI"),
    "PROJJSON": lambda c: c.to_json(),
    "PROJJSON dict": lambda c: c.to_json_dict(),
    "PROJ string": lambda c: c.to_proj4(),
    "pyproj CRS": lambda c: c,
}


def compare_forms(code, outcomes, problems):
    """Each form of `code` from the same form of its geographic CRS, against
    the EPSG code from its geographic CRS's code."""
    try:
        crs = pyproj.CRS(code)
        base = crs.geodetic_crs
        source = base.to_epsg()
    except pyproj.exceptions.CRSError:
        source = None
    if source is None:
        outcomes["no geographic EPSG code"] += 1
        return
    lon, lat = centre(crs.area_of_use)
    try:
        expected = zonvert.Transformer.from_crs(source, code, always_xy=True)
        ex, ey = expected.transform(lon, lat)
    except zonvert.ZonvertError:
        outcomes["the code does not open"] += 1
        return
    if not (math.isfinite(ex) and math.isfinite(ey)):
        outcomes["the code gives inf"] += 1
        return
    metres = crs.axis_info[0].unit_conversion_factor
    for name, form in FORMS.items():
        if name == "PROJ string" and base.axis_info[0].unit_name != "degree":
            continue  # a PROJ string is in degrees
        try:
            text_from, text_to = form(base), form(crs)
        except pyproj.exceptions.CRSError:
            text_from = text_to = None
        if not text_from or not text_to:
            outcomes[f"{name}: pyproj writes none"] += 1
            continue
        try:
            t = zonvert.Transformer.from_crs(text_from, text_to, always_xy=True)
            x, y = t.transform(lon, lat)
            blon, blat = t.transform(ex, ey, direction="INVERSE")
        except zonvert.ZonvertError as e:
            outcomes[f"{name}: refused"] += 1
            problems.append(f"EPSG:{code} {name}: refused: {e}")
            continue
        forward = max(abs(x - ex), abs(y - ey)) * metres
        inverse = max(abs(blon - lon), abs(blat - lat))
        if forward <= FORWARD_TOLERANCE and inverse <= INVERSE_TOLERANCE:
            outcomes[f"{name}: equal"] += 1
        else:
            outcomes[f"{name}: differ"] += 1
            problems.append(f"EPSG:{code} {name}: forward {forward:.3g}, inverse {inverse:.3g} deg")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--limit", type=int, default=None, help="only the first N codes")
    parser.add_argument("--quiet", action="store_true", help="counts only")
    parser.add_argument("--forms", action="store_true",
                        help="each system in every form pyproj writes, against its code")
    args = parser.parse_args()
    warnings.simplefilter("ignore")
    all_codes = codes()[:args.limit]
    if args.forms:
        outcomes = collections.Counter()
        problems = []
        for code in all_codes:
            compare_forms(code, outcomes, problems)
        if not args.quiet:
            for line in problems:
                print(line)
        print(f"{len(all_codes)} systems:")
        for key, count in sorted(outcomes.items()):
            print(f"  {key}: {count}")
        return 0
    for label in ("own geographic CRS", "EPSG:4326"):
        outcomes = collections.Counter()
        outcomes["worst forward (m)"] = outcomes["worst inverse (deg)"] = 0.0
        problems = []
        for code in all_codes:
            if label == "EPSG:4326":
                source = 4326
            else:
                try:
                    source = pyproj.CRS(code).geodetic_crs.to_epsg()
                except pyproj.exceptions.CRSError:
                    source = None
                if source is None:
                    outcomes["no geographic EPSG code"] += 1
                    continue
            compare(source, code, outcomes, problems)
        if not args.quiet:
            for line in problems:
                print(line)
        print(f"from {label}: {len(all_codes)} systems: " + ", ".join(
            f"{k} {v:.3g}" if isinstance(v, float) else f"{k} {v}"
            for k, v in sorted(outcomes.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
