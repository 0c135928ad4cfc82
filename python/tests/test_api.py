"""The Python interface: shapes, units, statuses, errors, transformers,
the catalogue, pickling and the pandas helper."""

import inspect
import pickle
import shutil
import warnings

import numpy as np
import pandas as pd
import pytest

import zonvert
import zonvert.pandas as zpd

US_FOOT = 1200 / 3937

# NAD 27 State Plane points of California zone V (geographic, degrees).
LAT = np.array([34.0537, 34.1184, 34.0092, 33.7527, 34.1478])
LON = np.array([-118.2427, -118.3004, -118.4976, -118.1896, -118.1445])


@pytest.fixture(scope="module")
def ca5():
    return zonvert.Zone("spcs27:0405")


def test_zone_defaults_to_its_own_unit_and_converts_both_ways(ca5):
    assert ca5.unit == "us-ft"
    metres = zonvert.Zone("spcs27:0405", unit="m")
    x, y = ca5.to_grid(LAT, LON)
    xm, ym = metres.to_grid(LAT, LON)
    np.testing.assert_allclose(x * US_FOOT, xm, rtol=0, atol=1e-9)
    np.testing.assert_allclose(y * US_FOOT, ym, rtol=0, atol=1e-9)
    lat, lon = ca5.to_geo(x, y)
    np.testing.assert_allclose(lat, LAT, rtol=0, atol=1e-9)
    np.testing.assert_allclose(lon, LON, rtol=0, atol=1e-9)
    # An EPSG code in feet implies its unit; a zone defined in metres stays in metres.
    assert zonvert.Zone("epsg:2229").unit == "us-ft"
    assert zonvert.Zone("spcs83:0405").unit == "m"


@pytest.mark.parametrize("lat, lon, shape", [
    (34.05, -118.24, ()),                              # scalars in, scalars out
    ([34.05, 34.1], [-118.24, -118.3], (2,)),          # lists
    (np.full((2, 3), 34.05), [-118.2, -118.3, -118.4], (2, 3)),   # broadcast
    (np.array([[34.05, 34.1]] * 2).T, np.full((2, 2), -118.2), (2, 2)),  # not C-contiguous
    (np.array([34, 35], dtype=np.int32), np.array([-118, -118], dtype=np.int64), (2,)),
    (np.empty(0), np.empty(0), (0,)),
])
def test_inputs_of_any_shape_match_point_by_point(ca5, lat, lon, shape):
    x, y, status = ca5.to_grid(lat, lon, return_status=True)
    assert np.shape(x) == np.shape(y) == np.shape(status) == shape
    a, b = np.broadcast_arrays(np.asarray(lat, float), np.asarray(lon, float))
    for i in np.ndindex(*shape):
        xi, yi = ca5.to_grid(float(a[i]), float(b[i]))
        assert (np.asarray(x)[i], np.asarray(y)[i]) == (xi, yi)
    assert np.all(np.asarray(status) == zonvert.OK)


def test_shapes_that_do_not_broadcast_are_refused(ca5):
    with pytest.raises(ValueError, match="broadcast"):
        ca5.to_grid([1.0, 2.0], [1.0, 2.0, 3.0])


BAD_POINTS = [
    (np.nan, -118.0, zonvert.BAD_INPUT),
    (34.0, np.inf, zonvert.BAD_INPUT),
    (90.5, -118.0, zonvert.BAD_INPUT),
]


def test_bad_points_are_nan_with_their_status_and_the_others_convert(ca5):
    lat = np.array([34.0] + [p[0] for p in BAD_POINTS] + [34.1])
    lon = np.array([-118.0] + [p[1] for p in BAD_POINTS] + [-118.1])
    x, y, status = ca5.to_grid(lat, lon, return_status=True)
    assert status.tolist() == [zonvert.OK] + [p[2] for p in BAD_POINTS] + [zonvert.OK]
    assert np.isnan(x[1:-1]).all() and np.isnan(y[1:-1]).all()
    assert np.isfinite(x[[0, -1]]).all() and np.isfinite(y[[0, -1]]).all()
    lat2, lon2, status2 = ca5.to_geo([np.nan, x[0]], [y[0], y[0]], return_status=True)
    assert status2.tolist() == [zonvert.BAD_INPUT, zonvert.OK] and np.isnan(lat2[0])


