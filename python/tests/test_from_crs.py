"""zonvert.CRS and Transformer.from_crs give pyproj's answers: the same
systems from the same inputs, the same axis orders (EPSG's by default,
longitude/easting first with always_xy), the same kinds of results, inf
for failed points."""

import math
import pickle
import warnings

import numpy as np
import pyproj
import pytest

import zonvert
from zonvert import CRS, Transformer

# (source, target, a point in the source's order with always_xy=False):
# systems whose EPSG axis orders differ.
ORDER_CASES = [
    pytest.param(4326, 32633, (48.2, 16.4), id="lat-lon to easting-northing"),
    pytest.param("OGC:CRS84", 32633, (16.4, 48.2), id="lon-lat to easting-northing"),
    pytest.param(4326, 3006, (59.3, 18.1), id="to northing-easting (SWEREF99 TM)"),
    pytest.param(4314, 31468, (48.1, 11.6), id="to northing-easting (Gauss-Kruger, X/Y)"),
    pytest.param(4167, 2193, (-41.3, 174.8), id="to northing-easting (NZTM)"),
    pytest.param(4148, 2053, (-26.2, 28.0), id="to westing-southing (Lo29)"),
    pytest.param(7035, 4467, (-56.2, 46.8), id="lon-lat geographic (RGSPM06) to UTM"),
    pytest.param(3006, 4326, (6580000.0, 674000.0), id="northing-easting to lat-lon"),
    pytest.param(2053, 32735, (-4000.0, 2900000.0), id="westing-southing to UTM south"),
    # Southing, westing: always_xy leaves it so, as pyproj does.
    pytest.param(8042, 8044, (48.995, 32.1), id="to southing-westing (Gusterberg, Ferro)"),
]


def close(ours, theirs, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(ours, theirs))


def tolerance_of(crs):
    # 1 mm on a grid, 1e-8 degree on a geographic side.
    return 1e-8 if pyproj.CRS(crs).is_geographic else 1e-3


@pytest.mark.parametrize("always_xy", [False, True], ids=["authority order", "always_xy"])
@pytest.mark.parametrize("source,target,point", ORDER_CASES)
def test_both_directions_equal_pyproj_in_either_axis_order(source, target, point, always_xy):
    theirs = pyproj.Transformer.from_crs(source, target, always_xy=always_xy)
    ours = Transformer.from_crs(source, target, always_xy=always_xy)
    if always_xy and pyproj.CRS(source).axis_info[0].direction in ("north", "south"):
        point = point[::-1]
    expected = theirs.transform(*point)
    got = ours.transform(*point)
    assert close(got, expected, tolerance_of(target)), (got, expected)
    back = ours.transform(*expected, direction="INVERSE")
    assert close(back, theirs.transform(*expected, direction="INVERSE"), tolerance_of(source))


@pytest.mark.parametrize("given", [
    4326, np.int64(4326), "EPSG:4326", "epsg:4326", " EPSG::4326 ", "urn:ogc:def:crs:EPSG::4326",
    "urn:ogc:def:crs:EPSG:9.8.15:4326", CRS(4326), pyproj.CRS(4326), "wgs84"])
def test_every_input_form_names_the_same_system(given):
    crs = CRS.from_user_input(given)
    assert crs == CRS(4326) and hash(crs) == hash(CRS(4326))
    assert (crs.to_epsg(), crs.to_authority(), crs.is_geographic) == (4326, ("EPSG", "4326"), True)
    t = Transformer.from_crs(given, 32633)
    assert close(t.transform(48.2, 16.4), Transformer.from_crs(4326, 32633).transform(48.2, 16.4),
                 0.0)


@pytest.mark.parametrize("given,authority,directions,projected", [
    ("OGC:CRS84", ("OGC", "CRS84"), ["east", "north"], False),
    ("urn:ogc:def:crs:OGC:1.3:CRS84", ("OGC", "CRS84"), ["east", "north"], False),
    (pyproj.CRS("OGC:CRS84"), ("OGC", "CRS84"), ["east", "north"], False),
    (pyproj.CRS("+proj=longlat +datum=WGS84"), ("OGC", "CRS84"), ["east", "north"], False),
    (pyproj.CRS("+proj=utm +zone=33 +datum=WGS84"), ("EPSG", "32633"), ["east", "north"], True),
    (4326, ("EPSG", "4326"), ["north", "east"], False),
    (3006, ("EPSG", "3006"), ["north", "east"], True),
    (2053, ("EPSG", "2053"), ["west", "south"], True),
    (8044, ("EPSG", "8044"), ["south", "west"], True),
    (2264, ("EPSG", "2264"), ["east", "north"], True),
])
def test_crs_attributes_match_pyproj(given, authority, directions, projected):
    crs = CRS(given)
    theirs = pyproj.CRS.from_user_input(given)
    assert crs.to_authority() == authority
    assert [a.direction for a in crs.axis_info] == directions
    assert [a.direction for a in theirs.axis_info][:2] == directions
    assert [a.unit_name for a in crs.axis_info] == [a.unit_name for a in theirs.axis_info][:2]
    assert (crs.is_projected, crs.is_geographic) == (projected, not projected)
    area = crs.area_of_use
    assert close(area.bounds, pyproj.CRS(crs.srs).area_of_use.bounds, 1e-9)
    assert crs.to_epsg() == (int(authority[1]) if authority[0] == "EPSG" else None)
    assert pickle.loads(pickle.dumps(crs)).to_authority() == crs.to_authority()
    assert crs.to_pyproj().to_authority() == theirs.to_authority()


