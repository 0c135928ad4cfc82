"""The GeoPandas accessor .zonvert.to_crs and zonvert.shapely.transform
against GeoPandas' own to_crs: every kind of geometry, the frame around
them, the target's spellings, failed points and the errors."""

import os
import warnings

import geopandas as gpd
import numpy as np
import pandas as pd
import pyproj
import pytest
from shapely import wkt
from shapely.geometry import (GeometryCollection, LinearRing, LineString, MultiLineString,
                              MultiPoint, MultiPolygon, Point, Polygon)

import zonvert
import zonvert.geopandas  # noqa: F401  (registers .zonvert)
import zonvert.shapely


def kinds(cx, cy):
    """One geometry of every kind around (cx, cy) degrees, with missing and
    empty ones between them; the names are the frame's index."""
    def at(*points):
        return [(cx + dx, cy + dy) for dx, dy in points]
    square = at((-0.5, -0.5), (0.5, -0.5), (0.5, 0.5), (-0.5, 0.5))
    hole = at((-0.2, -0.2), (0.1, -0.2), (0.1, 0.1))
    other_hole = at((0.2, 0.2), (0.3, 0.2), (0.3, 0.3))
    return {
        "point": Point(cx, cy),
        "missing": None,
        "empty point": wkt.loads("POINT EMPTY"),
        "line": LineString(at((-0.3, 0.0), (0.0, 0.2), (0.4, 0.4))),
        "ring": LinearRing(square),
        "polygon with holes": Polygon(square, [hole, other_hole]),
        "multipoint": MultiPoint(at((0.0, 0.0), (0.1, 0.3))),
        "multiline": MultiLineString([at((0, 0), (0.1, 0.1)), at((0.2, 0), (0.3, 0.2))]),
        "multipolygon": MultiPolygon([Polygon(square, [hole]),
                                      Polygon(at((1, 1), (1.2, 1), (1, 1.2)))]),
        "collection": GeometryCollection([Point(cx, cy), LineString(at((0, 0), (0.2, 0.1))),
                                          Polygon(at((0, 0), (0.1, 0), (0, 0.1)))]),
        "nested collection": GeometryCollection([MultiPoint(at((0, 0), (0.1, 0.1))),
                                                 GeometryCollection([Point(cx + 0.2, cy)])]),
        "empty polygon": wkt.loads("POLYGON EMPTY"),
        "empty collection": GeometryCollection(),
        "point z": Point(cx, cy, 123.5),
        "line z": LineString([(x, y, 10.0 * k) for k, (x, y) in enumerate(at((0, 0), (0.1, 0.2)))]),
        "polygon z": Polygon([(x, y, 5.0) for x, y in square]),
    }


# source, target, where the points lie (lon, lat), tolerance in the
# target's unit: 1 mm on a grid (in US survey feet for 2227), 1e-9 degree
# (1e-8 from the Lambert zone, whose points from PROJ's forward come back
# 1.1e-9 degree, 0.1 mm, from where they started).
CASES = [
    (4326, 32633, (15.0, 50.0), 0.001),
    (32633, 4326, (15.0, 50.0), 1e-9),
    (4269, 2227, (-122.0, 37.5), 0.001 * 3937 / 1200),
    (2227, 4269, (-122.0, 37.5), 1e-8),
    (32633, 32634, (18.5, 50.0), 0.001),
]


def frame(source, centre):
    """A GeoDataFrame of every kind, in source (made from degrees by
    GeoPandas' own to_crs where source is a grid), with attributes, a second
    geometry column and an index of names."""
    shapes = kinds(*centre)
    values = np.empty(len(shapes), dtype=object)
    for k, shape in enumerate(shapes.values()):  # one by one: a list goes through
        values[k] = shape                        # numpy, which Shapely 1.8 can crash
    geographic = gpd.GeoSeries(gpd.array.GeometryArray(values), index=list(shapes),
                               crs=4326 if source in (4326, 32633, 32634) else 4269)
    geometry = geographic.to_crs(source)
    return gpd.GeoDataFrame({"n": np.arange(len(geometry)), "name": geometry.index.str.upper(),
                             "other": geographic}, geometry=geometry, crs=source)


def assert_same_geometries(ours, theirs, tolerance):
    assert list(ours.index) == list(theirs.index)
    for name, a, b in zip(ours.index, ours, theirs):
        if b is None:
            assert a is None, name
            continue
        assert a.geom_type == b.geom_type and a.has_z == b.has_z, name
        if b.is_empty:
            assert a.is_empty, name
            continue
        assert a.equals_exact(b, tolerance), (name, a.wkt, b.wkt)
        if b.has_z:  # heights kept as they are
            assert np.array_equal(heights(a), heights(b)), name


