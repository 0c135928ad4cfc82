"""Shapely geometries transformed by a zonvert Transformer: every
coordinate of every geometry gathered into two arrays, transformed in one
call, and the geometries rebuilt with the results.

A geometry's x is its easting or longitude and y its northing or latitude,
whatever the transformer's axis order: a transformer whose geographic side
takes the latitude first (the default, always_xy=False) gets them in that
order and its results are put back as x, y.  Every kind of geometry is
taken: points, lines, rings, polygons with holes, multi-geometries and
collections, 2D and 3D; empty geometries and missing values (None) come
back as they are.

Z values: a transformer of dimension 2 keeps them as they are.  One of
dimension 3 (a geographic 3D, geocentric or compound side: EPSG:4979 to
EPSG:32633+5773, say) converts the Z of every 3D geometry with its x and y
in the same call (ellipsoidal height to EGM96 height, ...), and converts
the 2D geometries at height 0, which stay 2D, as GeoPandas with pyproj
does.

A point the transformer cannot convert gets x and y of inf, as GeoPandas'
to_crs gives, and Z of inf where its Z is converted (a height outside the
geoid grid fails the point, never keeps its input Z); the transformer's
ConversionWarning tells how many failed and why.  errors="raise" raises
its ConversionError instead.  Coordinates that are not finite on input
(the NaN of an empty point in a multi-point) are not converted and stay as
they are.

With Shapely 2 the coordinates come from shapely.get_coordinates and go
back through shapely.set_coordinates.  Shapely 1.8 has no such calls:
GEOS calls of this module's own read a 2D point's x and y and make the new
point, and copy the coordinate sequences of lines, rings and polygons out
and the new ones in (GEOS 3.10 or later); multi-geometries and collections
go through their WKB, whose coordinates are read and rewritten in place,
one pass of numpy over all of them.  Where those calls cannot be made,
Shapely's own constructors and WKB do the same, slower.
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
    zonvert.Transformer, or one of Transformer.from_crs with pyproj's axis
    order), in one call of it.

    geom: one geometry (or None), which gives one geometry back; or a
    sequence or array of them, which gives a numpy array of geometries of
    the same length (None where geom has a missing value).
    errors: "inf" (default): points that fail get inf coordinates, with the
    transformer's warning; "raise": ConversionError."""
    if geom is None or isinstance(geom, shapely.geometry.base.BaseGeometry):
        return transform_array(_objects([geom]), transformer, errors)[0]
    if isinstance(geom, (str, bytes)):
        raise TypeError(f"geom must be a geometry or a sequence of them, not {type(geom).__name__}")
    return transform_array(_objects(geom), transformer, errors)


def _objects(items):
    """items as a 1-D object array, set one by one: numpy given a list of
    Shapely 1.8 geometries reads their coordinates (and can crash on some)."""
    array = np.empty(len(items), dtype=object)
    for k, item in enumerate(items):
        array[k] = item
    return array


def transform_array(geoms, transformer, errors="inf"):
    """A 1-D object array of geometries (None, NaN and pd.NA missing)
    transformed: a new array (None where geoms has a missing value), geoms
    left as it is."""
    if errors not in _ERROR_MODES:
        raise ValueError(f"errors must be 'inf' or 'raise', not {errors!r}")
    convert = _converter(transformer, errors)
    heights = _dimension(transformer) == 3
    geometry = shapely.geometry.base.BaseGeometry
    clean = np.empty(len(geoms), dtype=object)
    for i, g in enumerate(geoms):
        if isinstance(g, geometry):
            clean[i] = g
        elif not _missing(g):
            raise TypeError(f"item {i} is a {type(g).__name__}, not a geometry")
    if SHAPELY_2:
        return _transform_shapely2(clean, convert, heights)
    return _transform_shapely18(clean, convert, heights)


