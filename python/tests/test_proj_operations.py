"""EPSG datum operations side by side with PROJ (pyproj), each pinned by its
code on both sides: the NTv2 grids of Debian's proj-data, NADCON to WGS 84
over the shipped CONUS grid, and a sample of the registry's Helmert
transformations, forward and inverse, on points spread over each
operation's area of use; the accuracy reported against proj.db; a missing
grid refused by name; the Michigan NAD 27 zones through NADCON.

PROJ runs an operation from its database with pyproj.Transformer.
from_pipeline("EPSG:N"), which takes and gives latitude and longitude in
the CRSs' own axis order, as zonvert's geographic sides do; an operation
between geocentric CRSs as its step between the two ellipsoids' geocentric
conversions (proj_operation)."""

import math
import os
import pickle
import sqlite3
import subprocess
import sys

import numpy as np
import pyproj
import pytest

import zonvert

PROJ_DB = os.path.join(pyproj.datadir.get_data_dir(), "proj.db")
MAKE_CTABLE2 = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "make-ctable2.py")
TOLERANCE_M = 0.001
METRES_PER_DEGREE = 111_320.0    # a degree of latitude, near enough for a tolerance
POINTS_PER_AXIS = 7              # 49 points over each area of use
GEOGRAPHIC_LAT_LON_DEG = 6422    # EPSG ellipsoidal 2D CS: latitude, longitude, degrees
GREENWICH = 8901
HELMERT_METHODS = (9603, 9606, 9607, 9636, 1063)
HELMERT_SAMPLE_PER_METHOD = 8


def _db():
    return sqlite3.connect(f"file:{PROJ_DB}?mode=ro", uri=True)


@pytest.fixture(scope="module", autouse=True)
def conus_ctable2(tmp_path_factory):
    """PROJ's CTable2 form of the shipped CONUS grid, on PROJ's search path
    (PROJ ships no NADCON grid of its own under the old name)."""
    folder = tmp_path_factory.mktemp("grids")
    subprocess.run([sys.executable, MAKE_CTABLE2, os.path.join(zonvert.DATA_DIR, "conus"),
                    str(folder / "conus")], check=True)
    pyproj.datadir.append_data_dir(str(folder))
    return folder


def spread(area):
    """Latitudes and longitudes spread over an area of use (south, west,
    north, east), inside its edges; west > east crosses 180 degrees."""
    south, west, north, east = area
    if east < west:
        east += 360.0
    fractions = (np.arange(POINTS_PER_AXIS) + 0.5) / POINTS_PER_AXIS
    lat, lon = np.meshgrid(south + fractions * (north - south), west + fractions * (east - west))
    lon = (lon + 180.0) % 360.0 - 180.0
    return lat.ravel(), lon.ravel()


def distance_m(lat1, lon1, lat2, lon2):
    dlon = (lon1 - lon2 + 180.0) % 360.0 - 180.0
    return METRES_PER_DEGREE * np.hypot(lat1 - lat2, dlon * np.cos(np.radians(lat1)))


def _ellipsoid(crs):
    e = pyproj.CRS(f"EPSG:{crs}").ellipsoid
    return f"+a={e.semi_major_metre!r} +rf={e.inverse_flattening!r}"


def proj_operation(code, source, target):
    """PROJ's EPSG operation `code` from geographic 2D CRS `source` to
    `target` (latitude, longitude in degrees): the operation itself where
    it joins geographic 2D CRSs, else its geocentric step between the
    geocentric conversions of the two ellipsoids (height 0 in, the height
    out dropped, as zonvert runs it)."""
    with _db() as db:
        kind = db.execute("SELECT c.type FROM coordinate_operation_view o JOIN geodetic_crs c "
                          "ON c.auth_name = o.source_crs_auth_name AND c.code = o.source_crs_code "
                          "WHERE o.auth_name = 'EPSG' AND o.code = ?", (code,)).fetchone()
    if kind is None or kind[0] == "geographic 2D":
        return pyproj.Transformer.from_pipeline(f"EPSG:{code}")
    step = pyproj.crs.CoordinateOperation.from_authority("EPSG", str(code)).to_proj4()
    return pyproj.Transformer.from_pipeline(
        "+proj=pipeline +step +proj=axisswap +order=2,1 "
        "+step +proj=unitconvert +xy_in=deg +xy_out=rad "
        f"+step +proj=cart {_ellipsoid(source)} +step {step} "
        f"+step +inv +proj=cart {_ellipsoid(target)} "
        "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1")