@pytest.mark.parametrize("lat, index", [
    ([34.0, 34.1, np.nan, np.nan], 2),
    ([[34.0, 34.1], [95.0, 34.2]], (1, 0)),
    (95.0, 0),                                           # a scalar call
])
def test_errors_raise_names_the_first_bad_point(ca5, lat, index):
    lon = np.full(np.shape(lat), -118.0)
    with warnings.catch_warnings(), pytest.raises(zonvert.ConversionError) as e:
        warnings.simplefilter("error")
        ca5.to_grid(lat, lon, errors="raise")
    assert e.value.index == index
    assert e.value.status == zonvert.BAD_INPUT
    assert e.value.reason == zonvert.status_text(zonvert.BAD_INPUT)
    assert e.value.failed == int(np.isnan(lat).sum() + (np.abs(lat) > 90).sum())
    ca5.to_grid(34.0, -118.0, errors="raise")  # no fault, no exception
    with pytest.raises(ValueError, match="errors"):
        ca5.to_grid(34.0, -118.0, errors="ignore")


@pytest.mark.parametrize("make, message", [
    (lambda: zonvert.Zone("spcs27:9999"), None),
    (lambda: zonvert.Zone("nad83"), None),                      # geographic, no grid
    (lambda: zonvert.Zone("spcs27:0405", unit="yard"), "unit"),
    (lambda: zonvert.Zone("utm:wgs84:33N", hemisphere="south"), None),
    (lambda: zonvert.Transformer("spcs27:0405", "epsg:4314"), "nad27"),  # no step known
    (lambda: zonvert.Transformer("spcs27:0405", "spcs83:0405", datum="83to27"), None),
    (lambda: zonvert.Transformer("spcs27:0405", "nad83", datum="sideways"), "datum"),
    (lambda: zonvert.Zone("utm:wgs84:33N", method="best"), "method"),
])
def test_what_cannot_be_opened_raises_zonvert_error(make, message):
    with pytest.raises(zonvert.ZonvertError) as e:
        make()
    assert str(e.value)
    if message:
        assert message in str(e.value)


@pytest.mark.parametrize("source, target, step", [
    ("spcs27:0405", "spcs83:0405", "operation"),     # EPSG:1241, NADCON CONUS
    ("nad83", "spcs27:0405", "operation"),
    ("spcs83:0405", "nad83", "none"),
    ("utm:wgs84:33", "wgs84", "none"),
])
def test_transformer_takes_the_datum_step_of_its_two_sides(source, target, step):
    assert zonvert.Transformer(source, target).datum_step == step


def test_transformer_equals_its_stages():
    t = zonvert.Transformer("spcs27:0405", "spcs83:0405", target_unit="us-ft")
    ca27 = zonvert.Zone("spcs27:0405")
    x27, y27 = ca27.to_grid(LAT, LON)
    lat83, lon83 = zonvert.shift(*ca27.to_geo(x27, y27), "27to83")
    expected = zonvert.Zone("spcs83:0405", unit="us-ft").to_grid(lat83, lon83)
    got = t.transform(x27, y27)
    np.testing.assert_array_equal(got, expected)
    back = zonvert.Transformer("spcs83:0405", "spcs27:0405", source_unit="us-ft").transform(*got)
    np.testing.assert_allclose(back, (x27, y27), rtol=0, atol=1e-3)  # the inverse shift: 1e-9 deg


def test_shift_matches_the_published_point_and_reports_points_outside():
    lat, lon = zonvert.shift(34.0, -117.0)
    assert round(float(lat), 9) == 34.000014847 and round(float(lon), 9) == -117.000861041
    back = zonvert.shift(lat, lon, "83to27")
    np.testing.assert_allclose(back, (34.0, -117.0), rtol=0, atol=1e-9)
    out = zonvert.shift([34.0, 10.0], [-117.0, 0.0], return_status=True)
    assert out[2].tolist() == [zonvert.OK, zonvert.OUTSIDE_GRID] and np.isnan(out[0][1])
    with pytest.raises(zonvert.ZonvertError, match="direction"):
        zonvert.shift(34.0, -117.0, "27to84")