def _missing(value):
    """pandas' missing values in a column of geometries: None, NaN, pd.NA
    (never called on a geometry, whose != compares coordinates)."""
    try:
        return value is None or bool(value != value) or type(value).__name__ == "NAType"
    except (TypeError, ValueError):
        return type(value).__name__ == "NAType"


def _dimension(transformer):
    """3 when transformer converts a third coordinate (zonvert.Transformer
    and CRSTransformer of dimension 3), else 2."""
    if isinstance(transformer, zonvert.CRSTransformer):
        transformer = transformer.transformer
    return getattr(transformer, "dimension", 2)


def _converter(transformer, errors):
    """A function of x, y arrays (easting or longitude, northing or latitude)
    to the transformed x, y: one call of transformer on the finite points,
    failed points inf.  With a third array z (the heights, given where the
    transformer's dimension is 3) it gives x, y, z from the same call, z inf
    where the point failed, its height too (outside the geoid grid)."""
    if not callable(getattr(transformer, "transform", None)):
        raise TypeError(f"transformer must be a zonvert.Transformer, "
                        f"not {type(transformer).__name__}")
    if isinstance(transformer, zonvert.CRSTransformer):
        # pyproj's conventions: each side in its axis order (x first with
        # always_xy=True), failed points inf (heights too), errcheck=True
        # raises.
        def convert_crs(x, y, z=None):
            x = np.asarray(x, dtype=np.float64)
            y = np.asarray(y, dtype=np.float64)
            new_x, new_y = x.copy(), y.copy()
            finite = np.isfinite(x) & np.isfinite(y)
            if z is None:
                if finite.any():
                    new_x[finite], new_y[finite] = transformer.transform(
                        x[finite], y[finite], errcheck=errors == "raise")
                return new_x, new_y
            new_z = np.array(z, dtype=np.float64)
            if finite.any():
                new_x[finite], new_y[finite], new_z[finite] = transformer.transform(
                    x[finite], y[finite], new_z[finite], errcheck=errors == "raise")
            return new_x, new_y, new_z

        return convert_crs
    axes = getattr(transformer, "axes", (("x", "y"), ("x", "y")))
    swap_in, swap_out = (side[0] == "lat" for side in axes)
    mode = "raise" if errors == "raise" else "nan"

    def convert(x, y, z=None):
        x = np.asarray(x, dtype=np.float64)
        y = np.asarray(y, dtype=np.float64)
        new_x, new_y = x.copy(), y.copy()
        new_z = None if z is None else np.array(z, dtype=np.float64)
        finite = np.isfinite(x) & np.isfinite(y)
        if not finite.any():
            return (new_x, new_y) if z is None else (new_x, new_y, new_z)
        a, b = (y[finite], x[finite]) if swap_in else (x[finite], y[finite])
        if z is None:
            first, second = transformer.transform(a, b, errors=mode)
        else:
            first, second, third = transformer.transform(a, b, new_z[finite], errors=mode)
        first, second = (second, first) if swap_out else (first, second)
        failed = np.isnan(first) | np.isnan(second)
        new_x[finite] = np.where(failed, np.inf, first)
        new_y[finite] = np.where(failed, np.inf, second)
        if z is None:
            return new_x, new_y
        new_z[finite] = np.where(failed, np.inf, third)
        return new_x, new_y, new_z

    return convert


# ---------------------------------------------------------------- Shapely 2