def compare(code, source, target, area, *, minimum_share=0.5):
    """Forward and inverse of EPSG operation `code` from CRS `source` to
    `target` in zonvert and PROJ over `area`: the same points convert (PROJ
    gives inf where its grid ends, zonvert NaN), and they agree within
    TOLERANCE_M.  Returns the largest difference, metres."""
    proj = proj_operation(code, source, target)
    assert proj.description, f"PROJ has no EPSG:{code}"
    forward = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}", operation=f"EPSG:{code}")
    inverse = zonvert.Transformer(f"epsg:{target}", f"epsg:{source}", operation=f"EPSG:{code}")
    lat, lon = spread(area)
    lat_p, lon_p = proj.transform(lat, lon)
    lat_z, lon_z = forward.transform(lat, lon)
    converted = np.isfinite(lat_p) & np.isfinite(lon_p)
    assert np.array_equal(converted, np.isfinite(lat_z)), (
        f"EPSG:{code}: PROJ and zonvert convert different points: "
        f"{np.flatnonzero(converted != np.isfinite(lat_z))}")
    assert converted.mean() >= minimum_share, f"EPSG:{code}: few points converted"
    worst = distance_m(lat_z, lon_z, lat_p, lon_p)[converted].max()
    lat_b, lon_b = proj.transform(lat_p[converted], lon_p[converted], direction="INVERSE")
    lat_i, lon_i = inverse.transform(lat_p[converted], lon_p[converted])
    worst = max(worst, distance_m(lat_i, lon_i, lat_b, lon_b).max())
    assert worst < TOLERANCE_M, f"EPSG:{code} differs from PROJ by {worst:.2e} m"
    return worst


def registry_accuracy(code):
    with _db() as db:
        row = db.execute("SELECT accuracy FROM coordinate_operation_view "
                         "WHERE auth_name = 'EPSG' AND code = ?", (code,)).fetchone()
    return row[0]


def area_of_use(code):
    with _db() as db:
        return db.execute(
            "SELECT e.south_lat, e.west_lon, e.north_lat, e.east_lon FROM usage u "
            "JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE u.object_auth_name = 'EPSG' AND u.object_code = ? "
            "AND u.object_table_name IN ('grid_transformation', 'helmert_transformation')",
            (code,)).fetchone()


# Grid operations: code, source CRS, target CRS (NTv2 of proj-data, and
# NADCON CONUS to WGS 84; 15958 reads ntf_r93.gsb the other way round from
# the EPSG grid rgf93_ntf.gsb; its inverse, NTF to RGF93, is the one of
# the deprecated 15940).
GRID_OPERATIONS = [
    (15948, 4314, 4258),   # DHDN to ETRS89 (8), BETA2007.gsb
    (1568, 4272, 4167),    # NZGD49 to NZGD2000 (3), nzgd2kgrid0005.gsb
    (15958, 4171, 4275),   # RGF93 v1 to NTF (2)
    (15851, 4267, 4326),   # NAD27 to WGS 84 (79), conus
]


@pytest.mark.parametrize("code, source, target", GRID_OPERATIONS,
                         ids=[f"EPSG:{g[0]}" for g in GRID_OPERATIONS])
def test_grid_operation_agrees_with_proj(code, source, target):
    worst = compare(code, source, target, area_of_use(code))
    print(f"EPSG:{code}: largest difference from PROJ {worst:.2e} m")
    t = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}", operation=f"EPSG:{code}")
    assert t.operations == [f"EPSG:{code}"]
    assert t.accuracy == registry_accuracy(code)
    assert t.candidates[0]["available"] and t.candidates[0]["grid_paths"]


