#!/usr/bin/python3
"""zonvert's datum step against pyproj's (PROJ's) on random pairs of EPSG
geographic 2D CRSs: run by hand, not a test.  Points go in and come out
in each CRS's own angle unit and prime meridian (both tools take them so).

    PYTHONPATH=build/python /usr/bin/python3 scripts/compare-datums-pyproj.py
        [--pairs 300] [--points 5] [--seed 33] [--epoch 2020.0] [--list]

Pairs of CRSs of zonvert's registry (template/geodetic.csv: every EPSG
geographic 2D CRS) on different datums are drawn at random (seeded) until
--pairs of them have a best PROJ operation that is no ballpark: the first
of pyproj's TransformerGroup over the area the two CRSs share, among the
operations PROJ can run (grids installed), whose description holds no
"Ballpark".  In each pair's shared area (the two CRSs' areas and the
PROJ operation's), --points random points are converted by both, at the
coordinate epoch --epoch (zonvert: epoch=; PROJ: the fourth coordinate),
and compared on the ground; PROJ runs at each point the best operation for
that point (the area of interest a tiny box about it), as zonvert chooses
one per point.  A point where that is a ballpark is left out.

Printed: the share of pairs zonvert handles (opens, and converts at least
one of the points), the share of points that agree within 1 cm, and each
disagreement (and with --list each pair not handled) with both operations
and their stated accuracies.
"""

import argparse
import csv
import math
import os
import random
import sys
import warnings

import numpy as np
import pyproj
from pyproj.transformer import TransformerGroup

import zonvert

HERE = os.path.dirname(os.path.abspath(__file__))
GEODETIC = os.path.join(os.path.dirname(HERE), "template", "geodetic.csv")
AGREE_M = 0.01                   # points within this, metres, agree
METRES_PER_DEGREE = 111_320.0    # of latitude; enough for centimetres at this scale
MAX_DRAWS_PER_PAIR = 200         # draws allowed per pair wanted before giving up
POINT_BOX_DEG = 1e-6             # half the side of the area of interest about a point


def read_crss():
    """code -> (datum code, (south, west, north, east), prime meridian in
    degrees, degrees per angle unit) of the registry."""
    crss = {}
    with open(GEODETIC, encoding="utf-8") as f:
        for row in csv.DictReader(line for line in f if not line.startswith("#")):
            crss[int(row["code"])] = (row["datum_code"], tuple(
                float(row[k]) for k in ("south", "west", "north", "east")),
                float(row["pm"]), float(row["unit"]))
    return crss


def to_crs(crs, lat, lon):
    """Degrees from Greenwich -> the CRS's own meridian and angle unit."""
    _, _, pm, unit = crs
    return lat / unit, ((lon - pm + 180.0) % 360.0 - 180.0) / unit


def from_crs(crs, lat, lon):
    _, _, pm, unit = crs
    return lat * unit, (lon * unit + pm + 180.0) % 360.0 - 180.0


def intersect(a, b):
    """Two areas (south, west, north, east; west > east across 180) -> the
    shared one, or None.  Boxes across 180 are taken as east of west + 360."""
    def span(area):
        west, east = area[1], area[3]
        return west, east + 360.0 if east < west else east
    south, north = max(a[0], b[0]), min(a[2], b[2])
    if south >= north:
        return None
    (aw, ae), (bw, be) = span(a), span(b)
    best = None
    for shift in (-360.0, 0.0, 360.0):
        west, east = max(aw, bw + shift), min(ae, be + shift)
        if east > west and (best is None or east - west > best[1] - best[0]):
            best = (west, east)
    if best is None:
        return None
    return (south, best[0], north, best[1])


def points_in(area, n, rng):
    south, west, north, east = area
    # Kept off the edges: areas of use are boxes and points on an edge
    # may fall either side of the candidates' own boxes.
    inset_lat, inset_lon = (north - south) * 0.05, (east - west) * 0.05
    lat = [rng.uniform(south + inset_lat, north - inset_lat) for _ in range(n)]
    lon = [rng.uniform(west + inset_lon, east - inset_lon) for _ in range(n)]
    lon = [(x + 180.0) % 360.0 - 180.0 for x in lon]
    return np.array(lat), np.array(lon)


def distance_m(lat1, lon1, lat2, lon2):
    dlon = (lon1 - lon2 + 180.0) % 360.0 - 180.0
    return METRES_PER_DEGREE * np.hypot(lat1 - lat2, dlon * np.cos(np.radians(lat1)))


def zonvert_operation(transformer, lat, lon):
    """The candidate a point (degrees from Greenwich) takes: the first whose
    area of use holds it (as the engine chooses), or {}."""
    for c in transformer.candidates:
        south, west, north, east = c["area"]
        inside = west <= lon <= east if west <= east else (lon >= west or lon <= east)
        if south <= lat <= north and inside:
            return c
    return {}


