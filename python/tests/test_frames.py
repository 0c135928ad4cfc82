"""Data frames as they come: nullable, integer, object and pyarrow-backed
columns, missing values, errors named by the frame's index labels, Dask
partitions and blocks reporting rows and positions of the whole frame or
array, and errors that survive a pickle."""

import contextlib
import os
import pickle
import warnings

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

import zonvert
import zonvert.dask as zdask
import zonvert.pandas as zpd

T = zonvert.Transformer("spcs27:0405", "spcs83:0405")
# NAD 27 California V points, US survey feet; the third one missing.
EASTING = [1926482.910, 1909075.216, None, 1849190.576]
NORTHING = [201590.808, 225182.800, 200000.0, 185681.373]
GOOD = [0, 1, 3]
LABELS = ["a", "b", "c", "d"]


def _expected():
    e = np.array([np.nan if v is None else v for v in EASTING])
    return T.transform(e, np.array(NORTHING))


def _pyarrow(dtype):
    pytest.importorskip("pyarrow")
    return dtype


# dtype of the easting column, dtype of the result columns.
COLUMNS = [
    ("float64", "float64"),                        # None becomes NaN
    ("Float64", "Float64"),                        # None becomes pd.NA
    ("object", "float64"),                         # numbers and None as objects
    ("Int64", "Float64"),                          # whole feet, nullable
    ("double[pyarrow]", "Float64"),
]


@pytest.mark.parametrize("dtype, result_dtype", COLUMNS, ids=[c[0] for c in COLUMNS])
def test_missing_values_of_every_column_kind_give_missing_results(dtype, result_dtype):
    if "pyarrow" in dtype:
        _pyarrow(dtype)
    easting = [None if v is None else (round(v) if dtype == "Int64" else v) for v in EASTING]
    df = pd.DataFrame({"easting": pd.array(easting, dtype=dtype) if dtype != "object"
                       else np.array(easting, dtype=object),
                       "northing": NORTHING}, index=LABELS)
    out = zpd.transform(df, T, out_x="e", out_y="n", status="status")
    assert str(out["e"].dtype) == str(out["n"].dtype) == result_dtype
    assert out["e"].isna().tolist() == [False, False, True, False]
    assert out["status"].tolist() == [0, 0, zonvert.BAD_INPUT, 0]
    expected = T.transform(np.array(easting, dtype=float), np.array(NORTHING))
    np.testing.assert_array_equal(out["e"].to_numpy(float, na_value=np.nan)[GOOD],
                                  expected[0][GOOD])
    np.testing.assert_array_equal(out["n"].to_numpy(float, na_value=np.nan)[GOOD],
                                  expected[1][GOOD])


def test_nullable_output_marks_failed_points_missing_not_nan():
    df = pd.DataFrame({"easting": pd.array([1926482.91, 1e30], dtype="Float64"),
                       "northing": pd.array([201590.808, 0.0], dtype="Float64")})
    with pytest.warns(zonvert.ConversionWarning, match="1 of 2 points failed"):
        out = zpd.transform(df, T, out_x="e", out_y="n")
    assert out["e"].isna().tolist() == [False, True]
    assert out["e"][1] is pd.NA


@pytest.mark.parametrize("values, message", [
    (["1926482.91", "1909075.2"], "string"),           # text: parse it first
    ([True, False], "dtype bool"),
    (pd.to_datetime(["2020-01-01", "2020-01-02"]), "datetime64"),
    ([1926482.91, "x"], "mixed"),
])
def test_columns_that_hold_no_numbers_are_refused(values, message):
    df = pd.DataFrame({"easting": values, "northing": [201590.8, 225182.8]})
    with pytest.raises(TypeError, match=message):
        zpd.transform(df, T)


@pytest.mark.parametrize("index", [
    pd.Index(LABELS),
    pd.Index([10, 20, 30, 40]),
    pd.MultiIndex.from_tuples([("x", 1), ("x", 2), ("y", 1), ("y", 2)]),
    pd.Index([3, 2, 1, 0]),                              # labels that look like positions
    pd.Index(["a", "b", "b", "a"]),                      # labels of more than one row
])
def test_errors_raise_names_the_failing_rows_by_label(index):
    df = pd.DataFrame({"easting": [EASTING[0], 1e30, np.nan, EASTING[3]],
                       "northing": NORTHING}, index=index)
    with pytest.raises(zonvert.ConversionError) as e:
        zpd.transform(df, T, errors="raise")
    assert e.value.index == index[1]
    assert list(e.value.indices) == [index[1], index[2]]
    assert e.value.statuses.tolist() == [zonvert.NO_OPERATION, zonvert.BAD_INPUT]
    assert (e.value.failed, e.value.total, e.value.partition) == (2, 4, None)
    assert e.value.positions.tolist() == [1, 2]
    assert df.iloc[e.value.positions].index.equals(index[[1, 2]])
    copy = pickle.loads(pickle.dumps(e.value))
    assert type(copy) is zonvert.ConversionError and str(copy) == str(e.value)
    assert copy.index == e.value.index and list(copy.indices) == list(e.value.indices)


