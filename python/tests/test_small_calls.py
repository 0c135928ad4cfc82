"""Calls on one or a few plain points take a native path (to_grid, to_geo,
transform on two floats or small float64 arrays): the same numbers, types,
axis orders, warnings and statuses as every other call; zones and
transformers opened again share what the first opening read; importing
the package and converting floats needs neither numpy nor pandas."""

import os
import pickle
import subprocess
import sys
import warnings

import numpy as np
import pytest

import zonvert

FAST_POINTS = zonvert._zv.FAST_POINTS

# (name, object's method, a geographic or grid point inside its area; in
# the method's own axis order).
METHODS = [
    ("to_grid", lambda: zonvert.Zone("spcs27:0405").to_grid, (34.05, -118.24)),
    ("to_grid xy", lambda: zonvert.Zone("spcs27:0405", always_xy=True).to_grid,
     (-118.24, 34.05)),
    ("to_geo", lambda: zonvert.Zone("spcs27:0405").to_geo, (1927297.5, 200242.4)),
    ("to_geo xy", lambda: zonvert.Zone("spcs27:0405", always_xy=True).to_geo, (1927297.5, 200242.4)),
    ("to_grid yards", lambda: zonvert.Zone(27291).to_grid, (-41.0, 174.0)),
    ("grid to grid", lambda: zonvert.Transformer("spcs27:0405", "spcs83:0405").transform,
     (1927297.5, 200242.4)),
    ("geo to grid xy", lambda: zonvert.Transformer("wgs84", 32633, always_xy=True).transform,
     (15.0, 52.0)),
    ("grid to geo xy", lambda: zonvert.Transformer(32633, "wgs84", always_xy=True).transform,
     (500000.0, 5.76e6)),
    ("geo to geo", lambda: zonvert.Transformer(4314, 4258).transform, (50.0, 10.0)),
]


def inputs(point, n, shape=None):
    """n points about `point` as two float64 arrays (of `shape`)."""
    offsets = np.linspace(-0.1, 0.1, n) * (1.0 if abs(point[0]) < 1000 else 1e4)
    a, b = point[0] + offsets, point[1] - offsets
    return (a, b) if shape is None else (a.reshape(shape), b.reshape(shape))


def through_python(method, a, b):
    """The call as the Python half makes it (a keyword takes every call
    there)."""
    return method(a, b, errors="nan")


@pytest.mark.parametrize("make, point", [c[1:] for c in METHODS], ids=[c[0] for c in METHODS])
def test_small_calls_give_what_every_other_call_gives(make, point):
    method = make()
    cases = [
        point,                                            # two floats
        (np.float64(point[0]), np.float64(point[1])),     # numpy scalars
        (round(point[0]), round(point[1])),               # ints
        inputs(point, 10),                                # a few points
        inputs(point, 12, (3, 4)),                        # in two dimensions
        inputs(point, FAST_POINTS), inputs(point, FAST_POINTS + 1),
        (inputs(point, 20)[0][::2], inputs(point, 20)[1][::2]),     # not contiguous
        tuple(a.astype(np.float32) for a in inputs(point, 5)),
        (inputs(point, 5)[0], point[1]),                  # broadcast
        (list(inputs(point, 3)[0]), list(inputs(point, 3)[1])),
    ]
    for a, b in cases:
        with warnings.catch_warnings():
            warnings.simplefilter("error")                # inside the area: no warning
            got = method(a, b)
        expected = through_python(method, a, b)
        assert len(got) == 2
        for g, e in zip(got, expected):
            assert type(g) is type(e)
            np.testing.assert_array_equal(g, e)
            assert np.all(np.isfinite(g))
        if np.ndim(a) == 0 and np.ndim(b) == 0:
            assert all(type(g) is float for g in got)
        else:
            assert all(g.dtype == np.float64 and g.flags.c_contiguous for g in got)


