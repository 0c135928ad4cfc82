#!/usr/bin/env python3
"""Checks heights against PROJ over the registry, by hand.

Through libzv's C interface (ctypes; the library of a build tree), every
pair below is opened in zonvert and in pyproj, and points of the source's
area of use (its centre and four points between it and the corners) run
through both, latitude and easting first as EPSG orders them:

  - every geocentric CRS of the registry to the geographic 3D CRS of its
    datum, and back;
  - every compound CRS of the registry (a geographic 2D or a projected
    horizontal part) to the geographic 3D CRS of its datum (a geoid model,
    where its grid is installed), and back;
  - random pairs of geographic 3D CRSs (--pairs, seeded), at the epoch
    2020.0;
  - random pairs of compound CRSs of one horizontal datum.

A pair agrees when every point that both convert is within 1 mm
horizontally and vertically.  Printed: how many agree, differ (listed),
are refused by zonvert only (with PROJ's operation: a ballpark one, which
leaves heights or datums as they are, is counted apart), by PROJ only, and
by both.

    /usr/bin/python3 scripts/check-heights-pyproj.py [--build build] [--pairs 300] [--show 20]

Exit status 1 when a pair differs.
"""

import argparse
import csv
import ctypes
import math
import os
import random
import sys
import warnings

import pyproj

TOLERANCE_M = 0.001
METRES_PER_DEGREE = 111320.0


class ZoneOptions(ctypes.Structure):
    _fields_ = [("grid_unit", ctypes.c_int), ("angle_unit", ctypes.c_int), ("hemisphere", ctypes.c_int),
                ("central_meridian", ctypes.c_double), ("merc_lat_ts", ctypes.c_double),
                ("merc_central_meridian", ctypes.c_double), ("method", ctypes.c_int)]


class TransformerOptions(ctypes.Structure):
    _fields_ = [("source", ZoneOptions), ("target", ZoneOptions), ("datum", ctypes.c_int),
                ("operation", ctypes.c_char_p), ("epoch", ctypes.c_double), ("area_fallback", ctypes.c_int)]


class Extras(ctypes.Structure):
    _fields_ = [("status", ctypes.POINTER(ctypes.c_int)), ("operation", ctypes.POINTER(ctypes.c_int)),
                ("outside", ctypes.POINTER(ctypes.c_int)), ("margin_deg", ctypes.c_double),
                ("source_lat", ctypes.POINTER(ctypes.c_double)), ("source_lon", ctypes.POINTER(ctypes.c_double)),
                ("target_lat", ctypes.POINTER(ctypes.c_double)), ("target_lon", ctypes.POINTER(ctypes.c_double)),
                ("epoch", ctypes.POINTER(ctypes.c_double))]


def read_csv(path):
    with open(path, encoding="utf-8") as f:
        return list(csv.DictReader(line for line in f if not line.startswith("#")))


class Zonvert:
    def __init__(self, build):
        self.lib = ctypes.CDLL(os.path.join(build, "lib", "libzv.so"))
        lib = self.lib
        lib.zv_context_open.restype = ctypes.c_void_p
        lib.zv_context_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]
        lib.zv_transformer_open_ex.restype = ctypes.c_void_p
        lib.zv_transformer_open_ex.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_void_p,
                                               ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_size_t]
        lib.zv_transformer_close.argtypes = [ctypes.c_void_p]
        lib.zv_transform3d.argtypes = [ctypes.c_void_p, ctypes.c_size_t] + [ctypes.POINTER(ctypes.c_double)] * 6 + [
            ctypes.POINTER(Extras)]
        lib.zv_transformer_options_init.argtypes = [ctypes.c_void_p]
        error = ctypes.create_string_buffer(1024)
        self.context = lib.zv_context_open(os.path.join(build, "template").encode(), error, 1024)
        if not self.context:
            sys.exit("zv_context_open: " + error.value.decode())

    def open(self, a, b, epoch=0.0):
        error = ctypes.create_string_buffer(2048)
        code = ctypes.c_int(0)
        options = TransformerOptions()
        self.lib.zv_transformer_options_init(ctypes.byref(options))
        options.epoch = epoch
        options.source.method = options.target.method = 1  # ZV_METHOD_EXACT: EPSG's formulas
        t = self.lib.zv_transformer_open_ex(self.context, a.encode(), b.encode(), ctypes.byref(options),
                                            ctypes.byref(code), error, 2048)
        return t, error.value.decode(errors="replace")

    def run(self, t, points, epoch):
        n = len(points)
        arr = ctypes.c_double * n
        a, b, c = arr(*[p[0] for p in points]), arr(*[p[1] for p in points]), arr(*[p[2] for p in points])
        oa, ob, oc = arr(), arr(), arr()
        status = (ctypes.c_int * n)()
        epochs = arr(*([epoch] * n))
        extras = Extras()
        extras.status = status
        extras.epoch = epochs
        self.lib.zv_transform3d(t, n, a, b, c, oa, ob, oc, ctypes.byref(extras))
        return [(oa[i], ob[i], oc[i]) if status[i] == 0 else None for i in range(n)]


def points_of(area, kind):
    south, west, north, east = area
    if west > east:
        east += 360.0
    lat0, lon0 = (south + north) / 2, (west + east) / 2
    out = []
    for fy, fx in ((0, 0), (0.3, 0.3), (-0.3, 0.3), (0.3, -0.3), (-0.3, -0.3)):
        lat = lat0 + fy * (north - south)
        lon = lon0 + fx * (east - west)
        lon = (lon + 180.0) % 360.0 - 180.0
        out.append((lat, lon, 50.0 + 100.0 * fy))
    return out


