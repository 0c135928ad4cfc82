#!/usr/bin/python3
"""Reads every EPSG system of the registry, as pyproj writes it, with the
library's CRS definition reader and compares the result with the catalogue.

    /usr/bin/python3 scripts/check-crs-definitions.py [--build build] [--limit N] [--show N] [--proj stere,laea]

Projected systems: every non-deprecated EPSG projected CRS that the zone
catalogue (template/zones.csv) has as an EPSG row (key epsg:N).  Each is
written by pyproj as WKT2_2019, WKT2_2015, WKT1_GDAL, WKT1_ESRI, PROJJSON
and a projection string, read by build/bin/zonvert_crs_definition_dump,
and its family and definition tokens compared with the row's: the same
tokens, numbers within 1e-12 relative (1e-9 for projection strings, which
pyproj prints with fewer digits; +a with +rf or +b compared as the
ellipsoid's a and flattening; azimuths modulo 360 degrees).
Geographic 2D systems: every non-deprecated EPSG geographic 2D CRS, in the
same six forms, compared with proj.db: ellipsoid, prime meridian, and the
datum code where the form carries identifiers.

Not part of the test suite (it takes minutes); run it by hand after
changing the reader or the method list.  Prints counts per form and the
first disagreements.
"""

import argparse
import collections
import csv
import math
import os
import sqlite3
import subprocess
import sys
import warnings

warnings.simplefilter("ignore")
from pyproj import CRS  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FORMS = ["WKT2_2019", "WKT2_2015", "WKT1_GDAL", "WKT1_ESRI", "PROJJSON", "PROJ"]
ANGLES = {"lat_0", "lat_1", "lat_2", "lat_ts", "lon_0", "lonc", "alpha", "gamma", "pm"}


def text_of(crs, form):
    if form == "PROJJSON":
        return crs.to_json()
    if form == "PROJ":
        return crs.to_proj4()
    return crs.to_wkt(form)


def tokens(definition):
    out = collections.OrderedDict()
    for word in definition.split():
        key, _, value = word.lstrip("+").partition("=")
        out[key] = value
    return out


def ellipsoid(t):
    a = float(t["a"])
    if "rf" in t:
        return a, 1.0 / float(t["rf"])
    return a, (a - float(t["b"])) / a


def close(x, y, tol):
    return abs(x - y) <= tol * max(1.0, abs(y))


def compare(mine, row, tol):
    """'' when the definitions agree, else what differs."""
    a, b = tokens(mine), tokens(row)
    ka = [k for k in a if k not in ("a", "rf", "b")]
    kb = [k for k in b if k not in ("a", "rf", "b")]
    if ka != kb:
        return f"tokens {' '.join(ka)} | {' '.join(kb)}"
    for k in ka:
        if a[k] == b[k]:
            continue
        try:
            x, y = float(a[k]), float(b[k])
        except ValueError:
            return f"+{k}={a[k]} | {b[k]}"
        if k in ("alpha", "gamma"):  # an azimuth of -22.7 is one of 337.3
            x = y + math.remainder(x - y, 360.0)
        if not close(x, y, tol):
            return f"+{k}={a[k]} | {b[k]}"
    (ea, fa), (eb, fb) = ellipsoid(a), ellipsoid(b)
    if not close(ea, eb, tol) or abs(fa - fb) > tol * fb + 1e-18:
        return f"ellipsoid a={ea} f={fa} | a={eb} f={fb}"
    return ""


def run_reader(binary, texts):
    proc = subprocess.run([binary], input="\n".join(t.replace("\n", " ") for t in texts) + "\n",
                          capture_output=True, text=True, check=True)
    lines = proc.stdout.splitlines()
    assert len(lines) == len(texts), (len(lines), len(texts))
    return [line.split("\t") for line in lines]


