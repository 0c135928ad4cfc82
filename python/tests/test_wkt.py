"""The WKT2:2019 and PROJJSON of every catalogue zone, read back by PROJ
(pyproj): the same projection (points within 1 mm of zonvert's exact
conversion), units, axes and EPSG code; and Zone(crs) for CRS objects."""

import math
import warnings

import numpy as np
import pytest

import zonvert

pyproj = pytest.importorskip("pyproj", reason="pyproj is not installed: WKT read-back not checked")

TOLERANCE = 0.001  # metres
# Rows whose EPSG method PROJ runs by other formulas: the points' tolerance
# (metres), None where they are not compared.
PROJ_FORMULAS_DIFFER = {
    # Modified Azimuthal Equidistant: EPSG's series, PROJ's geodesic
    # (0.1 mm at 40 km, 5 cm at OFFSET)
    "epsg:3295": 0.1,
    # Lambert Azimuthal Equal Area (Spherical): EPSG's sphere of equal area,
    # PROJ's ellipsoidal formulas
    "epsg:9311": None,
    # Lambert Conic Conformal (2SP Belgium): EPSG's cone turned by 29.2985",
    # PROJ's 2SP cone without the turn (hundreds of metres)
    "epsg:31300": None,
}
# Values for the zones that take them from the call.
CALL_CENTRAL_MERIDIAN = -75.0
CALL_MERC_LAT_TS = 30.0
CALL_MERC_CENTRAL_MERIDIAN = -60.0
# The points: the natural origin (or projection centre) and its neighbours
# OFFSET degrees away, latitudes kept within LAT_LIMIT.
OFFSET = 1.0
LAT_LIMIT = 84.0
OPTION_UNITS = ("m", "us-ft", "ft")  # the units Zone's unit option names
DIRECTIONS = {"e": "east", "w": "west", "n": "north", "s": "south"}


def definition_tokens(text):
    tokens = {}
    for token in text.split():
        key, _, value = token.lstrip("+").partition("=")
        tokens[key] = value
    return tokens


# Methods whose CRS PROJ reads but cannot convert with ("Input is not a
# transformation"): their WKT is checked, their points are not.
# PROJ 9.1 has no projection at all of the Modified Krovak methods and
# Lambert Conic Near-Conformal ("Unsupported conversion method"): those too
# are checked by their text.
PROJ_CANNOT_RUN = {"Polar Stereographic (variant C)", "Lambert Conic Conformal (West Orientated)",
                   "Transverse Mercator Zoned Grid System",
                   "Krovak Modified", "Krovak Modified (North Orientated)",
                   "Lambert Conic Near-Conformal"}


def zone_cases():
    """(row, open arguments, expected EPSG code or None) of every zone row:
    in its own unit, in each foot it has an EPSG code of, and south for
    UTM rows with a southern code."""
    for row in zonvert.zones().to_dict("records"):
        if row["family"] == "geog":
            continue
        extra, from_call = {}, False
        if row["key"].endswith(":61"):
            extra["central_meridian"] = CALL_CENTRAL_MERIDIAN
            from_call = True
        if row["family"] == "merc" and "from the call" in row["name"]:
            extra.update(merc_lat_ts=CALL_MERC_LAT_TS,
                         merc_central_meridian=CALL_MERC_CENTRAL_MERIDIAN)
            from_call = True
        expect = (lambda code: None if from_call or not code else int(code))
        yield row, dict(extra), expect(row["epsg"])
        # A row in another unit than m, us-ft or ft (Clarke's link, ...)
        # opens in it by default; in metres it has no EPSG code.
        if row["unit"] not in OPTION_UNITS:
            yield row, dict(extra, unit="m"), None
        for unit, column in (("us-ft", "epsg_us_ft"), ("ft", "epsg_ft")):
            if isinstance(row[column], str) and row[column] and unit != row["unit"]:
                yield row, dict(extra, unit=unit), expect(row[column])
        if row["epsg_south"]:
            yield row, dict(extra, hemisphere="south"), expect(row["epsg_south"])


def degrees(value, unit_conversion_factor):
    """An angle in degrees from its value and radians per unit."""
    return value * math.degrees(unit_conversion_factor)


def origin(crs):
    """(lat, lon) of the conversion's origin in degrees, longitude from
    Greenwich."""
    lat = lon = 0.0
    for p in crs.coordinate_operation.params:
        if p.name.startswith("Latitude") and lat == 0.0:
            lat = degrees(p.value, p.unit_conversion_factor)
        if p.name.startswith("Longitude"):
            lon = degrees(p.value, p.unit_conversion_factor)
    return lat, lon + prime_meridian_degrees(crs)


def prime_meridian_degrees(crs):
    pm = crs.prime_meridian
    return degrees(pm.longitude, pm.unit_conversion_factor)


def epsg_directions(code, definition):
    """The axis directions EPSG gives system `code` (PROJ's database), its
    horizontal ones, or the definition's where the zone has no EPSG code."""
    if code is None:
        axis = definition_tokens(definition).get("axis", "enu")
        return [DIRECTIONS[axis[0]], DIRECTIONS[axis[1]]]
    directions = [a.direction for a in pyproj.CRS.from_epsg(code).axis_info]
    # A 3D system (EPSG:9895) is written as its two horizontal axes: its
    # ellipsoidal height passes through.
    return directions[:2] if directions[2:] == ["up"] else directions


def on_ellipsoid(row):
    """True when the row's ellipsoid is not a sphere."""
    tokens = definition_tokens(row["definition"])
    return "rf" in tokens or ("b" in tokens and tokens["b"] != tokens.get("a"))