def heights(geom):
    """The z of a 3D point, line or polygon's shell."""
    return np.asarray((geom.exterior if isinstance(geom, Polygon) else geom).coords)[:, 2]


@pytest.fixture(params=["GEOS calls", "Shapely's own calls"])
def paths(request, monkeypatch):
    """Shapely 1.8's two ways: this module's GEOS calls, and Shapely's own
    constructors and WKB (where those calls cannot be made)."""
    if request.param != "GEOS calls":
        if zonvert.shapely.SHAPELY_2:
            pytest.skip("Shapely 2 takes get_coordinates and set_coordinates")
        monkeypatch.setattr(zonvert.shapely, "_GEOS", None)
    return request.param


@pytest.mark.parametrize("source, target, centre, tolerance", CASES,
                         ids=[f"{c[0]}-{c[1]}" for c in CASES])
def test_every_kind_as_geopandas_gives_it(paths, source, target, centre, tolerance):
    gdf = frame(source, centre)
    before = gdf.copy()
    ours = gdf.zonvert.to_crs(target)
    theirs = gdf.to_crs(target)
    assert type(ours) is gpd.GeoDataFrame and ours.crs == theirs.crs == pyproj.CRS(target)
    assert ours.geometry.name == "geometry" and ours.columns.equals(gdf.columns)
    pd.testing.assert_frame_equal(ours.drop(columns="geometry"), gdf.drop(columns="geometry"))
    assert_same_geometries(ours.geometry, theirs.geometry, tolerance)
    assert gdf.geometry.geom_equals_exact(before.geometry, 0).sum() == len(gdf) - 1  # None apart
    series = gdf.geometry.rename("shapes")
    ours = series.zonvert.to_crs(target)
    assert type(ours) is gpd.GeoSeries and ours.name == "shapes" and ours.crs == pyproj.CRS(target)
    assert_same_geometries(ours, series.to_crs(target), tolerance)


@pytest.mark.parametrize("spelling", [
    {"crs": 32633}, {"crs": "EPSG:32633"}, {"crs": "epsg:32633"}, {"crs": pyproj.CRS(32633)},
    {"epsg": 32633}, {"crs": pyproj.CRS(32633).to_wkt()}])
def test_target_spellings(spelling):
    gdf = frame(4326, (15.0, 50.0))
    ours = gdf.zonvert.to_crs(**spelling)
    assert ours.crs == pyproj.CRS(32633)
    assert_same_geometries(ours.geometry, gdf.to_crs(32633).geometry, 0.001)


def test_inplace_and_same_crs():
    gdf = frame(4326, (15.0, 50.0))
    expected = gdf.to_crs(32633)
    assert gdf.zonvert.to_crs(32633, inplace=True) is None
    assert gdf.crs == pyproj.CRS(32633)
    assert_same_geometries(gdf.geometry, expected.geometry, 0.001)
    same = gdf.zonvert.to_crs(32633)
    assert same is not gdf and same.crs == gdf.crs
    assert_same_geometries(same.geometry, gdf.geometry, 0.0)


def test_failed_points_are_inf_as_geopandas_gives_them():
    # A latitude beyond the pole fails; the point beside it converts.
    gdf = gpd.GeoDataFrame(geometry=[Point(15.0, 91.0), LineString([(15, 50), (15, 95)]),
                                     Point(15.0, 50.0)], crs=4326)
    ours = gdf.zonvert.to_crs(32633)  # as to_crs: inf, no warning
    theirs = gdf.to_crs(32633)
    assert np.isinf(ours.geometry[0].x) and np.isinf(ours.geometry[0].y)
    assert np.isinf(theirs.geometry[0].x)
    line = np.asarray(ours.geometry[1].coords)
    assert np.isfinite(line[0]).all() and np.isinf(line[1]).all()
    assert ours.geometry[2].equals_exact(theirs.geometry[2], 0.001)
    with pytest.raises(zonvert.ConversionError):
        gdf.zonvert.to_crs(32633, errors="raise")


@pytest.mark.parametrize("call, error, words", [
    (lambda: gpd.GeoSeries([Point(1, 2)]).zonvert.to_crs(32633), ValueError, "no crs"),
    (lambda: gpd.GeoDataFrame(geometry=[Point(1, 2)]).zonvert.to_crs(32633), ValueError,
     "no crs"),
    (lambda: gpd.GeoSeries([Point(1, 2)], crs=4326).zonvert.to_crs(), ValueError, "crs or epsg"),
    (lambda: gpd.GeoSeries([Point(1, 2)], crs=4326).zonvert.to_crs(22300), zonvert.ZonvertError,
     "Tunisia Mining Grid"),
    (lambda: gpd.GeoSeries([Point(1, 2)], crs=4326).zonvert.to_crs(32633, errors="nan"),
     ValueError, "'inf' or 'raise'"),
])
def test_errors(call, error, words):
    with pytest.raises(error, match=words):
        call()