def catalogue_rows():
    rows = {}
    with open(os.path.join(ROOT, "template", "zones.csv"), encoding="utf-8", newline="") as f:
        reader = csv.reader(f)
        header = next(reader)
        for fields in reader:
            if len(fields) != len(header):
                continue
            d = dict(zip(header, fields))
            if d["key"].startswith("epsg:"):
                rows[int(d["key"][5:])] = d
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--db", default="/usr/share/proj/proj.db")
    parser.add_argument("--limit", type=int, default=0, help="read only the first N systems of each kind")
    parser.add_argument("--show", type=int, default=10, help="disagreements shown per form")
    parser.add_argument("--proj", default="",
                        help="only the projected systems whose catalogue row writes one of these "
                             "+proj names (comma-separated, e.g. stere,laea); no geographic systems")
    args = parser.parse_args()
    binary = os.path.join(args.build, "bin", "zonvert_crs_definition_dump")
    db = sqlite3.connect(f"file:{args.db}?mode=ro", uri=True)
    rows = catalogue_rows()

    projected = [int(c) for (c,) in db.execute(
        "select code from projected_crs where auth_name='EPSG' and deprecated=0 order by cast(code as int)")
        if int(c) in rows]
    geographic = [int(c) for (c,) in db.execute(
        "select code from geodetic_crs where auth_name='EPSG' and deprecated=0 and type='geographic 2D' "
        "order by cast(code as int)")]
    if args.proj:
        wanted = set(args.proj.split(","))
        projected = [c for c in projected if tokens(rows[c]["definition"]).get("proj") in wanted]
        geographic = []
    if args.limit:
        projected, geographic = projected[:args.limit], geographic[:args.limit]

    failed = False
    for kind, codes in (("projected", projected), ("geographic 2D", geographic)):
        if not codes:
            continue
        jobs = []
        unwritten = collections.Counter()
        for code in codes:
            crs = CRS.from_epsg(code)
            for form in FORMS:
                try:
                    text = text_of(crs, form)
                except Exception as err:  # pyproj cannot write it
                    text = None
                if text:
                    jobs.append((code, form, text))
                else:
                    unwritten[form] += 1
        results = run_reader(binary, [t for _, _, t in jobs])
        stats = {form: collections.Counter() for form in FORMS}
        shown = collections.Counter()
        for (code, form, text), r in zip(jobs, results):
            if r[0] != "OK":
                verdict = "refused"
                detail = r[1]
            elif kind == "projected":
                row = rows[code]
                tol = 1e-9 if form == "PROJ" else 1e-12
                expected = row["definition"]
                if form in ("WKT1_GDAL", "WKT1_ESRI", "PROJ"):
                    # These forms do not give a northing-first order, which
                    # the kernel does not need (the catalogue's +axis=neu).
                    # Nor the order of westing and southing, which
                    # the kernel does not need either.
                    expected = expected.replace(" +axis=neu", "").replace("+axis=swu", "+axis=wsu")
                detail = compare(r[15], expected, tol)
                if not detail and r[2] != row["family"]:
                    detail = f"family {r[2]} | {row['family']}"
                if not detail and int(r[6]) not in (0, int(row["datum_code"])):
                    detail = f"datum {r[6]} | {row['datum_code']}"
                verdict = "differ" if detail else "agree"
            else:
                datum_code, a, rf, b, pm = geodetic(db, code)
                f = 1.0 / rf if rf else (a - b) / a
                tol = 1e-9 if form == "PROJ" else 1e-12
                detail = ""
                if not close(float(r[7]), a, tol) or abs(float(r[8]) - f) > tol * f + 1e-18:
                    detail = f"ellipsoid {r[7]} {r[8]} | {a} {f}"
                elif abs(float(r[9]) - pm) > 1e-8:
                    detail = f"pm {r[9]} | {pm}"
                elif int(r[6]) not in (0, datum_code):
                    detail = f"datum {r[6]} | {datum_code}"
                verdict = "differ" if detail else "agree"
            stats[form][verdict] += 1
            if verdict != "agree" and shown[form] < args.show:
                shown[form] += 1
                print(f"  {kind} EPSG:{code} {form} {verdict}: {detail}")
        print(f"{kind}: {len(codes)} systems")
        for form in FORMS:
            s = stats[form]
            print(f"  {form:10s} agree {s['agree']:5d}  differ {s['differ']:5d}  refused {s['refused']:5d}  "
                  f"(pyproj wrote no text: {unwritten[form]})")
            failed = failed or s["differ"] > 0
    return 1 if failed else 0


GEODETIC_CACHE = {}


def geodetic(db, code):
    if code not in GEODETIC_CACHE:
        datum_code, = db.execute("select datum_code from geodetic_crs where auth_name='EPSG' and code=?",
                                 (str(code),)).fetchone()
        row = db.execute(
            "select e.semi_major_axis, e.inv_flattening, e.semi_minor_axis, u.conv_factor, "
            "p.longitude, pu.conv_factor, pu.code from geodetic_datum d "
            "join ellipsoid e on e.auth_name=d.ellipsoid_auth_name and e.code=d.ellipsoid_code "
            "join unit_of_measure u on u.auth_name=e.uom_auth_name and u.code=e.uom_code "
            "join prime_meridian p on p.auth_name=d.prime_meridian_auth_name and p.code=d.prime_meridian_code "
            "join unit_of_measure pu on pu.auth_name=p.uom_auth_name and pu.code=p.uom_code "
            "where d.auth_name='EPSG' and d.code=?", (str(datum_code),)).fetchone()
        if row is None:  # an ensemble
            row = db.execute(
                "select e.semi_major_axis, e.inv_flattening, e.semi_minor_axis, u.conv_factor, 0, 1, 9102 "
                "from geodetic_datum d join geodetic_datum_ensemble_member m on m.ensemble_code=d.code "
                "join geodetic_datum d2 on d2.code=m.member_code "
                "join ellipsoid e on e.auth_name=d2.ellipsoid_auth_name and e.code=d2.ellipsoid_code "
                "join unit_of_measure u on u.auth_name=e.uom_auth_name and u.code=e.uom_code "
                "where d.code=? limit 1", (str(datum_code),)).fetchone()
        a, rf, b, factor, pm, pm_factor, pm_unit = row
        if int(pm_unit) == 9110:  # sexagesimal DMS
            sign = -1 if pm < 0 else 1
            text = f"{abs(pm):.10f}"
            whole, frac = text.split(".")
            pm_deg = sign * (int(whole) + int(frac[:2]) / 60 + float(frac[2:4] + "." + frac[4:]) / 3600)
        else:
            pm_deg = math.degrees(pm * pm_factor)
        GEODETIC_CACHE[code] = (int(datum_code), a * factor, rf or 0.0, (b or a) * factor, pm_deg)
    return GEODETIC_CACHE[code]


if __name__ == "__main__":
    sys.exit(main())
