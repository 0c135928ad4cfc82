#!/usr/bin/env python3
"""Writes the cross-platform case file read by cases_run.cpp.

The same file goes through the Linux libraries and both Windows DLLs; the
outputs are compared byte for byte, so the file only has to be the same on
every run: a fixed seed, the zone catalogue and the grid headers, nothing
else.  Usage: make_cases.py TEMPLATE_DIR OUT_FILE

One case a line, fields separated by one blank; doubles are written as
their 64-bit patterns in hex (exact, NaN and infinities included), the float parameters of LLDRV_NEW as
decimals that a float holds exactly, texts as hex bytes ("-" for NULL, "="
for the empty text).  Kinds:
  L code uin uout hemi ucm mts mcm lat lon   LLDRV_NEW geographic to grid,
                                             then back from the grid values
  G code uin uout hemi ucm mts mcm x y       LLDRV_NEW grid to geographic
  T code lat lon                             lldrv, lldrv_dbl (x and y)
  S code lattext lontext                     lldrv_str
  N dir lon lat                              Nadcon27To83 (1), Nadcon83To27 (2)
  E key gunit aunit hemi cm mts mcm lat lon  engine: zv_to_grid, zv_to_geo of
                                             the result, zv_factors
  F key gunit aunit hemi cm mts mcm x y      engine: zv_to_geo
  D dir lat lon                              engine: zv_shift
"""
import csv
import os
import random
import re
import struct
import sys

AREAS = ["conus", "hawaii", "prvi", "stlrnc", "stgeorge", "stpaul", "alaska"]
NAN = float("nan")
INF = float("inf")


def hexf(v):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", v))[0]


def text_field(t):
    if t is None:
        return "-"
    return t.encode().hex() if t else "="


def angle(text):
    """Degrees of a definition value: 46.5, -85d50, 52d25'07.1338."""
    m = re.fullmatch(r"([-+]?)(\d*\.?\d*)(?:d(\d+(?:\.\d*)?)?(?:'(\d+(?:\.\d*)?))?)?", text)
    if not m:
        raise ValueError(text)
    sign = -1.0 if m.group(1) == "-" else 1.0
    value = float(m.group(2) or 0) + float(m.group(3) or 0) / 60 + float(m.group(4) or 0) / 3600
    return sign * value


def zones(template):
    rows = []
    with open(os.path.join(template, "zones.csv"), newline="") as f:
        # Lines starting with '#' (the closing line) are no rows.
        for row in csv.DictReader(line for line in f if not line.startswith("#")):
            # The zones of the list only: geographic systems and EPSG rows
            # (no zone code) are no case of the exports.
            if row["family"] == "geog" or row["code"] == "":
                continue
            params = dict(p[1:].split("=", 1) for p in row["definition"].split() if "=" in p)
            code = int(row["code"])
            suffix = abs(code) % 100
            if "zone" in params:
                lon0, lat0 = -183.0 + 6 * int(params["zone"]), 0.0
            else:
                lon0 = angle(params.get("lon_0", "0"))
                lat0 = angle(params.get("lat_0", params.get("lat_1", "0")))
                if "lat_1" in params and "lat_2" in params:
                    lat0 = (angle(params["lat_1"]) + angle(params["lat_2"])) / 2
                elif (row["family"] == "tmerc" and code < 0) or 7000 <= code < 7500:
                    lat0 += 2.0  # State Plane origins lie south of the zone
            rows.append({"code": code, "key": row["key"], "family": row["family"],
                         "lon0": lon0, "lat0": lat0,
                         "utm": "zone" in params or suffix == 61,
                         "user_cm": suffix == 61 and 100 <= code < 5000,
                         "merc": row["family"] == "merc"})
    return rows


def area_bounds(template):
    bounds = {}
    for area in AREAS:
        with open(os.path.join(template, area + ".las"), "rb") as f:
            columns, rows, _, xmin, dx, ymin, dy, _ = struct.unpack("<3i5f", f.read(96)[64:96])
        bounds[area] = (xmin, xmin + (columns - 1) * dx, ymin, ymin + (rows - 1) * dy)
    return bounds


