"""out= (results written into the caller's arrays) and threads= (one call
split over threads of its own): the same numbers as a plain call, bit for
bit, and clear errors for arrays that cannot take the results."""

import numpy as np
import pytest

import zonvert

CA5 = zonvert.Zone("spcs27:0405")
TO_NAD83 = zonvert.Transformer("spcs27:0405", "nad83")


def _geographic(n, seed=5):
    rng = np.random.default_rng(seed)
    lat, lon = rng.uniform(33.0, 35.5, n), rng.uniform(-120.0, -116.0, n)
    lat[::997], lon[5::1009], lat[7::1013] = np.nan, np.inf, 95.0   # bad points among the good
    return lat, lon


def _grid(n):
    return CA5.to_grid(*_geographic(n))


# Every converting call: (name, call(a, b, **options), inputs(n), outputs).
CALLS = [
    ("to_grid", CA5.to_grid, _geographic, 2),
    ("to_geo", CA5.to_geo, _grid, 2),
    ("factors", CA5.factors, _geographic, 3),
    ("transform", TO_NAD83.transform, _grid, 2),
    ("shift", lambda a, b, **k: zonvert.shift(a, b, "27to83", **k), _geographic, 2),
]
IDS = [c[0] for c in CALLS]


def _same_bits(got, expected):
    assert len(got) == len(expected)
    for g, e in zip(got, expected):
        assert g.dtype == e.dtype and g.shape == e.shape
        assert np.array_equal(np.ascontiguousarray(g).view(np.uint8),
                              np.ascontiguousarray(e).view(np.uint8))


@pytest.mark.parametrize("name, call, inputs, outputs", CALLS, ids=IDS)
def test_out_arrays_receive_the_results_and_are_returned(name, call, inputs, outputs):
    a, b = (v.reshape(6, 50) for v in inputs(300))
    expected = call(a, b, return_status=True)
    out = tuple(np.full((6, 50), -1.0) for _ in range(outputs))
    got = call(a, b, return_status=True, out=out)
    if name == "factors":
        got = (*got[0], got[1])
        expected = (*expected[0], expected[1])
    assert all(g is o for g, o in zip(got, out))
    _same_bits(got, expected)


@pytest.mark.parametrize("name, call, inputs, outputs", CALLS, ids=IDS)
@pytest.mark.parametrize("threads", [2, 3, 7])
def test_threads_give_the_results_of_one_thread_bit_for_bit(name, call, inputs, outputs, threads):
    # Enough points that every thread gets a piece, a count no thread count divides.
    a, b = inputs(400_003)
    expected = call(a, b, return_status=True)
    got = call(a, b, return_status=True, threads=threads)
    into = tuple(np.empty(a.shape) for _ in range(outputs))
    got_into = call(a, b, return_status=True, threads=threads, out=into)
    if name == "factors":
        expected, got, got_into = ((*r[0], r[1]) for r in (expected, got, got_into))
    _same_bits(got, expected)
    _same_bits(got_into, expected)


def test_threads_beyond_the_points_and_empty_inputs():
    lat, lon = _geographic(10)
    _same_bits(CA5.to_grid(lat, lon, threads=64), CA5.to_grid(lat, lon))
    x, y = CA5.to_grid(np.empty(0), np.empty(0), threads=4, out=(np.empty(0), np.empty(0)))
    assert x.shape == y.shape == (0,)


def test_scalars_with_out_fill_zero_dimensional_arrays():
    out = (np.empty(()), np.empty(()))
    got = CA5.to_grid(34.05, -118.24, out=out)
    assert got[0] is out[0] and got[1] is out[1]
    assert (float(out[0]), float(out[1])) == CA5.to_grid(34.05, -118.24)


def test_out_over_the_inputs_converts_every_point_from_its_own_input():
    lat, lon = _geographic(1000)
    expected = CA5.to_grid(lat, lon)
    # In place: the results replace the inputs.
    a, b = lat.copy(), lon.copy()
    CA5.to_grid(a, b, out=(a, b))
    _same_bits((a, b), expected)
    # Shifted by one point: a point's output lies over the next point's input.
    buffer = np.concatenate([lat, [0.0]])
    x = np.empty(1000)
    CA5.to_grid(buffer[:-1], lon, out=(buffer[1:], x), threads=2)
    _same_bits((buffer[1:], x), expected)