def test_accessor_only_on_geopandas_objects():
    assert not hasattr(pd.Series([1.0]), "zonvert")
    assert not hasattr(pd.DataFrame({"a": [1.0]}), "zonvert")
    assert gpd.GeoSeries.zonvert is zonvert.geopandas.GeoSeriesAccessor
    assert gpd.GeoDataFrame.zonvert is zonvert.geopandas.GeoDataFrameAccessor


def test_shapely_transform():
    geographic = zonvert.Transformer(4326, 32633, always_xy=True)
    latitude_first = zonvert.Transformer(4326, 32633)  # takes lat, lon: given x, y all the same
    line = LineString([(15.0, 50.0), (15.5, 50.5)])
    expected = gpd.GeoSeries([line], crs=4326).to_crs(32633)[0]
    for transformer in (geographic, latitude_first):
        assert zonvert.shapely.transform(line, transformer).equals_exact(expected, 0.001)
    assert zonvert.shapely.transform(None, geographic) is None
    many = zonvert.shapely.transform([line, None, np.nan, Point(15, 50)], geographic)
    assert isinstance(many, np.ndarray) and many.dtype == object and len(many) == 4
    assert many[0].equals_exact(expected, 0.001) and many[1] is None and many[2] is None
    assert many[3].equals_exact(Point(500000.0, 5538630.703), 0.001)
    back = zonvert.shapely.transform(expected, zonvert.Transformer(32633, 4326))  # to lat, lon
    assert back.equals_exact(line, 1e-9)
    # An empty point in a multi-point (which GeoPandas' to_crs on Shapely 1.8
    # cannot take) stays empty, its NaN unconverted and unwarned.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        holey = zonvert.shapely.transform(wkt.loads("MULTIPOINT ((15 50), EMPTY)"), geographic)
    assert holey.geoms[0].equals_exact(Point(500000.0, 5538630.703), 0.001)
    assert holey.geoms[1].is_empty
    with pytest.raises(TypeError, match="not a geometry"):
        zonvert.shapely.transform([line, "POINT (1 2)"], geographic)
    with pytest.raises(TypeError, match="Transformer"):
        zonvert.shapely.transform(line, lambda x, y: (x, y))


# ---------------------------------------------------------------- heights

# Debian's proj-data: EPSG:10084 (WGS 84 to EGM96 height) runs over it.
EGM96 = "/usr/share/proj/egm96_15.gtx"
needs_egm96 = pytest.mark.skipif(not os.path.isfile(EGM96),
                                 reason=f"{EGM96} (proj-data) is not installed")


def mixed_3d(cx, cy):
    """3D geometries around (cx, cy) degrees with 2D ones and a missing one
    among them: each 3D vertex at its own ellipsoidal height."""
    def at(*points):
        return [(cx + dx, cy + dy, h) for dx, dy, h in points]
    square = at((-0.5, -0.5, 10.0), (0.5, -0.5, 20.0), (0.5, 0.5, 30.0), (-0.5, 0.5, 40.0))
    return {
        "point z": Point(cx, cy, 123.5),
        "point": Point(cx + 0.1, cy),
        "line z": LineString(at((0, 0, -5.0), (0.1, 0.2, 800.0))),
        "line": LineString([(cx, cy), (cx + 0.2, cy + 0.1)]),
        "missing": None,
        "polygon z": Polygon(square, [at((-0.2, -0.2, 1.0), (0.1, -0.2, 2.0), (0.1, 0.1, 3.0))]),
        "multipoint z": MultiPoint(at((0, 0, 50.0), (0.3, 0.1, 60.0))),
        "collection z": GeometryCollection([Point(cx, cy, 70.0),
                                            LineString(at((0, 0, 80.0), (0.2, 0.1, 90.0)))]),
    }


def vertices(geom):
    """Every vertex of geom, rows of 2 or 3 values."""
    if hasattr(geom, "geoms"):
        return np.concatenate([vertices(g) for g in geom.geoms])
    if isinstance(geom, Polygon):
        return np.concatenate([vertices(r) for r in (geom.exterior, *geom.interiors)])
    return np.asarray(geom.coords)


