"""The third coordinate: transform and itransform convert heights where both
sides carry one (geographic 3D, geocentric, compound systems), as pyproj
does over the same geoid grid; a height the step cannot give fails, never
the input height; a 2D side lets heights pass as given."""

import os
import struct
import warnings

import numpy as np
import pytest

import zonvert
from zonvert import CRS, Transformer

pyproj = pytest.importorskip("pyproj")

# EPSG:10084 (WGS 84 to EGM96 height) runs over this grid (Debian's proj-data).
EGM96 = "/usr/share/proj/egm96_15.gtx"
needs_egm96 = pytest.mark.skipif(not os.path.isfile(EGM96),
                                 reason=f"{EGM96} (proj-data) is not installed")


# Points over the globe, (lat, lon, ellipsoidal height): both poles' caps,
# the antimeridian, the geoid's extremes (south of India, New Guinea).
GLOBE = np.array([
    (-33.0, 151.0, 100.0), (89.5, 10.0, 0.0), (-89.5, -170.0, 2800.0), (0.0, 0.0, 0.0),
    (0.0, 179.99, -20.0), (10.0, -179.99, 35.5), (5.0, 78.0, 12.0), (-5.0, 145.0, 800.0),
    (47.37, 8.54, 408.0), (64.1, -21.9, 50.0), (-54.8, -68.3, 30.0), (35.68, 139.69, 40.0),
    (19.43, -99.13, 2240.0), (-22.9, -43.2, 10.0), (61.2, -149.9, 60.0), (-77.85, 166.67, 20.0),
    (40.7, -74.0, -30.0), (30.0, 31.2, 75.0), (-1.3, 36.8, 1700.0), (51.5, -0.1, 45.0),
])
# Within and around UTM zone 33N.
ZONE33 = np.array([
    (45.0, 15.0, 100.0), (0.5, 12.0, 0.0), (83.0, 16.0, 20.0), (52.5, 13.4, 90.0),
    (60.0, 9.5, 300.0), (38.1, 20.9, -10.0), (10.0, 18.0, 500.0), (70.0, 21.0, 5.0),
])


def pyproj_forward(source, target, points):
    t = pyproj.Transformer.from_crs(source, target, always_xy=False)
    return t.transform(points[:, 0], points[:, 1], points[:, 2])


@needs_egm96
@pytest.mark.parametrize("target,points,tolerance", [
    pytest.param("EPSG:4326+5773", GLOBE, 1e-9, id="geographic + EGM96"),
    pytest.param("EPSG:32633+5773", ZONE33, 1e-3, id="UTM 33N + EGM96"),
])
def test_ellipsoidal_to_egm96_heights_agree_with_pyproj_both_ways(target, points, tolerance):
    theirs = pyproj_forward("EPSG:4979", target, points)
    forward = Transformer.from_crs("EPSG:4979", target)
    ours = forward.transform(points[:, 0], points[:, 1], points[:, 2], errcheck=True)
    assert len(ours) == 3
    inverse = forward.transform(*theirs, direction="INVERSE")
    np.testing.assert_allclose(inverse[2], points[:, 2], rtol=0, atol=1e-3)
    np.testing.assert_allclose(ours[0], theirs[0], rtol=0, atol=tolerance)
    np.testing.assert_allclose(ours[1], theirs[1], rtol=0, atol=tolerance)
    np.testing.assert_allclose(ours[2], theirs[2], rtol=0, atol=1e-3)
    # The heights changed: the geoid's undulation is tens of metres.
    assert np.all(np.abs(ours[2] - points[:, 2]) > 1.0)

    back = np.column_stack(theirs)
    theirs_back = pyproj_forward(target, "EPSG:4979", back)
    ours_back = Transformer.from_crs(target, "EPSG:4979").transform(
        back[:, 0], back[:, 1], back[:, 2], errcheck=True)
    for axis, atol in ((0, 1e-9), (1, 1e-9), (2, 1e-3)):
        np.testing.assert_allclose(ours_back[axis], theirs_back[axis], rtol=0, atol=atol)
    np.testing.assert_allclose(ours_back[2], points[:, 2], rtol=0, atol=1e-3)