def check_zone(row, kwargs, epsg):
    """The faults of one zone's WKT and PROJJSON, as texts."""
    label = f"{row['key']} {kwargs}"
    zone = zonvert.Zone(row["key"], **kwargs)
    crs = pyproj.CRS.from_wkt(zone.to_wkt())
    faults = []
    if not crs.is_projected:
        return [f"{label}: not a projected CRS"]
    if pyproj.CRS.from_json(zone.to_json()) != crs:
        faults.append(f"{label}: the PROJJSON reads as another CRS than the WKT")
    metres = zone.info["metres_per_unit"]
    # EPSG's order (northing first for EPSG:3006...) where the zone has an
    # EPSG code; the definition's otherwise.
    want = epsg_directions(epsg, row["definition"])
    got = [a.direction for a in crs.axis_info]
    # EPSG names a polar grid's axes by meridians ("south along 90°E",
    # both "south" here); the text writes the same axes as the east and
    # north they are on the grid (zonegen's reading), in that order.
    polar = len(set(want)) == 1 and sorted(got) == ["east", "north"]
    if got != want and not polar:
        faults.append(f"{label}: axes {got}, not {want}")
    for a in crs.axis_info:
        if not math.isclose(a.unit_conversion_factor, metres, rel_tol=1e-12):
            faults.append(f"{label}: axis unit {a.unit_name} {a.unit_conversion_factor}")
    code = crs.to_json_dict().get("id", {}).get("code")
    if code != epsg:
        faults.append(f"{label}: EPSG code {code}, not {epsg}")

    if crs.coordinate_operation.method_name in PROJ_CANNOT_RUN:
        return faults  # the text alone: PROJ has no projection of the method
    lat0, lon0 = origin(crs)
    offsets = np.array([-OFFSET, 0.0, OFFSET])
    lat = np.clip(lat0 + offsets, -LAT_LIMIT, LAT_LIMIT).repeat(3)
    lon = np.tile(lon0 + offsets, 3)
    # The points about the natural origin may lie outside the zone's area
    # of use: the comparison holds there too.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", zonvert.OutsideAreaWarning)
        x, y, status = zone.to_grid(lat, lon, return_status=True)
    if (status != zonvert.OK).any():
        return [f"{label}: statuses {status.tolist()} about the natural origin"]
    base = crs.geodetic_crs
    forward = pyproj.Transformer.from_crs(base, crs, always_xy=True)
    # The base system's own angle unit (grads for NTF (Paris)), from its
    # prime meridian.
    per_unit = degrees(1.0, base.axis_info[0].unit_conversion_factor)
    x_ref, y_ref = forward.transform((lon - prime_meridian_degrees(crs)) / per_unit,
                                     lat / per_unit, errcheck=True)
    # zonvert writes the easting-like value (westing) first; PROJ keeps a
    # southing, westing system's own order even with always_xy.
    if definition_tokens(row["definition"]).get("axis", "enu")[:1] == "s":
        x_ref, y_ref = y_ref, x_ref
    dy = y - y_ref
    if row["family"] == "eqc" and "+spherical" not in row["definition"] and on_ellipsoid(row):
        # PROJ's eqc is the spherical form on the semi-major axis (EPSG
        # method 1029) whatever the method; zonvert's 1028 takes the
        # meridian distance of the ellipsoid (EPSG:4087: the northings differ
        # by up to 25 km). Only the eastings are compared.
        dy = np.zeros_like(dy)
    miss = np.max(np.hypot(x - x_ref, dy)) * metres
    tolerance = PROJ_FORMULAS_DIFFER.get(row["key"], TOLERANCE)
    if tolerance is not None and not miss <= tolerance:
        faults.append(f"{label}: points {miss:.4g} m from PROJ's")
    return faults


def test_every_zone_reads_back_as_itself():
    faults, count = [], 0
    for row, kwargs, epsg in zone_cases():
        count += 1
        faults += check_zone(row, kwargs, epsg)
    assert count > 0
    assert not faults, f"{len(faults)} faults:\n" + "\n".join(faults[:40])


def test_wkt_of_the_exact_definition_whatever_the_method():
    exact = zonvert.Zone("spcs27:0405")
    legacy = zonvert.Zone("spcs27:0405", method="legacy")
    assert legacy.to_wkt() == exact.to_wkt()
    assert exact.to_json_dict()["id"] == {"authority": "EPSG", "code": 26745}
    assert exact.to_json_dict()["coordinate_system"]["axis"][0]["unit"]["name"] == "US survey foot"


class FakeCrs:
    def __init__(self, code):
        self.code = code

    def to_epsg(self):
        return self.code


@pytest.mark.parametrize("crs, key", [
    (pyproj.CRS.from_epsg(26945), "spcs83:0405"),
    (pyproj.CRS.from_epsg(32733), "utm:wgs84:33"),
    (FakeCrs(2229), "spcs83:0405"),
])
def test_zone_of_a_crs_object(crs, key):
    zone = zonvert.Zone(crs)
    assert zone.info["key"] == key
    assert zone.name == f"epsg:{crs.to_epsg()}"
    assert zone == zonvert.Zone(f"epsg:{crs.to_epsg()}")


def test_crs_object_without_epsg_code_is_refused():
    with pytest.raises(zonvert.ZonvertError, match="no EPSG code"):
        zonvert.Zone(FakeCrs(None))
    with pytest.raises(zonvert.ZonvertError, match="no EPSG code"):
        zonvert.Zone(pyproj.CRS.from_proj4("+proj=tmerc +lon_0=3.3 +ellps=GRS80"))
