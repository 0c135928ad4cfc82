"""Cross-check with pyproj: State Plane and UTM zones, both directions, on
points spread over each zone."""

import numpy as np
import pyproj
import pytest

import zonvert

GEOGRAPHIC_EPSG = {"nad27": 4267, "nad83": 4269, "wgs84": 4326}

# zone, unit, its EPSG code in that unit, centre of the points (lat, lon),
# tolerance in metres.
CASES = [
    ("spcs27:0405", "us-ft", 26745, (34.3, -118.3), 0.002),    # Lambert, NAD 27
    ("spcs83:0405", "m", 26945, (34.3, -118.3), 0.002),        # Lambert, NAD 83
    ("spcs83:0405", "us-ft", 2229, (34.3, -118.3), 0.002),
    ("spcs27:0101", "us-ft", 26729, (32.5, -85.8), 0.002),     # Transverse Mercator
    ("spcs83:0101", "m", 26929, (32.5, -85.8), 0.002),
    ("utm:wgs84:33", "m", 32633, (48.0, 15.0), 0.0014),
    ("utm:wgs84:33S", "m", 32733, (-30.0, 15.0), 0.0014),
    ("utm:clarke1866:11", "m", 26711, (36.0, -117.0), 0.0014),
]


@pytest.mark.parametrize("key, unit, epsg, centre, tolerance", CASES,
                         ids=[f"{c[0]}-{c[1]}" for c in CASES])
def test_zone_agrees_with_pyproj(key, unit, epsg, centre, tolerance):
    zone = zonvert.Zone(key, unit=unit)
    geographic = GEOGRAPHIC_EPSG[zone.info["datum"]]
    rng = np.random.default_rng(epsg)
    lat = centre[0] + rng.uniform(-1.0, 1.0, 2000)
    lon = centre[1] + rng.uniform(-2.0, 2.0, 2000)
    forward = pyproj.Transformer.from_crs(geographic, epsg, always_xy=True)
    x_ref, y_ref = forward.transform(lon, lat)
    x, y = zone.to_grid(lat, lon, errors="raise")
    per_metre = 1.0 if unit == "m" else 3937 / 1200
    assert np.max(np.hypot(x - x_ref, y - y_ref)) < tolerance * per_metre
    lon_ref, lat_ref = forward.transform(x_ref, y_ref, direction="INVERSE")
    lat2, lon2 = zone.to_geo(x_ref, y_ref, errors="raise")
    degree = tolerance / 111_000
    assert np.max(np.abs(lat2 - lat_ref)) < degree
    assert np.max(np.abs((lon2 - lon_ref) * np.cos(np.radians(lat_ref)))) < degree
