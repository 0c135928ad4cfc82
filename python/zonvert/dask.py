"""Dask helpers: the conversions of zonvert over Dask DataFrames and arrays,
partition by partition.  Zones and transformers travel to the workers by
their names and options and are opened again there, once per process."""

import dask.array as da
import numpy as np

import zonvert
from zonvert import pandas as zpd


def transform(ddf, source, target=None, x="easting", y="northing", **options):
    """A Dask DataFrame with converted columns added, as
    zonvert.pandas.transform does for one pandas DataFrame (the same
    arguments); each partition is converted where it lies."""
    t = zpd._transformer(source, target, {k: v for k, v in options.items()
                                           if k not in _FRAME_OPTIONS})
    frame_options = {k: v for k, v in options.items() if k in _FRAME_OPTIONS}
    if frame_options.get("inplace"):
        raise ValueError("a Dask DataFrame cannot be changed in place")
    meta = zpd.transform(ddf._meta, t, x=x, y=y, **frame_options)
    return ddf.map_partitions(zpd.transform, t, x=x, y=y, meta=meta, **frame_options)


_FRAME_OPTIONS = ("out_x", "out_y", "status", "errors", "inplace")


def _pair_block(a, b, convert):
    first, second = convert(a, b)
    return np.stack([first, second])


def _map_pair(convert, a, b):
    a, b = da.broadcast_arrays(da.asarray(a, dtype=np.float64), da.asarray(b, dtype=np.float64))
    b = b.rechunk(a.chunks)
    both = da.map_blocks(_pair_block, a, b, convert=convert, new_axis=0,
                         chunks=((2,),) + a.chunks, dtype=np.float64)
    return both[0], both[1]


def transform_arrays(a, b, source, target=None, *, errors="nan", **transformer_options):
    """Two Dask arrays of target coordinates from source coordinates a, b
    (Dask arrays, or anything dask.array.asarray takes)."""
    t = zpd._transformer(source, target, transformer_options)
    return _map_pair(_Method(t, "transform", errors), a, b)


def to_grid(zone, lat, lon, *, errors="nan", **zone_options):
    """Dask arrays x, y of a zone (a zonvert.Zone or a name with options)."""
    return _map_pair(_Method(_zone(zone, zone_options), "to_grid", errors), lat, lon)


def to_geo(zone, x, y, *, errors="nan", **zone_options):
    """Dask arrays lat, lon of grid points of a zone."""
    return _map_pair(_Method(_zone(zone, zone_options), "to_geo", errors), x, y)


def _zone(zone, options):
    return zone if isinstance(zone, zonvert.Zone) and not options else zonvert.Zone(zone, **options)


class _Method:
    """A conversion method of a zone or transformer, picklable by name."""

    def __init__(self, owner, name, errors):
        self.owner, self.name, self.errors = owner, name, errors

    def __call__(self, a, b):
        return getattr(self.owner, self.name)(a, b, errors=self.errors)

    def __dask_tokenize__(self):
        return ("zonvert.dask._Method", self.owner.__dask_tokenize__(), self.name, self.errors)
