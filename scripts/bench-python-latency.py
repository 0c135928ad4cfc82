#!/usr/bin/python3
"""Latency of small calls of the Python package beside pyproj, in the same
run:

  1. a scalar call: Transformer.transform(x, y) and Zone.to_grid(lat, lon)
     on one point (WGS 84 to UTM zone 33N), against pyproj's
     Transformer.transform on two floats;
  2. a 10-point numpy array through the same calls;
  3. a Transformer opened again in the same process with the same sides and
     options (zonvert.Transformer; pyproj.Transformer.from_crs), without
     and with a datum step (State Plane 1927 to 1983, California V);
  4. a fresh process: importing the package, then the first Zone and, in
     other processes, the first Transformer (each the median of several
     processes, timed inside the process; the modules' bytecode is cached
     in a temporary directory, as an installed package has it, after one
     process that is not counted).

Per-call figures are the best of R rounds (default 7) of a loop of N calls
(default 20000; fewer for calls that take long), in microseconds.  The package is imported from PYTHONPATH
(the build tree's BUILD/python) or the environment it is installed in:

  cd build/python && PYTHONPATH=. /usr/bin/python3 ../../scripts/bench-python-latency.py

The report goes to standard output; nothing is written elsewhere.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np


def per_call(run, calls, rounds):
    """The best of `rounds` loops of `calls` calls of run() (fewer where
    one call takes long: a loop of about a fifth of a second), microseconds
    a call."""
    start = time.perf_counter()
    run()
    once = time.perf_counter() - start
    calls = max(1, min(calls, int(0.2 / max(once, 1e-9))))
    best = float("inf")
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(calls):
            run()
        best = min(best, time.perf_counter() - start)
    return best / calls * 1e6


# (what, code): t0 is the start of the code unless the code sets it.
ZONE = "zonvert.Zone('utm:wgs84:33N')"
TRANSFORMER = "zonvert.Transformer('epsg:4326', 'epsg:32633')"
STEP = "zonvert.Transformer('spcs27:0405', 'spcs83:0405')"
AFTER_IMPORT = "import zonvert\nt0 = time.perf_counter()\n"
AFTER_DATA = "import zonvert\nzonvert._context()\nt0 = time.perf_counter()\n"
FRESH = [
    ("import", "import zonvert"),
    ("import, numpy too", "import zonvert, numpy"),
    ("first Zone", AFTER_IMPORT + ZONE),
    ("  the engine reading its data", AFTER_IMPORT + "zonvert._context()"),
    ("  the rest, the data read before", AFTER_DATA + ZONE),
    ("first Transformer", AFTER_IMPORT + TRANSFORMER),
    ("  the rest, the data read before", AFTER_DATA + TRANSFORMER),
    ("first Transformer, datum step", AFTER_IMPORT + STEP),
    ("  the rest, the data read before", AFTER_DATA + STEP),
    ("pyproj import", "import pyproj"),
    ("pyproj first Transformer", "import pyproj\nt0 = time.perf_counter()\n"
     "pyproj.Transformer.from_crs('EPSG:4326', 'EPSG:32633')"),
    ("pyproj first Transformer, datum step", "import pyproj\nt0 = time.perf_counter()\n"
     "pyproj.Transformer.from_crs('EPSG:26745', 'EPSG:2229')"),
]


def fresh(code, processes, cache):
    """Milliseconds from t0 to the end of code in a fresh interpreter (t0 is
    the start of the process's code unless code sets it), the median of
    `processes` processes after one that is not counted; bytecode cached
    under `cache`."""
    script = f"import time\nt0 = time.perf_counter()\n{code}\nprint(time.perf_counter() - t0)"
    env = dict(os.environ, PYTHONPYCACHEPREFIX=cache)
    env.pop("PYTHONDONTWRITEBYTECODE", None)
    times = []
    for _ in range(processes + 1):
        out = subprocess.run([sys.executable, "-c", script], check=True, capture_output=True,
                             text=True, env=env)
        times.append(float(out.stdout.strip().splitlines()[-1]) * 1e3)
    return statistics.median(times[1:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=20000)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--processes", type=int, default=9)
    args = parser.parse_args()

    import pyproj
    import zonvert

    print(f"zonvert {zonvert.__version__} from {os.path.dirname(zonvert.__file__)}; "
          f"pyproj {pyproj.__version__} (PROJ {pyproj.proj_version_str}); "
          f"Python {sys.version.split()[0]}")
    n, r = args.calls, args.rounds
    t = zonvert.Transformer("epsg:4326", "epsg:32633", always_xy=True)
    z = zonvert.Zone("utm:wgs84:33N")
    p = pyproj.Transformer.from_crs("EPSG:4326", "EPSG:32633", always_xy=True)
    lon, lat = 15.0, 52.0
    lons = np.linspace(12.0, 18.0, 10)
    lats = np.linspace(48.0, 56.0, 10)
    rows = [
        ("scalar Transformer.transform", lambda: t.transform(lon, lat),
         lambda: p.transform(lon, lat)),
        ("scalar Zone.to_grid", lambda: z.to_grid(lat, lon), None),
        ("10 points Transformer.transform", lambda: t.transform(lons, lats),
         lambda: p.transform(lons, lats)),
        ("10 points Zone.to_grid", lambda: z.to_grid(lats, lons), None),
        ("Transformer opened again",
         lambda: zonvert.Transformer("epsg:4326", "epsg:32633", always_xy=True),
         lambda: pyproj.Transformer.from_crs("EPSG:4326", "EPSG:32633", always_xy=True)),
        ("Transformer opened again, datum step",
         lambda: zonvert.Transformer("spcs27:0405", "spcs83:0405"),
         lambda: pyproj.Transformer.from_crs("EPSG:26745", "EPSG:2229")),
        ("Zone opened again", lambda: zonvert.Zone("utm:wgs84:33N"), None),
    ]
    print(f"\nper call, microseconds (best of {r} loops of up to {n} calls)")
    print(f"  {'':38}{'zonvert':>10}{'pyproj':>10}")
    for name, ours, theirs in rows:
        a = per_call(ours, n, r)
        b = per_call(theirs, n, r) if theirs is not None else float("nan")
        print(f"  {name:38}{a:10.2f}{b:10.2f}")

    print(f"\nfresh process, milliseconds (median of {args.processes} processes)")
    with tempfile.TemporaryDirectory() as cache:
        for name, code in FRESH:
            print(f"  {name:38}{fresh(code, args.processes, cache):10.2f}")


if __name__ == "__main__":
    main()