def test_data_dir_without_grids_shifts_nothing(tmp_path):
    for name in ("con_dos.asc", "zones.csv"):
        shutil.copy(f"{zonvert.DATA_DIR}/{name}", tmp_path)
    with pytest.raises(zonvert.ConversionError) as e:
        zonvert.shift([34.0], [-117.0], data_dir=str(tmp_path), errors="raise")
    assert e.value.status == zonvert.OUTSIDE_GRID
    z = zonvert.Zone("spcs27:0405", data_dir=str(tmp_path))
    assert z.to_grid(34.0, -118.0) == zonvert.Zone("spcs27:0405").to_grid(34.0, -118.0)
    with pytest.raises(zonvert.ZonvertError):
        zonvert.Zone("spcs27:0405", data_dir=str(tmp_path / "missing"))


def test_factors_of_a_transverse_mercator_zone():
    z = zonvert.Zone("utm:wgs84:33")
    f = zonvert.factors(z, [48.0, 48.0], [15.0, 16.0])
    assert f.convergence[0] == pytest.approx(0.0, abs=1e-9)
    assert f.convergence[1] > 0                      # east of the central meridian
    np.testing.assert_allclose(f.meridional_scale, f.parallel_scale, rtol=1e-9)
    assert f.parallel_scale[0] == pytest.approx(0.9996, abs=1e-9)
    assert zonvert.factors("utm:wgs84:33", 48.0, 16.0) == tuple(v[1] for v in f)


def test_catalogue_rows_found_by_text_and_code():
    rows = zonvert.zones("california")
    assert isinstance(rows, pd.DataFrame)
    row = rows.set_index("key").loc["spcs27:0405"]
    assert (row["code"], row["datum"], row["unit"], row["epsg"]) == (-405, "nad27", "us-ft", "26745")
    assert zonvert.zones("26945")["key"].tolist() == ["spcs83:0405"]
    geographic = zonvert.zones("geog")
    assert set(geographic["key"]) >= {"nad27", "nad83", "wgs84"}
    assert geographic["code"].isna().all()
    assert len(zonvert.zones()) > len(rows)


def test_exact_method_by_default_and_the_legacy_one_on_request():
    # 45 N 15 E in UTM zone 33: the exact northing 4982950.4002 (the
    # peer's too), the legacy series a millimetre more.
    exact = zonvert.Zone("utm:wgs84:33N")
    legacy = zonvert.Zone("utm:wgs84:33N", method="legacy")
    assert (exact.method, legacy.method) == ("exact", "legacy")
    assert (exact.info["method"], legacy.info["method"]) == ("exact", "legacy")
    assert round(float(exact.to_grid(45.0, 15.0)[1]), 4) == 4982950.4002
    assert round(float(legacy.to_grid(45.0, 15.0)[1]), 3) == 4982950.401
    # Mercator with a latitude of true scale: the legacy scale is 0.3 % small.
    merc = [zonvert.Zone("merc:wgs84", merc_lat_ts=42.0, merc_central_meridian=0.0,
                         method=m).to_grid(40.0, 20.0)[0]
            for m in ("exact", "legacy")]
    assert round(float(merc[0]), 3) == 1657015.232 and round(float(merc[1]), 3) == 1652048.633
    both = [zonvert.Transformer("spcs27:0405", "spcs83:0405", method=m).transform(1.9e6, 5.6e5)
            for m in ("exact", "legacy")]
    assert abs(float(both[0][0]) - float(both[1][0])) < 2e-3 and both[0] != both[1]


@pytest.mark.parametrize("obj", [
    zonvert.Zone("spcs27:0405"),
    zonvert.Zone("spcs27:0405", method="legacy"),
    zonvert.Zone("utm:wgs84:33", unit="ft", hemisphere="south"),
    zonvert.Transformer("spcs27:0405", "spcs83:0405", target_unit="us-ft"),
])
def test_pickled_objects_convert_alike(obj):
    copy = pickle.loads(pickle.dumps(obj))
    assert type(copy) is type(obj) and repr(copy) == repr(obj)
    convert = (lambda o: o.transform(1.9e6, 5.6e5)) if isinstance(obj, zonvert.Transformer) \
        else (lambda o: o.to_grid(-34.0 if o.info["south"] else 34.0, 15.5))
    assert convert(copy) == convert(obj)


