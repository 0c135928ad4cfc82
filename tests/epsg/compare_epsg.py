#!/usr/bin/env python3
"""Opens every EPSG code of the zone catalogue (epsg:N: the EPSG rows and
the codes the zones of the list carry) with the exact method and compares
a few points of each one's area of use, forward and back, against pyproj
(PROJ's own reading of the same EPSG code).

    PYTHONPATH=build/python python3 tests/epsg/compare_epsg.py [--every K]

Prints how many rows open and how many agree (1 mm; Cassini-Soldner 1 cm)
and lists the others; exit 1 when fewer than --min-share of the codes open
and agree.  Skips (exit 77, ctest's skip code, with a message) when pyproj
is not installed.
"""

import argparse
import csv
import math
import os
import sys

# metres; 0.001 for every other family.  Laborde: PROJ's labrd forward is
# a series in the conformal sphere's longitude whose terms left out grow as
# its sixth power (0.2 mm 2 degrees from the centre, 5 mm at the 3.4 degrees
# of the points here, 14 mm at 4): zonvert follows GN 7-2's closed form.
TOLERANCE_M = {"cass": 0.01, "labrd": 0.01}
DEFAULT_TOLERANCE_M = 0.001
GRID = 3                      # GRID x GRID points over the inner area
INSET = 0.1                   # share of the area left out at each side
SKIPPED = 77                  # exit code ctest reads as a skipped test


EPSG_COLUMNS = ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south")


def catalogue_codes(data_dir):
    """(EPSG code, family) of every code epsg:N opens: the EPSG rows and the
    codes the zones of the list carry."""
    with open(os.path.join(data_dir, "zones.csv"), encoding="utf-8") as f:
        lines = [line for line in f if not line.startswith("#")]
    codes = {}
    for row in csv.DictReader(lines):
        if row["family"] == "geog":
            continue
        for column in EPSG_COLUMNS:
            if row[column] and (row["key"].startswith("epsg:") or row[column] not in codes):
                codes[int(row[column])] = row["family"]
    return sorted(codes.items())


def area_points(area):
    w, s, e, n = area
    if e < w:
        e += 360.0  # across the antimeridian
    lats, lons = [], []
    for i in range(GRID):
        for j in range(GRID):
            fi = INSET + (1 - 2 * INSET) * i / (GRID - 1)
            fj = INSET + (1 - 2 * INSET) * j / (GRID - 1)
            lon = w + (e - w) * fj
            lats.append(s + (n - s) * fi)
            lons.append(lon - 360.0 if lon > 180.0 else lon)
    return lats, lons


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--every", type=int, default=1, help="check every K-th row only")
    parser.add_argument("--min-share", type=float, default=0.99)
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv)
    try:
        import pyproj
    except ImportError:
        print("compare_epsg: pyproj is not installed; skipped")
        return SKIPPED
    import numpy as np
    import zonvert

    rows = catalogue_codes(zonvert.DATA_DIR)[:: args.every]
    opened = agreed = 0
    failures = []
    worst = {}
    for code, family in rows:
        try:
            zone = zonvert.Zone(f"epsg:{code}", unit="m")
        except zonvert.ZonvertError as err:
            failures.append((code, family, f"does not open: {err}"))
            continue
        opened += 1
        crs = pyproj.CRS.from_epsg(code)
        if crs.area_of_use is None:
            failures.append((code, family, "pyproj gives no area of use"))
            continue
        to_metre = crs.axis_info[0].unit_conversion_factor
        geographic = crs.geodetic_crs
        try:
            forward = pyproj.Transformer.from_crs(geographic, crs, always_xy=True)
        except pyproj.exceptions.ProjError as err:
            failures.append((code, family, f"pyproj cannot project it: {err}"))
            continue
        lats, lons = area_points(crs.area_of_use.bounds)
        # The geographic system's angles: its unit, from its prime meridian.
        per_radian = 1.0 / geographic.axis_info[0].unit_conversion_factor
        pm = crs.prime_meridian
        pm_deg = math.degrees(pm.longitude * pm.unit_conversion_factor)
        glon = [math.radians(v - pm_deg) * per_radian for v in lons]
        glat = [math.radians(v) * per_radian for v in lats]
        px, py = forward.transform(glon, glat)
        axes = [a.direction for a in crs.axis_info]
        if axes[0] == "south" and axes[1] != "south":
            px, py = py, px  # PROJ keeps a southing first in "x, y" order
        # (a polar system's axes run "south along 90°E" and "south along
        # 180°E" alike, both "south" here: PROJ gives them easting first)
        px = np.asarray(px) * to_metre
        py = np.asarray(py) * to_metre
        zx, zy = zone.to_grid(np.asarray(lats), np.asarray(lons))
        zlat, zlon = zone.to_geo(px, py)
        dlon = (np.asarray(zlon) - lons + 180.0) % 360.0 - 180.0
        back = np.hypot((np.asarray(zlat) - lats) * 111320.0,
                        dlon * 111320.0 * np.cos(np.radians(lats)))
        ok = np.isfinite(px) & np.isfinite(py)
        error = np.max(np.hypot(zx - px, zy - py)[ok], initial=0.0)
        error = max(error, np.max(back[ok], initial=0.0))
        limit = TOLERANCE_M.get(family, DEFAULT_TOLERANCE_M)
        worst[family] = max(worst.get(family, 0.0), error)
        if error <= limit and ok.any():
            agreed += 1
        else:
            failures.append((code, family, f"differs by {error:.4g} m ({ok.sum()} points)"))
    total = len(rows)
    print(f"compare_epsg: {total} EPSG codes, {opened} open ({100.0 * opened / total:.2f}%), "
          f"{agreed} agree with pyproj ({100.0 * agreed / max(opened, 1):.2f}% of those open)")
    print("compare_epsg: largest difference per family (m): " +
          ", ".join(f"{k} {v:.3g}" for k, v in sorted(worst.items())))
    for code, family, why in failures[: None if args.verbose else 40]:
        print(f"  EPSG:{code} ({family}) {why}")
    share = agreed / total if total else 1.0
    return 0 if share >= args.min_share else 1


if __name__ == "__main__":
    sys.exit(main())
