"""DataFrame helpers: converted columns added to a pandas DataFrame.

Coordinate columns may be float or integer columns, pandas' nullable
Float64 / Int64 (pd.NA is a missing point, as NaN is), pyarrow-backed
numbers, or object columns holding numbers (None and NA missing).  Other
columns (text, booleans, dates) are refused, not guessed at.  The added
columns are float64 with NaN at failed points, or Float64 with pd.NA there
when an input column is nullable (Float64, Int64, pyarrow-backed, ...).
"""

import re

import numpy as np
import pandas as pd

import zonvert

__all__ = ["output_columns", "transform"]

# What pandas' infer_dtype calls a column of numbers (NA and None apart).
_NUMBER_KINDS = ("floating", "integer", "mixed-integer-float", "decimal", "empty")


def _transformer(source, target, kwargs):
    if isinstance(source, zonvert.Transformer):
        if target is not None or kwargs:
            raise TypeError("give a Transformer alone, or the names of both sides with options")
        return source
    return zonvert.Transformer(source, target, **kwargs)


def output_columns(transformer):
    """The default names of the two added columns, in the order transform
    gives the target's coordinates: lat_TAG, lon_TAG for a geographic target
    (lon_TAG, lat_TAG with always_xy), easting_TAG, northing_TAG for a zone;
    TAG is the target's name with every run of other characters than
    letters and digits made one underscore (spcs83:0405 gives spcs83_0405)."""
    tag = re.sub(r"[^0-9A-Za-z]+", "_", transformer.target).strip("_")
    return tuple(f"{axis}_{tag}" for axis in transformer.axes[1])


def _is_nullable(dtype):
    """A dtype of pandas' missing-value marker pd.NA (Float64, Int64,
    pyarrow-backed and the like)."""
    return isinstance(dtype, pd.api.extensions.ExtensionDtype) and dtype.na_value is pd.NA


def _coordinates(column, name):
    """A column of coordinates as float64, its missing values NaN."""
    dtype = column.dtype
    if pd.api.types.is_bool_dtype(dtype) or not (
            pd.api.types.is_numeric_dtype(dtype) or pd.api.types.is_object_dtype(dtype)):
        raise TypeError(f"column {name!r} of dtype {dtype} holds no coordinates: "
                        "give a column of numbers")
    if pd.api.types.is_object_dtype(dtype):
        kind = pd.api.types.infer_dtype(column, skipna=True)
        if kind not in _NUMBER_KINDS:
            raise TypeError(f"column {name!r} holds {kind} values, not numbers: "
                            "make it numeric first (e.g. pd.to_numeric)")
        column = column.astype(object).where(column.notna(), np.nan)
    return column.to_numpy(dtype=np.float64, na_value=np.nan)


def transform(df, source, target=None, x="easting", y="northing", *, out_x=None, out_y=None,
              status=None, errors="nan", inplace=False, **transformer_options):
    """df with the points of columns x and y transformed from source to
    target added as columns out_x and out_y (defaults: output_columns).

    source, target  names as zonvert.Transformer takes them, with
                    transformer_options (datum, source_unit, always_xy, ...);
                    or a Transformer as source and no target.
    x, y            the source columns in the transformer's axis order:
                    easting and northing of a zone, latitude and longitude
                    of a geographic system (longitude first with always_xy).
    status          name of a column for the status codes, or None.
    errors          "nan" (failed points missing) or "raise": a
                    ConversionError naming the failing rows by their labels
                    in df.index (index, indices).
    inplace         add the columns to df itself and return it; else a copy.
    """
    return _transform(df, source, target, x, y, out_x=out_x, out_y=out_y, status=status,
                      errors=errors, inplace=inplace, **transformer_options)


def _transform(df, source, target=None, x="easting", y="northing", *, out_x=None, out_y=None,
               status=None, errors="nan", inplace=False, partition=None, **transformer_options):
    """transform, with the number of the Dask partition df is, if any."""
    zonvert._check_errors(errors)
    t = _transformer(source, target, transformer_options)
    default_x, default_y = output_columns(t)
    out_x = out_x or default_x
    out_y = out_y or default_y
    a, b, codes = t.transform(_coordinates(df[x], x), _coordinates(df[y], y),
                              return_status=True)
    if errors == "raise" and (codes != zonvert.OK).any():
        raise zonvert._conversion_error(codes, where=lambda failing: df.index[failing[0]],
                                        partition=partition, noun="row")
    if _is_nullable(df[x].dtype) or _is_nullable(df[y].dtype):
        failed = codes != zonvert.OK
        a, b = (pd.arrays.FloatingArray(v, failed) for v in (a, b))
    result = df if inplace else df.copy()
    result[out_x] = pd.Series(a, index=df.index)
    result[out_y] = pd.Series(b, index=df.index)
    if status is not None:
        result[status] = pd.Series(codes, index=df.index)
    return result
