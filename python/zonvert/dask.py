"""Dask helpers: the conversions of zonvert over Dask DataFrames and arrays,
partition by partition.  Zones and transformers travel to the workers by
their names and options and are opened again there, once per process.

With errors="raise" a failing point raises zonvert.ConversionError, which
comes back from the workers as itself: for a DataFrame it names the rows
by their labels in the frame's index and the partition they lie in; for
arrays, by their positions in the whole array."""

import dask.array as da
import numpy as np

import zonvert
from zonvert import pandas as zpd

__all__ = ["to_geo", "to_grid", "transform", "transform_arrays"]


def transform(ddf, source, target=None, x=None, y=None, **options):
    """A Dask DataFrame with converted columns added, as
    zonvert.pandas.transform does for one pandas DataFrame (the same
    arguments: x, y or lat, lon for the source columns by what they hold,
    out_x, out_y or out_lat, out_lon for the added ones, z and out_z for
    the heights); each partition is
    converted where it lies, and warns of its failed rows where it runs."""
    t = zpd._transformer(source, target, {k: v for k, v in options.items()
                                           if k not in _FRAME_OPTIONS})
    frame_options = {k: v for k, v in options.items() if k in _FRAME_OPTIONS}
    if frame_options.get("inplace"):
        raise ValueError("a Dask DataFrame cannot be changed in place")
    zonvert._check_errors(frame_options.get("errors", "nan"))
    meta = zpd._transform(ddf._meta, t, x=x, y=y, **frame_options)
    return ddf.map_partitions(_transform_partition, t, x=x, y=y, meta=meta, **frame_options)


_FRAME_OPTIONS = ("lat", "lon", "out_x", "out_y", "out_lat", "out_lon", "status", "errors",
                  "inplace", "z", "out_z")


def _transform_partition(df, t, partition_info=None, **options):
    number = partition_info["number"] if partition_info else None
    return zpd._transform(df, t, partition=number, **options)


def _pair_block(*arrays, convert, block_info=None):
    try:
        results = convert(*arrays)
    except zonvert.ConversionError as e:
        if block_info is None:
            raise
        # Positions in the whole array, not in the block.
        starts = [start for start, _ in block_info[0]["array-location"]]
        raise _shifted(e, starts) from None
    return np.stack(results)


def _shifted(error, starts):
    """A block's ConversionError with its positions moved by the block's
    start in every dimension."""
    indices = error.indices
    if isinstance(indices, tuple):
        indices = tuple(axis + start for axis, start in zip(indices, starts))
        index = tuple(int(axis[0]) for axis in indices)
    else:
        indices = indices + starts[0]
        index = int(indices[0])
    return type(error)(
        f"point {index!r}: {error.reason} ({error.failed} of {error.total} points of its "
        "block failed)", index=index, indices=indices, positions=indices, statuses=error.statuses,
        status=error.status, reason=error.reason, failed=error.failed, total=error.total)


def _map_pair(convert, a, b, *more):
    """The arrays convert gives from a, b (and the heights, if given) block
    by block: as many as it is given."""
    a, b, *more = da.broadcast_arrays(*(da.asarray(v, dtype=np.float64) for v in (a, b, *more)))
    b, *more = (v.rechunk(a.chunks) for v in (b, *more))
    count = 2 + len(more)
    stacked = da.map_blocks(_pair_block, a, b, *more, convert=convert, new_axis=0,
                            chunks=((count,),) + a.chunks, dtype=np.float64)
    return tuple(stacked[k] for k in range(count))


def transform_arrays(first, second, /, source, target=None, *, zz=None, errors="nan",
                     **transformer_options):
    """Two Dask arrays of target coordinates from source coordinates first,
    second (Dask arrays, or anything dask.array.asarray takes), each side
    in its axis order as Transformer.transform takes and gives them.  With
    zz (heights) a third: converted with the points where both sides carry
    a third coordinate (a point whose height cannot be given fails as a
    whole), else as given."""
    t = zpd._transformer(source, target, transformer_options)
    zonvert._check_errors(errors)
    if zz is None:
        return _map_pair(_Method(t, "transform", errors), first, second)
    return _map_pair(_Method(t, "transform", errors), first, second, zz)


def to_grid(zone, lat, lon, /, *, errors="nan", **zone_options):
    """Dask arrays x, y of a zone (a zonvert.Zone or a name with options)
    from geographic points in the zone's axis order: (lat, lon), or
    (lon, lat) with always_xy, as Zone.to_grid takes them."""
    zone = _zone(zone, zone_options)
    zonvert._check_errors(errors)
    return _map_pair(_Method(zone, "to_grid", errors), lat, lon)


def to_geo(zone, x, y, /, *, errors="nan", **zone_options):
    """Dask arrays lat, lon of grid points of a zone (lon, lat with
    always_xy)."""
    zone = _zone(zone, zone_options)
    zonvert._check_errors(errors)
    return _map_pair(_Method(zone, "to_geo", errors), x, y)


def _zone(zone, options):
    return zone if isinstance(zone, zonvert.Zone) and not options else zonvert.Zone(zone, **options)


class _Method:
    """A conversion method of a zone or transformer, picklable by name."""

    def __init__(self, owner, name, errors):
        self.owner, self.name, self.errors = owner, name, errors

    def __call__(self, *arrays):
        return getattr(self.owner, self.name)(*arrays, errors=self.errors)

    def __dask_tokenize__(self):
        return ("zonvert.dask._Method", self.owner.__dask_tokenize__(), self.name, self.errors)
