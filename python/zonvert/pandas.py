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
    tag = _tag(transformer)
    return tuple(f"{axis}_{tag}" for axis in transformer.axes[1])


def _tag(transformer):
    return re.sub(r"[^0-9A-Za-z]+", "_", transformer.target).strip("_")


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


def transform(df, source, target=None, x=None, y=None, *, lat=None, lon=None, out_x=None,
              out_y=None, out_lat=None, out_lon=None, status=None, errors="nan", inplace=False,
              z=None, out_z=None, **transformer_options):
    """df with the points of its coordinate columns transformed from
    source to target added as two columns (default names: output_columns).

    source, target  names as zonvert.Transformer takes them, with
                    transformer_options (datum, source_unit, ...); or a
                    Transformer as source and no target.
    x, y            the source columns by what they hold, whatever the
                    transformer's axis order: x the easting (a zone) or
                    the longitude (a geographic system), y the northing
                    or the latitude.  Defaults: "easting", "northing" for
                    a zone; "lon", "lat" for a geographic system.
    lat, lon        the latitude and longitude columns of a geographic
                    source by name (in place of y and x).
    out_x, out_y    the names of the added columns likewise: easting and
    out_lat, out_lon  northing of a zone, longitude (out_x or out_lon) and
                    latitude (out_y or out_lat) of a geographic target.
    z               the column of the third coordinate (heights), or None.
                    Where both sides carry one (geographic 3D, geocentric
                    or compound systems: EPSG:4979 to EPSG:32633+5773)
                    it is converted with the points, and a point whose
                    height cannot be given (outside the geoid grid) fails
                    as a whole; where a side is 2D it passes as given.
                    Without z such a transformer converts at height 0.
    out_z           the name of the added height column (default
                    height_TAG, TAG as for output_columns).
    status          name of a column for the status codes, or None.
    errors          "nan" (failed points missing; without a status column
                    a ConversionWarning gives their count and likely
                    cause) or "raise": a ConversionError naming the failing
                    rows by their labels in df.index (index, indices).
    inplace         add the columns to df itself and return it; else a copy.

    Earlier versions took x and y as the transformer's first and second
    coordinate: latitude and longitude for a geographic source.  A column
    named as a latitude given as x= (or as a longitude given as y=) is
    refused with ValueError, so that such a call fails instead of
    converting swapped points."""
    return _transform(df, source, target, x, y, lat=lat, lon=lon, out_x=out_x, out_y=out_y,
                      out_lat=out_lat, out_lon=out_lon, status=status, errors=errors,
                      inplace=inplace, z=z, out_z=out_z, **transformer_options)


# Words of a column name that say it holds a latitude or a longitude.
_LATITUDE_WORDS = {"lat", "latitude"}
_LONGITUDE_WORDS = {"lon", "long", "lng", "longitude"}


def _holds(name, words):
    """Whether a column name reads as one of words ("Latitude (deg)",
    "gps_lat", "LAT83" do for latitude)."""
    if not isinstance(name, str):
        return False
    tokens = re.findall(r"[a-z]+", name.lower())
    return any(t in words for t in tokens)


def _by_meaning(geographic, x, y, lat, lon, what, defaults):
    """The two columns of one side by what they hold: (easting, northing)
    of a zone, (lon, lat) of a geographic system; x, y and lat, lon as the
    caller named them (what: "" for the source, "out_" for the target)."""
    if not geographic:
        if lat is not None or lon is not None:
            side = "source" if not what else "target"
            raise TypeError(f"the {side} is a grid: name its columns {what}x= (easting) and "
                            f"{what}y= (northing), not {what}lat=/{what}lon=")
        return _first(x, defaults[0]), _first(y, defaults[1])
    for given, named, letter, axis in ((x, lon, "x", "lon"), (y, lat, "y", "lat")):
        if given is not None and named is not None:
            raise TypeError(f"{what}{letter}= and {what}{axis}= both name the "
                            f"{'longitude' if axis == 'lon' else 'latitude'} column "
                            f"({given!r}, {named!r}): give one")
    for given, words, letter, axis, named in ((x, _LATITUDE_WORDS, "x", "longitude", "latitude"),
                                              (y, _LONGITUDE_WORDS, "y", "latitude", "longitude")):
        if _holds(given, words):
            raise ValueError(
                f"{what}{letter}= takes the {axis} of a geographic side (x the longitude, y the "
                f"latitude; earlier versions took the latitude as x), but {given!r} names a "
                f"{named}: name the columns {what}lat= and {what}lon= (or swap x= and y=)")
    return _first(lon, x, defaults[0]), _first(lat, y, defaults[1])


