"""Shapely geometries transformed by a zonvert Transformer: every
coordinate of every geometry gathered into two arrays, transformed in one
call, and the geometries rebuilt with the results.

A geometry's x is its easting or longitude and y its northing or latitude,
whatever the transformer's axis order: a transformer whose geographic side
takes the latitude first (the default, always_xy=False) gets them in that
order and its results are put back as x, y.  Z values are kept as they are
(a datum step is two-dimensional).  Every kind of geometry is taken: points,
lines, rings, polygons with holes, multi-geometries and collections, 2D and
3D; empty geometries and missing values (None) come back as they are.

A point the transformer cannot convert gets x and y of inf, as GeoPandas'
to_crs gives; the transformer's ConversionWarning tells how many failed and
why.  errors="raise" raises its ConversionError instead.  Coordinates that
are not finite on input (the NaN of an empty point in a multi-point) are
not converted and stay as they are.

With Shapely 2 the coordinates come from shapely.get_coordinates and go
back through shapely.set_coordinates.  Shapely 1.8 has no such calls: a
2D point's x and y are read and a new point made by GEOS calls of their
own, and every other geometry goes through its WKB, whose coordinates are
read and rewritten in place, one pass of numpy over all of them.
"""

import ctypes
import struct

import numpy as np
import shapely
import shapely.geometry

import zonvert

__all__ = ["transform"]

SHAPELY_2 = int(shapely.__version__.split(".")[0]) >= 2

_ERROR_MODES = ("inf", "raise")


def transform(geom, transformer, *, errors="inf"):
    """geom with every coordinate transformed by transformer (a
    zonvert.Transformer), in one call of it.

    geom: one geometry (or None), which gives one geometry back; or a
    sequence or array of them, which gives a numpy array of geometries of
    the same length (None where geom has a missing value).
    errors: "inf" (default): points that fail get inf coordinates, with the
    transformer's warning; "raise": ConversionError."""
    if errors not in _ERROR_MODES:
        raise ValueError(f"errors must be 'inf' or 'raise', not {errors!r}")
    if geom is None or isinstance(geom, shapely.geometry.base.BaseGeometry):
        return transform_array(np.array([geom], dtype=object), transformer, errors)[0]
    if isinstance(geom, (str, bytes)):
        raise TypeError(f"geom must be a geometry or a sequence of them, not {type(geom).__name__}")
    array = np.empty(len(geom), dtype=object)
    array[:] = list(geom)
    return transform_array(array, transformer, errors)


def transform_array(geoms, transformer, errors="inf"):
    """A 1-D object array of geometries (None, NaN and pd.NA missing)
    transformed: a new array (None where geoms has a missing value), geoms
    left as it is."""
    convert = _converter(transformer, errors)
    geometry = shapely.geometry.base.BaseGeometry
    clean = np.empty(len(geoms), dtype=object)
    for i, g in enumerate(geoms):
        if isinstance(g, geometry):
            clean[i] = g
        elif not _missing(g):
            raise TypeError(f"item {i} is a {type(g).__name__}, not a geometry")
    if SHAPELY_2:
        return _transform_shapely2(clean, convert)
    return _transform_shapely18(clean, convert)


def _missing(value):
    """pandas' missing values in a column of geometries: None, NaN, pd.NA
    (never called on a geometry, whose != compares coordinates)."""
    try:
        return value is None or bool(value != value) or type(value).__name__ == "NAType"
    except (TypeError, ValueError):
        return type(value).__name__ == "NAType"


def _converter(transformer, errors):
    """A function of x, y arrays (easting or longitude, northing or latitude)
    to the transformed x, y: one call of transformer on the finite points,
    failed points inf."""
    if not callable(getattr(transformer, "transform", None)):
        raise TypeError(f"transformer must be a zonvert.Transformer, "
                        f"not {type(transformer).__name__}")
    axes = getattr(transformer, "axes", (("x", "y"), ("x", "y")))
    swap_in, swap_out = (side[0] == "lat" for side in axes)
    mode = "raise" if errors == "raise" else "nan"

    def convert(x, y):
        x = np.asarray(x, dtype=np.float64)
        y = np.asarray(y, dtype=np.float64)
        new_x, new_y = x.copy(), y.copy()
        finite = np.isfinite(x) & np.isfinite(y)
        if not finite.any():
            return new_x, new_y
        a, b = (y[finite], x[finite]) if swap_in else (x[finite], y[finite])
        first, second = transformer.transform(a, b, errors=mode)
        first, second = (second, first) if swap_out else (first, second)
        failed = np.isnan(first) | np.isnan(second)
        new_x[finite] = np.where(failed, np.inf, first)
        new_y[finite] = np.where(failed, np.inf, second)
        return new_x, new_y

    return convert