@pytest.mark.parametrize("always_xy, columns", [
    (False, ("lat_nad83", "lon_nad83")),
    (True, ("lon_nad83", "lat_nad83")),
])
def test_default_columns_follow_the_axis_order(always_xy, columns):
    t = zonvert.Transformer("spcs27:0405", "nad83", always_xy=always_xy)
    df = pd.DataFrame({"easting": EASTING[:2], "northing": NORTHING[:2]})
    out = zpd.transform(df, t)
    assert zpd.output_columns(t) == columns
    native = zonvert.Transformer("spcs27:0405", "nad83").transform(EASTING[:2], NORTHING[:2])
    np.testing.assert_array_equal(out["lat_nad83"], native[0])
    np.testing.assert_array_equal(out["lon_nad83"], native[1])


# Dask: the synchronous scheduler, and the process pool, whose errors come
# back pickled.
SCHEDULERS = ["synchronous", "processes"]


def _frame(npartitions):
    """Twelve rows, labels 100..111, a bad point at labels 105 and 110."""
    easting = np.full(12, 1926482.91)
    easting[[5, 10]] = [np.nan, 1e30]
    pdf = pd.DataFrame({"easting": pd.array(easting, dtype="Float64"),
                        "northing": np.full(12, 201590.808)}, index=np.arange(100, 112))
    pdf.loc[105, "easting"] = pd.NA
    return pdf, dd.from_pandas(pdf, npartitions=npartitions)


@pytest.mark.parametrize("scheduler", SCHEDULERS)
def test_dask_frame_errors_name_the_label_and_partition(scheduler):
    pdf, ddf = _frame(3)                                 # partitions of four rows
    with dask.config.set(scheduler=scheduler), pytest.raises(zonvert.ConversionError) as e:
        zdask.transform(ddf, T, errors="raise").compute()
    # The first partition to fail may be either; each names its own rows.
    assert (e.value.index, e.value.partition) in ((105, 1), (110, 2))
    assert list(e.value.indices) == [e.value.index] and e.value.total == 4
    assert e.value.positions.tolist() == [e.value.index - 100 - 4 * e.value.partition]
    assert f"of partition {e.value.partition}" in str(e.value)
    lazy = zdask.transform(ddf, T, status="status")
    with dask.config.set(scheduler=scheduler):
        out = lazy.compute()
    single = zpd.transform(pdf, T, status="status")
    pd.testing.assert_frame_equal(out, single)
    assert str(out["easting_spcs83_0405"].dtype) == "Float64"


@pytest.mark.parametrize("scheduler", SCHEDULERS)
@pytest.mark.parametrize("shape, chunks, bad", [
    ((10,), 3, [(7,)]),
    ((6, 5), (4, 2), [(5, 3), (4, 4)]),
])
def test_dask_array_errors_give_positions_in_the_whole_array(scheduler, shape, chunks, bad):
    lat = np.full(shape, 34.0)
    for position in bad:
        lat[position] = np.nan
    lon = np.full(shape, -118.0)
    x, y = zdask.to_grid("spcs27:0405", da.from_array(lat, chunks=chunks),
                         da.from_array(lon, chunks=chunks), errors="raise")
    with dask.config.set(scheduler=scheduler), pytest.raises(zonvert.ConversionError) as e:
        da.compute(x, y)
    index = e.value.index
    assert (index if isinstance(index, tuple) else (index,)) in bad
    assert np.isnan(lat[index])
    assert e.value.status == zonvert.BAD_INPUT


@pytest.mark.parametrize("make", [
    lambda: zonvert.Zone("spcs27:0405").to_grid([34.0, 95.0, np.nan], [-118.0] * 3,
                                                 errors="raise"),
    lambda: zonvert.Zone("spcs27:0405").to_grid([[34.0, 95.0], [np.nan, 34.0]],
                                                 [[-118.0] * 2] * 2, errors="raise"),
    lambda: zonvert.shift([34.0, 10.0], [-117.0, 0.0], errors="raise"),
])
def test_array_errors_pickle_as_themselves_with_their_attributes(make):
    with pytest.raises(zonvert.ConversionError) as e:
        make()
    copy = pickle.loads(pickle.dumps(e.value))
    assert type(copy) is zonvert.ConversionError and isinstance(copy, ValueError)
    assert str(copy) == str(e.value)
    for name in ("index", "status", "reason", "failed", "total", "partition"):
        assert getattr(copy, name) == getattr(e.value, name)
    np.testing.assert_array_equal(copy.indices, e.value.indices)
    np.testing.assert_array_equal(copy.positions, e.value.indices)
    np.testing.assert_array_equal(copy.statuses, e.value.statuses)