def test_crs_equality_is_by_system_and_axis_order():
    assert CRS(4326) != CRS("OGC:CRS84")
    assert CRS(3006) == "EPSG:3006" and CRS(3006) != 3007 and CRS(3006) != object()
    assert len({CRS(4326), CRS("epsg:4326"), CRS("OGC:CRS84")}) == 2
    assert CRS(2053).name == pyproj.CRS(2053).name == "Hartebeesthoek94 / Lo29"


@pytest.mark.parametrize("given,named", [
    # Definitions that are incomplete, of methods or kinds not converted.
    ('GEOGCRS["WGS 84",DATUM["World Geodetic System 1984"]]', "no ellipsoid"),
    ('{"type": "GeographicCRS"}', "no datum"),
    ("+proj=robin +datum=WGS84", "robin"),
    (pyproj.CRS("+proj=robin +datum=WGS84").to_wkt(), "Robinson"),
    (pyproj.CRS(4979).to_wkt(), "3D"),
    (pyproj.CRS(5972).to_wkt(), "3D"),
    # A deprecated code names its replacement.
    ("EPSG:2036", "2953"),
    ("EPSG:99999", "EPSG:99999"),
    ("EPSG:4326\x00", "NUL"),
    # A datum that cannot be known is refused, never a step left out:
    # pyproj's to_epsg() gives 23033 (ED50), a system with a datum this one lacks.
    (pyproj.CRS("+proj=utm +zone=33 +ellps=intl"), "registry does not know"),
    ("+proj=utm +zone=33 +ellps=intl", "names no datum"),
])
def test_unsupported_inputs_are_refused_naming_what(given, named):
    with pytest.raises(zonvert.ZonvertError, match=named):
        Transformer.from_crs(given, 4326).transform(50, 15, errcheck=True)


@pytest.mark.parametrize("code,point", [
    (32633, (48.2, 16.4)), (3006, (59.3, 18.1)), (2229, (34.1, -118.3)),
    (27700, (52.0, -1.5)), (2053, (-26.0, 29.0)), (27572, (47.0, 2.5)),
])
def test_every_form_of_a_system_converts_as_its_code(code, point):
    """pyproj's WKT2, WKT1 (GDAL, ESRI), PROJJSON (text and dict), PROJ
    string and the pyproj CRS itself: from the same form of its geographic
    system, the results of the EPSG code (1 mm; the PROJ string's rounded
    parameters and US survey foot zones' false origins are within it)."""
    theirs = pyproj.CRS(code)
    base = theirs.geodetic_crs
    expected = Transformer.from_crs(base.to_epsg(), code, always_xy=True).transform(
        point[1], point[0])
    forms = [lambda c: c.to_wkt(), lambda c: c.to_wkt("WKT2_2015"),
             lambda c: c.to_wkt("WKT1_GDAL"), lambda c: c.to_wkt("WKT1_ESRI"),
             lambda c: c.to_json(), lambda c: c.to_json_dict(), lambda c: c]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", UserWarning)  # pyproj on PROJ strings
        if base.axis_info[0].unit_name == "degree":  # a PROJ string is in degrees
            forms.append(lambda c: c.to_proj4())
        for form in forms:
            t = Transformer.from_crs(form(base), form(theirs), always_xy=True)
            got = t.transform(point[1], point[0])
            assert close(got, expected, 1e-3), (form(theirs), got, expected)
            back = t.transform(*got, direction="INVERSE")
            assert close(back, (point[1], point[0]), 1e-8)


