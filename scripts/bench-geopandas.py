#!/usr/bin/env python3
"""zonvert's GeoPandas accessor against GeoPandas' own to_crs, by hand (not
a test): a frame of points and one of polygons, WGS 84 to UTM 33N, the best
of a few runs of each, and the largest difference between the two results.

    PYTHONPATH=build/python /usr/bin/python3 scripts/bench-geopandas.py \\
        [--points 1000000] [--polygons 10000] [--vertices 100] [--repeat 3]
"""

import argparse
import time

import geopandas as gpd
import numpy as np
import shapely
from shapely.geometry import Polygon

import zonvert
import zonvert.geopandas  # noqa: F401  (registers .zonvert)

SOURCE, TARGET = 4326, 32633


def best_of(repeat, call):
    times, result = [], None
    for _ in range(repeat):
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
    return min(times), result


def largest_difference(ours, theirs):
    """The largest distance between matching vertices, in the target's unit."""
    worst = 0.0
    for a, b in zip(ours, theirs):
        if not a.equals_exact(b, worst):
            worst = max(worst, a.hausdorff_distance(b))
    return worst


def frames(points, polygons, vertices, seed=35):
    rng = np.random.default_rng(seed)
    lon, lat = rng.uniform(12.0, 18.0, points), rng.uniform(45.0, 55.0, points)
    point_frame = gpd.GeoDataFrame({"id": np.arange(points)},
                                   geometry=gpd.points_from_xy(lon, lat), crs=SOURCE)
    angles = np.linspace(0.0, 2.0 * np.pi, vertices, endpoint=False)
    centres = np.column_stack([rng.uniform(12.0, 18.0, polygons),
                               rng.uniform(45.0, 55.0, polygons)])
    radius = rng.uniform(0.01, 0.2, polygons)
    shapes = [Polygon(np.column_stack([cx + r * np.cos(angles), cy + r * np.sin(angles)]))
              for (cx, cy), r in zip(centres, radius)]
    polygon_frame = gpd.GeoDataFrame({"id": np.arange(polygons)}, geometry=shapes, crs=SOURCE)
    return point_frame, polygon_frame


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--polygons", type=int, default=10_000)
    parser.add_argument("--vertices", type=int, default=100)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    print(f"zonvert {zonvert.__version__}, GeoPandas {gpd.__version__}, "
          f"Shapely {shapely.__version__}; EPSG:{SOURCE} to EPSG:{TARGET}, best of {args.repeat}")
    point_frame, polygon_frame = frames(args.points, args.polygons, args.vertices)
    for what, frame in ((f"{args.points:,} points", point_frame),
                        (f"{args.polygons:,} polygons of {args.vertices} vertices", polygon_frame)):
        theirs_time, theirs = best_of(args.repeat, lambda: frame.to_crs(TARGET))
        ours_time, ours = best_of(args.repeat, lambda: frame.zonvert.to_crs(TARGET))
        difference = largest_difference(ours.geometry, theirs.geometry)
        print(f"{what}: GeoPandas to_crs {theirs_time:.3f} s, zonvert accessor {ours_time:.3f} s, "
              f"{theirs_time / ours_time:.1f}x; largest difference {difference * 1000:.3g} mm")


if __name__ == "__main__":
    main()
