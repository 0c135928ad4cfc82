"""EPSG rows of the catalogue through the Python package: opened by code,
exact method only, EPSG's definition where the zone list differs."""

import pytest

import zonvert


@pytest.mark.parametrize("name, lat, lon, x, y", [
    # CONUS Albers, Malaysian RSO, NAD83(2011) California 5 (US survey feet),
    # all from PROJ 9.1 for the same codes.
    ("epsg:5070", 40.0, -100.0, -338390.58755, 1894100.14004),
    ("epsg:3375", 4.0, 102.0, 445072.33326, 442508.89862),
    ("epsg:32030", 41.7, -71.5, 500000.00000, 224692.66799),
])
def test_epsg_rows_convert_as_epsg_defines_them(name, lat, lon, x, y):
    zone = zonvert.Zone(name)
    gx, gy = zone.to_grid(lat, lon)
    assert gx == pytest.approx(x, abs=1e-3)
    assert gy == pytest.approx(y, abs=1e-3)
    back = zone.to_geo(gx, gy)
    assert back[0] == pytest.approx(lat, abs=1e-9)
    assert back[1] == pytest.approx(lon, abs=1e-9)


def test_legacy_method_is_refused_for_epsg_rows_only():
    with pytest.raises(zonvert.ZonvertError, match="exact method only"):
        zonvert.Zone("epsg:5070", method="legacy")
    # The zone of the list that carries an EPSG code keeps both methods.
    zonvert.Zone("epsg:26945", method="legacy")
    zonvert.Zone("spcs27:3800", method="legacy")


def test_rhode_island_1927_and_epsg_differ_by_their_scale_factor():
    epsg = zonvert.Zone("epsg:32030").to_grid(41.9, -71.3)
    nad27 = zonvert.Zone("spcs27:3800").to_grid(41.9, -71.3)
    assert 1e-4 < abs(epsg[1] - nad27[1]) < 1e-1  # US survey feet
