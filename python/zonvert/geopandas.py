"""GeoPandas' to_crs by zonvert: importing this module gives every
GeoSeries and GeoDataFrame an accessor .zonvert whose to_crs takes the
arguments GeoPandas' to_crs takes and gives what it gives.

    import zonvert.geopandas
    utm = gdf.zonvert.to_crs(32633)          # in place of gdf.to_crs(32633)

The result is of the same type, with the same index, name or attributes
(other columns, other geometry columns as they are) and its crs set to the
target as pyproj reads it (pyproj.CRS.from_user_input: an int, "EPSG:n", a
pyproj CRS, ...).  Every coordinate of the geometry column is transformed in
one call of zonvert.Transformer.from_crs(frame's crs, target,
always_xy=True), x easting or longitude and y northing or latitude as
GeoPandas keeps them (south- and west-orientated grids in their own order,
as pyproj has them); zonvert.shapely.transform says how geometries are taken
apart and rebuilt, and that points that fail get inf coordinates, as
GeoPandas gives them (errors="raise": ConversionError).

Z: where both systems carry a third coordinate (EPSG:4979 to
EPSG:32633+5773, a compound or geocentric system) the Z of 3D geometries is
converted with their x and y (ellipsoidal to EGM96 height, say), and 2D
geometries convert at height 0 and stay 2D, as GeoPandas' to_crs with
pyproj gives; a point whose height cannot be given (outside the geoid
grid) fails as a whole.  Otherwise Z stays as it is.
"""

import geopandas
import numpy as np
import pyproj
from geopandas import GeoDataFrame, GeoSeries
from geopandas.array import GeometryArray, from_shapely

import zonvert
from zonvert import shapely as _shapely

__all__ = ["GeoSeriesAccessor", "GeoDataFrameAccessor", "target_crs"]


def target_crs(crs=None, epsg=None):
    """The target as GeoPandas' to_crs reads it: crs through
    pyproj.CRS.from_user_input, else the EPSG code epsg."""
    if crs is not None:
        return pyproj.CRS.from_user_input(crs)
    if epsg is not None:
        return pyproj.CRS.from_epsg(epsg)
    raise ValueError("Must pass either crs or epsg.")


def _geometries(values):
    """The Shapely geometries of a GeometryArray as an object array."""
    if getattr(geopandas.options, "use_pygeos", False):
        return np.asarray(values, dtype=object)  # pygeos geometries made Shapely ones
    data = getattr(values, "_data", None)  # GeoPandas 1.0 keeps them there
    return values.data if data is None else data


def _to_crs(series, crs, epsg, errors):
    if series.crs is None:
        raise ValueError("Cannot transform naive geometries: the GeoSeries has no crs "
                         "(set one with set_crs first).")
    if errors not in _shapely._ERROR_MODES:
        raise ValueError(f"errors must be 'inf' or 'raise', not {errors!r}")
    target = target_crs(crs, epsg)
    if series.crs.is_exact_same(target):
        return series.copy()
    # pyproj's axis conventions, as to_crs has them: x easting or longitude
    # (south- and west-orientated grids in their own order).
    transformer = zonvert.Transformer.from_crs(series.crs, target, always_xy=True)
    new = _shapely.transform_array(_geometries(series.values), transformer, errors)
    if getattr(geopandas.options, "use_pygeos", False):
        values = from_shapely(new, crs=target)
    else:
        values = GeometryArray(new, crs=target)  # from_shapely would check each one again
    return GeoSeries(values, index=series.index, name=series.name)


class GeoSeriesAccessor:
    """gs.zonvert of a GeoSeries."""

    def __init__(self, series):
        self._series = series

    def to_crs(self, crs=None, epsg=None, *, errors="inf"):
        """A new GeoSeries, its geometries transformed to crs (or the EPSG
        code epsg), as GeoSeries.to_crs gives; see the module's doc."""
        return _to_crs(self._series, crs, epsg, errors)


class GeoDataFrameAccessor:
    """gdf.zonvert of a GeoDataFrame."""

    def __init__(self, frame):
        self._frame = frame

    def to_crs(self, crs=None, epsg=None, inplace=False, *, errors="inf"):
        """The frame with its active geometry column transformed to crs (or
        the EPSG code epsg), as GeoDataFrame.to_crs gives: a copy, or the
        frame itself changed with inplace=True (which returns None)."""
        frame = self._frame
        geometry = _to_crs(frame.geometry, crs, epsg, errors)
        if not inplace:
            frame = frame.copy()
        frame.geometry = geometry
        return None if inplace else frame


class _Accessor:
    """The class attribute .zonvert: the accessor of the object it is read
    on (the accessor class when read on the class)."""

    def __init__(self, accessor):
        self._accessor = accessor

    def __get__(self, obj, owner=None):
        return self._accessor if obj is None else self._accessor(obj)


# Only GeoSeries and GeoDataFrame (and their subclasses) get the accessor,
# not every pandas Series and DataFrame.
GeoSeries.zonvert = _Accessor(GeoSeriesAccessor)
GeoDataFrame.zonvert = _Accessor(GeoDataFrameAccessor)
