"""How a coordinate reference system is named from Python: an int (Python's
or numpy's) is an EPSG code everywhere a CRS is taken, as in pyproj; a
text is the engine's to read; a pyproj CRS by its EPSG code."""

import numpy as np
import pandas as pd
import pytest

import zonvert
import zonvert.pandas as zpd

# EPSG:7528 is NAD83(2011) / WISCRS Adams (m); zone code 7528 of the
# catalogue is another zone (State Plane 1983 Michigan South), 3,400 km off.
WISCRS_ADAMS = 7528
ADAMS = (43.95, -89.77)  # lat, lon


@pytest.mark.parametrize("code", [
    WISCRS_ADAMS, np.int64(WISCRS_ADAMS), np.int32(WISCRS_ADAMS), np.uint16(WISCRS_ADAMS),
])
def test_an_int_is_an_epsg_code(code):
    zone = zonvert.Zone(code)
    assert zone == zonvert.Zone("epsg:7528") and zone.name == "epsg:7528"
    assert zone.info["key"] == "epsg:7528"
    assert zone != zonvert.Zone("spcs83:2113")
    pyproj = pytest.importorskip("pyproj")
    crs = pyproj.CRS.from_epsg(WISCRS_ADAMS)
    reference = pyproj.Transformer.from_crs(crs.geodetic_crs, crs, always_xy=True)
    np.testing.assert_allclose(zone.to_grid(*ADAMS), reference.transform(*ADAMS[::-1]),
                               rtol=0, atol=0.001)


OPENED_ALIKE = [
    ("Transformer", lambda: zonvert.Transformer(4267, np.int64(26945)),
     lambda: zonvert.Transformer("epsg:4267", "epsg:26945")),
    ("Transformer pinned", lambda: zonvert.Transformer(4314, 4258, operation=15948),
     lambda: zonvert.Transformer("epsg:4314", "epsg:4258", operation="EPSG:15948")),
    ("factors", lambda: zonvert.factors(WISCRS_ADAMS, *ADAMS),
     lambda: zonvert.Zone("epsg:7528").factors(*ADAMS)),
    ("operations", lambda: zonvert.operations(4314, 4258),
     lambda: zonvert.operations("epsg:4314", "epsg:4258")),
    ("pandas", lambda: zpd.transform(pd.DataFrame({"lat": [ADAMS[0]], "lon": [ADAMS[1]]}),
                                     4269, WISCRS_ADAMS, lat="lat", lon="lon", out_x="e",
                                     out_y="n"),
     lambda: zpd.transform(pd.DataFrame({"lat": [ADAMS[0]], "lon": [ADAMS[1]]}),
                           "epsg:4269", "epsg:7528", lat="lat", lon="lon", out_x="e", out_y="n")),
]


@pytest.mark.parametrize("by_int, by_text", [c[1:] for c in OPENED_ALIKE],
                         ids=[c[0] for c in OPENED_ALIKE])
def test_every_place_that_takes_a_crs_reads_an_int_as_epsg(by_int, by_text):
    got, expected = by_int(), by_text()
    if isinstance(got, pd.DataFrame):
        pd.testing.assert_frame_equal(got, expected)
    elif isinstance(got, zonvert.Transformer):
        assert got == expected and repr(got) == repr(expected)
    else:
        assert got == expected


def test_a_pyproj_crs_is_named_by_its_epsg_code():
    pyproj = pytest.importorskip("pyproj")
    assert zonvert.Zone(pyproj.CRS.from_epsg(WISCRS_ADAMS)) == zonvert.Zone(WISCRS_ADAMS)
    with pytest.raises(zonvert.ZonvertError, match="no EPSG code"):
        zonvert.Zone(pyproj.CRS.from_proj4("+proj=tmerc +lon_0=7 +ellps=GRS80"))


@pytest.mark.parametrize("name, error", [
    (True, TypeError),                    # a bool is no EPSG code
    (7528.0, TypeError),                  # nor a float
    (b"epsg:7528", TypeError),
    ("epsg:7528\0", zonvert.ZonvertError),
    (-7528, zonvert.ZonvertError),        # the engine refuses the code
])
def test_names_that_are_no_crs_are_refused(name, error):
    with pytest.raises(error):
        zonvert.Zone(name)
    with pytest.raises(error):
        zonvert.Transformer("nad83", name)


def test_a_zone_code_is_written_as_text():
    assert zonvert.Zone("zone:7528") == zonvert.Zone("spcs83:2113") != zonvert.Zone(7528)
    assert zonvert.Zone("zone:-405") == zonvert.Zone("spcs27:0405")
    # A bare number in a text is the engine's to read: it refuses one that
    # names both a zone and an EPSG code, saying how to write each.
    with pytest.raises(zonvert.ZonvertError, match="epsg:7528.*zone:7528"):
        zonvert.Zone("7528")


def test_texts_are_the_engines_to_read():
    # Every spelling the engine takes opens the same zone; Python reads none.
    for text in ("epsg:26945", "EPSG::26945", "urn:ogc:def:crs:EPSG::26945", " spcs83:0405 "):
        assert zonvert.Zone(text) == zonvert.Zone(26945)
    # A text the engine does not know comes back with its message.
    with pytest.raises(zonvert.ZonvertError, match="spcs83:9999"):
        zonvert.Zone("spcs83:9999")
