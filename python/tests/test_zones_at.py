"""zonvert.zones(at=(lat, lon)): the rows whose area of use holds a point,
ranked by the engine as the tool ranks them -- the zone the point lies in
first -- with the zone, its rank and the zones whose areas overlap it."""

import math

import pandas as pd
import pytest

import zonvert

# A dozen US cities, the zone from the city's county, and the other State
# Plane zone whose area (a box) holds the point too, or None.
CITIES = [
    ("Austin", 30.2672, -97.7431, "Texas Central", 4203, "Texas South Central"),
    ("Los Angeles", 34.05, -118.25, "California V", 405, "California VII"),
    ("Houston", 29.7604, -95.3698, "Texas South Central", 4204, None),
    ("Dallas", 32.7767, -96.7970, "Texas North Central", 4202, None),
    ("Denver", 39.7392, -104.9903, "Colorado Central", 502, "Colorado North"),
    ("Chicago", 41.8781, -87.6298, "Illinois East", 1201, None),
    ("New York", 40.7128, -74.0060, "New York Long Island", 3104, "New Jersey"),
    ("Seattle", 47.6062, -122.3321, "Washington North", 4601, "Washington South"),
    ("Miami", 25.7617, -80.1918, "Florida East", 901, None),
    ("Phoenix", 33.4484, -112.0740, "Arizona Central", 202, None),
    ("Atlanta", 33.7490, -84.3880, "Georgia West", 1002, None),
    ("Boston", 42.3601, -71.0589, "Massachusetts Mainland", 2001, None),
]


@pytest.mark.parametrize("city, lat, lon, zone, number, other", CITIES,
                         ids=[c[0] for c in CITIES])
def test_the_zone_of_a_city_first_and_the_overlap_said(city, lat, lon, zone, number, other):
    frame = zonvert.zones(at=(lat, lon))
    first = frame.iloc[0]
    assert (first["rank"], first["zone"], first["system"], first["state_plane"]) == (
        0, zone, "State Plane", number)
    assert bool(first["current"]) and first["superseded"] == 0
    assert first["overlap"] == ((other,) if other else ())
    # The first zone's rows are together, the current realization first.
    zone_rows = frame[frame["rank"] == 0]
    assert zone_rows.index.tolist() == list(range(len(zone_rows)))
    assert zone_rows["superseded"].is_monotonic_increasing
    assert set(zone_rows["unit"]) >= {"m", "us-ft"} or set(zone_rows["unit"]) >= {"m", "ft"}


def test_rows_carry_the_hemisphere_text_filter_and_list_without_pandas(monkeypatch):
    # Sydney: the catalogue's WGS 84 UTM row by its southern system.
    row = zonvert.zones("utm:wgs84", at=(-33.9, 151.2)).iloc[0]
    assert (row["key"], row["epsg"], row["hemisphere"], row["zone"]) == (
        "utm:wgs84:56S", "32756", "S", "UTM zone 56S")
    assert zonvert.Zone(row["key"]).area_of_use.south < -33.9
    # A text keeps its rows, ranks from 0; the overlap is the point's.
    nad27 = zonvert.zones("nad27", at=(34.05, -118.25))
    assert nad27["key"].tolist()[:2] == ["spcs27:0405", "spcs27:0407"]
    assert nad27["rank"].tolist()[:2] == [0, 1]
    assert nad27.iloc[1]["overlap"] == ("California V",) and not nad27.iloc[1]["current"]
    # Nowhere: an empty frame with the columns.
    empty = zonvert.zones("spcs", at=(0, -30))
    assert empty.empty and "overlap" in empty.columns

    import builtins
    real_import = builtins.__import__

    def no_pandas(name, *args, **kwargs):
        if name == "pandas":
            raise ImportError(name)
        return real_import(name, *args, **kwargs)

    monkeypatch.setattr(builtins, "__import__", no_pandas)
    rows = zonvert.zones(at=(30.2672, -97.7431))
    assert isinstance(rows, list) and rows[0]["zone"] == "Texas Central"
    assert rows[0]["state_plane"] == 4203 and math.isfinite(rows[0]["centrality"])


@pytest.mark.parametrize("at, error", [
    ((95, 0), ValueError),
    ((math.nan, 0), ValueError),
    ((30, math.inf), ValueError),
    ((30,), TypeError),
    ("30 -97", TypeError),
    ((30, "west"), TypeError),
])
def test_bad_points_are_refused(at, error):
    with pytest.raises(error, match="at must be"):
        zonvert.zones(at=at)


def test_the_frame_is_a_dataframe_with_typed_columns():
    frame = zonvert.zones(at=(30.2672, -97.7431))
    assert isinstance(frame, pd.DataFrame)
    assert str(frame["code"].dtype) == "Int64" and str(frame["state_plane"].dtype) == "Int64"
    utm = frame[frame["system"] == "UTM"]
    assert set(utm["zone"]) == {"UTM zone 14N"} and utm["state_plane"].isna().all()
