"""Dask on a local cluster of two worker processes over a CSV of two
million survey points: the same bits as one process converting the whole
table with pandas."""

import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

distributed = pytest.importorskip("distributed")

import zonvert
import zonvert.dask as zdask
import zonvert.pandas as zpd

ROWS = 2_000_000
# The Debian tornado under distributed warns on every event loop it makes.
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def survey_csv(tmp_path_factory):
    """NAD 27 State Plane California V points in US survey feet, a few of
    them missing."""
    rng = np.random.default_rng(27)
    frame = pd.DataFrame({
        "id": np.arange(ROWS),
        "easting": rng.uniform(1.75e6, 2.25e6, ROWS),
        "northing": rng.uniform(1.0e5, 6.0e5, ROWS),
    })
    frame.loc[::100_003, "easting"] = np.nan
    path = tmp_path_factory.mktemp("dask") / "survey.csv"
    frame.to_csv(path, index=False, float_format="%.4f")
    return path


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0", silence_logs=40) as cluster, \
            distributed.Client(cluster) as c:
        yield c


def _same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.int64), b.view(np.int64))


def test_dataframe_on_two_workers_equals_one_process(client, survey_csv):
    ddf = dd.read_csv(survey_csv, blocksize=8_000_000)
    assert ddf.npartitions >= 4
    lazy = zdask.transform(ddf, "spcs27:0405", "spcs83:0405", status="status")
    result = lazy.compute().sort_values("id").reset_index(drop=True)
    assert len(client.scheduler_info()["workers"]) == 2

    single = zpd.transform(pd.read_csv(survey_csv), "spcs27:0405", "spcs83:0405",
                           status="status")
    assert len(result) == len(single) == ROWS
    assert list(result.columns) == list(single.columns)
    for column in ("easting_spcs83_0405", "northing_spcs83_0405"):
        assert _same_bits(result[column], single[column])
    assert np.array_equal(result["status"], single["status"])
    assert (single["status"] != zonvert.OK).sum() == len(range(0, ROWS, 100_003))


def test_arrays_on_two_workers_equal_one_process(client):
    rng = np.random.default_rng(83)
    lat = rng.uniform(33.0, 35.0, 400_000)
    lon = rng.uniform(-119.0, -117.0, 400_000)
    x, y = zdask.to_grid("spcs83:0405", da.from_array(lat, chunks=50_000),
                         da.from_array(lon, chunks=50_000))
    lat83, lon83 = zdask.transform_arrays(lat, lon, "nad27", "nad83")
    x, y, lat83, lon83 = client.compute([x, y, lat83, lon83], sync=True)
    zone = zonvert.Zone("spcs83:0405")
    assert all(map(_same_bits, (x, y), zone.to_grid(lat, lon)))
    assert all(map(_same_bits, (lat83, lon83), zonvert.shift(lat, lon)))


def test_a_failing_row_on_a_worker_arrives_as_conversion_error_with_its_label(client):
    # Labels 1000.. in partitions of 1000 rows; one bad row in the third.
    frame = pd.DataFrame({"easting": np.full(4000, 1.9e6), "northing": np.full(4000, 2.0e5)},
                         index=np.arange(1000, 5000))
    frame.loc[3456, "northing"] = np.nan
    ddf = dd.from_pandas(frame, npartitions=4)
    with pytest.raises(zonvert.ConversionError) as e:
        zdask.transform(ddf, "spcs27:0405", "spcs83:0405", errors="raise").compute()
    assert (e.value.index, e.value.partition, e.value.failed) == (3456, 2, 1)
    assert list(e.value.indices) == [3456] and e.value.status == zonvert.BAD_INPUT
    lat = da.from_array(np.full(5000, 34.0), chunks=1000)
    lat[4321] = np.nan
    x, _ = zdask.to_grid("spcs27:0405", lat, np.full(5000, -118.0), errors="raise")
    with pytest.raises(zonvert.ConversionError) as e:
        client.compute(x, sync=True)
    assert (e.value.index, list(e.value.indices)) == (4321, [4321])