# Columns named for what they hold, whatever the transformer's axis order:
# x the easting or longitude, y the northing or latitude, or lat=/lon=.
CITIES = pd.DataFrame({"lat": [30.2672, 32.7767], "lon": [-97.7431, -96.7970],
                       "a": [-97.7431, -96.7970], "b": [30.2672, 32.7767],
                       0: [-97.7431, -96.7970], 1: [30.2672, 32.7767]})
TX = zonvert.Transformer("wgs84", "spcs83:4203")
NAMED = [
    ("x, y", dict(x="lon", y="lat")),
    ("lat, lon", dict(lat="lat", lon="lon")),
    ("defaults", {}),
    ("neutral names", dict(x="a", y="b")),
    ("named 0 and 1", dict(x=0, y=1)),
    ("always_xy", dict(lat="lat", lon="lon", always_xy=True)),
    ("y and lon", dict(y="lat", lon="lon")),
]


@pytest.mark.parametrize("named", [c[1] for c in NAMED], ids=[c[0] for c in NAMED])
def test_frame_columns_are_named_for_what_they_hold(named):
    with _no_warning():
        out = zpd.transform(CITIES, "wgs84", "spcs83:4203", **named)
    easting, northing = TX.transform(CITIES["lat"].to_numpy(), CITIES["lon"].to_numpy())
    np.testing.assert_array_equal(out["easting_spcs83_4203"], easting)
    np.testing.assert_array_equal(out["northing_spcs83_4203"], northing)


@contextlib.contextmanager
def _no_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        yield


@pytest.mark.parametrize("always_xy", [False, True])
def test_frame_output_columns_by_meaning(always_xy):
    grid = pd.DataFrame({"e": [949218.05], "n": [3069475.07]})
    lat, lon = zonvert.Transformer("spcs83:4203", "wgs84").transform(949218.05, 3069475.07)
    for names in (dict(out_x="E", out_y="N"), dict(out_lon="E", out_lat="N")):
        out = zpd.transform(grid, "spcs83:4203", "wgs84", x="e", y="n", always_xy=always_xy,
                            **names)
        assert (out["E"][0], out["N"][0]) == (lon, lat)


REFUSED = [
    # Latitude given as x: the meaning x had before, refused, not swapped.
    (dict(x="lat", y="lon"), ValueError, r"x= takes the longitude .* 'lat' names a latitude"),
    (dict(x="b", y="lon"), ValueError, r"y= takes the latitude .* 'lon' names a longitude"),
    (dict(lat="lat", x="lon", lon="a"), TypeError, "x= and lon= both name the longitude column"),
    (dict(lat="lat", lon="lon", out_x="lat_83"), ValueError, "out_x= takes the longitude"),
]


@pytest.mark.parametrize("named, error, match", REFUSED)
def test_frame_columns_that_contradict_their_names_are_refused(named, error, match):
    with pytest.raises(error, match=match):
        zpd.transform(CITIES, "wgs84", "nad83", **named)


def test_frame_grid_sides_take_x_and_y_only():
    grid = pd.DataFrame({"easting": [949218.05], "northing": [3069475.07]})
    with pytest.raises(TypeError, match=r"source is a grid: name its columns x= \(easting\)"):
        zpd.transform(grid, "spcs83:4203", "wgs84", lat="easting", lon="northing")
    with pytest.raises(TypeError, match=r"target is a grid: .*out_x="):
        zpd.transform(CITIES, "wgs84", "spcs83:4203", out_lat="n")


def test_frame_with_swapped_columns_warns_with_the_parameter_names():
    with pytest.warns(zonvert.ConversionWarning, match=r"2 of 2 points failed .*latitude "
                      r"beyond 90°.*lat= and y= take the latitude column") as caught:
        out = zpd.transform(CITIES, "wgs84", "spcs83:4203", x="b", y="a")
    assert out["easting_spcs83_4203"].isna().all() and len(caught) == 1
    assert caught[0].filename == __file__
    with _no_warning():                                  # the statuses tell
        out = zpd.transform(CITIES, "wgs84", "spcs83:4203", x="b", y="a", status="status")
    assert (out["status"] == zonvert.BAD_INPUT).all()


def test_dask_frame_takes_the_same_names():
    ddf = dd.from_pandas(CITIES, npartitions=2)
    named = dict(lat="lat", lon="lon", out_lat="N", out_lon="E")
    with dask.config.set(scheduler="synchronous"):
        out = zdask.transform(ddf, "wgs84", "nad83", **named).compute()
    pd.testing.assert_frame_equal(out, zpd.transform(CITIES, "wgs84", "nad83", **named))
    with pytest.raises(ValueError, match="names a latitude"):
        zdask.transform(ddf, "wgs84", "nad83", x="lat", y="lon")


