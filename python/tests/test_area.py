"""Areas of use: Zone.area_of_use against pyproj's (EPSG's boxes), and
points outside the area: one OutsideAreaWarning per call with the count,
OutsideAreaError with errors="raise"."""

import warnings

import numpy as np
import pyproj
import pytest

import zonvert

# zone name, options, the EPSG code whose area it has.
EPSG_AREAS = [
    ("spcs83:0405", {}, 26945),
    ("epsg:2229", {}, 2229),
    ("spcs27:0405", {}, 26745),
    ("utm:wgs84:33N", {}, 32633),
    ("utm:wgs84:33", {"hemisphere": "south"}, 32733),
    ("epsg:21035", {}, 21035),       # Arc 1960 / UTM 35S: its own west edge
    ("spcs83:5010", {}, 26940),      # across 180 degrees
]


@pytest.mark.parametrize("name, options, epsg", EPSG_AREAS, ids=[c[0] for c in EPSG_AREAS])
def test_area_of_use_is_epsgs(name, options, epsg):
    area = zonvert.Zone(name, **options).area_of_use
    ref = pyproj.CRS.from_epsg(epsg).area_of_use
    assert isinstance(area, zonvert.AreaOfUse)
    assert (area.south, area.west, area.north, area.east) == (ref.south, ref.west, ref.north,
                                                              ref.east)


def test_area_of_use_unknown_or_derived():
    assert zonvert.Zone("1661", central_meridian=15).area_of_use is None
    assert zonvert.Zone("bonne-portugal").area_of_use is None
    # A UTM zone without an EPSG system: its strip on its hemisphere.
    assert zonvert.Zone("utm:grs80:40S").area_of_use == (-80.0, 54.0, 0.0, 60.0)


def _outside_warnings(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return result, [w for w in caught if issubclass(w.category, zonvert.OutsideAreaWarning)]


UTM33 = zonvert.Zone("utm:wgs84:33N")
T33_34 = zonvert.Transformer("utm:wgs84:33N", "utm:wgs84:34N")

# call, points outside, total: latitude and longitude swapped, easting and
# northing swapped, through every kind of conversion.
OUTSIDE = [
    ("to_grid swapped", lambda **k: UTM33.to_grid(16.37, 48.2, **k), 1, 1),
    ("to_grid mixed", lambda **k: UTM33.to_grid([48.2, 16.37, 16.2, 47.0],
                                                [16.37, 48.2, 47.0, 16.2], **k), 2, 4),
    ("factors", lambda **k: UTM33.factors([16.37], [48.2], **k), 1, 1),
    ("to_geo swapped", lambda **k: UTM33.to_geo([600000, 5339000], [5339000, 600000], **k), 1, 2),
    ("always_xy", lambda **k: zonvert.Zone("utm:wgs84:33N", always_xy=True).to_grid(
        [16.37, 48.2], [48.2, 16.37], **k), 1, 2),
    ("transform grid to grid", lambda **k: T33_34.transform([600000, 300000], [5339000, 5339000],
                                                            **k), 1, 2),
    ("transform to a zone", lambda **k: zonvert.Transformer("wgs84", "utm:wgs84:33N").transform(
        [48.2, 16.37], [16.37, 48.2], **k), 1, 2),
]


@pytest.mark.parametrize("what, call, outside, total", OUTSIDE, ids=[c[0] for c in OUTSIDE])
def test_outside_points_warn_once_with_the_count(what, call, outside, total):
    result, caught = _outside_warnings(call)
    assert len(caught) == 1
    assert f"{outside} of {total} points lie outside the area of use" in str(caught[0].message)
    assert caught[0].filename == __file__  # the caller's line, not the package's
    assert all(np.all(np.isfinite(r)) for r in result)  # converted all the same


@pytest.mark.parametrize("what, call, outside, total", OUTSIDE, ids=[c[0] for c in OUTSIDE])
def test_outside_points_raise_with_errors_raise(what, call, outside, total):
    with pytest.raises(zonvert.OutsideAreaError) as e:
        call(errors="raise")
    assert isinstance(e.value, zonvert.ConversionError)
    assert e.value.failed == outside and e.value.total == total
    assert (np.asarray(e.value.statuses) == zonvert.OUTSIDE_AREA).all()
    assert "outside the zone's area of use" in e.value.reason


def test_flags_of_pieces_converted_in_threads_land_on_their_points():
    # Two pieces of 20000 points, a swapped point early in each, and the last
    # point: the area is checked block by block with each piece's conversion.
    lat, lon = np.full(40000, 48.2), np.full(40000, 16.37)
    swapped = [3, 20005, 39999]
    lat[swapped], lon[swapped] = 16.37, 48.2
    (x, _), caught = _outside_warnings(lambda: UTM33.to_grid(lat, lon, threads=2))
    assert len(caught) == 1 and "3 of 40000 points" in str(caught[0].message)
    assert np.isfinite(x).all()
    with pytest.raises(zonvert.OutsideAreaError) as e:
        UTM33.to_grid(lat, lon, threads=2, errors="raise")
    assert list(np.asarray(e.value.indices).ravel()) == swapped


def test_points_inside_or_failing_do_not_count():
    for call in (lambda: UTM33.to_grid([48.2, 47.1], [16.37, 15.4]),
                 lambda: UTM33.to_grid(np.nan, 48.2),                # fails: its status tells
                 lambda: zonvert.shift(16.37, 48.2, return_status=True),  # no zone
                 lambda: T33_34.transform(600000, 5339000)):
        _, caught = _outside_warnings(call)
        assert caught == []
    # A failing point is reported before the area is.
    with pytest.raises(zonvert.ConversionError) as e:
        UTM33.to_grid([np.nan, 16.37], [16.37, 48.2], errors="raise")
    assert type(e.value) is zonvert.ConversionError and e.value.status == zonvert.BAD_INPUT


def test_statuses_stay_ok_and_inputs_overwritten_by_out_are_checked_first():
    lat, lon = np.array([48.2, 16.37]), np.array([16.37, 48.2])
    (x, y, status), caught = _outside_warnings(
        lambda: UTM33.to_grid(lat, lon, return_status=True, out=(lat, lon)))
    assert (status == zonvert.OK).all()
    assert x is lat and len(caught) == 1 and "1 of 2" in str(caught[0].message)
