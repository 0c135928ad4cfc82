#!/usr/bin/python3
"""Throughput of the Python package beside pyproj, on the same numpy arrays
in the same run.

  1. Zone.to_grid on N UTM points (default 10 million), one thread, against
     pyproj.Transformer.transform from EPSG:4326 to EPSG:32633;
  2. the same split over T threads (default 1, 2 and the machine's CPUs):
     zonvert in T Python threads of a pool, each converting its slice of the
     same input arrays into its slice of two output arrays allocated once
     for the configuration (out=); zonvert in one call with threads=T, which
     splits the points over T threads of its own; pyproj in T Python
     threads, each converting its slice into new arrays;
  3. zonvert.dask.transform on a Dask DataFrame of M rows (default 20
     million), NAD 27 State Plane to NAD 83 State Plane, on a local cluster
     of one worker process and of two.

Each figure is the median of R repetitions (default 5), wall-clock time,
after one untimed run of every configuration: a one-thread zonvert call
then takes new outputs on the memory its package keeps of freed results,
as the out= slices of the threaded runs are memory touched before, so that
no configuration pays the first touch of fresh pages and the others not.
The package is imported from PYTHONPATH (the build tree's BUILD/python) or
the environment it is installed in:

  PYTHONPATH=build/python /usr/bin/python3 scripts/bench-python.py
  scripts/bench-python.py --points 1000000 --rows 2000000 --repeat 3   # quick

The report goes to standard output; nothing is written elsewhere.
"""

import argparse
import os
import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np


def timed(repeat, run):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def split(n, parts):
    bounds = np.linspace(0, n, parts + 1).astype(int)
    return list(zip(bounds[:-1], bounds[1:]))


def threaded(pool, parts, convert, a, b):
    """Each thread converts its slice of a and b into new arrays."""
    def one(span):
        lo, hi = span
        return convert(a[lo:hi], b[lo:hi])
    return list(pool.map(one, split(len(a), parts)))


def threaded_into(pool, parts, convert, a, b, out):
    """Each thread converts its slice of a and b into its slice of the
    arrays of out."""
    def one(span):
        lo, hi = span
        convert(a[lo:hi], b[lo:hi], out=tuple(o[lo:hi] for o in out))
    list(pool.map(one, split(len(a), parts)))
    return out


def bench_arrays(args):
    import pyproj
    import zonvert

    rng = np.random.default_rng(10)
    n = args.points
    lat = rng.uniform(40.0, 56.0, n)
    lon = rng.uniform(12.0, 18.0, n)
    zone = zonvert.Zone("utm:wgs84:33")
    proj = pyproj.Transformer.from_crs(4326, 32633)   # latitude, longitude in

    x, y = zone.to_grid(lat, lon)
    px, py = proj.transform(lat, lon)
    print(f"{n} UTM points (WGS 84, zone 33), largest difference to pyproj "
          f"{np.max(np.hypot(x - px, y - py)) * 1000:.3f} mm")

    # The configurations take turns in every repetition, so that a change
    # of load on a shared machine falls on all of them alike.
    pools = {t: ThreadPoolExecutor(t) for t in args.threads if t > 1}
    runs = {}
    for threads in args.threads:
        if threads == 1:
            runs[("zonvert", 1)] = lambda: zone.to_grid(lat, lon)
            runs[("pyproj", 1)] = lambda: proj.transform(lat, lon)
        else:
            pool = pools[threads]
            out = (np.empty(n), np.empty(n))
            runs[("zonvert", threads)] = \
                lambda p=pool, t=threads, o=out: threaded_into(p, t, zone.to_grid, lat, lon, o)
            runs[("zonvert threads=", threads)] = \
                lambda t=threads: zone.to_grid(lat, lon, threads=t)
            runs[("pyproj", threads)] = \
                lambda p=pool, t=threads: threaded(p, t, proj.transform, lat, lon)
    for run in runs.values():                 # untimed: the memory of every output touched
        run()
    times = {key: [] for key in runs}
    for _ in range(args.repeat):
        for key, run in runs.items():
            times[key].append(timed(1, run))
    for pool in pools.values():
        pool.shutdown()
    median = {key: statistics.median(t) for key, t in times.items()}
    rows = [(t, median[("zonvert", t)], median.get(("zonvert threads=", t), median[("zonvert", 1)]),
             median[("pyproj", t)]) for t in args.threads]

    print(f"\n{'threads':>7} {'zonvert s':>10} {'Mpts/s':>8} {'threads= s':>11} {'Mpts/s':>8} "
          f"{'pyproj s':>10} {'Mpts/s':>8} {'pyproj/zonvert':>15} {'zonvert vs 1 thread':>20}")
    base = rows[0][1]
    for threads, zv, inside, pp in rows:
        print(f"{threads:>7} {zv:>10.3f} {n / zv / 1e6:>8.1f} {inside:>11.3f} "
              f"{n / inside / 1e6:>8.1f} {pp:>10.3f} {n / pp / 1e6:>8.1f} {pp / zv:>15.2f} "
              f"{base / zv:>20.2f}")
    print("zonvert: Python threads, slices into out=; threads=: one call splitting the points; "
          "vs 1 thread: the zonvert column")
    return rows