def helmert_sample():
    """Helmert transformations of the registry between geographic 2D CRSs
    in latitude and longitude degrees from Greenwich, not deprecated: an
    even spread by code of each method."""
    query = """
        SELECT h.code, h.source_crs_code, h.target_crs_code
        FROM helmert_transformation h
        JOIN geodetic_crs s ON s.auth_name = 'EPSG' AND s.code = h.source_crs_code
        JOIN geodetic_crs t ON t.auth_name = 'EPSG' AND t.code = h.target_crs_code
        JOIN geodetic_datum ds ON ds.auth_name = s.datum_auth_name AND ds.code = s.datum_code
        JOIN geodetic_datum dt ON dt.auth_name = t.datum_auth_name AND dt.code = t.datum_code
        WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 AND h.method_code = ?
          AND h.source_crs_auth_name = 'EPSG' AND h.target_crs_auth_name = 'EPSG'
          AND s.type = 'geographic 2D' AND t.type = 'geographic 2D'
          AND s.coordinate_system_code = ? AND t.coordinate_system_code = ?
          AND ds.prime_meridian_code = ? AND dt.prime_meridian_code = ?
        ORDER BY h.code"""
    sample = []
    with _db() as db:
        for method in HELMERT_METHODS:
            rows = db.execute(query, (method, GEOGRAPHIC_LAT_LON_DEG, GEOGRAPHIC_LAT_LON_DEG,
                                      GREENWICH, GREENWICH)).fetchall()
            step = max(1, len(rows) // HELMERT_SAMPLE_PER_METHOD)
            sample += rows[::step][:HELMERT_SAMPLE_PER_METHOD]
    return sample


HELMERT = helmert_sample()


@pytest.mark.parametrize("code, source, target", HELMERT, ids=[f"EPSG:{h[0]}" for h in HELMERT])
def test_helmert_agrees_with_proj(code, source, target):
    compare(code, source, target, area_of_use(code), minimum_share=1.0)
    t = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}", operation=code)
    assert t.operations == [f"EPSG:{code}"]
    expected = registry_accuracy(code)
    assert t.accuracy == expected or (expected is None and t.accuracy is None)


def test_helmert_sample_covers_every_method():
    with _db() as db:
        methods = {db.execute("SELECT method_code FROM helmert_transformation WHERE code = ?",
                              (code,)).fetchone()[0] for code, _, _ in HELMERT}
    assert methods == set(HELMERT_METHODS)


# Helmert operations the sample above leaves out, by what sets them apart:
# code, source and target geographic 2D CRSs.
HELMERT_CASES = [
    # Zero parameters between two ellipsoids: the geocentric round trip
    # changes the ellipsoid (5.6 cm for GSK-2011, metres for Everest).
    (9773, 7683, 4326),    # GSK-2011 to WGS 84 (1)
    (15896, 4751, 4245),   # Kertau (RSO) to Kertau 1968 (1)
    # Geocentric-domain methods, between the datums' geographic 2D CRSs.
    (7817, 5561, 8997),    # UCS-2000 to ITRF2000 (1): 1031 geocentric translations
    (7704, 4740, 9475),    # PZ-90 to PZ-90.11 (1): 1032 coordinate frame
    (10139, 8988, 8989),   # ITRF88 to ITRF89 (2): 1033 position vector
    (6935, 9014, 3889),    # IGS08 to IGRS (1): 1061 Molodensky-Badekas (PV)
]


@pytest.mark.parametrize("code, source, target", HELMERT_CASES,
                         ids=[f"EPSG:{h[0]}" for h in HELMERT_CASES])
def test_helmert_case_agrees_with_proj(code, source, target):
    compare(code, source, target, area_of_use(code), minimum_share=1.0)
    # Unpinned, the operation is a candidate of the pair.
    free = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}")
    assert f"EPSG:{code}" in [c["code"] for c in free.candidates]


# Time-dependent transformations (EPSG 1053 position vector, 1056
# coordinate frame, geocentric domain): code, source and target geographic
# 2D CRSs, the epochs they are run at.
TIME_DEPENDENT = [
    (8970, 9000, 6318, (2010.0, 2024.5)),   # ITRF2014 to NAD83(2011) (1), 1056
    (7790, 8999, 9000, (1995.25, 2031.0)),  # ITRF2008 to ITRF2014 (1), 1053
    (8869, 8999, 9069, (2000.0, 2020.0)),   # ITRF2008 to ETRF2014 (1), 1053
    (9962, 9054, 9055, (1997.0,)),          # WGS 84 (G873) to WGS 84 (G1150) (1), 1056
]
TIME_TOLERANCE_M = 0.001


@pytest.mark.parametrize("code, source, target, epochs", TIME_DEPENDENT,
                         ids=[f"EPSG:{c[0]}" for c in TIME_DEPENDENT])
