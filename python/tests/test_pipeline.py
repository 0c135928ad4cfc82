"""Transformer.from_pipeline gives pyproj's answers for transformations
written as projection-string pipelines (the numbers of pyproj 3 with
PROJ 9 written here): degrees to the caller where the pipeline takes or
gives radians, radians=True, INVERSE, the kinds of results, inf for
failed points, the points' times for time-dependent Helmert steps, and
the pipeline written again."""

import math
import pickle

import numpy as np
import pytest

import zonvert
from zonvert import Transformer

HELMERT_INTL = ("+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert "
                "+xy_in=deg +xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert "
                "+x=-87 +y=-98 +z=-121 +step +inv +proj=cart +ellps=WGS84 +step "
                "+proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1")
TIMED = ("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart "
         "+ellps=GRS80 +step +proj=helmert +x=0.1 +y=0.2 +z=0.3 +rx=0.001 +ry=0.002 +rz=0.003 "
         "+s=0.01 +dx=0.01 +dy=0.02 +dz=-0.03 +drx=0.0001 +dry=0.0002 +drz=0.0003 +ds=0.001 "
         "+t_epoch=2010 +convention=position_vector +step +inv +proj=cart +ellps=GRS80 +step "
         "+proj=unitconvert +xy_in=rad +xy_out=deg")
UTM_32_33 = ("+proj=pipeline +step +inv +proj=utm +zone=32 +ellps=GRS80 "
             "+step +proj=utm +zone=33 +ellps=GRS80")

# (pipeline, point, keywords, pyproj's result, tolerance)
CASES = [
    pytest.param(HELMERT_INTL, (52.0, 5.0), {}, (51.99920736562646, 4.998688920022783), 1e-11,
                 id="cart-helmert-cart, degrees throughout"),
    pytest.param(UTM_32_33, (500000.0, 5000000.0), {}, (28377.02620075416, 5017540.250615502),
                 1e-6, id="one UTM zone to the next"),
    pytest.param("+proj=utm +zone=33 +ellps=WGS84", (15.0, 52.0), {},
                 (500000.0000000011, 5761038.212590415), 1e-6, id="projection: degrees in"),
    pytest.param("+proj=utm +zone=33 +ellps=WGS84", (15.0 * math.pi / 180, 52.0 * math.pi / 180),
                 {"radians": True}, (500000.0000000011, 5761038.212590415), 1e-6,
                 id="projection: radians=True"),
    pytest.param("+proj=utm +zone=33 +ellps=WGS84", (500000.0, 5761038.212590415),
                 {"direction": "INVERSE"}, (14.999999999999982, 52.0), 1e-11,
                 id="projection inverse: degrees out"),
    pytest.param(UTM_32_33, (500000.0, 5000000.0), {"direction": "IDENT"},
                 (500000.0, 5000000.0), 0.0, id="IDENT"),
    pytest.param("+proj=cart +ellps=WGS84", (15.0, 52.0), {},
                 (3800879.9401882645, 1018442.7105010994), 1e-6, id="cart: X and Y"),
    pytest.param("+proj=unitconvert +xy_in=deg +xy_out=rad", (15.0, 52.0), {},
                 (15.0, 52.0), 1e-12, id="radians out given as degrees"),
    pytest.param("+proj=unitconvert +xy_in=deg +xy_out=grad", (1.0, 0.5), {"radians": True},
                 (63.661977236758126, 31.830988618379063), 1e-12,
                 id="degrees in taken as radians with radians=True"),
    pytest.param("+proj=unitconvert +xy_in=rad +xy_out=grad", (1.0, 0.5), {},
                 (1.1111111111111112, 0.5555555555555556), 1e-12, id="radians in from degrees"),
    pytest.param(TIMED, (10.0, 50.0), {}, (10.000002900286239, 50.00000031605647), 1e-11,
                 id="fifteen parameters without times: at t_epoch"),
    pytest.param(TIMED, (10.0, 50.0), {"tt": 2020.0}, (10.00000580057218, 49.999997164740805),
                 1e-11, id="fifteen parameters at t = 2020"),
    pytest.param("+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step "
                 "+proj=hgridshift +grids=ntf_r93.gsb +step +proj=unitconvert +xy_in=rad "
                 "+xy_out=deg", (2.35, 48.85), {}, (2.3492955936857833, 48.8499335625692), 1e-9,
                 id="hgridshift (proj-data's NTF grid)"),
]


def _open(text):
    try:
        return Transformer.from_pipeline(text)
    except zonvert.ZonvertError as e:
        if "is not installed" in str(e):
            pytest.skip(str(e))
        raise


@pytest.mark.parametrize("text, point, keywords, expected, tolerance", CASES)
def test_agrees_with_pyproj(text, point, keywords, expected, tolerance):
    result = _open(text).transform(*point, **keywords)
    assert result[0] == pytest.approx(expected[0], abs=tolerance)
    assert result[1] == pytest.approx(expected[1], abs=tolerance)
    if "tt" in keywords:
        assert result[2] == keywords["tt"]  # times come back after the coordinates


