"""Zones and transformer sides take and give grid coordinates in the unit
their EPSG code is defined in (feet, yards, chains, links, Clarke's and Gold
Coast feet, ...), as the zonvert tool and cs2cs do; the unit option still
chooses another."""

import math
import pickle

import numpy as np
import pytest

import zonvert

pyproj = pytest.importorskip("pyproj", reason="pyproj is not installed: units not compared")

TOLERANCE_M = 0.001
# Points at these shares of the area of use, across and up.
SHARES = ((0.5, 0.5), (0.25, 0.75), (0.75, 0.25))


def catalogue_epsg_codes():
    """{EPSG code: unit} of every projected system the catalogue names: a
    row's own code and its southern UTM system's in the row's unit, its
    foot variants' in those feet."""
    codes = {}
    for row in zonvert.zones().to_dict("records"):
        if row["family"] == "geog":
            continue
        for column, unit in (("epsg", row["unit"]), ("epsg_south", row["unit"]),
                             ("epsg_us_ft", "us-ft"), ("epsg_ft", "ft")):
            if row[column]:
                codes[int(row[column])] = unit
    return codes


def inside(crs):
    """Longitudes and latitudes (degrees east of Greenwich) of points inside
    the area of use of a pyproj CRS."""
    west, south, east, north = crs.area_of_use.bounds
    if east < west:
        east += 360.0  # across 180 degrees
    lon = np.array([west + (east - west) * a for a, _ in SHARES])
    lat = np.array([south + (north - south) * b for _, b in SHARES])
    return np.where(lon > 180.0, lon - 360.0, lon), lat


def in_base_units(lon, lat, base):
    """Longitude and latitude in a geographic CRS's own angle unit, the
    longitude from its own prime meridian, as pyproj takes them."""
    per_radian = 1.0 / base.axis_info[0].unit_conversion_factor
    pm = base.prime_meridian
    pm_deg = math.degrees(pm.longitude * pm.unit_conversion_factor)
    return np.radians(lon - pm_deg) * per_radian, np.radians(lat) * per_radian


def test_every_crs_not_in_metres_converts_in_its_own_unit():
    """Zone(N).to_grid and Transformer(base of N, N).transform against pyproj
    from N's geographic base, in N's own unit: one call of a few points
    inside its area of use for every EPSG projected CRS of the catalogue
    whose unit is not the metre."""
    faults, units, transformers = [], {}, 0
    for code, unit in catalogue_epsg_codes().items():
        if unit == "m":
            continue
        units[unit] = units.get(unit, 0) + 1
        zone = zonvert.Zone(code)
        if zone.unit != unit:
            faults.append(f"Zone({code}) opens in {zone.unit}, not {unit}")
        metres = zone.info["metres_per_unit"]
        crs = pyproj.CRS.from_epsg(code)
        base = crs.geodetic_crs
        lon, lat = inside(crs)
        glon, glat = in_base_units(lon, lat, base)
        px, py = pyproj.Transformer.from_crs(base, crs, always_xy=True).transform(glon, glat)
        zx, zy = zone.to_grid(lat, lon)
        miss = np.max(np.hypot(zx - px, zy - py)) * metres
        if not miss <= TOLERANCE_M:
            faults.append(f"Zone({code}) in {zone.unit}: {miss:.3g} m from pyproj")
        try:
            t = zonvert.Transformer(base.to_epsg(), code, always_xy=True)
        except zonvert.ZonvertError:
            continue  # a geographic base the datum registry does not hold
        transformers += 1
        tx, ty = t.transform(glon, glat)
        miss = np.max(np.hypot(tx - px, ty - py)) * metres
        if not miss <= TOLERANCE_M:
            faults.append(f"Transformer({base.to_epsg()}, {code}): {miss:.3g} m from pyproj")
    # Every kind of unit is there: the foot variants and those of their own.
    assert {"us-ft", "ft", "Clarke's foot", "Gold Coast foot", "British yard (Sears 1922)",
            "Clarke's link", "British chain (Sears 1922)"} <= set(units)
    assert transformers > 0.9 * sum(units.values())
    assert not faults, "\n".join(faults)


# Grid to grid across a datum step, both sides in their own units, against
# pyproj (which picks the same EPSG operation).
TRANSFORMS = [
    # NZGD49 / New Zealand Map Grid... in British yards (Sears 1922) to
    # NZGD2000 / NZTM in metres, by the NZGD49 to NZGD2000 grid.
    (27291, 2193, (300000.0, 400000.0), (1816516.9493354, 5680445.6216033)),
]


@pytest.mark.parametrize("source, target, point, expected", TRANSFORMS)
def test_transformer_sides_take_their_own_units(source, target, point, expected):
    t = zonvert.Transformer(source, target)
    reference = pyproj.Transformer.from_crs(f"EPSG:{source}", f"EPSG:{target}",
                                            always_xy=True)
    got = t.transform(*point)
    assert math.dist(got, reference.transform(*point)) < TOLERANCE_M
    assert math.dist(got, expected) < TOLERANCE_M
    # The same transformer, named by text, converts alike.
    assert zonvert.Transformer(f"epsg:{source}", f"epsg:{target}") == t


UNITS = [
    # (EPSG code, its own unit, metres a unit, a point inside: lat, lon)
    (27291, "British yard (Sears 1922)", 0.9143984146160287, (-41.0, 174.0)),
    (2229, "us-ft", 1200 / 3937, (34.0, -118.0)),
]


@pytest.mark.parametrize("code, unit, metres, point", UNITS)
def test_the_unit_option_chooses_another_unit(code, unit, metres, point):
    own = zonvert.Zone(code)
    assert (own.unit, own.info["metres_per_unit"]) == (unit, pytest.approx(metres, rel=1e-12))
    in_metres = zonvert.Zone(code, unit="m")
    assert in_metres.unit == "m" and in_metres != own
    x, y = own.to_grid(*point)
    xm, ym = in_metres.to_grid(*point)
    np.testing.assert_allclose((x * metres, y * metres), (xm, ym), rtol=1e-12)
    t = zonvert.Transformer(code, code, target_unit="m")
    np.testing.assert_allclose(t.transform(x, y), (xm, ym), rtol=1e-12)
    # Pickled and opened again: in the same unit.
    assert pickle.loads(pickle.dumps(own)).unit == unit