def test_time_dependent_agrees_with_proj_at_each_epoch(code, source, target, epochs):
    proj = proj_operation(code, source, target)
    lat, lon = spread(area_of_use(code))
    zeros = np.zeros_like(lat)
    for epoch in epochs:
        lat_p, lon_p, _, _ = proj.transform(lat, lon, zeros, np.full_like(lat, epoch))
        forward = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}", operation=code,
                                      epoch=epoch)
        lat_z, lon_z = forward.transform(lat, lon)
        assert distance_m(lat_z, lon_z, lat_p, lon_p).max() < TIME_TOLERANCE_M, epoch
        lat_b, lon_b, _, _ = proj.transform(lat_p, lon_p, zeros, np.full_like(lat, epoch),
                                            direction="INVERSE")
        inverse = zonvert.Transformer(f"epsg:{target}", f"epsg:{source}", operation=code,
                                      epoch=epoch)
        lat_i, lon_i = inverse.transform(lat_p, lon_p)
        assert distance_m(lat_i, lon_i, lat_b, lon_b).max() < TIME_TOLERANCE_M, epoch
    # One epoch per point (tt) on a transformer opened at another epoch,
    # and 0 (none) keeping the transformer's.
    tt = np.where(np.arange(lat.size) % 2 == 0, epochs[0], 0.0)
    shifted = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}", operation=code,
                                  epoch=epochs[0] + 7)
    lat_t, lon_t, zz, tt_out = shifted.transform(lat, lon, zeros, tt)
    assert zz is zeros and tt_out is tt
    at = {e: zonvert.Transformer(f"epsg:{source}", f"epsg:{target}", operation=code,
                                 epoch=e).transform(lat, lon) for e in (epochs[0], epochs[0] + 7)}
    own = tt != 0
    assert np.array_equal(lat_t[own], at[epochs[0]][0][own])
    assert np.array_equal(lon_t[~own], at[epochs[0] + 7][1][~own])


def test_time_dependent_needs_an_epoch():
    # No epoch: refused with the operation named, pinned or not; never run
    # at the reference epoch.
    # The reason is the error's code too, kept when the error is pickled
    # (as a Dask worker sends it).
    for operation in (None, "EPSG:8970"):
        with pytest.raises(zonvert.ZonvertError,
                           match=r"EPSG:8970 .* time-dependent.*epoch") as refused:
            zonvert.Transformer("epsg:9000", "epsg:6318", operation=operation)
        assert refused.value.code == zonvert._zv.ERR_EPOCH_NEEDED
        assert pickle.loads(pickle.dumps(refused.value)).code == zonvert._zv.ERR_EPOCH_NEEDED
    t = zonvert.Transformer("epsg:9000", "epsg:6318", epoch=2020.0)
    assert t.operations == ["EPSG:8970"] and t.epoch == 2020.0
    assert t != zonvert.Transformer("epsg:9000", "epsg:6318", epoch=2021.0)
    with pytest.raises(ValueError, match="epoch="):
        zonvert.Transformer("epsg:4326", "epsg:4258").transform(50.0, 10.0, 0.0, 2020.0)


@pytest.mark.parametrize("member, ensemble, accuracy", [
    (9057, 4326, 2.0),   # WGS 84 (G1762) in the WGS 84 ensemble
    (9067, 4258, 0.1),   # ETRF2000 in the ETRS89 ensemble
])
def test_ensemble_member_is_its_ensemble_within_its_accuracy(member, ensemble, accuracy):
    # EPSG's datum ensembles: no shift between a member and the ensemble,
    # stated at the ensemble's accuracy, either way and on paths through
    # the ensemble (as PROJ runs them).
    for source, target in ((member, ensemble), (ensemble, member)):
        t = zonvert.Transformer(f"epsg:{source}", f"epsg:{target}")
        assert t.accuracy == accuracy and "ensemble member" in t.candidates[0]["name"]
        assert t.transform(50.5, 10.25) == (50.5, 10.25)
    # Egypt Gulf of Suez S-650 TL to WGS 84 (G1150): EPSG:15846 then the
    # ensemble's link, 5 m + 2 m.
    path = zonvert.Transformer("epsg:4706", "epsg:9055")
    assert path.operations == ["EPSG:15846"] and path.accuracy == 7.0
    direct = zonvert.Transformer("epsg:4706", "epsg:4326", operation=15846)
    assert path.transform(28.5, 33.0) == direct.transform(28.5, 33.0)