@needs_egm96
def test_the_native_transformer_and_always_xy_give_the_same_heights():
    lat, lon, h = GLOBE.T
    expected = pyproj.Transformer.from_crs(4979, "EPSG:4326+5773", always_xy=True).transform(
        lon, lat, h)
    xy = Transformer.from_crs(4979, "EPSG:4326+5773", always_xy=True).transform(lon, lat, h)
    native = Transformer("EPSG:4979", "EPSG:4326+5773")
    assert native.dimension == 3
    out_lat, out_lon, out_h = native.transform(lat, lon, h, errors="raise")
    for ours in (xy[2], out_h):
        np.testing.assert_allclose(ours, expected[2], rtol=0, atol=1e-3)
    np.testing.assert_allclose(out_lon, expected[0], rtol=0, atol=1e-9)
    # The example of pyproj's documentation: Sydney, 100 m above the ellipsoid.
    assert native.transform(-33.0, 151.0, 100.0)[2] == pytest.approx(73.977352, abs=1e-6)


def test_ellipsoidal_heights_through_geocentric_coordinates_agree_with_pyproj():
    points = GLOBE[:6]
    theirs = pyproj_forward("EPSG:4979", "EPSG:4978", points)
    ours = Transformer.from_crs("EPSG:4979", "EPSG:4978").transform(*points.T)
    for axis in range(3):
        np.testing.assert_allclose(ours[axis], theirs[axis], rtol=0, atol=1e-6)
    back = Transformer.from_crs(4978, 4979).transform(*ours)
    np.testing.assert_allclose(np.column_stack(back), points, rtol=0, atol=1e-6)
    # Without heights: the points at height 0, two results, as pyproj gives.
    two = Transformer.from_crs(4979, 4978).transform(points[:, 0], points[:, 1])
    expected = pyproj.Transformer.from_crs(4979, 4978).transform(points[:, 0], points[:, 1])
    assert len(two) == len(expected) == 2
    np.testing.assert_allclose(two[0], expected[0], rtol=0, atol=1e-6)


# ITRF2014 to NAD83(2011), both geographic 3D: a time-dependent Helmert
# (EPSG:8970) whose rates move points by centimetres a decade.
EPOCH_POINTS = np.array([(40.0, -105.0, 1600.0), (35.0, -90.0, 100.0), (45.0, -120.0, 50.0)])
EPOCHS = np.array([2020.0, 2010.5, 2024.0])


@pytest.mark.parametrize("open_", [
    pytest.param(lambda: Transformer.from_crs(7912, 6319), id="from_crs, times from tt"),
    pytest.param(lambda: Transformer("EPSG:7912", "EPSG:6319", epoch=2000.0),
                 id="native, epoch= and tt per point"),
])
def test_heights_at_each_points_epoch_agree_with_pyproj(open_):
    lat, lon, h = EPOCH_POINTS.T
    theirs = pyproj.Transformer.from_crs(7912, 6319).transform(lat, lon, h, EPOCHS)
    ours = open_().transform(lat, lon, h, EPOCHS)
    assert len(ours) == 4
    np.testing.assert_array_equal(ours[3], EPOCHS)
    for axis, atol in ((0, 1e-8), (1, 1e-8), (2, 1e-3)):
        np.testing.assert_allclose(ours[axis], theirs[axis], rtol=0, atol=atol)
    # The epochs matter: at one epoch for all the heights differ by mm.
    assert np.abs(open_().transform(lat, lon, h, 2020.0)[2] - ours[2]).max() > 1e-3


# ---------------------------------------------------------------- a regional geoid