def _survey_partition(numbered):
    """NAD 27 California V points in US survey feet, partition `number`."""
    import pandas as pd
    number, size = numbered
    rng = np.random.default_rng(1000 + number)
    return pd.DataFrame({"easting": rng.uniform(1.75e6, 2.25e6, size),
                         "northing": rng.uniform(1.0e5, 6.0e5, size)})


def bench_dask(args):
    import dask.dataframe as dd
    import distributed
    import zonvert.dask as zdask

    rows = args.rows

    def frame():
        # Each partition's points are made on its worker (the same points
        # for every run), so that only the conversion and a sum cross
        # between processes.
        sizes = [hi - lo for lo, hi in split(rows, args.partitions)]
        return dd.from_map(_survey_partition, list(enumerate(sizes)))

    def run(client):
        out = zdask.transform(frame(), "spcs27:0405", "spcs83:0405")
        return client.compute(out[["easting_spcs83_0405", "northing_spcs83_0405"]].sum()).result()

    clusters, clients = {}, {}
    for workers in (1, 2):
        clusters[workers] = distributed.LocalCluster(
            n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=":0",
            silence_logs=40)
        clients[workers] = distributed.Client(clusters[workers], set_as_default=False)
    times = {1: [], 2: []}
    sums = {}
    try:
        for workers, client in clients.items():
            sums[workers] = tuple(run(client))  # warm: workers import zonvert, read its data
        for _ in range(args.repeat):          # the two clusters take turns
            for workers, client in clients.items():
                times[workers].append(timed(1, lambda: run(client)))
    finally:
        for workers in (1, 2):
            clients[workers].close()
            clusters[workers].close()
    results = {w: (statistics.median(times[w]), sums[w]) for w in (1, 2)}
    one, two = results[1][0], results[2][0]
    same = "same sums" if results[1][1] == results[2][1] else "SUMS DIFFER"
    print(f"\nDask, {rows} rows in {args.partitions} partitions, spcs27:0405 -> spcs83:0405 "
          f"(NADCON step): 1 worker {one:.3f} s, 2 workers {two:.3f} s, "
          f"speed-up {one / two:.2f} ({same})")
    return one, two


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--points", type=int, default=10_000_000)
    parser.add_argument("--rows", type=int, default=20_000_000)
    parser.add_argument("--partitions", type=int, default=40)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--threads", type=int, nargs="+",
                        default=sorted({1, 2, os.cpu_count() or 1}))
    parser.add_argument("--no-dask", action="store_true")
    args = parser.parse_args()
    if args.threads[0] != 1:
        args.threads.insert(0, 1)

    print(f"{time.strftime('%Y-%m-%dT%H:%M:%S')}, {os.cpu_count()} CPUs, "
          f"load {os.getloadavg()[0]:.2f}, medians of {args.repeat}")
    rows = bench_arrays(args)
    one_thread = rows[0]
    two = next((r for r in rows if r[0] == 2), None)
    checks = [("single-thread zonvert >= 3x pyproj", one_thread[3] / one_thread[1], 3.0)]
    if two:
        checks.append(("two threads >= 1.7x one thread", one_thread[1] / two[1], 1.7))
        checks.append(("threads=2 >= 1.7x one thread", one_thread[1] / two[2], 1.7))
    if not args.no_dask:
        one, two_workers = bench_dask(args)
        checks.append(("Dask two workers >= 1.5x one worker", one / two_workers, 1.5))
    print()
    for what, value, target in checks:
        print(f"{'ok  ' if value >= target else 'MISS'} {what}: {value:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