def test_missing_grid_refused_by_name():
    # EPSG:1313 reads the Canadian NTv2_0.gsb, which proj-data lacks.
    listed = [o for o in zonvert.operations("nad27", "nad83") if o["code"] == "EPSG:1313"]
    assert listed and not listed[0]["available"] and "NTv2_0.gsb" in listed[0]["missing"]
    with pytest.raises(zonvert.ZonvertError, match=r"NTv2_0\.gsb") as refused:
        zonvert.Transformer("epsg:4267", "epsg:4269", operation="EPSG:1313")
    assert "ZONVERT_DATA" in str(refused.value)
    assert refused.value.code == zonvert._zv.ERR_GRID_MISSING
    # Unpinned, NAD 83 to NAD83(CSRS)v2 has only operations by Canadian
    # grids, chains through another datum too (not shipped): refused with
    # the files named.
    with pytest.raises(zonvert.ZonvertError, match=r"BC_93_98\.GSB .*ZONVERT_DATA"):
        zonvert.Transformer("nad83", "epsg:8237")
    # NAD 83 to NAD83(HARN), whose HARN grids are not shipped, takes EPSG's
    # chain through WGS 84 (5 m), as PROJ does, with a warning.
    import warnings
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        harn = zonvert.Transformer("nad83", "epsg:4152")
    assert any(issubclass(w.category, zonvert.DowngradeWarning) for w in caught)
    lat, lon = harn.transform(34.0, -118.0, errors="raise")
    proj = pyproj.Transformer.from_crs("EPSG:4269", "EPSG:4152")
    assert distance_m(lat, lon, *proj.transform(34.0, -118.0)) < TOLERANCE_M


@pytest.mark.parametrize("zone", ["spcs27:2111", "spcs27:2112", "spcs27:2113"])
def test_michigan_nad27_through_nadcon(zone):
    # The Michigan zones on NAD 27 (our definition: Clarke 1866 scaled to
    # the state's mean elevation) to WGS 84 by NADCON, EPSG:15851: the
    # geographic result after our zone's inverse, against PROJ's 15851.
    z = zonvert.Zone(zone)
    south, west, north, east = z.area_of_use
    lat, lon = spread((south, west, north, east))
    x, y = z.to_grid(lat, lon)
    lat27, lon27 = z.to_geo(x, y)
    lat_p, lon_p = pyproj.Transformer.from_pipeline("EPSG:15851").transform(lat27, lon27)
    pinned = zonvert.Transformer(zone, "wgs84", operation="EPSG:15851")
    lat_z, lon_z = pinned.transform(x, y, errors="raise")
    assert distance_m(lat_z, lon_z, lat_p, lon_p).max() < TOLERANCE_M
    assert pinned.accuracy == registry_accuracy(15851)
    # Unpinned, the zone converts to WGS 84 UTM with a stated accuracy.
    best = zonvert.Transformer(zone, "utm:wgs84:16N")
    assert best.datum_step == "operation" and best.operations
    assert best.accuracy is not None and best.accuracy <= 10.0
    easting, northing = best.transform(x, y, errors="raise")
    assert np.all(np.isfinite(easting)) and np.all(np.isfinite(northing))


def test_transformer_equality_takes_the_pinned_operation():
    auto = zonvert.Transformer("epsg:4314", "epsg:4258")
    pinned = zonvert.Transformer("epsg:4314", "epsg:4258", operation="EPSG:15948")
    # The operation and the sides as the engine reads them, however they
    # were spelled.
    for operation in ("epsg::15948", 15948):
        spelled = zonvert.Transformer("epsg:4314", "epsg:4258", operation=operation)
        assert pinned == spelled and hash(pinned) == hash(spelled)
    other = zonvert.Transformer("EPSG::4314", "urn:ogc:def:crs:EPSG::4258", operation=15948)
    assert other == pinned and hash(other) == hash(pinned)
    np.testing.assert_array_equal(other.transform(50.0, 10.0), pinned.transform(50.0, 10.0))
    assert other.operation == "EPSG:15948"
    assert pinned != auto
    assert pinned.source_is_geographic and pinned.target_is_geographic
    assert pinned.operation == "EPSG:15948" and "operation='EPSG:15948'" in repr(pinned)
    import pickle
    assert pickle.loads(pickle.dumps(pinned)) == pinned