def _transform_shapely2(geoms, convert, heights=False):
    """With get_coordinates and set_coordinates: 2D and 3D geometries apart
    (so that neither gains nor loses a Z), their x, y in one call; with
    heights, the Z of the 3D ones in the same call and the 2D ones at
    height 0."""
    has_z = shapely.has_z(geoms)
    flat = shapely.get_coordinates(geoms[~has_z], include_z=False)
    deep = shapely.get_coordinates(geoms[has_z], include_z=True)
    x, y = np.concatenate([flat[:, 0], deep[:, 0]]), np.concatenate([flat[:, 1], deep[:, 1]])
    split = len(flat)
    if heights:
        x, y, z = convert(x, y, np.concatenate([np.zeros(split), deep[:, 2]]))
        z = z[split:]
    else:
        x, y = convert(x, y)
        z = deep[:, 2]
    flat = np.column_stack([x[:split], y[:split]])
    deep = np.column_stack([x[split:], y[split:], z])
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
        from shapely.geos import geos_version, lgeos
        library, self.handle = lgeos._lgeos, lgeos.geos_handle
        if geos_version < (3, 8, 0):
            raise AttributeError("GEOSGeom_createPointFromXY needs GEOS 3.8")
        pointer = ctypes.c_void_p
        get = ctypes.CFUNCTYPE(ctypes.c_int, pointer, pointer, ctypes.POINTER(ctypes.c_double))
        self.get_x = get(("GEOSGeomGetX_r", library))
        self.get_y = get(("GEOSGeomGetY_r", library))
        self.is_empty = ctypes.CFUNCTYPE(ctypes.c_char, pointer, pointer)(
            ("GEOSisEmpty_r", library))
        self.has_z = ctypes.CFUNCTYPE(ctypes.c_char, pointer, pointer)(("GEOSHasZ_r", library))
        self.create_point = ctypes.CFUNCTYPE(pointer, pointer, ctypes.c_double, ctypes.c_double)(
            ("GEOSGeom_createPointFromXY_r", library))
        size = ctypes.c_size_t
        self.writer_create = ctypes.CFUNCTYPE(pointer, pointer)(("GEOSWKBWriter_create_r", library))
        self.writer_destroy = ctypes.CFUNCTYPE(None, pointer, pointer)(
            ("GEOSWKBWriter_destroy_r", library))
        self.writer_set = {name: ctypes.CFUNCTYPE(None, pointer, pointer, ctypes.c_int)(
            (f"GEOSWKBWriter_set{name}_r", library)) for name in ("OutputDimension", "ByteOrder")}
        self.write = ctypes.CFUNCTYPE(pointer, pointer, pointer, pointer, ctypes.POINTER(size))(
            ("GEOSWKBWriter_write_r", library))
        self.free = ctypes.CFUNCTYPE(None, pointer, pointer)(("GEOSFree_r", library))
        self.reader_create = ctypes.CFUNCTYPE(pointer, pointer)(("GEOSWKBReader_create_r", library))
        self.reader_destroy = ctypes.CFUNCTYPE(None, pointer, pointer)(
            ("GEOSWKBReader_destroy_r", library))
        self.read = ctypes.CFUNCTYPE(pointer, pointer, pointer, pointer, size)(
            ("GEOSWKBReader_read_r", library))
        if geos_version < (3, 10, 0):
            self.rings = None  # no copyToBuffer: lines and polygons go through WKB
            return
        uint, integer = ctypes.c_uint, ctypes.c_int
        self.rings = True
        self.exterior = ctypes.CFUNCTYPE(pointer, pointer, pointer)(
            ("GEOSGetExteriorRing_r", library))
        self.interior_count = ctypes.CFUNCTYPE(integer, pointer, pointer)(
            ("GEOSGetNumInteriorRings_r", library))
        self.interior = ctypes.CFUNCTYPE(pointer, pointer, pointer, integer)(
            ("GEOSGetInteriorRingN_r", library))
        self.sequence = ctypes.CFUNCTYPE(pointer, pointer, pointer)(
            ("GEOSGeom_getCoordSeq_r", library))
        self.sequence_size = ctypes.CFUNCTYPE(integer, pointer, pointer, ctypes.POINTER(uint))(
            ("GEOSCoordSeq_getSize_r", library))
        self.copy_out = ctypes.CFUNCTYPE(integer, pointer, pointer, pointer, integer, integer)(
            ("GEOSCoordSeq_copyToBuffer_r", library))
        self.copy_in = ctypes.CFUNCTYPE(pointer, pointer, pointer, uint, integer, integer)(
            ("GEOSCoordSeq_copyFromBuffer_r", library))
        self.create_ring = ctypes.CFUNCTYPE(pointer, pointer, pointer)(
            ("GEOSGeom_createLinearRing_r", library))
        self.create_line = ctypes.CFUNCTYPE(pointer, pointer, pointer)(
            ("GEOSGeom_createLineString_r", library))
        self.create_polygon = ctypes.CFUNCTYPE(pointer, pointer, pointer, pointer, uint)(
            ("GEOSGeom_createPolygon_r", library))

    def ring_coordinates(self, geoms, positions):
        """The coordinates of the lines, rings and polygons of geoms at
        positions: one float64 array of every ring's (x, y[, z]) end to end,
        and per ring its start in it (in doubles), vertex count and
        dimension (2 or 3); per geometry its number of rings."""
        handle, size = self.handle, ctypes.c_uint()
        size_ref = ctypes.byref(size)
        sequences, counts, dims, ring_counts = [], [], [], []
        for i in positions:
            g = geoms[i]
            pointer = g._geom
            dim = 3 if self.has_z(handle, pointer) == b"\1" else 2
            if type(g) is shapely.geometry.Polygon:
                rings = [self.exterior(handle, pointer)]
                rings += [self.interior(handle, pointer, k)
                          for k in range(self.interior_count(handle, pointer))]
            else:
                rings = [pointer]
            for ring in rings:
                sequence = self.sequence(handle, ring) if ring else None
                if not sequence or not self.sequence_size(handle, sequence, size_ref):
                    raise RuntimeError(f"GEOS could not read the coordinates of geometry {i}")
                sequences.append(sequence), counts.append(size.value), dims.append(dim)
            ring_counts.append(len(rings))
        counts = np.asarray(counts, dtype=np.int64)
        dims = np.asarray(dims, dtype=np.int64)
        starts = np.cumsum(counts * dims) - counts * dims
        buffer = np.empty(int((counts * dims).sum()))
        base = buffer.ctypes.data
        for sequence, start, dim in zip(sequences, starts.tolist(), dims.tolist()):
            if not self.copy_out(handle, sequence, base + 8 * start, dim == 3, 0):
                raise RuntimeError("GEOS could not copy coordinates")
        return buffer, starts, counts, dims, ring_counts

    def from_rings(self, buffer, starts, counts, dims, ring_counts, geoms, positions, result):
        """New lines, rings and polygons from the coordinates ring_coordinates
        gave (changed), into result at positions, of the classes of geoms."""
        handle, base = self.handle, buffer.ctypes.data
        new, ring = object.__new__, 0
        starts, counts, dims = starts.tolist(), counts.tolist(), dims.tolist()
        for i, count in zip(positions, ring_counts):
            kind = type(geoms[i])
            made = []
            for r in range(ring, ring + count):
                sequence = self.copy_in(handle, base + 8 * starts[r], counts[r], dims[r] == 3, 0)
                line = sequence and (self.create_line if kind is shapely.geometry.LineString
                                     else self.create_ring)(handle, sequence)
                if not line:
                    raise RuntimeError(f"GEOS could not make geometry {i} anew")
                made.append(line)
            if kind is shapely.geometry.Polygon:
                holes = (ctypes.c_void_p * (count - 1))(*made[1:])
                pointer = self.create_polygon(handle, made[0], holes, count - 1)
                if not pointer:
                    raise RuntimeError(f"GEOS could not make polygon {i} anew")
            else:
                pointer = made[0]
            geometry = new(kind)  # attributes as Shapely's own factory sets them
            geometry.__dict__.update(__geom__=pointer, _ndim=dims[ring], _is_empty=False)
            result[i] = geometry
            ring += count

    def to_wkb(self, geoms, positions):
        """The little-endian WKB of geoms at positions (Z kept), end to end:
        the bytes and the bounds of each."""
        writer = self.writer_create(self.handle)
        if not writer:
            raise MemoryError("GEOS could not make a WKB writer")
        blob, bounds = bytearray(), [0]
        size = ctypes.c_size_t()
        size_ref = ctypes.byref(size)
        try:
            self.writer_set["OutputDimension"](self.handle, writer, 3)
            self.writer_set["ByteOrder"](self.handle, writer, _GEOS_LITTLE_ENDIAN)
            for i in positions:
                data = self.write(self.handle, writer, geoms[i]._geom, size_ref)
                if not data:
                    raise RuntimeError(f"GEOS could not write geometry {i} as WKB")
                blob += ctypes.string_at(data, size.value)
                self.free(self.handle, data)
                bounds.append(len(blob))
        finally:
            self.writer_destroy(self.handle, writer)
        return blob, bounds

    def from_wkb(self, blob, bounds, geoms, positions, result):
        """The geometries of the WKB in blob into result at positions, each
        of the class and dimension of the one in geoms it replaces."""
        from shapely.geometry import LinearRing
        reader = self.reader_create(self.handle)
        if not reader:
            raise MemoryError("GEOS could not make a WKB reader")
        view = (ctypes.c_char * len(blob)).from_buffer(blob) if blob else None
        start = ctypes.addressof(view) if blob else 0
        new = object.__new__
        try:
            for k, i in enumerate(positions):
                pointer = self.read(self.handle, reader, start + bounds[k],
                                    bounds[k + 1] - bounds[k])
                if not pointer:
                    raise RuntimeError(f"GEOS could not read back geometry {i}")
                kind = type(geoms[i])
                geometry = new(kind if kind is not LinearRing else shapely.geometry.LineString)
                # Its attributes set as Shapely's own factory sets them (its
                # finaliser frees the GEOS geometry).
                dimensions = geoms[i]._ndim or (3 if self.has_z(self.handle, pointer) == b"\1"
                                                 else 2)
                geometry.__dict__.update(__geom__=pointer, _ndim=dimensions, _is_empty=False)
                # WKB has no rings: a ring reads back as a line.
                result[i] = geometry if kind is not LinearRing else LinearRing(geometry.coords)
        finally:
            self.reader_destroy(self.handle, reader)


