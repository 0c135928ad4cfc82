#!/usr/bin/env python3
"""Checks the projection strings the engine writes against PROJ, by hand.

For every EPSG projected system of the catalogue (the codes of zones.csv's
columns epsg, epsg_us_ft, epsg_ft and epsg_south), zonvert's to_proj4() is
read by pyproj, and a point at the centre of the system's area of use is
projected through it and through pyproj.CRS.from_epsg(code), each from its
own geographic system (pyproj's always_xy).  Prints how many strings PROJ
reads as the EPSG system (within 1 mm), the systems without a string (the
methods no string expresses), those PROJ cannot run by code, and the ones
that differ.

    PYTHONPATH=build/python /usr/bin/python3 scripts/check-proj-strings-pyproj.py [--show N]

Exit status 1 when a string differs from EPSG's system.
"""

import argparse
import csv
import math
import os
import sys
import warnings

import pyproj

import zonvert

TOLERANCE_M = 0.001


def catalogue_codes(data_dir):
    codes = set()
    with open(os.path.join(data_dir, "zones.csv"), encoding="utf-8") as f:
        for row in csv.DictReader(line for line in f if not line.startswith("#")):
            if row["family"] == "geog":
                continue
            for column in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south"):
                if row[column]:
                    codes.add(int(row[column]))
    return sorted(codes)


def centre(area):
    lon = (area.west + area.east) / 2
    if area.west > area.east:  # across the antimeridian
        lon = ((area.west + area.east + 360.0) / 2 + 180.0) % 360.0 - 180.0
    return lon, (area.south + area.north) / 2


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--show", type=int, default=20, help="differences shown")
    args = parser.parse_args()
    warnings.filterwarnings("ignore")
    equal, no_string, cannot_run, differ = 0, [], [], []
    for code in catalogue_codes(zonvert.DATA_DIR):
        try:
            text = zonvert.CRS.from_epsg(code).to_proj4()
        except zonvert.ZonvertError:
            no_string.append(code)
            continue
        try:
            theirs = pyproj.CRS.from_epsg(code)
            lon, lat = centre(theirs.area_of_use)
            # the geographic systems' longitudes count from their meridian,
            # in their angle unit (grads for NTF (Paris))
            pm = theirs.prime_meridian.longitude * math.degrees(
                theirs.prime_meridian.unit_conversion_factor)
            per_unit = math.degrees(theirs.geodetic_crs.axis_info[0].unit_conversion_factor)
            x_ref, y_ref = pyproj.Transformer.from_crs(
                theirs.geodetic_crs, theirs, always_xy=True).transform((lon - pm) / per_unit,
                                                                       lat / per_unit)
            if not (math.isfinite(x_ref) and math.isfinite(y_ref)):
                raise pyproj.exceptions.ProjError("no result")
        except pyproj.exceptions.ProjError:
            cannot_run.append(code)
            continue
        mine = pyproj.CRS.from_proj4(text)
        x, y = pyproj.Transformer.from_crs(mine.geodetic_crs, mine,
                                           always_xy=True).transform(lon - pm, lat)
        distance = math.hypot(x - x_ref, y - y_ref)
        if distance <= TOLERANCE_M:
            equal += 1
        else:
            differ.append((code, distance, text))
    print(f"{equal + len(differ)} strings read by PROJ: {equal} equal to the EPSG system "
          f"within {TOLERANCE_M * 1000:g} mm, {len(differ)} differ")
    print(f"{len(no_string)} without a string: {no_string}")
    print(f"{len(cannot_run)} that PROJ cannot run by code: {cannot_run}")
    for code, distance, text in differ[:args.show]:
        print(f"  EPSG:{code}: {distance:.4g} m: {text}")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
