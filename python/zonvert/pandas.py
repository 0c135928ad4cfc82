"""DataFrame helpers: converted columns added to a pandas DataFrame."""

import re

import pandas as pd

import zonvert


def _transformer(source, target, kwargs):
    if isinstance(source, zonvert.Transformer):
        if target is not None or kwargs:
            raise TypeError("give a Transformer alone, or the names of both sides with options")
        return source
    return zonvert.Transformer(source, target, **kwargs)


def output_columns(transformer):
    """The default names of the two added columns: lat_TAG, lon_TAG for a
    geographic target, easting_TAG, northing_TAG for a zone, TAG the
    target's name with every run of other characters than letters and
    digits made one underscore (spcs83:0405 gives spcs83_0405)."""
    tag = re.sub(r"[^0-9A-Za-z]+", "_", transformer.target).strip("_")
    if transformer.target_is_geographic:
        return f"lat_{tag}", f"lon_{tag}"
    return f"easting_{tag}", f"northing_{tag}"


def transform(df, source, target=None, x="easting", y="northing", *, out_x=None, out_y=None,
              status=None, errors="nan", inplace=False, **transformer_options):
    """df with the points of columns x and y transformed from source to
    target added as columns out_x and out_y (defaults: output_columns).

    source, target  names as zonvert.Transformer takes them, with
                    transformer_options (datum, source_unit, ...); or a
                    Transformer as source and no target.
    x, y            the source columns: easting and northing of a zone,
                    latitude and longitude of a geographic system.
    status          name of a column for the status codes, or None.
    errors          "nan" (failed points NaN) or "raise".
    inplace         add the columns to df itself and return it; else a copy.
    """
    t = _transformer(source, target, transformer_options)
    default_x, default_y = output_columns(t)
    out_x = out_x or default_x
    out_y = out_y or default_y
    a, b, codes = t.transform(df[x].to_numpy(dtype="float64"), df[y].to_numpy(dtype="float64"),
                              errors=errors, return_status=True)
    result = df if inplace else df.copy()
    result[out_x] = pd.Series(a, index=df.index)
    result[out_y] = pd.Series(b, index=df.index)
    if status is not None:
        result[status] = pd.Series(codes, index=df.index)
    return result