# GEOS's byte order code for little-endian WKB (GEOS_WKB_NDR).
_GEOS_LITTLE_ENDIAN = 1


def _geos():
    global _GEOS
    if _GEOS is False:
        try:
            _GEOS = _Geos()
        except (AttributeError, ImportError, OSError):
            _GEOS = None
    return _GEOS


_GEOS = False


def _transform_shapely18(geoms, convert, heights=False):
    """Points, lines and polygons by GEOS calls, the rest through WKB, all
    their x, y in one call; with heights, the Z of 3D geometries in the
    same call and the 2D ones at height 0."""
    from shapely.geometry import Point

    geos = _geos()
    result = np.empty(len(geoms), dtype=object)
    points, lines, others = [], [], []  # positions in geoms
    rings_too = geos is not None and geos.rings is not None
    for i, g in enumerate(geoms):
        if g is None:
            continue
        if geos is None:
            empty = g.is_empty
        else:
            empty = geos.is_empty(geos.handle, g._geom) != b"\0"
        if empty:
            result[i] = g
        elif type(g) is Point and g._ndim == 2 and geos is not None:
            points.append(i)
        elif type(g) in _LINES_AND_POLYGONS and rings_too:
            lines.append(i)
        else:
            others.append(i)

    point_x, point_y = _point_coordinates(geoms, points, geos)
    if lines:
        buffer, starts, counts, dims, ring_counts = geos.ring_coordinates(geoms, lines)
        vertex = _vertex_starts(starts, counts, dims)
        ring_deep = np.repeat(dims, counts) == 3  # the vertices with a Z after x, y
    else:
        buffer, vertex = np.empty(0), np.empty(0, dtype=np.int64)
        ring_deep = np.empty(0, dtype=bool)
    blob, bounds = (geos or _Fallback).to_wkb(geoms, others)
    deep = []
    offsets = _coordinate_offsets(blob, bounds, deep)
    deep = np.asarray(deep, dtype=bool)
    blob_x, blob_y = _gather(blob, offsets)
    x = np.concatenate([point_x, buffer[vertex], blob_x])
    y = np.concatenate([point_y, buffer[vertex + 1], blob_y])
    if heights:
        # The 2D points at height 0; 3D ones with their Z, in the same call.
        ring_z = np.zeros(len(vertex))
        ring_z[ring_deep] = buffer[vertex[ring_deep] + 2]
        blob_z = np.zeros(len(offsets))
        blob_z[deep] = _gather_one(blob, offsets[deep] + 16)
        x, y, z = convert(x, y, np.concatenate([np.zeros(len(points)), ring_z, blob_z]))
    else:
        x, y = convert(x, y)

    first, second = len(points), len(points) + len(vertex)
    _make_points(result, points, x[:first], y[:first], geos)
    if lines:
        buffer[vertex], buffer[vertex + 1] = x[first:second], y[first:second]
        if heights:
            buffer[vertex[ring_deep] + 2] = z[first:second][ring_deep]
        geos.from_rings(buffer, starts, counts, dims, ring_counts, geoms, lines, result)
    _scatter(blob, offsets, x[second:], y[second:])
    if heights:
        _scatter_one(blob, offsets[deep] + 16, z[second:][deep])
    (geos or _Fallback).from_wkb(blob, bounds, geoms, others, result)
    return result