def test_nothing_reaches_stdout_or_stderr(capfd, ca5):
    ca5.to_grid([np.nan, 34.0], [0.0, -118.0])
    zonvert.shift([0.0, 34.0], [0.0, -117.0])
    zonvert.Transformer("spcs27:0405", "spcs83:0405").transform([1e30], [0.0])
    with pytest.raises(zonvert.ZonvertError):
        zonvert.Zone("spcs27:0000")
    assert capfd.readouterr() == ("", "")


def test_pandas_transform_adds_columns_by_index():
    x, y = zonvert.Zone("spcs27:0405").to_grid(LAT, LON)
    df = pd.DataFrame({"name": list("abcde"), "easting": x, "northing": y},
                      index=[10, 20, 30, 40, 50])
    df.loc[30, "easting"] = np.nan
    out = zpd.transform(df, "spcs27:0405", "nad83", status="status")
    assert list(out.columns) == ["name", "easting", "northing", "lat_nad83", "lon_nad83", "status"]
    assert "lat_nad83" not in df.columns                            # a copy
    lat83, lon83 = zonvert.shift(LAT, LON)
    good = out.index != 30
    np.testing.assert_allclose(out.loc[good, "lat_nad83"], lat83[good], rtol=0, atol=1e-9)
    np.testing.assert_allclose(out.loc[good, "lon_nad83"], lon83[good], rtol=0, atol=1e-9)
    assert out["status"].tolist() == [0, 0, zonvert.BAD_INPUT, 0, 0]
    t = zonvert.Transformer("spcs27:0405", "spcs83:0405")
    same = zpd.transform(df, t, out_x="e83", out_y="n83", inplace=True)
    assert same is df and {"e83", "n83"} <= set(df.columns)
    assert zpd.output_columns(t) == ("easting_spcs83_0405", "northing_spcs83_0405")
    with pytest.raises(zonvert.ConversionError) as e:
        zpd.transform(df, t, errors="raise")
    assert e.value.index == 30 and list(e.value.indices) == [30]   # the label, not the position


# Names as users type them: blanks around them ignored, a NUL byte refused
# (the C string would end there and name zone 1633).
@pytest.mark.parametrize("make, plain", [
    (lambda: zonvert.Zone(" spcs27:0405\t"), lambda: zonvert.Zone("spcs27:0405")),
    (lambda: zonvert.Zone("  -405 "), lambda: zonvert.Zone("-405")),
    (lambda: zonvert.Transformer(" nad27", "spcs83:0405 "),
     lambda: zonvert.Transformer("nad27", "spcs83:0405")),
])
def test_blanks_around_a_name_are_ignored(make, plain):
    assert make() == plain()
    assert make().to_grid(34.0, -118.0) == plain().to_grid(34.0, -118.0) \
        if isinstance(plain(), zonvert.Zone) else True


@pytest.mark.parametrize("make", [
    lambda: zonvert.Zone("1633\x00junk"),
    lambda: zonvert.Zone("spcs27:0405\x00"),
    lambda: zonvert.Transformer("nad27\x00x", "spcs83:0405"),
    lambda: zonvert.Transformer("nad27", "spcs83:0405\x00"),
    lambda: zonvert.zones("california\x00"),
    lambda: zonvert.Zone("spcs27:0405", data_dir=zonvert.DATA_DIR + "\x00/x"),
])
def test_a_name_with_a_nul_byte_is_refused(make):
    with pytest.raises(ValueError, match="NUL"):
        make()


# Values a zone takes from the call: not given is not 0.  The engine names
# the option (the field of zv_zone_options, which is also the keyword).
@pytest.mark.parametrize("make, keywords", [
    (lambda: zonvert.Zone("utm:wgs84:61"), ["central_meridian"]),
    (lambda: zonvert.Zone("161"), ["central_meridian"]),
    (lambda: zonvert.Zone("merc:wgs84"), ["merc_lat_ts", "merc_central_meridian"]),
    (lambda: zonvert.Zone("merc:wgs84", merc_lat_ts=0.0), ["merc_central_meridian"]),
    (lambda: zonvert.Transformer("wgs84", "utm:wgs84:61", datum="none"),
     ["central_meridian"]),
])
def test_a_zone_without_a_value_it_takes_from_the_call_is_refused(make, keywords):
    with pytest.raises(zonvert.ZonvertError) as e:
        make()
    assert any(k in str(e.value) for k in keywords), str(e.value)