def test_results_come_back_as_the_inputs_came():
    t = Transformer.from_crs(4326, 32633)
    x, y = t.transform(48.2, 16.4)
    assert type(x) is float and type(y) is float
    for make, kind in ((list, list), (tuple, tuple), (np.array, np.ndarray)):
        x, y = t.transform(make([48.2, 48.3]), make([16.4, 16.5]))
        theirs = pyproj.Transformer.from_crs(4326, 32633).transform(make([48.2, 48.3]),
                                                                      make([16.4, 16.5]))
        assert type(x) is kind and type(y) is kind
        assert np.allclose(x, theirs[0], rtol=0, atol=1e-3)
    x, y = t.transform(np.full((2, 3), 48.2), np.full((2, 3), 16.4))
    assert x.shape == y.shape == (2, 3)
    # Heights and times pass through, after the two coordinates.
    assert t.transform(48.2, 16.4, 100.0, 2020.5)[2:] == (100.0, 2020.5)
    assert t.transform([48.2], [16.4], [100.0])[2] == [100.0]


def test_times_are_the_points_epochs_for_a_time_dependent_step():
    # ITRF2014 to NAD83(2011) runs EPSG:8970 at each point's epoch, as a
    # transformer opened at that epoch gives it.
    lat, lon = np.array([40.0, 40.0, 40.0]), np.array([-100.0, -100.0, -100.0])
    tt = np.array([2000.0, 2010.0, 2024.5])
    t = Transformer.from_crs(9000, 6318, epoch=2010.0)
    x, y, _ = t.transform(lat, lon, tt=tt)
    for i, epoch in enumerate(tt):
        alone = zonvert.Transformer("epsg:9000", "epsg:6318", epoch=float(epoch))
        assert (x[i], y[i]) == alone.transform(lat[i], lon[i])
    assert x[0] != x[2]


def test_failed_points_are_inf_and_errcheck_raises():
    t = Transformer.from_crs(4326, 32633)
    assert pyproj.Transformer.from_crs(4326, 32633).transform(95.0, 16.4) == (math.inf, math.inf)
    x, y = t.transform([95.0, 48.2], [16.4, 16.4])
    assert x[0] == y[0] == math.inf and math.isfinite(x[1])
    with pytest.raises(zonvert.ConversionError) as caught:
        t.transform([48.2, 95.0], [16.4, 16.4], errcheck=True)
    assert caught.value.index == 1
    # A point given as NaN is no failure to raise for: it comes back inf.
    assert t.transform(math.nan, 16.4, errcheck=True) == (math.inf, math.inf)


def test_radians_and_directions():
    t = Transformer.from_crs(4326, 32633)
    theirs = pyproj.Transformer.from_crs(4326, 32633)
    lat, lon = math.radians(48.2), math.radians(16.4)
    assert close(t.transform(lat, lon, radians=True), theirs.transform(lat, lon, radians=True),
                 1e-3)
    back = t.transform(600000.0, 5340000.0, radians=True, direction="INVERSE")
    assert close(back, theirs.transform(600000.0, 5340000.0, radians=True, direction="INVERSE"),
                 1e-10)
    assert t.transform(1.0, 2.0, direction="IDENT") == (1.0, 2.0)
    assert close(t.transform(48.2, 16.4, direction=pyproj.enums.TransformDirection.FORWARD),
                 t.transform(48.2, 16.4), 0.0)
    with pytest.raises(ValueError, match="direction"):
        t.transform(48.2, 16.4, direction="BACKWARD")


def test_itransform_takes_points_of_two_to_four_values():
    t = Transformer.from_crs(4326, 3006)
    theirs = pyproj.Transformer.from_crs(4326, 3006)
    points = [(59.3, 18.1), (57.7, 11.9)]
    for ours, expected in zip(t.itransform(points), theirs.itransform(points)):
        assert close(ours, expected, 1e-3)
    swapped = [p[::-1] for p in points]
    for ours, expected in zip(t.itransform(iter(swapped), switch=True),
                              theirs.itransform(swapped, switch=True)):
        assert close(ours, expected, 1e-3)
    got = list(t.itransform([(59.3, 18.1, 25.0, 2020.0)]))
    assert got[0][2:] == (25.0, 2020.0)
    with pytest.raises(ValueError, match="2, 3 or 4"):
        list(t.itransform([(59.3, 18.1), (1.0,)]))


@pytest.mark.parametrize("source,target,box,always_xy", [
    (4326, 32633, (46.0, 12.0, 49.0, 18.0), False),
    (4326, 3006, (56.0, 12.0, 60.0, 18.0), False),
    (3006, 4326, (6200000.0, 300000.0, 6700000.0, 700000.0), False),
    # Across the antimeridian: a target box comes back west > east, in
    # either axis order; a source box given so is read across it.
    (32660, 4326, (700000.0, 5000000.0, 900000.0, 5500000.0), True),
    (32660, 4326, (700000.0, 5000000.0, 900000.0, 5500000.0), False),
    (4326, 3832, (170.0, -10.0, -170.0, 10.0), True),
    (3832, 4326, (-3e6, -1e6, 3e6, 1e6), True),
])
def test_transform_bounds_equals_pyproj(source, target, box, always_xy):
    ours = Transformer.from_crs(source, target, always_xy=always_xy).transform_bounds(*box)
    theirs = pyproj.Transformer.from_crs(source, target,
                                         always_xy=always_xy).transform_bounds(*box)
    assert close(ours, theirs, tolerance_of(target)), (ours, theirs)


