"""Eight threads at once on shared zones and transformers give the serial
results bit for bit, and a conversion lets other Python threads run."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import zonvert

THREADS = 8


def _points(n, seed):
    rng = np.random.default_rng(seed)
    return rng.uniform(33.0, 35.5, n), rng.uniform(-120.0, -116.0, n)


def test_eight_threads_on_shared_objects_equal_the_serial_run():
    zone = zonvert.Zone("spcs27:0405")
    transformer = zonvert.Transformer("nad27", "spcs83:0405")
    jobs = []
    for i in range(THREADS):
        lat, lon = _points(200_000, i)
        lat[::997] = np.nan                       # bad points among the good
        jobs += [(zone.to_grid, lat, lon), (transformer.transform, lat, lon),
                 (zone.to_geo, *zone.to_grid(lat, lon)),
                 (lambda a, b, **k: zonvert.shift(a, b, "27to83", **k), lat, lon)]

    def run(job):
        convert, a, b = job
        return convert(a, b, return_status=True)

    serial = [run(job) for job in jobs]
    start = threading.Barrier(THREADS, timeout=60)

    def run_together(numbered):
        number, job = numbered
        if number < THREADS:                      # the first eight start at once
            start.wait()
        return run(job)

    with ThreadPoolExecutor(THREADS) as pool:
        parallel = list(pool.map(run_together, enumerate(jobs)))
    for s, p in zip(serial, parallel):
        for a, b in zip(s, p):
            assert np.array_equal(a.view(np.uint8), b.view(np.uint8))


def test_a_conversion_releases_the_gil():
    zone = zonvert.Zone("utm:wgs84:33")
    lat, lon = _points(3_000_000, 99)
    lon += 135.0                                  # into zone 33
    span = {}

    def convert():
        span["start"] = time.perf_counter()
        zone.to_grid(lat, lon)
        span["end"] = time.perf_counter()

    worker = threading.Thread(target=convert)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    start, end = span["start"], span["end"]
    # Held for the whole call, the GIL would leave the main thread no tick
    # in the middle half of it.
    middle = [t for t in ticks if start + 0.25 * (end - start) < t < start + 0.75 * (end - start)]
    assert middle, f"no main-thread tick during {end - start:.3f} s of conversion"
