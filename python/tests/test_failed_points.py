"""Points that fail are never silent NaN: one ConversionWarning per call with
the count and the likely cause (a latitude beyond 90 degrees: swapped?);
points that convert, missing inputs and calls that take the statuses do
not warn."""

import warnings

import numpy as np
import pytest

import zonvert

# Austin, Dallas, Houston: latitude, longitude (WGS 84).
LAT = np.array([30.2672, 32.7767, 29.7604])
LON = np.array([-97.7431, -96.7970, -95.3698])
TX = zonvert.Transformer("wgs84", "spcs83:4203")
TX_XY = zonvert.Transformer("wgs84", "spcs83:4203", always_xy=True)
TO_GEO = zonvert.Transformer("spcs83:4203", "wgs84")
EASTING, NORTHING = TX.transform(LAT, LON)
UTM33 = zonvert.Zone("utm:wgs84:33N")
SWAPPED = "are latitude and longitude swapped?"
BEYOND = "with a latitude beyond 90°"


def _failure_warnings(call):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = call()
    return result, [w for w in caught if w.category is zonvert.ConversionWarning]


# call, the message's start, what it must say.  Each call has failing points
# whose inputs are numbers.
FAILING = [
    ("longitude first", lambda: TX.transform(LON, LAT), "3 of 3 points failed (NaN): 3 " + BEYOND,
     SWAPPED + " (Transformer(..., always_xy=True) takes lon, lat)"),
    ("two floats", lambda: TX.transform(LON[0], LAT[0]), "1 of 1 points failed", SWAPPED),
    ("more than the fast path takes", lambda: TX.transform(np.resize(LON, 300),
                                                           np.resize(LAT, 300)),
     "300 of 300 points failed", SWAPPED),
    ("one of three, one missing", lambda: TX.transform([LAT[0], LON[1], np.nan],
                                                       [LON[0], LAT[1], LON[2]]),
     "1 of 3 points failed (NaN): 1 " + BEYOND, SWAPPED),
    ("always_xy given lat, lon", lambda: TX_XY.transform(LAT, LON), "3 of 3 points failed",
     SWAPPED + " (this transformer takes lon, lat: always_xy=True)"),
    ("zone", lambda: UTM33.to_grid([95.0], [16.0]), "1 of 1 points failed",
     "(Zone(..., always_xy=True) takes lon, lat)"),
    ("factors", lambda: UTM33.factors([16.0, 95.0], [16.0, 16.0]), "1 of 2 points failed",
     SWAPPED),
    ("shift", lambda: zonvert.shift(-117.0, 34.0), "1 of 1 points failed", "(shift takes lat, lon)"),
    # The epochs of the failing points go with them when they are tried again.
    ("epoch per point", lambda: zonvert.Transformer("epsg:9000", "epsg:6318", epoch=2020.0)
     .transform([40.0, 100.0], [-100.0, -100.0], None, [2021.0, 2022.0]), "1 of 2 points failed",
     SWAPPED),
    ("outside every datum operation", lambda: TX.transform(48.2, 16.37), "1 of 1 points failed",
     "1 outside the area of use of every datum operation between the two sides"),
    # Atlanta, longitude first: no latitude beyond 90, but it converts swapped.
    ("swapped, both within 90", lambda: zonvert.Transformer("wgs84", "nad83").transform(
        -84.388, 33.749), "1 of 1 points failed (NaN): 1 outside the area of use",
     "operation between the two sides: " + SWAPPED),
    ("easting and northing swapped", lambda: TO_GEO.transform(NORTHING, EASTING),
     "3 of 3 points failed", "are easting and northing swapped? (they convert exchanged)"),
    ("grid far off", lambda: TO_GEO.transform(EASTING * 20, NORTHING * 20),
     "3 of 3 points failed", "(easting and northing in another unit than the zone's?)"),
    ("other status", lambda: zonvert.shift(60.0, -10.0), "1 of 1 points failed",
     f"with status {zonvert.OUTSIDE_GRID}, {zonvert.status_text(zonvert.OUTSIDE_GRID)}"),
]


@pytest.mark.parametrize("call, start, cause", [c[1:] for c in FAILING],
                         ids=[c[0] for c in FAILING])
def test_failed_points_warn_once_with_count_and_cause(call, start, cause):
    result, caught = _failure_warnings(call)
    assert np.isnan(result[0]).any()
    assert len(caught) == 1
    message = str(caught[0].message)
    assert message.startswith(start) and cause in message, message
    assert caught[0].filename == __file__                    # the caller's line
    assert issubclass(zonvert.ConversionWarning, UserWarning)


def test_out_that_overwrites_the_inputs_still_tells_the_cause():
    lon, lat = LON.copy(), LAT.copy()
    (x, y), caught = _failure_warnings(lambda: TX.transform(lon, lat, out=(lon, lat)))
    assert x is lon and np.isnan(lon).all()
    assert len(caught) == 1 and BEYOND in str(caught[0].message)


GOOD = [
    ("two floats", lambda: TX.transform(LAT[0], LON[0])),
    ("arrays", lambda: TX.transform(LAT, LON)),
    ("past the fast path", lambda: TX.transform(np.resize(LAT, 300), np.resize(LON, 300))),
    ("keywords", lambda: TX.transform(lat=LAT, lon=LON, threads=2)),
    ("always_xy", lambda: TX_XY.transform(LON, LAT)),
    ("missing inputs", lambda: TX.transform([LAT[0], np.nan, np.inf], [LON[0], LON[1], LON[2]])),
    ("zone", lambda: zonvert.Zone("spcs83:4203").to_grid(LAT, LON)),
    ("grid source", lambda: TO_GEO.transform(EASTING, NORTHING)),
    # Statuses taken: the caller is told every point's.
    ("return_status", lambda: TX.transform(LON, LAT, return_status=True)),
]


@pytest.mark.parametrize("call", [c[1] for c in GOOD], ids=[c[0] for c in GOOD])
def test_no_warning_where_nothing_failed_or_the_statuses_are_taken(call):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        call()


def test_raise_raises_instead_and_the_warning_can_be_made_an_error():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(zonvert.ConversionError):
            TX.transform(LON, LAT, errors="raise")
        with pytest.raises(zonvert.ConversionWarning, match="3 of 3 points failed"):
            TX.transform(LON, LAT)