def test_area_of_interest_takes_one_operation_for_every_point():
    """The first operation, in zonvert's ranking, whose area holds the area
    of interest, run for every point (pyproj's meaning); an area no
    operation meets leaves the choice to each point."""
    aoi = pyproj.aoi.AreaOfInterest(-120.0, 35.0, -119.0, 36.0)
    t = Transformer.from_crs(4267, 4326, area_of_interest=aoi)
    per_point = Transformer.from_crs(4267, 4326)
    *_, taken = per_point.transformer.transform(35.5, -119.5, return_operation=True)
    assert t.transformer.operations == [per_point.transformer.candidates[taken]["code"]]
    assert t.transform(35.5, -119.5) == per_point.transform(35.5, -119.5)
    # In Hawaii the pinned CONUS operation has no grid: inf, not another shift.
    assert math.isinf(t.transform(21.3, -157.8)[0])
    assert Transformer.from_crs(4267, 4326, area_of_interest=(10.0, 10.0, 11.0, 11.0)
                                ).transformer.operations == per_point.transformer.operations
    with pytest.raises(ValueError, match="latitudes"):
        Transformer.from_crs(4267, 4326, area_of_interest=(-120.0, 36.0, -119.0, 35.0))


def test_the_transformer_describes_itself():
    t = Transformer.from_crs(4326, 3006)
    assert (t.source_crs, t.target_crs) == (CRS(4326), CRS(3006))
    assert "SWEREF99 TM" in t.description and "EPSG:1879" in t.description
    assert t.accuracy == pyproj.Transformer.from_crs(4326, 3006).accuracy == 1.0
    assert Transformer.from_crs(4326, 32633).accuracy == 0.0
    assert close(t.area_of_use.bounds,
                 pyproj.Transformer.from_crs(4326, 3006).area_of_use.bounds, 1e-9)
    assert isinstance(t.transformer, zonvert.Transformer)
    assert t == Transformer.from_crs("EPSG:4326", "epsg:3006") != \
        Transformer.from_crs(4326, 3006, always_xy=True)
    again = pickle.loads(pickle.dumps(t))
    assert again == t and again.transform(59.3, 18.1) == t.transform(59.3, 18.1)


def test_the_transformer_written_out():
    """to_proj4() as a pipeline in the callers' orders; to_wkt() the
    zone's conversion, as pyproj's; a datum step is not written as WKT."""
    t = Transformer.from_crs(4326, 32633)
    # pyproj's ends in the conversion's EPSG code (16033), which zonvert's data lack.
    assert pyproj.Transformer.from_crs(4326, 32633).to_wkt().startswith(t.to_wkt()[:-1])
    text = t.to_proj4()
    assert text.startswith("+proj=pipeline +step +proj=axisswap +order=2,1")
    again = Transformer.from_pipeline(text)
    assert close(again.transform(48.2, 16.4), t.transform(48.2, 16.4), 1e-6)
    with pytest.raises(zonvert.ZonvertError, match="to_proj4"):
        Transformer.from_crs(4267, 32633).to_wkt()


def test_time_dependent_operations_take_each_points_time():
    """Opened without epoch=, as pyproj's: each point's tt sets the
    time-dependent step (pyproj's value); a point without a time fails and
    a call without tt is refused, never run at an epoch of its own."""
    t = Transformer.from_crs("EPSG:9000", "EPSG:6318", always_xy=True)
    theirs = pyproj.Transformer.from_crs("EPSG:9000", "EPSG:6318", always_xy=True)
    x, y, tt = t.transform(-100.0, 40.0, tt=2020.0)
    assert close((x, y), theirs.transform(-100.0, 40.0, 0.0, 2020.0)[:2], 1e-9) and tt == 2020.0
    x, _, _ = t.transform(np.array([-100.0, -100.0]), np.array([40.0, 40.0]),
                          tt=np.array([2020.0, np.nan]))
    assert math.isfinite(x[0]) and math.isinf(x[1])
    with pytest.raises(zonvert.ZonvertError, match="tt"):
        t.transform(-100.0, 40.0)
    # itransform: a point's fourth value (or third, time_3rd=True) is its time.
    for point, options in (((-100.0, 40.0, 0.0, 2020.0), {}), ((-100.0, 40.0, 2020.0),
                                                               {"time_3rd": True})):
        (converted,) = t.itransform([point], **options)
        assert close(converted[:2], (x[0], y), 1e-9) and converted[2:] == point[2:]