# EPSG:5506 / 9134 (RGAF09 to IGN 1988 LS height) run over RALS2016.gtx;
# the one made here covers part of their area (Les Saintes): N rises by
# 0.5 m a row northward and 0.25 m a column eastward, a plane that bilinear
# interpolation gives exactly.
SOUTH, WEST, STEP, ROWS, COLUMNS = 15.85, -61.66, 0.01, 4, 6


def undulation(lat, lon):
    return 40.0 + 0.5 * (lat - SOUTH) / STEP + 0.25 * (lon - WEST) / STEP


def write_gtx(path):
    rows = np.arange(ROWS)[:, None] * 0.5 + np.arange(COLUMNS)[None, :] * 0.25 + 40.0
    with open(path, "wb") as f:
        f.write(struct.pack(">4d2i", SOUTH, WEST, STEP, STEP, ROWS, COLUMNS))
        f.write(rows.astype(">f4").tobytes())  # the southern row first


@pytest.fixture(scope="module")
def data_dirs(tmp_path_factory):
    """(with, without): copies of the package's data directory (links to
    its files), one with the small RALS2016.gtx."""
    dirs = []
    for name in ("with", "without"):
        path = tmp_path_factory.mktemp(name)
        for entry in os.listdir(zonvert.DATA_DIR):
            os.symlink(os.path.join(zonvert.DATA_DIR, entry), path / entry)
        dirs.append(path)
    write_gtx(dirs[0] / "RALS2016.gtx")
    return tuple(str(d) for d in dirs)


# EPSG:5488: RGAF09 geographic 3D; EPSG:9532: RGAF09 + IGN 1988 LS height.
INSIDE = (15.865, -61.635, 100.0)
OUTSIDE_GRID = (15.92, -61.60, 100.0)  # in the operations' area, beyond the grid


def test_a_regional_geoid_gives_h_minus_n_inside_its_grid_and_fails_beyond(data_dirs):
    t = Transformer("EPSG:5488", "EPSG:9532", data_dir=data_dirs[0])
    assert t.dimension == 3 and "RALS2016" in t.heights
    points = np.array([INSIDE, OUTSIDE_GRID])
    with pytest.warns(zonvert.ConversionWarning, match="grid of every height operation"):
        lat, lon, height = t.transform(points[:, 0], points[:, 1], points[:, 2])
    assert height[0] == pytest.approx(100.0 - undulation(*INSIDE[:2]), abs=1e-6)
    assert (lat[0], lon[0]) == pytest.approx(INSIDE[:2], abs=1e-12)
    assert np.isnan(height[1]) and np.isnan(lat[1]) and np.isnan(lon[1])
    *_, status = t.transform(*OUTSIDE_GRID, return_status=True)
    assert status == zonvert.NO_OPERATION
    with pytest.raises(zonvert.ConversionError):
        t.transform(*points.T, errors="raise")
    # Back: the ellipsoidal height again.
    back = Transformer("EPSG:9532", "EPSG:5488", data_dir=data_dirs[0])
    assert back.transform(*t.transform(*INSIDE))[2] == pytest.approx(100.0, abs=1e-9)


def test_pyproj_conventions_give_inf_beyond_the_grid_and_errcheck_raises(data_dirs):
    t = Transformer.from_crs("EPSG:5488", "EPSG:9532", data_dir=data_dirs[0])
    x, y, z = t.transform([INSIDE[0], OUTSIDE_GRID[0]], [INSIDE[1], OUTSIDE_GRID[1]],
                          [100.0, 100.0])
    assert z[0] == pytest.approx(100.0 - undulation(*INSIDE[:2]), abs=1e-6)
    assert np.isinf([x[1], y[1], z[1]]).all()
    with pytest.raises(zonvert.ConversionError):
        t.transform(*OUTSIDE_GRID, errcheck=True)
    points = list(t.itransform([INSIDE, OUTSIDE_GRID]))
    assert points[0][2] == pytest.approx(z[0]) and np.isinf(points[1]).all()