_LINES_AND_POLYGONS = (shapely.geometry.LineString, shapely.geometry.LinearRing,
                       shapely.geometry.Polygon)


def _vertex_starts(starts, counts, strides):
    """The index of the first value of every vertex of runs of counts
    vertices of strides values each, beginning at starts."""
    if not len(counts):
        return np.empty(0, dtype=np.int64)
    first = np.repeat(starts, counts)
    stride = np.repeat(strides, counts)
    run_start = np.repeat(np.cumsum(counts) - counts, counts)
    return first + stride * (np.arange(counts.sum(), dtype=np.int64) - run_start)


class _Fallback:
    """WKB through Shapely's own writer and reader."""

    @staticmethod
    def to_wkb(geoms, positions):
        from shapely.geos import WKBWriter, lgeos
        writer = WKBWriter(lgeos, output_dimension=3, big_endian=False, include_srid=False)
        blob, bounds = bytearray(), [0]
        for i in positions:
            blob += writer.write(geoms[i])
            bounds.append(len(blob))
        return blob, bounds

    @staticmethod
    def from_wkb(blob, bounds, geoms, positions, result):
        from shapely.geometry import LinearRing
        from shapely.geos import WKBReader, lgeos
        reader = WKBReader(lgeos)
        for k, i in enumerate(positions):
            result[i] = reader.read(bytes(blob[bounds[k]:bounds[k + 1]]))
            if type(geoms[i]) is LinearRing:  # WKB has no rings: it reads back as a line
                result[i] = LinearRing(result[i].coords)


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