def test_operations_held_to_their_area_unless_forced():
    # BETA2007 at 55.29 N: its grid has data there, Germany's area of use
    # ends at 55.09 N; EPSG:1776 pinned at 40 S 100 W.
    for operation, lat, lon in ((None, 55.29, 8.5), ("EPSG:1776", -40.0, -100.0)):
        strict = zonvert.Transformer("epsg:4314", "epsg:4258", operation=operation)
        with pytest.raises(zonvert.ConversionError, match="no datum operation applies") as e:
            strict.transform(lat, lon, errors="raise")
        assert e.value.statuses.tolist() == [zonvert.NO_OPERATION]
        forced = zonvert.Transformer("epsg:4314", "epsg:4258", operation=operation,
                                     force_area=True)
        assert forced != strict and "force_area=True" in repr(forced)
        out = forced.transform(lat, lon, errors="raise")
        assert 1e-6 < math.hypot(out[0] - lat, out[1] - lon) < 1e-2
        import pickle
        assert pickle.loads(pickle.dumps(forced)) == forced


def test_damaged_grid_warns_once_and_is_named(tmp_path):
    import shutil
    import warnings
    data = tmp_path / "data"
    shutil.copytree(zonvert.DATA_DIR, data)
    (data / "conus.las").write_bytes((data / "conus.las").read_bytes()[:5000])
    with pytest.warns(zonvert.DamagedGridWarning,
                      match=r"conus\.las is damaged: .* runs instead of EPSG:15851 \(5 m\)"):
        t = zonvert.Transformer("nad27", "wgs84", data_dir=str(data))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        zonvert.Transformer("nad27", "wgs84", data_dir=str(data))  # the same opening: said once
    assert all(np.isfinite(t.transform(39.0, -98.0)))
    listed = {op["code"]: op for op in zonvert.operations("nad27", "nad83", data_dir=str(data))}
    assert listed["EPSG:1241"]["damaged"].startswith(str(data / "conus.las") + " is damaged: ")
    assert listed["EPSG:1241"]["missing"] == "" and not listed["EPSG:1241"]["available"]


def test_each_point_names_the_operation_it_took():
    # NAD 27 to WGS 84: the CONUS grid, Cuba's Helmert, a point no
    # operation takes and one that is no number; the indices come from the
    # pass that converted the points, into candidates.
    t = zonvert.Transformer("nad27", "wgs84")
    lat = np.array([39.0, 22.0, -45.0, np.nan])
    lon = np.array([-98.0, -80.0, 100.0, -98.0])
    out_lat, out_lon, status, used = t.transform(lat, lon, return_status=True,
                                                  return_operation=True)
    codes = [t.candidates[i]["code"] if i >= 0 else None for i in used]
    assert codes == ["EPSG:15851", "EPSG:15978", None, None]
    assert used.dtype == np.int32 and used.shape == lat.shape
    assert status.tolist() == [zonvert.OK, zonvert.OK, zonvert.NO_OPERATION, zonvert.BAD_INPUT]
    plain = t.transform(lat, lon)
    np.testing.assert_array_equal(out_lat, plain[0])
    np.testing.assert_array_equal(out_lon, plain[1])
    # Two floats give an int; longitude first with always_xy; a transformer
    # without a step gives its one entry, 0.
    x, y, one = t.transform(39.0, -98.0, return_operation=True)
    assert isinstance(one, int) and t.candidates[one]["code"] == "EPSG:15851"
    xy = zonvert.Transformer("nad27", "wgs84", always_xy=True)
    assert xy.transform(-80.0, 22.0, return_operation=True)[2] == used[1]
    same = zonvert.Transformer("utm:wgs84:33N", "wgs84")
    assert same.transform(500000.0, 5500000.0, return_operation=True)[2] == 0


def test_operations_name_the_candidate_most_points_take():
    # Amersfoort to WGS 84: EPSG:1112 and 1672 are superseded (by 15934)
    # and 4833 runs where they would; operations and accuracy name what the
    # points take, and zz rides along with the per-point operation.
    t = zonvert.Transformer("epsg:4289", "wgs84")
    assert t.operations == ["EPSG:4833"] and t.accuracy == 1.0
    lat, lon, z, used = t.transform(np.array([52.0]), np.array([5.0]), np.array([7.0]),
                                    return_operation=True)
    assert t.candidates[used[0]]["code"] == "EPSG:4833" and z.tolist() == [7.0]


