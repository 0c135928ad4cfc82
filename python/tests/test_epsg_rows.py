"""EPSG rows of the catalogue through the Python package: opened by code,
exact method only, EPSG's definition where the zone list differs."""

import math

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


@pytest.mark.parametrize("unit, lat, lon, x, y", [
    # pyproj 3.4.1 / PROJ 9.1.1, "+proj=poly +lat_0=13.4724663527778
    # +lon_0=144.748750705556 +x_0=50000 +y_0=50000 +datum=NAD83" (ESRI:65161)
    # in +units=m and +units=us-ft.
    (None, 13.6, 144.95, 71778.840701, 64118.695921),
    ("us-ft", 13.6, 144.95, 235494.413201, 210362.754867),
    (None, 13.25, 144.65, 39297.878593, 25389.860714),
])
def test_guam_state_plane_opens_by_its_key(unit, lat, lon, x, y):
    # SPCS 83 zone 5400, a catalogue-only row: no EPSG code, no zone code.
    zone = zonvert.Zone("spcs83:5400", unit)
    gx, gy = zone.to_grid(lat, lon)
    assert gx == pytest.approx(x, abs=1e-6)
    assert gy == pytest.approx(y, abs=1e-6)
    back = zone.to_geo(gx, gy)
    assert back[0] == pytest.approx(lat, abs=1e-11)
    assert back[1] == pytest.approx(lon, abs=1e-11)
    with pytest.raises(zonvert.ZonvertError, match="no parameter record"):
        zonvert.Zone("spcs83:5400", method="legacy")


def test_utm_grid_system_carries_the_zone_in_the_easting():
    grid = zonvert.Zone("epsg:32600")
    zone = zonvert.Zone("epsg:32631")
    gx, gy = grid.to_grid(52.0, 4.5)
    zx, zy = zone.to_grid(52.0, 4.5)
    # The list's zone 31 is prepared from its parameter record: nanometres.
    assert gx - 31e6 == pytest.approx(zx, abs=1e-8)
    assert gy == pytest.approx(zy, abs=1e-8)
    # An easting without its zone number names no zone: NaN, a status.
    lat, lon, status = grid.to_geo(500000.0, 5e6, return_status=True)
    assert math.isnan(lat) and math.isnan(lon) and status != 0
