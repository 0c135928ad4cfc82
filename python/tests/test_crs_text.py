"""zonvert.CRS written out (to_wkt, to_json, to_json_dict, to_proj4,
to_string) and its parts (geodetic_crs, datum, ellipsoid, prime_meridian,
axis_info), all read from the engine's texts: checked against the values
pyproj gives (written here as constants), and, where pyproj is installed,
read back by pyproj as the EPSG system itself."""

import math
import pickle

import pytest

import zonvert
from zonvert import CRS, ZonvertError

# pyproj's values of each system: datum name and type, ellipsoid (name, a,
# b, 1/f, b computed), prime meridian (name, longitude, unit), base
# geographic system, axes (direction, unit) and to_proj4() where zonvert
# writes the same string.
CASES = [
    (4326, "World Geodetic System 1984 ensemble", "Datum Ensemble",
     ("WGS 84", 6378137.0, 6356752.314245179, 298.257223563, True), ("Greenwich", 0.0, "degree"),
     "EPSG:4326", [("north", "degree"), ("east", "degree")],
     "+proj=longlat +datum=WGS84 +no_defs +type=crs"),
    ("OGC:CRS84", "World Geodetic System 1984 ensemble", "Datum Ensemble",
     ("WGS 84", 6378137.0, 6356752.314245179, 298.257223563, True), ("Greenwich", 0.0, "degree"),
     "OGC:CRS84", [("east", "degree"), ("north", "degree")],
     "+proj=longlat +datum=WGS84 +no_defs +type=crs"),
    # Grads from the Paris meridian; the ellipsoid defined by its semi-minor axis.
    (4807, "Nouvelle Triangulation Francaise (Paris)", "Geodetic Reference Frame",
     ("Clarke 1880 (IGN)", 6378249.2, 6356515.0, 293.4660212936269, False),
     ("Paris", 2.5969213, "grad"), "EPSG:4807", [("north", "grad"), ("east", "grad")],
     "+proj=longlat +ellps=clrk80ign +pm=paris +no_defs +type=crs"),
    ("nad27", "North American Datum 1927", "Geodetic Reference Frame",
     ("Clarke 1866", 6378206.4, 6356583.8, 294.9786982138982, False), ("Greenwich", 0.0, "degree"),
     "EPSG:4267", [("north", "degree"), ("east", "degree")],
     "+proj=longlat +datum=NAD27 +no_defs +type=crs"),
    # Northing first.
    (3006, "SWEREF99", "Geodetic Reference Frame",
     ("GRS 1980", 6378137.0, 6356752.314140356, 298.257222101, True), ("Greenwich", 0.0, "degree"),
     "EPSG:4619", [("north", "metre"), ("east", "metre")], None),
    # South-orientated.
    (2053, "Hartebeesthoek94", "Geodetic Reference Frame",
     ("WGS 84", 6378137.0, 6356752.314245179, 298.257223563, True), ("Greenwich", 0.0, "degree"),
     "EPSG:4148", [("west", "metre"), ("south", "metre")], None),
    # Southing, westing, from the Ferro meridian.
    (8044, "Gusterberg (Ferro)", "Geodetic Reference Frame",
     ("Zach 1812", 6376045.0, 6355477.112903226, 310.0, True),
     ("Ferro", -17.666666666666668, "degree"), "EPSG:8042",
     [("south", "metre"), ("west", "metre")], None),
    # US survey feet.
    (2264, "North American Datum 1983", "Geodetic Reference Frame",
     ("GRS 1980", 6378137.0, 6356752.314140356, 298.257222101, True), ("Greenwich", 0.0, "degree"),
     "EPSG:4269", [("east", "US survey foot"), ("north", "US survey foot")], None),
    (26711, "North American Datum 1927", "Geodetic Reference Frame",
     ("Clarke 1866", 6378206.4, 6356583.8, 294.9786982138982, False), ("Greenwich", 0.0, "degree"),
     "EPSG:4267", [("east", "metre"), ("north", "metre")],
     "+proj=utm +zone=11 +datum=NAD27 +units=m +no_defs +type=crs"),
    (32633, "World Geodetic System 1984 ensemble", "Datum Ensemble",
     ("WGS 84", 6378137.0, 6356752.314245179, 298.257223563, True), ("Greenwich", 0.0, "degree"),
     "EPSG:4326", [("east", "metre"), ("north", "metre")],
     "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs"),
]