def test_a_missing_geoid_grid_refuses_the_transformer_naming_it(data_dirs):
    if any(os.path.exists(os.path.join(d, "fr_ign_RALS2016.tif"))
           for d in ("/usr/share/proj", os.environ.get("PROJ_DATA", ""))):
        pytest.skip("RALS2016 is installed on this machine")
    with pytest.raises(zonvert.ZonvertError) as refused:
        Transformer("EPSG:5488", "EPSG:9532", data_dir=data_dirs[1])
    assert refused.value.code == zonvert._zv.ERR_GRID_MISSING
    assert "RALS2016" in str(refused.value)


# ---------------------------------------------------------------- 2D sides

@pytest.mark.parametrize("source,target,point,told", [
    pytest.param("EPSG:4326", "EPSG:32633", (45.0, 15.0), "", id="2D to 2D"),
    pytest.param("EPSG:4979", "EPSG:4326", (45.0, 15.0), "passes as given", id="3D to 2D"),
    pytest.param("EPSG:4326", "EPSG:4326+5773", (45.0, 15.0), "passes as given",
                 id="2D to compound"),
])
def test_a_2d_side_lets_heights_pass_as_given(source, target, point, told):
    heights = np.array([-12.5, 0.0, 1234.5])
    lat, lon = np.full(3, point[0]), np.full(3, point[1])
    native = Transformer(source, target).transform(lat, lon, heights)
    crs = Transformer.from_crs(source, target).transform(lat, lon, heights)
    theirs = pyproj.Transformer.from_crs(source, target).transform(lat, lon, heights)
    for ours in (native[2], crs[2], theirs[2]):
        np.testing.assert_array_equal(ours, heights)
    heights = Transformer(source, target).heights
    assert told in heights if told else heights == ""


# ---------------------------------------------------------------- forms of the call

def test_scalars_lists_arrays_and_broadcasts_come_back_as_numpy_users_expect():
    t = Transformer.from_crs("EPSG:4979", "EPSG:4978")
    lat, lon, h = GLOBE[0]
    scalar = t.transform(lat, lon, h)
    assert all(type(v) is float for v in scalar)
    listed = t.transform([lat], [lon], [h])
    assert all(isinstance(v, list) for v in listed) and listed[2][0] == scalar[2]
    grid = t.transform(np.full((2, 3), lat), np.full((2, 3), lon), np.full((2, 3), h))
    assert all(v.shape == (2, 3) for v in grid)
    # One point at several heights: the heights broadcast with it.
    heights = np.array([0.0, 10.0, 20.0])
    spread = t.transform(lat, lon, heights)
    assert all(np.shape(v) == (3,) for v in spread)
    assert spread[2][1] == pytest.approx(t.transform(lat, lon, 10.0)[2])
    # A time after the height comes back as given.
    assert t.transform(lat, lon, h, 2020.0)[3] == 2020.0
    assert list(t.itransform([(lat, lon, h, 2020.0)]))[0][:3] == pytest.approx(scalar)
    assert list(t.itransform([(lat, lon, h)]))[0] == pytest.approx(scalar)


def test_a_missing_height_is_a_missing_point_not_a_failure_to_tell():
    lat, lon, h = GLOBE[0]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        native = Transformer("EPSG:4979", "EPSG:4978").transform(
            [lat, lat], [lon, lon], [np.nan, h])
        crs = Transformer.from_crs(4979, 4978).transform([lat, lat], [lon, lon], [np.nan, h],
                                                         errcheck=True)
    for z in (native[2], crs[2]):
        assert not np.isfinite(z[0]) and np.isfinite(z[1])