def _coordinate_offsets(blob, bounds, deep=None):
    """The byte offsets in blob of the x of every vertex of the WKB
    geometries laid end to end between bounds (y follows 8 bytes on).
    deep, a list, gets one bool per vertex: whether a Z follows its y (8
    bytes on; an M is no Z)."""
    starts, counts, strides, depths = [], [], [], []
    for position in bounds[:-1]:
        _walk(blob, position, starts, counts, strides, depths)
    if deep is not None:
        deep[:] = np.repeat(np.asarray(depths, dtype=bool), np.asarray(counts, dtype=np.int64))
    if not starts:
        return np.empty(0, dtype=np.int64)
    return _vertex_starts(np.asarray(starts, dtype=np.int64), np.asarray(counts, dtype=np.int64),
                          np.asarray(strides, dtype=np.int64))


def _walk(blob, position, starts, counts, strides, depths):
    """Walks the WKB geometry at position: appends the start, vertex count,
    vertex size in bytes and whether a Z follows y, of each run of
    coordinates; returns the position after it."""
    if blob[position] != 1:
        raise ValueError("the WKB writer gave big-endian data")
    code = _UINT32.unpack_from(blob, position + 1)[0]
    position += 5
    if code & _WKB_SRID:
        position += 4
    kind, iso = (code & 0x0FFFFFFF) % 1000, (code & 0x0FFFFFFF) // 1000
    has_z = bool(code & _WKB_Z or iso in (1, 3))
    dims = 2 + has_z + bool(code & _WKB_M or iso in (2, 3))
    if kind == _WKB_POINT:
        starts.append(position), counts.append(1), strides.append(8 * dims)
        depths.append(has_z)
        return position + 8 * dims
    if kind == _WKB_LINE:
        return _run(blob, position, dims, has_z, starts, counts, strides, depths)
    if kind == _WKB_POLYGON:
        rings = _UINT32.unpack_from(blob, position)[0]
        position += 4
        for _ in range(rings):
            position = _run(blob, position, dims, has_z, starts, counts, strides, depths)
        return position
    if kind in _WKB_COLLECTIONS:
        parts = _UINT32.unpack_from(blob, position)[0]
        position += 4
        for _ in range(parts):
            position = _walk(blob, position, starts, counts, strides, depths)
        return position
    raise ValueError(f"WKB geometry type {kind} is not one zonvert transforms")