def test_the_value_from_the_call_makes_the_zone():
    by_meridian = zonvert.Zone("utm:wgs84:61", central_meridian=15.0)
    assert by_meridian.to_grid(48.0, 16.0) == zonvert.Zone("utm:wgs84:33").to_grid(48.0, 16.0)
    t = zonvert.Transformer("wgs84", "utm:wgs84:61", datum="none",
                            target_options={"central_meridian": 15.0})
    assert t.transform(48.0, 16.0) == by_meridian.to_grid(48.0, 16.0)
    with pytest.raises(TypeError, match="central_meridian"):
        zonvert.Zone("utm:wgs84:61", central_meridian="east")


# Axis order: each system's own, or longitude first with always_xy, in and
# out, whatever the call passes by position or by keyword.
GEO = (np.array([34.05, 34.12]), np.array([-118.24, -118.30]))
NATIVE = zonvert.Zone("spcs27:0405")
XY = zonvert.Zone("spcs27:0405", always_xy=True)
GRID = NATIVE.to_grid(*GEO)

AXIS_CASES = [
    ("to_grid", lambda: XY.to_grid(GEO[1], GEO[0]), lambda: NATIVE.to_grid(*GEO)),
    ("to_grid by keyword", lambda: XY.to_grid(lat=GEO[0], lon=GEO[1]),
     lambda: NATIVE.to_grid(lat=GEO[0], lon=GEO[1])),
    ("to_geo", lambda: XY.to_geo(*GRID), lambda: NATIVE.to_geo(*GRID)[::-1]),
    ("factors", lambda: XY.factors(GEO[1], GEO[0]), lambda: NATIVE.factors(*GEO)),
    ("factors by keyword", lambda: XY.factors(lon=GEO[1], lat=GEO[0]),
     lambda: NATIVE.factors(*GEO)),
    ("zonvert.factors", lambda: zonvert.factors(XY, GEO[1], GEO[0]),
     lambda: zonvert.factors(NATIVE, *GEO)),
    ("geographic to grid",
     lambda: zonvert.Transformer("nad27", "spcs83:0405", always_xy=True).transform(*GEO[::-1]),
     lambda: zonvert.Transformer("nad27", "spcs83:0405").transform(*GEO)),
    ("grid to geographic",
     lambda: zonvert.Transformer("spcs27:0405", "nad83", always_xy=True).transform(*GRID),
     lambda: zonvert.Transformer("spcs27:0405", "nad83").transform(*GRID)[::-1]),
    ("geographic to geographic",
     lambda: zonvert.Transformer("nad27", "nad83", always_xy=True).transform(*GEO[::-1]),
     lambda: zonvert.Transformer("nad27", "nad83").transform(*GEO)[::-1]),
    ("grid to grid",
     lambda: zonvert.Transformer("spcs27:0405", "spcs83:0405", always_xy=True).transform(*GRID),
     lambda: zonvert.Transformer("spcs27:0405", "spcs83:0405").transform(*GRID)),
    ("transform by keyword",
     lambda: zonvert.Transformer("nad27", "nad83", always_xy=True).transform(lat=GEO[0],
                                                                             lon=GEO[1]),
     lambda: zonvert.Transformer("nad27", "nad83").transform(lon=GEO[1], lat=GEO[0])[::-1]),
]


@pytest.mark.parametrize("xy, native", [c[1:] for c in AXIS_CASES],
                         ids=[c[0] for c in AXIS_CASES])
def test_always_xy_puts_longitude_first_in_and_out(xy, native):
    got, expected = xy(), native()
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        np.testing.assert_array_equal(g, e)


def test_always_xy_writes_out_arrays_in_its_order():
    out = (np.empty(2), np.empty(2))
    XY.to_geo(*GRID, out=out)
    np.testing.assert_array_equal(out, NATIVE.to_geo(*GRID)[::-1])
    t = zonvert.Transformer("spcs27:0405", "nad83", always_xy=True)
    assert t.axes == (("easting", "northing"), ("lon", "lat"))
    assert zonvert.Transformer("nad27", "spcs83:0405").axes == (("lat", "lon"),
                                                               ("easting", "northing"))
    assert list(inspect.signature(t.transform).parameters)[:2] == ["easting", "northing"]
    assert list(inspect.signature(XY.to_grid).parameters)[:2] == ["lon", "lat"]
    for source, always_xy, names in [("nad27", False, ["lat", "lon"]),
                                     ("nad27", True, ["lon", "lat"]),
                                     ("spcs27:0405", True, ["easting", "northing"])]:
        transform = zonvert.Transformer(source, "spcs83:0405", always_xy=always_xy).transform
        assert list(inspect.signature(transform).parameters)[:2] == names
        with pytest.raises(TypeError):
            transform(a=1.0, b=2.0)
    assert list(inspect.signature(NATIVE.to_grid).parameters)[:2] == ["lat", "lon"]