def test_kinds_heights_and_itransform():
    t = Transformer.from_pipeline("+proj=utm +zone=33 +ellps=WGS84")
    x, y = t.transform([15.0, 16.0], [52.0, 52.0])
    assert isinstance(x, list) and x[0] == pytest.approx(500000.0, abs=1e-6)
    x, y = t.transform((15.0,), (52.0,))
    assert isinstance(x, tuple)
    x, y, z = t.transform(np.array([15.0, 15.0]), np.array([52.0, 95.0]), np.array([7.0, 8.0]))
    assert isinstance(x, np.ndarray) and list(z) == [7.0, 8.0]
    assert math.isinf(x[1]) and math.isinf(y[1])  # beyond the pole, as pyproj gives it
    points = list(t.itransform([(15.0, 52.0, 3.0), (52.0, 15.0, 4.0)], switch=False))
    assert points[0][0] == pytest.approx(500000.0, abs=1e-6) and points[0][2] == 3.0
    swapped = list(t.itransform([(52.0, 15.0)], switch=True))
    assert swapped[0][1] == pytest.approx(500000.0, abs=1e-6)
    timed = Transformer.from_pipeline(TIMED)
    out = (list(timed.itransform([(10.0, 50.0, 0.0, 2020.0)]))
           + list(timed.itransform([(10.0, 50.0, 2020.0)], time_3rd=True)))
    for point in out:
        assert point[0] == pytest.approx(10.00000580057218, abs=1e-11)


def test_errcheck_raises():
    t = Transformer.from_pipeline("+proj=utm +zone=33 +ellps=WGS84")
    with pytest.raises(zonvert.ConversionError):
        t.transform(15.0, 95.0, errcheck=True)


@pytest.mark.parametrize("text, written", [
    ("+proj=utm +zone=33 +ellps=WGS84", "+proj=utm +zone=33 +ellps=WGS84"),
    ("proj=pipeline  step proj=utm zone=33 ellps=GRS80 inv",
     "+proj=pipeline +step +inv +proj=utm +zone=33 +ellps=GRS80"),
    ("+proj=pipeline +inv +step +proj=utm +zone=33 +ellps=GRS80",
     "+proj=pipeline +step +inv +proj=utm +zone=33 +ellps=GRS80"),
    (HELMERT_INTL, HELMERT_INTL),
])
def test_to_proj4_writes_the_pipeline_again(text, written):
    t = Transformer.from_pipeline(text)
    assert t.to_proj4() == written
    assert t.description == written and t.accuracy == -1.0
    again = pickle.loads(pickle.dumps(t))
    assert again == t and hash(again) == hash(t)
    assert again.transform(15.0, 52.0) == t.transform(15.0, 52.0)


@pytest.mark.parametrize("text, says", [
    ("+proj=pipeline +step +proj=noop +step +proj=vgridshift +grids=egm96_15.gtx",
     "step 2 (+proj=vgridshift)"),
    ("+proj=helmert +x=1 +rx=1", "+convention"),
    ("+proj=pipeline", "no +step"),
    ("", "empty"),
    ("+proj=hgridshift +grids=no_such_grid.gsb", "not installed"),
])
def test_refusals(text, says):
    with pytest.raises(zonvert.ZonvertError, match=".*" + says.replace("+", r"\+")
                       .replace("(", r"\(").replace(")", r"\)")):
        Transformer.from_pipeline(text)


# (source, target, always_xy, a point in the caller's order, the text written)
WRITTEN = [
    pytest.param(4326, 32633, False, (52.0, 15.0),
                 "+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert "
                 "+xy_in=deg +xy_out=rad +step +proj=utm +zone=33 +a=6378137.0 "
                 "+rf=298.257223563", id="latitude first to UTM"),
    pytest.param(4326, 32633, True, (15.0, 52.0),
                 "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step "
                 "+proj=utm +zone=33 +a=6378137.0 +rf=298.257223563",
                 id="always_xy: the swaps cancel"),
    pytest.param(3006, 4326, False, (6580000.0, 674000.0),
                 "+proj=pipeline +step +proj=axisswap +order=2,1 +step +inv +proj=tmerc "
                 "+lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000.0 +y_0=0.0 +a=6378137.0 "
                 "+rf=298.257222101 +step +proj=unitconvert +xy_in=rad +xy_out=deg +step "
                 "+proj=axisswap +order=2,1", id="northing first to latitude first"),
    pytest.param(4326, 4326, True, (15.0, 52.0), "+proj=noop", id="nothing to do"),
]


@pytest.mark.parametrize("source, target, always_xy, point, text", WRITTEN)
def test_crs_transformer_written_as_a_pipeline(source, target, always_xy, point, text):
    t = Transformer.from_crs(source, target, always_xy=always_xy, method="exact")
    assert t.to_proj4() == text
    ours = t.transform(*point)
    again = Transformer.from_pipeline(text).transform(*point)
    assert again[0] == pytest.approx(ours[0], abs=1e-3)
    assert again[1] == pytest.approx(ours[1], abs=1e-3)


def test_crs_transformer_refuses_what_it_cannot_write():
    with pytest.raises(zonvert.ZonvertError, match="chooses among"):
        Transformer.from_crs(4230, 4326).to_proj4()