# ---------------------------------------------------------------- heights

EGM96 = "/usr/share/proj/egm96_15.gtx"  # Debian's proj-data
# Ellipsoidal heights (WGS 84) within UTM zone 33N; the last one missing.
HEIGHTS = pd.DataFrame({"lat": [45.0, 52.5, 60.0, 45.0], "lon": [15.0, 13.4, 9.5, 15.0],
                        "h": [100.0, 90.0, 300.0, None]}, index=list("abcd"))


def test_a_height_column_converts_with_the_points_as_pyproj_gives_it():
    if not os.path.isfile(EGM96):
        pytest.skip(f"{EGM96} (proj-data) is not installed")
    pyproj = pytest.importorskip("pyproj")
    ours = zpd.transform(HEIGHTS, "EPSG:4979", "EPSG:32633+5773", z="h", status="status")
    good = HEIGHTS.iloc[:3]
    theirs = pyproj.Transformer.from_crs(4979, "EPSG:32633+5773").transform(
        good["lat"], good["lon"], good["h"])
    names = ["easting_EPSG_32633_5773", "northing_EPSG_32633_5773", "height_EPSG_32633_5773"]
    for name, expected in zip(names, theirs):
        np.testing.assert_allclose(ours[name].iloc[:3], expected, rtol=0, atol=1e-3)
    # A missing height is a missing point: no coordinate, not the input's.
    assert ours.loc["d", names].isna().all() and ours.loc["d", "status"] != zonvert.OK
    # Nullable in, nullable out; the heights' column named by out_z.
    with pytest.warns(zonvert.ConversionWarning, match="1 of 4 points"):
        nullable = zpd.transform(HEIGHTS.astype({"h": "Float64"}), "EPSG:4979",
                                 "EPSG:32633+5773", z="h", out_z="H", x="lon", y="lat")
    assert nullable["H"].dtype == "Float64" and nullable["H"].isna().tolist() == [0, 0, 0, 1]
    np.testing.assert_array_equal(nullable["H"].iloc[:3].to_numpy(float), ours[names[2]][:3])
    ddf = dd.from_pandas(HEIGHTS, npartitions=2)
    with dask.config.set(scheduler="synchronous"):
        lazy = zdask.transform(ddf, "EPSG:4979", "EPSG:32633+5773", z="h", status="status")
        pd.testing.assert_frame_equal(lazy.compute(), ours)


def test_a_2d_side_gives_the_height_column_as_it_is_and_the_points_unchanged():
    with _no_warning():  # the missing height is no failure: it passes as it is
        with_z = zpd.transform(HEIGHTS, "EPSG:4326", "EPSG:32633", z="h", out_z="z")
    without = zpd.transform(HEIGHTS.drop(columns="h"), "EPSG:4326", "EPSG:32633")
    pd.testing.assert_frame_equal(with_z.drop(columns=["h", "z"]), without)
    np.testing.assert_array_equal(with_z["z"], HEIGHTS["h"])
    with pytest.raises(TypeError, match="z="):
        zpd.transform(HEIGHTS, "EPSG:4326", "EPSG:32633", out_z="z")


@pytest.mark.parametrize("scheduler", SCHEDULERS)
def test_dask_arrays_carry_heights_block_by_block(scheduler):
    # HEIGHTS' points (the last one's height missing) and a latitude
    # beyond the pole, in blocks of three.
    lat, lon, h = (np.append(np.asarray(HEIGHTS[c], dtype=float), v)
                   for c, v in (("lat", 95.0), ("lon", 15.0), ("h", 0.0)))
    t = zonvert.Transformer("EPSG:4979", "EPSG:4978")
    with pytest.warns(zonvert.ConversionWarning):
        expected = t.transform(lat, lon, h)
    lazy = [da.from_array(v, chunks=3) for v in (lat, lon, h)]
    with dask.config.set(scheduler=scheduler):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", zonvert.ConversionWarning)
            got = dask.compute(*zdask.transform_arrays(*lazy[:2], "EPSG:4979", "EPSG:4978",
                                                       zz=lazy[2]))
        assert len(got) == 3
        for ours, theirs in zip(got, expected):
            np.testing.assert_array_equal(ours, theirs)
        assert np.isfinite(got[2][:3]).all() and np.isnan(got[2][3:]).all()
        with pytest.raises(zonvert.ConversionError) as raised:
            dask.compute(*zdask.transform_arrays(*lazy[:2], t, zz=lazy[2], errors="raise"))
        # Positions in the whole array, not in the second block.
        assert list(raised.value.indices) == [3, 4]