@pytest.mark.parametrize("make, point", [c[1:] for c in METHODS[:2]], ids=["to_grid", "xy"])
def test_points_that_fail_or_lie_outside_are_told_as_ever(make, point):
    method = make()
    xy = abs(point[0]) > 90
    far = (point[0] + 60, point[1]) if xy else (point[0], point[1] + 60)
    with pytest.warns(zonvert.OutsideAreaWarning) as caught:
        x, y = method(*far)
    assert np.isfinite(x) and caught[0].filename == __file__
    with pytest.warns(zonvert.OutsideAreaWarning):
        method(*inputs(far, 3))
    bad = (point[0], 95.0) if xy else (95.0, point[1])
    with pytest.warns(zonvert.ConversionWarning, match="latitude beyond 90"):
        x, y = method(*bad)
    assert np.isnan(x) and np.isnan(y)
    assert method(*bad, return_status=True)[2] == zonvert.BAD_INPUT
    with pytest.raises(zonvert.ConversionError):
        method(*bad, errors="raise")


def test_small_calls_check_their_arguments():
    zone = zonvert.Zone("spcs27:0405")
    with pytest.raises(TypeError):
        zone.to_grid(34.0)
    with pytest.raises(TypeError):
        zone.to_grid(34.0, -118.0, -1.0)
    with pytest.raises(ValueError, match="broadcast"):
        zone.to_grid(np.zeros(3), np.zeros(4))
    with pytest.raises(TypeError):
        zone.to_grid(34.0, -118.0, bogus=1)
    with pytest.raises(ValueError):
        zone.to_grid("34", "x")
    x, y = zone.to_grid(lon=-118.24, lat=34.05)
    assert (x, y) == zone.to_grid(34.05, -118.24)
    assert (zone.to_grid.__name__, zone.to_grid.__qualname__) == ("to_grid", "Zone.to_grid")
    assert zone.to_grid.__doc__ == zonvert.Zone.to_grid.__doc__


def test_opening_again_shares_the_first_opening():
    a = zonvert.Zone("spcs27:0405")
    b = zonvert.Zone("spcs27:0405")
    assert a is not b and a == b and a._handle is b._handle
    a.info["note"] = "mine"                     # each object's info is its own
    assert "note" not in b.info and "note" not in zonvert.Zone("spcs27:0405").info
    assert pickle.loads(pickle.dumps(a)) == a
    t, u = (zonvert.Transformer("nad27", "spcs83:0405", source_options={"hemisphere": None})
            for _ in range(2))
    assert t == u and t._handle is u._handle
    assert zonvert.Transformer("nad27", "spcs83:0405", data_dir=zonvert.DATA_DIR) == t
    assert zonvert.Transformer("nad27", "spcs83:0405", datum="none") != t
    # Arguments that cannot be a key (an array for a number) open every time.
    z = zonvert.Zone("utm:wgs84:61", central_meridian=np.array(15.0))
    assert z == zonvert.Zone("utm:wgs84:61", central_meridian=15)
    assert z.to_grid(50.0, 15.0) == (500000.0, z.to_grid(50.0, 15.0)[1])


def test_a_subclass_keeps_its_own_methods():
    class Shifted(zonvert.Zone):
        def to_grid(self, lat, lon, **options):
            x, y = super().to_grid(lat, lon, **options)
            return x + 1.0, y

    class Plain(zonvert.Zone):
        pass

    point = (34.05, -118.24)
    x, y = zonvert.Zone("spcs27:0405").to_grid(*point)
    assert Shifted("spcs27:0405").to_grid(*point) == (x + 1.0, y)
    assert Plain("spcs27:0405").to_grid(*point) == (x, y)
    assert Shifted("spcs27:0405").to_geo(x, y) == zonvert.Zone("spcs27:0405").to_geo(x, y)


def test_plain_floats_need_no_numpy():
    code = (
        "import sys, zonvert\n"
        "z = zonvert.Zone('spcs27:0405')\n"
        "t = zonvert.Transformer('nad27', 'spcs83:0405')\n"
        "x, y = z.to_grid(34.05, -118.24)\n"
        "assert (z.to_geo(x, y), t.transform(34.05, -118.24)) and type(x) is float\n"
        "print(sorted(m for m in ('numpy', 'pandas', 'dask', 'json') if m in sys.modules))\n")
    env = dict(os.environ)
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True,
                         check=True)
    assert out.stdout.strip() == "[]"