# Equality and hashing: alike when they convert alike.
EQUAL = [
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("epsg:26745")),
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("-405", unit="us-ft")),
    (lambda: zonvert.Zone("spcs83:0405", unit="us-ft"), lambda: zonvert.Zone("epsg:2229")),
    (lambda: zonvert.Zone("utm:wgs84:33"), lambda: zonvert.Zone("utm:wgs84:33N",
                                                                 hemisphere="north")),
    (lambda: zonvert.Transformer("nad27", "spcs83:0405"),
     lambda: zonvert.Transformer("epsg:4267", "epsg:26945")),
]
DIFFERENT = [
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("spcs27:0405", unit="m")),
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("spcs27:0405", method="legacy")),
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("spcs27:0405", always_xy=True)),
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("spcs27:0405",
                                                                angle_unit="sec")),
    (lambda: zonvert.Zone("utm:wgs84:33N"), lambda: zonvert.Zone("utm:wgs84:33S")),
    (lambda: zonvert.Zone("spcs27:0405"), lambda: zonvert.Zone("spcs27:0406")),
    (lambda: zonvert.Transformer("nad27", "spcs83:0405"),
     lambda: zonvert.Transformer("nad27", "spcs83:0405", datum="none")),
    (lambda: zonvert.Transformer("nad27", "spcs83:0405"),
     lambda: zonvert.Transformer("nad27", "spcs83:0405", always_xy=True)),
]


@pytest.mark.parametrize("a, b", EQUAL)
def test_alike_objects_are_equal_and_hash_alike(a, b):
    assert a() == b() and hash(a()) == hash(b()) and len({a(), b()}) == 1
    assert pickle.loads(pickle.dumps(a())) == a()


@pytest.mark.parametrize("a, b", DIFFERENT)
def test_objects_that_convert_differently_are_not_equal(a, b):
    assert a() != b()
    assert repr(a()) != repr(b())
    assert a() != a().name if isinstance(a(), zonvert.Zone) else True


@pytest.mark.parametrize("make, text", [
    (lambda: zonvert.Zone("spcs27:0405"),
     "zonvert.Zone('spcs27:0405', unit='us-ft', method='exact')"),
    (lambda: zonvert.Zone("spcs27:0405", method="legacy"),
     "zonvert.Zone('spcs27:0405', unit='us-ft', method='legacy')"),
    (lambda: zonvert.Zone("utm:wgs84:61", "ft", central_meridian=15, always_xy=True),
     "zonvert.Zone('utm:wgs84:61', unit='ft', method='exact', central_meridian=15.0, "
     "always_xy=True)"),
    (lambda: zonvert.Transformer("spcs27:0405", "nad83", method="legacy"),
     "zonvert.Transformer('spcs27:0405', 'nad83', datum='auto', source_unit='us-ft', "
     "method='legacy')"),
])
def test_repr_shows_unit_method_and_options(make, text):
    assert repr(make()) == text


@pytest.mark.parametrize("unit, applied, catalogue", [
    (None, "us-ft", "us-ft"), ("m", "m", "us-ft"), ("ft", "ft", "us-ft"),
])
def test_info_unit_is_the_unit_applied(unit, applied, catalogue):
    info = zonvert.Zone("spcs27:0405", unit=unit).info
    assert (info["unit"], info["catalogue_unit"]) == (applied, catalogue)


def test_the_namespace_shows_the_interface_and_no_imports():
    names = dir(zonvert)
    assert not {"np", "os", "threading", "collections", "importlib", "operator"} & set(names)
    assert set(zonvert.__all__) <= set(names)
    assert all(hasattr(zonvert, name) for name in zonvert.__all__)
    assert isinstance(zonvert.__version__, str) and zonvert.__version__[0].isdigit()
    assert not {"re", "pd", "np"} & set(zpd.__all__)