def assert_same_3d(ours, theirs, tolerance):
    """Same kinds and dimensions; x, y within tolerance, Z within 1 mm."""
    for name, a, b in zip(theirs.index, ours, theirs):
        if b is None:
            assert a is None, name
            continue
        assert a.geom_type == b.geom_type and a.has_z == b.has_z, name
        va, vb = vertices(a), vertices(b)
        np.testing.assert_allclose(va[:, :2], vb[:, :2], rtol=0, atol=tolerance, err_msg=name)
        if b.has_z:
            np.testing.assert_allclose(va[:, 2], vb[:, 2], rtol=0, atol=1e-3, err_msg=name)


# source, target, tolerance of x, y in the target's unit.
HEIGHT_CASES = [
    pytest.param(4979, "EPSG:32633+5773", 0.001, marks=needs_egm96, id="4979-UTM33+EGM96"),
    pytest.param("EPSG:32633+5773", 4979, 1e-9, marks=needs_egm96, id="UTM33+EGM96-4979"),
    pytest.param(4979, 4978, 0.001, id="4979-geocentric"),
]


@pytest.mark.parametrize("source, target, tolerance", HEIGHT_CASES)
def test_heights_convert_with_the_points_as_geopandas_gives_them(paths, source, target,
                                                                 tolerance):
    shapes = mixed_3d(15.0, 50.0)
    values = np.empty(len(shapes), dtype=object)
    for k, shape in enumerate(shapes.values()):
        values[k] = shape
    geographic = gpd.GeoSeries(gpd.array.GeometryArray(values), index=list(shapes), crs=4979)
    gdf = gpd.GeoDataFrame({"n": np.arange(len(values))}, index=geographic.index,
                           geometry=geographic.to_crs(source), crs=source)
    theirs = gdf.to_crs(target)  # GeoPandas over pyproj
    ours = gdf.zonvert.to_crs(target)
    assert ours.crs == theirs.crs
    assert_same_3d(ours.geometry, theirs.geometry, tolerance)
    # The heights were converted, not kept: EGM96 lies about 46 m above the
    # ellipsoid here; geocentric Z is millions of metres.
    given, got = vertices(gdf.geometry["point z"]), vertices(ours.geometry["point z"])
    assert abs(got[0, 2] - given[0, 2]) > 40.0
    # pyproj's conventions, or zonvert's own transformer taking lat, lon
    # (given x, y all the same): the same.
    for transformer in (zonvert.Transformer.from_crs(source, target, always_xy=True),
                        zonvert.Transformer(f"EPSG:{source}" if isinstance(source, int)
                                            else source,
                                            f"EPSG:{target}" if isinstance(target, int)
                                            else target)):
        again = zonvert.shapely.transform(gdf.geometry.values, transformer)
        assert_same_3d(again, ours.geometry, 1e-9)


def test_a_height_outside_the_geoid_grid_fails_the_point(tmp_path, paths):
    from test_heights import INSIDE, OUTSIDE_GRID, undulation, write_gtx
    for entry in os.listdir(zonvert.DATA_DIR):
        os.symlink(os.path.join(zonvert.DATA_DIR, entry), tmp_path / entry)
    write_gtx(tmp_path / "RALS2016.gtx")  # a small regional geoid
    (lat_in, lon_in, h_in), (lat_out, lon_out, h_out) = INSIDE, OUTSIDE_GRID
    geoms = [Point(lon_in, lat_in, h_in), Point(lon_out, lat_out, h_out),
             LineString([(lon_in, lat_in, h_in), (lon_out, lat_out, h_out)]),
             Point(lon_out, lat_out)]  # 2D: at height 0, outside the grid all the same
    for transformer in (
            zonvert.Transformer.from_crs(5488, 9532, always_xy=True, data_dir=str(tmp_path)),
            zonvert.Transformer("EPSG:5488", "EPSG:9532", always_xy=True,
                                data_dir=str(tmp_path))):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", zonvert.ConversionWarning)
            inside, outside, line, flat = zonvert.shapely.transform(geoms, transformer)
        assert inside.z == pytest.approx(h_in - undulation(lat_in, lon_in), abs=1e-6)
        assert (inside.x, inside.y) == pytest.approx((lon_in, lat_in), abs=1e-12)
        assert np.isinf(vertices(outside)).all() and np.isinf(vertices(flat)).all()
        line = vertices(line)
        np.testing.assert_array_equal(line[0], vertices(inside)[0])
        assert np.isinf(line[1]).all()
        with pytest.raises(zonvert.ConversionError):
            zonvert.shapely.transform(geoms, transformer, errors="raise")