def test_chain_where_no_direct_operation_can_run():
    # OSGB 1936 to ETRS89 without the OSTN grids: OSGB36 to WGS 84 (6) and
    # ETRS89 to WGS 84 (1) reversed, as PROJ chains them.
    import warnings
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        t = zonvert.Transformer("epsg:4277", "epsg:4258")
    if t.candidates[0]["code"] == "EPSG:7709":
        pytest.skip("the OSTN15 grid is installed")
    assert [str(w.message) for w in caught
            if issubclass(w.category, zonvert.DowngradeWarning)
            and "EPSG:7709 (0.03 m) cannot run" in str(w.message)]
    lat, lon, used = t.transform(52.0, -1.0, return_operation=True)
    assert t.candidates[used]["code"] == "EPSG:1314 + EPSG:1149"
    proj = pyproj.Transformer.from_crs("EPSG:4277", "EPSG:4258")
    assert distance_m(lat, lon, *proj.transform(52.0, -1.0)) < TOLERANCE_M


def test_same_datum_needs_no_step():
    t = zonvert.Transformer("spcs83:0405", "nad83")
    assert t.operations == [] and t.accuracy == 0.0
    assert not math.isnan(t.accuracy)


# NTF (Paris), EPSG:4807: grads from the Paris meridian on the source side.
# EPSG gives the meridian as 2.5969213 grads (2.33722917 degrees), PROJ as
# 2d20'14.025": 0.25 mm apart at these latitudes, within the tolerance.
PARIS_GRADS = [
    (1763, 4275),   # NTF (Paris) to NTF (1), the longitude rotation
    (7811, 4171),   # NTF (Paris) to RGF93 v1 (2), through NTF by ntf_r93.gsb
    (8094, 4326),   # NTF (Paris) to WGS 84 (1), geocentric translations
]
GRADS_PER_DEGREE = 10.0 / 9.0
PARIS_DEG = 2.5969213 * 0.9


@pytest.mark.parametrize("code, target", PARIS_GRADS, ids=[f"EPSG:{p[0]}" for p in PARIS_GRADS])
def test_grads_and_paris_meridian_agree_with_proj(code, target):
    lat, lon = spread((42.5, -4.5, 51.0, 8.0))
    lat_g, lon_g = lat * GRADS_PER_DEGREE, (lon - PARIS_DEG) * GRADS_PER_DEGREE
    proj = pyproj.Transformer.from_pipeline(f"EPSG:{code}")
    t = zonvert.Transformer("epsg:4807", f"epsg:{target}", operation=code)
    lat_p, lon_p = proj.transform(lat_g, lon_g)
    lat_z, lon_z = t.transform(lat_g, lon_g, errors="raise")
    assert distance_m(lat_z, lon_z, lat_p, lon_p).max() < TOLERANCE_M
    back = zonvert.Transformer(f"epsg:{target}", "epsg:4807", operation=code)
    lat_b, lon_b = back.transform(lat_p, lon_p, errors="raise")
    assert (METRES_PER_DEGREE / GRADS_PER_DEGREE *
            np.hypot(lat_b - lat_g, (lon_b - lon_g) * np.cos(np.radians(lat)))).max() < TOLERANCE_M


def test_path_through_another_crs_agrees_with_proj_step_by_step():
    # DHDN to NTF has no operation of its own: through ETRS89, BETA2007.gsb
    # then ntf_r93.gsb read the other way round; accuracy the sum of the two.
    t = zonvert.Transformer("epsg:4314", "epsg:4275")
    assert t.operations == ["EPSG:15948", "EPSG:15959"]
    assert t.accuracy == pytest.approx(registry_accuracy(15948) + registry_accuracy(15959))
    lat, lon = spread(t.candidates[0]["area"])
    first, second = (pyproj.Transformer.from_pipeline(f"EPSG:{c}") for c in (15948, 15959))
    lat_p, lon_p = second.transform(*first.transform(lat, lon))
    lat_z, lon_z = t.transform(lat, lon, errors="raise")
    assert distance_m(lat_z, lon_z, lat_p, lon_p).max() < TOLERANCE_M