def _run(blob, position, dims, has_z, starts, counts, strides, depths):
    count = _UINT32.unpack_from(blob, position)[0]
    starts.append(position + 4), counts.append(count), strides.append(8 * dims)
    depths.append(has_z)
    return position + 4 + 8 * dims * count


def _pairs(blob):
    """blob as a writable (len - 15, 16) array of bytes whose row p holds the
    16 bytes at offset p: an x and the y after it, at any alignment."""
    data = np.frombuffer(blob, dtype=np.uint8) if blob else np.empty(0, dtype=np.uint8)
    return np.lib.stride_tricks.as_strided(data, shape=(max(len(data) - 15, 0), 16),
                                           strides=(1, 1), writeable=True)


def _gather(blob, offsets):
    """The x and y (float64, little-endian) at each of offsets in blob."""
    xy = _pairs(blob)[offsets].view("<f8")
    return xy[:, 0].astype(np.float64), xy[:, 1].astype(np.float64)


def _scatter(blob, offsets, x, y):
    """x and y written at offsets in blob (rows of one offset each, apart)."""
    _pairs(blob)[offsets] = np.column_stack([x, y]).astype("<f8").view(np.uint8)


def _singles(blob):
    """blob as a writable (len - 7, 8) array of bytes whose row p holds the
    8 bytes at offset p: one double, at any alignment."""
    data = np.frombuffer(blob, dtype=np.uint8) if blob else np.empty(0, dtype=np.uint8)
    return np.lib.stride_tricks.as_strided(data, shape=(max(len(data) - 7, 0), 8),
                                           strides=(1, 1), writeable=True)


def _gather_one(blob, offsets):
    """The double (float64, little-endian) at each of offsets in blob."""
    return _singles(blob)[offsets].view("<f8")[:, 0].astype(np.float64)


def _scatter_one(blob, offsets, values):
    """values written as doubles at offsets in blob."""
    _singles(blob)[offsets] = np.asarray(values).astype("<f8").reshape(-1, 1).view(np.uint8)