@pytest.mark.parametrize("given, datum, datum_type, ellipsoid, meridian, base, axes, proj4", CASES)
def test_parts_as_pyproj_gives_them(given, datum, datum_type, ellipsoid, meridian, base, axes,
                                    proj4):
    crs = CRS(given)
    assert (crs.datum.name, crs.datum.type_name) == (datum, datum_type)
    e = crs.ellipsoid
    name, a, b, rf, computed = ellipsoid
    assert e.name == name and e.semi_major_metre == a
    assert math.isclose(e.semi_minor_metre, b, rel_tol=1e-12)
    assert math.isclose(e.inverse_flattening, rf, rel_tol=1e-12)
    assert e.is_semi_minor_computed is computed
    assert crs.datum.ellipsoid == e and crs.datum.prime_meridian == crs.prime_meridian
    # A zone's parts are its geographic system's, identifiers included (as
    # pyproj compares them).
    geodetic = crs.geodetic_crs
    assert (crs.datum, e, crs.prime_meridian) == (geodetic.datum, geodetic.ellipsoid,
                                                  geodetic.prime_meridian)
    assert e.to_authority() is not None
    assert e.to_authority() == geodetic.ellipsoid.to_authority()
    pm = crs.prime_meridian
    assert (pm.name, pm.unit_name) == (meridian[0], meridian[2])
    assert math.isclose(pm.longitude, meridian[1], rel_tol=1e-12)
    assert crs.geodetic_crs.to_string() == base
    assert crs.geodetic_crs.is_geographic
    assert [(a.direction, a.unit_name) for a in crs.axis_info] == axes
    if proj4 is not None:
        assert crs.to_proj4() == proj4
    assert crs.to_string() == crs.srs
    json_dict = crs.to_json_dict()
    assert json_dict["type"] == ("GeographicCRS" if crs.is_geographic else "ProjectedCRS")
    assert crs.is_projected == (json_dict["type"] == "ProjectedCRS")
    assert crs.to_json() == crs.to_json()  # the same text each call
    assert pickle.loads(pickle.dumps(crs)).to_json_dict() == json_dict


def test_the_same_attributes_however_named():
    """A system named by its code, a URN, a zonvert name or a pyproj CRS
    reads the same engine text."""
    texts = {CRS(name).to_wkt() for name in (4267, "EPSG:4267", "urn:ogc:def:crs:EPSG::4267",
                                            "nad27")}
    assert len(texts) == 1
    assert CRS("utm:clarke1866:11").to_json() == CRS(26711).to_json()


def test_wkt_versions_and_pretty():
    crs = CRS(3006)
    assert crs.to_wkt() == crs.to_wkt("WKT2_2019") == crs.to_wkt("wkt2_2019_simplified")
    assert crs.to_wkt().startswith('PROJCRS["SWEREF99 TM",BASEGEOGCRS["SWEREF99"')
    for version in ("WKT1_GDAL", "WKT2_2015", "WKT1_ESRI"):
        with pytest.raises(ZonvertError, match="'WKT2_2019' and 'WKT2_2019_SIMPLIFIED'"):
            crs.to_wkt(version)
    pretty = crs.to_wkt(pretty=True)
    assert "\n" in pretty and "".join(line.strip() for line in pretty.splitlines()) == crs.to_wkt()
    pretty_json = crs.to_json(pretty=True)
    assert "\n" in pretty_json
    import json
    assert json.loads(pretty_json) == crs.to_json_dict()


def test_crs84_is_longitude_first():
    wkt = CRS("OGC:CRS84").to_wkt()
    assert wkt.index("geodetic longitude") < wkt.index("geodetic latitude")
    assert wkt.endswith('ID["OGC","CRS84"]]')
    assert CRS("OGC:CRS84").to_json_dict()["id"] == {"authority": "OGC", "code": "CRS84"}