def proj_best(source, target, area):
    """PROJ's best runnable operation from source to target over area, or
    None; longitude first in and out, degrees."""
    south, west, north, east = area
    # Within +-180 (west > east across 180), as PROJ takes an area.
    west, east = ((west + 180.0) % 360.0) - 180.0, ((east + 180.0) % 360.0) - 180.0
    east = 180.0 if east == -180.0 and west > east else east
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            group = TransformerGroup(
                f"EPSG:{source}", f"EPSG:{target}", always_xy=True,
                area_of_interest=pyproj.aoi.AreaOfInterest(west, south, east, north))
        except pyproj.exceptions.ProjError:
            return None
    return group.transformers[0] if group.transformers else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=300)
    parser.add_argument("--points", type=int, default=5)
    parser.add_argument("--seed", type=int, default=33)
    parser.add_argument("--epoch", type=float, default=2020.0)
    parser.add_argument("--list", action="store_true", help="list the pairs not handled too")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    crss = read_crss()
    codes = sorted(crss)
    pairs, draws, seen = [], 0, set()
    while len(pairs) < args.pairs and draws < MAX_DRAWS_PER_PAIR * args.pairs:
        draws += 1
        a, b = rng.sample(codes, 2)
        if (a, b) in seen or crss[a][0] == crss[b][0]:
            continue
        seen.add((a, b))
        shared = intersect(crss[a][1], crss[b][1])
        if shared is None:
            continue
        best = proj_best(a, b, shared)
        if best is None or "Ballpark" in best.description:
            continue
        aou = best.area_of_use
        if aou is not None:
            shared = intersect(shared, (aou.south, aou.west, aou.north, aou.east))
            if shared is None:
                continue
        pairs.append((a, b, shared, best))

    handled, points, agree = 0, 0, 0
    disagreements, refused = [], []
    for a, b, area, best in pairs:
        lat_g, lon_g = points_in(area, args.points, rng)
        lat, lon = to_crs(crss[a], lat_g, lon_g)
        # PROJ's best operation at each point, as zonvert chooses one per
        # point (over the whole shared area PROJ may prefer a less accurate
        # operation whose area covers all of it).
        lat_p, lon_p = np.full_like(lat, np.nan), np.full_like(lat, np.nan)
        chosen = [None] * lat.size
        for i in range(lat.size):
            here = proj_best(a, b, (lat_g[i] - POINT_BOX_DEG, lon_g[i] - POINT_BOX_DEG,
                                    lat_g[i] + POINT_BOX_DEG, lon_g[i] + POINT_BOX_DEG))
            if here is None or "Ballpark" in here.description:
                continue
            x, y, _, _ = here.transform(lon[i], lat[i], 0.0, args.epoch)
            lat_p[i], lon_p[i] = y, x
            chosen[i] = here
        lat_p, lon_p = from_crs(crss[b], lat_p, lon_p)
        try:
            t = zonvert.Transformer(f"epsg:{a}", f"epsg:{b}", epoch=args.epoch)
        except (zonvert.ZonvertError, ValueError) as e:
            refused.append((a, b, best, str(e)))
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            lat_z, lon_z = from_crs(crss[b], *t.transform(lat, lon))
        ok = np.isfinite(lat_z) & np.isfinite(lat_p)
        if not np.isfinite(lat_z).any():
            refused.append((a, b, best, "no point converted"))
            continue
        handled += 1
        d = distance_m(lat_z, lon_z, lat_p, lon_p)
        points += int(ok.sum())
        agree += int((d[ok] <= AGREE_M).sum())
        if (d[ok] > AGREE_M).any():
            worst = int(np.flatnonzero(ok)[np.argmax(d[ok])])
            taken = zonvert_operation(t, lat_g[worst], lon_g[worst])
            disagreements.append((a, b, float(d[worst]), taken.get("code") or taken.get("name"),
                                  taken.get("accuracy"), chosen[worst].description,
                                  chosen[worst].accuracy))

    print(f"pairs compared: {len(pairs)} (drawn {draws}, seed {args.seed}, epoch {args.epoch})")
    print(f"pairs zonvert handles: {handled} ({100.0 * handled / max(1, len(pairs)):.1f} %)")
    print(f"points within {AGREE_M * 100:g} cm: {agree} of {points} "
          f"({100.0 * agree / max(1, points):.1f} %)")
    print(f"\ndisagreements ({len(disagreements)}): source target largest-m | zonvert "
          f"operation (accuracy m) | PROJ operation (accuracy m)")
    for a, b, worst, ops, acc, desc, pacc in sorted(disagreements, key=lambda r: -r[2]):
        desc = desc.replace("axis order change (2D) + ", "").replace(" + axis order change (2D)", "")
        print(f"  EPSG:{a} EPSG:{b} {worst:.3f} | {ops} ({acc}) | {desc} ({pacc})")
    if args.list:
        print(f"\nnot handled ({len(refused)}):")
        for a, b, best, why in refused:
            print(f"  EPSG:{a} EPSG:{b} | PROJ: {best.description} ({best.accuracy}) | "
                  f"{why[:160]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