def test_the_native_transformer_writes_three_outputs_into_out():
    t = Transformer("EPSG:4979", "EPSG:4978", always_xy=True)
    lon, lat, h = GLOBE[:5, 1], GLOBE[:5, 0], GLOBE[:5, 2]
    expected = t.transform(lon, lat, h)
    out = tuple(np.empty(5) for _ in range(3))
    result = t.transform(lon, lat, h, out=out)
    assert all(r is o for r, o in zip(result, out))
    for r, e in zip(result, expected):
        np.testing.assert_array_equal(r, e)
    # The heights overwritten by the results they give.
    heights = h.copy()
    t.transform(lon, lat, heights, out=(np.empty(5), np.empty(5), heights))
    np.testing.assert_array_equal(heights, expected[2])
    # Split over threads: each piece reads its own heights.
    many = np.linspace(-80.0, 80.0, 40001)
    one = t.transform(many, many / 2, many * 10)
    two = t.transform(many, many / 2, many * 10, threads=2)
    for a, b in zip(one, two):
        np.testing.assert_array_equal(a, b)
    # A 3D transformer without heights: two results, the fast path's too.
    assert len(t.transform(lon[0], lat[0])) == 2
    assert t.transform(float(lon[0]), float(lat[0]))[0] == pytest.approx(
        t.transform(lon[0], lat[0], 0.0)[0])


# ---------------------------------------------------------------- systems

@pytest.mark.parametrize("name", [4979, 4978, 5498, "EPSG:2229+5703", "EPSG:32633+5773", 4326])
def test_crs_of_3d_and_compound_systems_answers_as_pyproj(name):
    ours, theirs = CRS(name), pyproj.CRS(name)
    for attribute in ("is_geographic", "is_projected", "is_geocentric", "is_vertical",
                      "is_compound"):
        assert getattr(ours, attribute) == getattr(theirs, attribute), attribute
    assert len(ours.axis_info) == len(theirs.axis_info)
    assert ours.to_epsg() == theirs.to_epsg()
    assert ours.dimension == len(theirs.axis_info)
    assert CRS(ours.srs) == ours


def test_the_height_step_is_told_and_listed():
    if not os.path.isfile(EGM96):
        pytest.skip(f"{EGM96} (proj-data) is not installed")
    t = Transformer("EPSG:4979", "EPSG:32633+5773")
    assert "egm96_15" in t.heights and "EGM96 height" in t.heights
    assert "EPSG:10084" in [c["code"] for c in t.vertical_candidates]
    assert all(c["available"] for c in t.vertical_candidates)
    listed = zonvert.operations("EPSG:4979", "EPSG:4326+5773", vertical=True)
    assert "EPSG:10084" in [c["code"] for c in listed]
    assert Transformer("EPSG:4326", "EPSG:32633").vertical_candidates == []
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert Transformer("EPSG:4326", "EPSG:32633").heights == ""


@needs_egm96
def test_a_vertical_system_alone_takes_the_other_sides_horizontal_system():
    alone = CRS(5773)
    assert alone.is_vertical and not (alone.is_compound or alone.is_projected or alone.is_geographic)
    theirs = pyproj_forward("EPSG:4979", "EPSG:5773", GLOBE)
    ours = Transformer.from_crs("EPSG:4979", "EPSG:5773").transform(
        GLOBE[:, 0], GLOBE[:, 1], GLOBE[:, 2], errcheck=True)
    for axis, atol in ((0, 1e-9), (1, 1e-9), (2, 1e-3)):
        np.testing.assert_allclose(ours[axis], theirs[axis], rtol=0, atol=atol)
    # Longitude first where the caller asks: the horizontal system's order.
    xy = Transformer.from_crs("EPSG:4979", "EPSG:5773", always_xy=True).transform(
        GLOBE[:, 1], GLOBE[:, 0], GLOBE[:, 2])
    np.testing.assert_array_equal(xy[2], ours[2])
    with pytest.raises(zonvert.ZonvertError, match="vertical systems alone"):
        Transformer.from_crs("EPSG:5773", "EPSG:5703")