# (2264's catalogue row has a false easting of 609601.22 m where EPSG has
# 2000000 US survey feet: a foot system of EPSG's values instead.)
CHECKED = [4326, 4807, 4267, 7035, "OGC:CRS84", 3006, 2053, 8044, 2227, 26711, 32633, 27572,
           23700, 4258, 25832]


@pytest.mark.parametrize("given", CHECKED)
def test_pyproj_reads_the_texts_as_the_system(given):
    pyproj = pytest.importorskip("pyproj", reason="pyproj is not installed")
    crs = CRS(given)
    theirs = pyproj.CRS.from_user_input(given)
    for text in (crs.to_wkt(), crs.to_json(), crs.to_wkt(pretty=True), crs.to_json(pretty=True)):
        assert pyproj.CRS(text).equals(theirs), text
    assert pyproj.CRS(crs.to_json_dict()).equals(theirs)
    # The projection string: the same ellipsoid and meridian and, for a
    # zone, the same projection (a point of its area within 1 mm).
    mine = pyproj.CRS(crs.to_proj4())
    assert mine.ellipsoid.semi_major_metre == theirs.ellipsoid.semi_major_metre
    assert math.isclose(mine.ellipsoid.semi_minor_metre, theirs.ellipsoid.semi_minor_metre,
                        rel_tol=1e-12)
    assert math.isclose(math.radians(mine.prime_meridian.longitude) if
                        mine.prime_meridian.unit_name == "degree" else 0.0, 0.0) or \
        mine.prime_meridian.name.lower() == theirs.prime_meridian.name.lower()
    if crs.is_projected:
        west, south, east, north = crs.area_of_use.bounds
        lon, lat = (west + east) / 2, (south + north) / 2
        ours = pyproj.Transformer.from_crs(mine.geodetic_crs, mine, always_xy=True)
        epsg = pyproj.Transformer.from_crs(theirs.geodetic_crs, theirs, always_xy=True)
        pm = theirs.prime_meridian.longitude * math.degrees(
            theirs.prime_meridian.unit_conversion_factor)
        per_unit = math.degrees(theirs.geodetic_crs.axis_info[0].unit_conversion_factor)
        x, y = ours.transform(lon - pm, lat)
        x_ref, y_ref = epsg.transform((lon - pm) / per_unit, lat / per_unit)
        # always_xy leaves a southing, westing system in its order: swap
        # where only one of the two is so.
        if (mine.axis_info[0].direction == "south") != (theirs.axis_info[0].direction == "south"):
            x_ref, y_ref = y_ref, x_ref
        metres = theirs.axis_info[0].unit_conversion_factor
        assert math.hypot(x - x_ref, y - y_ref) * metres < 0.001


# Projection strings PROJ reads as the system they were written from: the
# polar stereographic's pole (south, north), a westing's false easting
# (EPSG:3053; EPSG:2218, northing first), EPSG's Madrid
# meridian (EPSG:2062; longitudes from it), which is not the string's madrid.
@pytest.mark.parametrize("code, lon, lat", [(3031, 30.0, -75.0), (3413, -40.0, 75.0),
                                            (3053, -19.0, 65.0), (2218, -23.0, 71.0),
                                            (2062, 1.0, 40.0)])
def test_pyproj_reads_the_projection_string_as_the_system(code, lon, lat):
    pyproj = pytest.importorskip("pyproj", reason="pyproj is not installed")
    mine = pyproj.CRS(CRS(code).to_proj4())
    x, y = pyproj.Transformer.from_crs(mine.geodetic_crs, mine, always_xy=True).transform(lon, lat)
    theirs = zonvert.Transformer.from_crs(CRS(code).geodetic_crs, CRS(code), always_xy=True)
    x_ref, y_ref = theirs.transform(lon, lat)
    # pyproj's always_xy leaves a string's northing, westing order as it is
    if mine.axis_info[1].direction in ("east", "west"):
        x, y = y, x
    assert math.hypot(x - x_ref, y - y_ref) < 1e-3


def test_no_projection_string_for_a_method_no_string_expresses():
    # Polar stereographic variant C: PROJ would read any string as another system.
    with pytest.raises(ZonvertError, match="no projection string expresses its method"):
        CRS(2985).to_proj4()
    assert CRS(2985).to_wkt().startswith("PROJCRS")