def main():
    template, out_path = sys.argv[1], sys.argv[2]
    rng = random.Random(17)
    out = []
    for z in zones(template):
        code, key = z["code"], z["key"]
        # The settings a call brings: central meridian of suffix 61 zones,
        # Mercator latitude of true scale and central meridian.
        ucm = -75.5 if z["user_cm"] else 0.0
        lon0 = ucm if z["user_cm"] else z["lon0"]
        mts, mcm = (30.25, -60.5) if z["merc"] else (0.0, 0.0)
        if z["merc"]:
            lon0 = mcm
        lat_span, lon_span = (80.0, 3.5) if z["utm"] else (4.0, 4.0)
        if z["merc"]:
            lat_span, lon_span = 80.0, 179.0
        lat0 = z["lat0"]
        # Random points over the zone, edge points, and far points.
        points = []
        for _ in range(36):
            lat = max(-89.9, min(89.9, lat0 + rng.uniform(-lat_span, lat_span)))
            points.append((lat, lon0 + rng.uniform(-lon_span, lon_span)))
        points += [(lat0, lon0), (0.0, lon0), (90.0, lon0), (-90.0, lon0),
                   (89.999999999, lon0 + 1.0), (lat0, lon0 + 179.99999999),
                   (lat0, lon0 - 180.0), (lat0, lon0 + 1e-12), (lat0 + 1e-12, lon0),
                   (lat0 + 45.0, lon0 + 60.0), (-lat0, lon0 - 20.0), (lat0, 180.0)]
        for i, (lat, lon) in enumerate(points):
            uin, uout = divmod(i % 4, 2)
            hemi = 1 if lat >= 0 or not z["utm"] else 2
            a, b = (lat * 3600.0, lon * 3600.0) if uin == 0 else (lat, lon)
            out.append(f"L {code} {uin} {uout} {hemi} {ucm} {mts} {mcm} {hexf(a)} {hexf(b)}")
        for i, (lat, lon) in enumerate(points[::2]):
            gunit, aunit = [(0, 0), (1, 1), (2, 0), (0, 1)][i % 4]
            hemi = 2 if z["utm"] and lat < 0 else 0  # else from the name
            a, b = (lat * 3600.0, lon * 3600.0) if aunit == 1 else (lat, lon)
            out.append(f"E {key} {gunit} {aunit} {hemi} {ucm} {mts} {mcm} {hexf(a)} {hexf(b)}")
        # Grid values given directly: origin, far out, non-finite.
        for i, (x, y) in enumerate([(0.0, 0.0), (500000.0, 4e6), (-2e7, 1e7), (1e8, -1e8),
                                    (NAN, 1.0), (1.0, INF), (rng.uniform(0, 1e6), rng.uniform(0, 5e6))]):
            uin, uout = divmod(i % 4, 2)
            out.append(f"G {code} {uin} {uout} 1 {ucm} {mts} {mcm} {hexf(x)} {hexf(y)}")
            out.append(f"F {key} {i % 3} {i % 2} 0 {ucm} {mts} {mcm} {hexf(x)} {hexf(y)}")
        # The convenience exports: degrees in, feet out, results and texts.
        for lat, lon in points[:6] + points[-6:]:
            out.append(f"T {code} {hexf(lat)} {hexf(lon)}")
        for lat, lon in points[:3]:
            out.append(f"S {code} {text_field(repr(lat))} {text_field('%.9f' % lon)}")
        texts = [("  %.4fN" % lat0, "%+.3e" % lon0), ("", None), (None, "abc"),
                 ("%d" % int(lat0), "  -0x10"), ("1e400", "-.5e-3xyz")]
        for lat_text, lon_text in texts:
            out.append(f"S {code} {text_field(lat_text)} {text_field(lon_text)}")
    # Datum shifts over each area: random points, the corners, just inside
    # and just outside the edges, and the same points through the engine.
    for area, (w, e, s, n) in area_bounds(template).items():
        shifts = [(rng.uniform(s, n), rng.uniform(w, e)) for _ in range(900)]
        for lat in (s, n, s + 1e-9, n - 1e-9, s - 1e-9, n + 1e-9, (s + n) / 2):
            for lon in (w, e, w + 1e-9, e - 1e-9, w - 1e-9, e + 1e-9, (w + e) / 2):
                shifts.append((lat, lon))
        for lat, lon in shifts:
            for direction in (1, 2):
                out.append(f"N {direction} {hexf(lon)} {hexf(lat)}")
                out.append(f"D {direction} {hexf(lat)} {hexf(lon + 360.0 if lon < -180 else lon)}")
    for lat, lon in [(NAN, -100.0), (40.0, INF), (95.0, -100.0), (0.0, 0.0), (-90.0, 180.0)]:
        for direction in (1, 2):
            out.append(f"N {direction} {hexf(lon)} {hexf(lat)}")
            out.append(f"D {direction} {hexf(lat)} {hexf(lon)}")
    with open(out_path, "w", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print(f"{len(out)} cases written to {out_path}")


if __name__ == "__main__":
    main()