# ---------------------------------------------------------------- Shapely 2

def _transform_shapely2(geoms, convert):
    """With get_coordinates and set_coordinates: 2D and 3D geometries apart
    (so that neither gains nor loses a Z), their x, y in one call."""
    has_z = shapely.has_z(geoms)
    flat = shapely.get_coordinates(geoms[~has_z], include_z=False)
    deep = shapely.get_coordinates(geoms[has_z], include_z=True)
    x, y = convert(np.concatenate([flat[:, 0], deep[:, 0]]),
                   np.concatenate([flat[:, 1], deep[:, 1]]))
    split = len(flat)
    flat = np.column_stack([x[:split], y[:split]])
    deep = np.column_stack([x[split:], y[split:], deep[:, 2]])
    result = np.empty(len(geoms), dtype=object)
    result[~has_z] = shapely.set_coordinates(geoms[~has_z].copy(), flat)
    result[has_z] = shapely.set_coordinates(geoms[has_z].copy(), deep)
    return result


# -------------------------------------------------------------- Shapely 1.8

class _Geos:
    """The GEOS calls of Shapely 1.8 the point path makes, declared here
    with their own prototypes (Shapely's declarations stay as they are).
    None of it when this Shapely lacks what they need: points then take
    Shapely's own constructor and coordinates."""

    def __init__(self):
        from shapely.geos import lgeos
        library, self.handle = lgeos._lgeos, lgeos.geos_handle
        if lgeos.geos_version < (3, 8, 0):
            raise AttributeError("GEOSGeom_createPointFromXY needs GEOS 3.8")
        pointer = ctypes.c_void_p
        get = ctypes.CFUNCTYPE(ctypes.c_int, pointer, pointer, ctypes.POINTER(ctypes.c_double))
        self.get_x = get(("GEOSGeomGetX_r", library))
        self.get_y = get(("GEOSGeomGetY_r", library))
        self.is_empty = ctypes.CFUNCTYPE(ctypes.c_char, pointer, pointer)(
            ("GEOSisEmpty_r", library))
        self.create_point = ctypes.CFUNCTYPE(pointer, pointer, ctypes.c_double, ctypes.c_double)(
            ("GEOSGeom_createPointFromXY_r", library))


def _geos():
    global _GEOS
    if _GEOS is False:
        try:
            _GEOS = _Geos()
        except (AttributeError, ImportError, OSError):
            _GEOS = None
    return _GEOS


_GEOS = False


def _transform_shapely18(geoms, convert):
    from shapely.geometry import LinearRing, Point
    from shapely.geos import WKBReader, WKBWriter, lgeos

    geos = _geos()
    result = np.empty(len(geoms), dtype=object)
    points, others = [], []  # positions in geoms
    for i, g in enumerate(geoms):
        if g is None:
            pass
        elif type(g) is Point and g._ndim == 2 and geos is not None:
            if geos.is_empty(geos.handle, g._geom) == b"\0":
                points.append(i)
            else:
                result[i] = g
        elif g.is_empty:
            result[i] = g
        else:
            others.append(i)

    point_x, point_y = _point_coordinates(geoms, points, geos)
    writer = WKBWriter(lgeos, output_dimension=3, big_endian=False, include_srid=False)
    blob = bytearray()
    bounds = [0]
    for i in others:
        blob += writer.write(geoms[i])
        bounds.append(len(blob))
    offsets = _coordinate_offsets(blob, bounds)
    x, y = convert(np.concatenate([point_x, _gather(blob, offsets)]),
                   np.concatenate([point_y, _gather(blob, offsets + 8)]))

    split = len(points)
    _make_points(result, points, x[:split], y[:split], geos)
    _scatter(blob, offsets, x[split:])
    _scatter(blob, offsets + 8, y[split:])
    reader = WKBReader(lgeos)
    for k, i in enumerate(others):
        result[i] = reader.read(bytes(blob[bounds[k]:bounds[k + 1]]))
        if type(geoms[i]) is LinearRing:  # WKB has no rings: it reads back as a line
            result[i] = LinearRing(result[i].coords)
    return result


def _point_coordinates(geoms, points, geos):
    x, y = np.empty(len(points)), np.empty(len(points))
    if geos is None:
        for k, i in enumerate(points):
            x[k], y[k] = geoms[i].coords[0]
        return x, y
    first, second = ctypes.c_double(), ctypes.c_double()
    first_ref, second_ref = ctypes.byref(first), ctypes.byref(second)
    get_x, get_y, handle = geos.get_x, geos.get_y, geos.handle
    for k, i in enumerate(points):
        pointer = geoms[i]._geom
        if not (get_x(handle, pointer, first_ref) and get_y(handle, pointer, second_ref)):
            raise RuntimeError(f"GEOS could not read the coordinates of point {i}")
        x[k], y[k] = first.value, second.value
    return x, y