def _first(*names):
    """The first name that is not None (a column may be named 0)."""
    return next(n for n in names if n is not None)


def _transform(df, source, target=None, x=None, y=None, *, lat=None, lon=None, out_x=None,
               out_y=None, out_lat=None, out_lon=None, status=None, errors="nan",
               inplace=False, z=None, out_z=None, partition=None, **transformer_options):
    """transform, with the number of the Dask partition df is, if any."""
    zonvert._check_errors(errors)
    t = _transformer(source, target, transformer_options)
    source_axes, target_axes = t.axes
    # The columns by meaning (easting or lon, northing or lat), then in
    # the transformer's axis order.
    ins = _by_meaning(t.source_is_geographic, x, y, lat, lon, "",
                      ("lon", "lat") if t.source_is_geographic else ("easting", "northing"))
    defaults = dict(zip(target_axes, output_columns(t)))
    meaning = ("lon", "lat") if t.target_is_geographic else ("easting", "northing")
    outs = _by_meaning(t.target_is_geographic, out_x, out_y, out_lat, out_lon, "out_",
                       tuple(defaults[m] for m in meaning))
    ins, outs = dict(zip(_MEANINGS, ins)), dict(zip(_MEANINGS, outs))
    first_name, second_name = (ins[_MEANING[a]] for a in source_axes)
    first, second = _coordinates(df[first_name], first_name), _coordinates(df[second_name],
                                                                           second_name)
    if z is None:
        if out_z is not None:
            raise TypeError("out_z= names the converted heights: give their column as z=")
        a, b, codes = t.transform(first, second, return_status=True)
        values, inputs = (a, b), (first_name, second_name)
    else:
        # The heights in the same call as the points: each row's own.
        a, b, c, codes = t.transform(first, second, _coordinates(df[z], z), return_status=True)
        c = np.where(codes == zonvert.OK, c, np.nan)  # a failed point's height too
        values, inputs = (a, b, c), (first_name, second_name, z)
    if errors == "raise" and (codes != zonvert.OK).any():
        raise zonvert._conversion_error(codes, where=lambda failing: df.index[failing[0]],
                                        partition=partition, noun="row")
    if status is None and errors == "nan":
        _tell_failures(t, first, second, codes)
    if any(_is_nullable(df[name].dtype) for name in inputs):
        failed = codes != zonvert.OK
        values = tuple(pd.arrays.FloatingArray(v, failed) for v in values)
    names = [outs[_MEANING[axis]] for axis in target_axes]
    if z is not None:
        names.append(out_z if out_z is not None else f"height_{_tag(t)}")
    result = df if inplace else df.copy()
    for name, column in zip(names, values):
        result[name] = pd.Series(column, index=df.index)
    if status is not None:
        result[status] = pd.Series(codes, index=df.index)
    return result


# An axis name of Transformer.axes, and the two meanings of a side's
# columns: the first easting or longitude (x), the second northing or
# latitude (y).
_MEANING = {"easting": "x", "lon": "x", "northing": "y", "lat": "y"}
_MEANINGS = ("x", "y")


def _tell_failures(t, first, second, codes):
    """The ConversionWarning of failed rows, with the frame's parameter
    names in the hint on swapped coordinates."""
    a, b = (second, first) if t._core.swap_in else (first, second)
    trial = zonvert._SwapTrial(t._handle.transform_checked, (), a, b, (), "checked", None)
    hint = ("lat= and y= take the latitude column, lon= and x= the longitude"
            if t.source_is_geographic else None)
    zonvert._tell_failures(codes, a, b, trial, None, hint=hint)