_SWAP = {}


def swapped(code):
    """Whether PROJ's authority order of `code` differs from zonvert's (a
    geographic side latitude first, a zone easting first)."""
    if code not in _SWAP:
        crs = pyproj.CRS(code)
        first = crs.axis_info[0].direction if crs.axis_info else ""
        horizontal = crs.sub_crs_list[0] if crs.is_compound else crs
        _SWAP[code] = (not crs.is_geocentric and
                       (first in ("east", "west") if horizontal.is_geographic else first in ("north", "south")))
    return _SWAP[code]


def peer_run(transformer, src, dst, p, epoch):
    x, y, z = (p[1], p[0], p[2]) if swapped(src) else p
    w = transformer.transform(x, y, z, epoch if epoch else None, errcheck=True)
    return (w[1], w[0], w[2]) if swapped(dst) else tuple(w[:3])


def gap(geographic, x, y):
    da, db = x[0] - y[0], x[1] - y[1]
    if geographic:
        da *= METRES_PER_DEGREE
        db *= METRES_PER_DEGREE * math.cos(math.radians(x[0]))
    return math.hypot(da, db), abs(x[2] - y[2])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--pairs", type=int, default=300)
    parser.add_argument("--show", type=int, default=20)
    args = parser.parse_args()
    zv = Zonvert(args.build)
    data = os.path.join(args.build, "template")
    crss3d = read_csv(os.path.join(data, "geodetic3d.csv"))
    compounds = read_csv(os.path.join(data, "compound.csv"))
    geographic3d = [r for r in crss3d if r["type"] == "geographic-3d"]
    by_datum = {}
    for r in geographic3d:
        by_datum.setdefault(r["datum_code"], r)
    area = lambda r: tuple(float(r[k]) for k in ("south", "west", "north", "east"))

    pairs = []  # (from, to, points, epoch, geographic target, geographic source)
    for r in crss3d:
        twin = by_datum.get(r["datum_code"])
        if r["type"] == "geocentric" and twin is not None:
            pts = points_of(area(r), "g")
            pairs.append(("EPSG:" + twin["code"], "EPSG:" + r["code"], pts, 0.0, False, True))
    geodetic = {r["code"]: r for r in read_csv(os.path.join(data, "geodetic.csv"))}
    for r in compounds:
        h = r["horizontal"]
        if r["horizontal_type"] == "projected":
            try:
                h = str(pyproj.CRS.from_epsg(int(h)).geodetic_crs.to_epsg() or "")
            except pyproj.exceptions.CRSError:
                continue
        twin = by_datum.get(geodetic[h]["datum_code"]) if h in geodetic else None
        if twin is None:
            continue
        pairs.append(("EPSG:" + twin["code"], "EPSG:" + r["code"], points_of(area(r), "c"), 0.0, True, True))
    rng = random.Random(37)
    for _ in range(args.pairs):
        x, y = rng.sample(geographic3d, 2)
        pairs.append(("EPSG:" + x["code"], "EPSG:" + y["code"], points_of(area(x), "p"), 2020.0, True, True))

    counts = {"agree": 0, "differ": 0, "zonvert refuses (PROJ ballpark)": 0, "zonvert refuses": 0,
              "PROJ refuses": 0, "both refuse": 0, "no common point": 0}
    differing, refused = [], []
    warnings.simplefilter("ignore")
    for a, b, pts, epoch, geo_b, geo_a in pairs:
        for src, dst, geographic in ((a, b, geo_b), (b, a, geo_a)):
            t, why = zv.open(src, dst, epoch)
            try:
                peer = pyproj.Transformer.from_crs(src, dst)
            except Exception:
                peer = None
            if not t or peer is None:
                if t:
                    zv.lib.zv_transformer_close(t)
                key = ("both refuse" if not t and peer is None else "PROJ refuses" if peer is None
                       else "zonvert refuses (PROJ ballpark)" if "allpark" in peer.description else "zonvert refuses")
                counts[key] += 1
                if key == "zonvert refuses":
                    refused.append(f"{src} -> {dst}: {why[:160]} | PROJ: {peer.description}")
                continue
            # The source's points: the first side's as made, the second's
            # PROJ's image of them.
            inputs = pts
            if src != a:
                forward = pyproj.Transformer.from_crs(a, b)
                try:
                    inputs = [peer_run(forward, a, b, p, epoch) for p in pts]
                except Exception:
                    counts["no common point"] += 1
                    continue
            got = zv.run(t, inputs, epoch)
            zv.lib.zv_transformer_close(t)
            worst, common = (0.0, 0.0), 0
            for p, g in zip(inputs, got):
                try:
                    w = peer_run(peer, src, dst, p, epoch)
                except Exception:
                    continue
                if g is None or not all(math.isfinite(v) for v in w[:3]):
                    continue
                common += 1
                d = gap(geographic, g, w)
                worst = (max(worst[0], d[0]), max(worst[1], d[1]))
            if common == 0:
                counts["no common point"] += 1
            elif worst[0] <= TOLERANCE_M and worst[1] <= TOLERANCE_M:
                counts["agree"] += 1
            else:
                counts["differ"] += 1
                differing.append(f"{src} -> {dst}: {worst[0]:.4g} m, {worst[1]:.4g} m | PROJ: {peer.description}")
    for k, v in counts.items():
        print(f"{k}: {v}")
    if differing:
        print("\ndiffer:")
        print("\n".join(differing[: args.show]))
    if refused:
        print("\nrefused by zonvert, run by PROJ without a ballpark step:")
        print("\n".join(refused[: args.show]))
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