def _make_points(result, points, x, y, geos):
    from shapely.geometry import Point
    if geos is None:
        for k, i in enumerate(points):
            result[i] = Point(x[k], y[k])
        return
    # A Point owning the new GEOS point, as Shapely's own factory makes one
    # (its finaliser frees the GEOS geometry).
    new, create, handle = object.__new__, geos.create_point, geos.handle
    for i, a, b in zip(points, x.tolist(), y.tolist()):
        pointer = create(handle, a, b)
        if not pointer:
            raise MemoryError("GEOS could not make a point")
        point = new(Point)  # its attributes set as Shapely's own __setattr__ would
        point.__dict__.update(__geom__=pointer, _ndim=2, _is_empty=False)
        result[i] = point


# WKB geometry types (the low digits of the type code).
_WKB_POINT, _WKB_LINE, _WKB_POLYGON = 1, 2, 3
_WKB_COLLECTIONS = (4, 5, 6, 7)
_WKB_Z, _WKB_M, _WKB_SRID = 0x80000000, 0x40000000, 0x20000000
_UINT32 = struct.Struct("<I")


def _coordinate_offsets(blob, bounds):
    """The byte offsets in blob of the x of every vertex of the WKB
    geometries laid end to end between bounds (y follows 8 bytes on)."""
    starts, counts, strides = [], [], []
    for position in bounds[:-1]:
        _walk(blob, position, starts, counts, strides)
    if not starts:
        return np.empty(0, dtype=np.int64)
    counts = np.asarray(counts, dtype=np.int64)
    first = np.repeat(np.asarray(starts, dtype=np.int64), counts)
    stride = np.repeat(np.asarray(strides, dtype=np.int64), counts)
    run_start = np.repeat(np.cumsum(counts) - counts, counts)
    return first + stride * (np.arange(counts.sum(), dtype=np.int64) - run_start)


def _walk(blob, position, starts, counts, strides):
    """Walks the WKB geometry at position: appends the start, vertex count
    and vertex size in bytes of each run of coordinates; returns the
    position after it."""
    if blob[position] != 1:
        raise ValueError("the WKB writer gave big-endian data")
    code = _UINT32.unpack_from(blob, position + 1)[0]
    position += 5
    if code & _WKB_SRID:
        position += 4
    kind, iso = (code & 0x0FFFFFFF) % 1000, (code & 0x0FFFFFFF) // 1000
    dims = 2 + bool(code & _WKB_Z or iso in (1, 3)) + bool(code & _WKB_M or iso in (2, 3))
    if kind == _WKB_POINT:
        starts.append(position), counts.append(1), strides.append(8 * dims)
        return position + 8 * dims
    if kind == _WKB_LINE:
        return _run(blob, position, dims, starts, counts, strides)
    if kind == _WKB_POLYGON:
        rings = _UINT32.unpack_from(blob, position)[0]
        position += 4
        for _ in range(rings):
            position = _run(blob, position, dims, starts, counts, strides)
        return position
    if kind in _WKB_COLLECTIONS:
        parts = _UINT32.unpack_from(blob, position)[0]
        position += 4
        for _ in range(parts):
            position = _walk(blob, position, starts, counts, strides)
        return position
    raise ValueError(f"WKB geometry type {kind} is not one zonvert transforms")


def _run(blob, position, dims, starts, counts, strides):
    count = _UINT32.unpack_from(blob, position)[0]
    starts.append(position + 4), counts.append(count), strides.append(8 * dims)
    return position + 4 + 8 * dims * count


def _aligned_views(blob):
    """blob as float64 arrays starting at each of its first 8 bytes, so that
    the double at byte offset p is views[p % 8][p // 8]."""
    return [np.frombuffer(blob, dtype="<f8", count=(len(blob) - r) // 8, offset=r)
            if len(blob) > r else np.empty(0) for r in range(8)]


def _gather(blob, offsets):
    values = np.empty(len(offsets))
    residue = offsets % 8
    for r, view in enumerate(_aligned_views(blob)):
        at = residue == r
        if at.any():
            values[at] = view[offsets[at] // 8]
    return values


def _scatter(blob, offsets, values):
    residue = offsets % 8
    for r, view in enumerate(_aligned_views(blob)):
        at = residue == r
        if at.any():
            view[offsets[at] // 8] = values[at]