def _big_endian(n):
    return np.empty(n, dtype=">f8")


def _read_only(n):
    a = np.empty(n)
    a.flags.writeable = False
    return a


@pytest.mark.parametrize("out, error, message", [
    ([np.empty(4), np.empty(4)], TypeError, "tuple of 2"),
    ((np.empty(4),), TypeError, "tuple of 2"),
    ((np.empty(4), [0.0] * 4), TypeError, r"out\[1\] is not a numpy array"),
    ((np.empty(4, dtype=np.float32), np.empty(4)), TypeError, "float32, not float64"),
    ((np.empty(4), _big_endian(4)), TypeError, "not float64"),
    ((np.empty(4), np.empty(5)), ValueError, r"out\[1\] has shape \(5,\)"),
    ((np.empty((2, 2)), np.empty((2, 2))), ValueError, "shape"),
    ((np.empty(8)[::2], np.empty(4)), ValueError, "not C-contiguous"),
    ((np.empty(4), _read_only(4)), ValueError, "read-only"),
    ((lambda a: (a[:4], a[2:]))(np.empty(6)), ValueError, "share memory"),
])
def test_out_arrays_that_cannot_take_the_results_are_refused(out, error, message):
    with pytest.raises(error, match=message):
        CA5.to_grid(np.full(4, 34.0), np.full(4, -118.0), out=out)


def test_factors_take_three_out_arrays():
    with pytest.raises(TypeError, match="tuple of 3"):
        CA5.factors([34.0], [-118.0], out=(np.empty(1), np.empty(1)))


@pytest.mark.parametrize("threads, error", [
    (0, ValueError), (-2, ValueError), (1.5, TypeError), ("2", TypeError), (None, TypeError),
])
def test_a_thread_count_below_one_or_not_whole_is_refused(threads, error):
    with pytest.raises(error, match="threads"):
        CA5.to_grid([34.0], [-118.0], threads=threads)


def _address(array):
    return array.__array_interface__["data"][0]


def test_large_results_reuse_freed_memory_and_never_share_live_memory():
    lat, lon = _geographic(300_000)                  # 2.4 MB a result: kept when freed
    inputs = [(lat + d, lon) for d in (0.0, 0.5, -0.5)]
    expected = [CA5.to_grid(a, b, return_status=True) for a, b in inputs]
    zonvert.set_buffer_cache(zonvert.set_buffer_cache(0))   # nothing kept from before
    first = CA5.to_grid(*inputs[0], return_status=True)
    addresses = {_address(a) for a in first}
    second = CA5.to_grid(*inputs[0], return_status=True)
    del first
    third = CA5.to_grid(*inputs[1], return_status=True)       # on the memory of `first`
    assert {_address(a) for a in third} == addresses
    fourth = CA5.to_grid(*inputs[2], return_status=True)
    live = [*second, *third, *fourth]
    assert not any(np.shares_memory(a, b) for i, a in enumerate(live) for b in live[i + 1:])
    for got, want in zip((second, third, fourth), (expected[0], expected[1], expected[2])):
        _same_bits(got, want)


def test_a_buffer_cache_of_zero_keeps_nothing():
    lat, lon = _geographic(300_000)
    CA5.to_grid(lat, lon)
    before = zonvert.set_buffer_cache(0)
    try:
        assert zonvert._zv.buffer_cache_held() == 0
        result = CA5.to_grid(lat, lon)
        del result
        assert zonvert._zv.buffer_cache_held() == 0
    finally:
        zonvert.set_buffer_cache(before)
    CA5.to_grid(lat, lon)
    assert zonvert._zv.buffer_cache_held() > 0
    with pytest.raises(ValueError, match="limit"):
        zonvert.set_buffer_cache(-1)
