#!/usr/bin/env python3
"""Writes the datum registry from an SQLite copy of the EPSG dataset (the
proj.db of Debian's proj-data, read with sqlite3).

    python3 tools/zonegen/datums.py             write template/geodetic.csv,
                                                template/operations.csv,
                                                template/refusals.csv and the
                                                files of heights:
                                                geodetic3d.csv, vertical.csv,
                                                compound.csv, operations3d.csv,
                                                vertical_operations.csv
    python3 tools/zonegen/datums.py --check     exit 1 when any file
                                                differs from what the dataset
                                                gives (nothing is written)

Options: --db PATH another proj.db (default $PROJ_DATA's or $PROJ_LIB's,
else /usr/share/proj/proj.db), --out DIR another output folder.  --check
exits with 77 when no dataset is found.  The files are committed: building
and running zonvert need neither the dataset nor this script.

geodetic.csv, one row per non-deprecated EPSG geographic 2D CRS:
  code, name, datum_code, datum_name   EPSG's
  a                 semi-major axis, metres (EPSG's length unit converted)
  f                 flattening: 1/rf, or (a - b)/a where EPSG gives b; 0 for
                    a sphere
  pm                Greenwich longitude of the prime meridian, degrees
  unit              degrees per angle unit of the axes (1 degree, 0.9 grad)
  axes              ne: latitude first, en: longitude first (both positive
                    north and east)
  south, west, north, east   area of use of the CRS's first usage, degrees
                    (west > east across 180 degrees)
  ensemble          the EPSG code of the datum ensemble whose member the
                    CRS's datum is (6326 WGS 84 for its realizations G730 ...
                    G2139, 6258 ETRS89 for ETRF89 ... ETRF2014); empty for
                    others.  A member and its ensemble are one datum within
                    the ensemble's accuracy: no shift between them.
  ensemble_accuracy the ensemble's accuracy, metres (EPSG's)
  ellipsoid_code, ellipsoid_name   EPSG's, of the datum's ellipsoid
  rf                inverse flattening as EPSG gives it, else a / (a - b)
                    where EPSG gives b; empty for a sphere
  b                 semi-minor axis, metres, where EPSG gives it (not rf)
  pm_name           EPSG's name of the prime meridian

operations.csv, one row per non-deprecated EPSG transformation between two
of those CRSs whose method zonvert runs, and per concatenated operation
whose steps are all such rows.  A transformation or concatenated operation
between geocentric or geographic 3D CRSs joins their datums' geographic 2D
CRSs (the one with the Greenwich meridian, degrees and latitude first where
a datum has several, else the lowest code); one whose two CRSs share a
datum is left out:
  code, name, method                   EPSG's
  kind              null, helmert, grid, offsets, concatenated
  source, target    EPSG codes of the geographic 2D CRSs
  accuracy          metres; empty where EPSG gives none
  south, west, north, east, area       area of use (first usage) and its name
                    (EPSG's; EXTENT_NAMES writes out a few clipped ones)
  tx ty tz          helmert: translations, metres
  rx ry rz          rotations, arc-seconds, in the method's own convention
  ds                scale difference, parts per million
  px py pz          Molodensky-Badekas evaluation point, metres
  dlat dlon         offsets: latitude and longitude offsets, arc-seconds,
                    on longitudes east of Greenwich
  grids             grid: the EPSG file name (the latitude file of a NADCON
                    pair), then PROJ's alternative names (proj_grid_name,
                    old_proj_grid_name), separated by '|' (EPSG's names may
                    hold blanks); ':inverse' after a name that runs the
                    other way round from the operation
  steps             concatenated: the step codes in order, blank-separated;
                    ':inverse' after a step run from its target to its source
  dtx dty dtz       time-dependent helmert: rates of the translations,
                    metres per year
  drx dry drz       rates of the rotations, arc-seconds per year
  dds               rate of the scale difference, parts per million per year
  epoch             reference epoch of the parameters, decimal year
                    (the parameters at epoch t: p + rate (t - epoch))
  (the eight are empty on every other row; readers take them as optional
  columns)
  superseded_by     the operations of the file that EPSG says supersede this
                    one, blank-separated codes, empty for none: EPSG's
                    supersession entries whose replacement has the same
                    source and target CRSs, followed through the
                    replacements' own replacements (EPSG:1112 is superseded
                    by 1672, itself superseded by 15934: "1672 15934");
                    a replacement not in the file is passed through, not
                    written

Methods: 9603 geocentric translations, 9606 position vector, 9607
coordinate frame, 9636 and 1063 Molodensky-Badekas (all geog2D domain), their
geocentric and geographic 3D forms (GEOCENTRIC_HELMERT_METHODS), 9604
Molodensky and 9605 abridged Molodensky (helmert rows: the parameters they
have); the time-dependent position vector and coordinate frame methods
(TIME_DEPENDENT_METHODS: helmert rows with their rates and epoch); 9613 NADCON and 9615 NTv2 (grid rows); 9619 geographic 2D offsets
and 9601 longitude rotation (offsets rows).  Units are converted with the
factors of the dataset's unit_of_measure table; a value already in the
written unit is kept as EPSG gives it.

Rows become null where the step is none in longitudes east of Greenwich and
degrees: a Helmert transformation whose parameters are all zero between two
ellipsoids whose axes agree within a millimetre (GRS 1980 and WGS 84; between
other ellipsoids it is a helmert row: the geocentric round trip changes the
ellipsoid, as PROJ runs it), offsets of zero, and a longitude rotation between two
CRSs whose prime meridians differ by exactly that rotation.  A longitude
rotation that differs from the difference of the prime meridians (EPSG:1764,
NTF (Paris) to NTF (2)) is an offsets row of the remainder: lon_target =
lon_source + rotation on the CRSs' own meridians.

refusals.csv, the EPSG CRS codes zonvert cannot open, with the reason,
for the refusal of such a code (one row per code, or per run of
consecutive codes with the same reason, "4936-4938"):
  code              N, or N-M for the run of codes N to M
  kind              deprecated, method (a projected CRS whose method no
                    family runs), geographic-3d, geocentric, vertical,
                    compound
  detail            deprecated: the replacement codes EPSG gives
                    (deprecation table, else supersession), blank-
                    separated, empty for none; method: the method's name
Codes the dataset does not hold are in no file: the engine calls them
unknown.  Non-deprecated geographic 2D CRSs are all in geodetic.csv and
projected CRSs of the methods of src/projections/families.h in the zone
catalogue.

geodetic3d.csv, one row per non-deprecated EPSG geographic 3D or
geocentric CRS:
  code, name, datum_code, datum_name   EPSG's
  type              geographic-3d or geocentric
  crs2d             the geographic 2D CRS of geodetic.csv of the same datum
                    (chosen as for operations.csv: Greenwich, degrees,
                    latitude first where there are several, else the
                    lowest code); empty where the datum has none
  a, f, pm          as geodetic.csv's
  unit              geographic 3D: degrees per angle unit of the latitude
                    and longitude; empty for geocentric
  axes              neu (latitude, longitude, height), enu (longitude,
                    latitude, height), xyz (geocentric X, Y, Z)
  length_unit       metres per unit of the height (geographic 3D) or of X,
                    Y, Z (geocentric)
  south, west, north, east, ensemble, ensemble_accuracy, ellipsoid_code,
  ellipsoid_name, rf, pm_name, b   as geodetic.csv's

vertical.csv, one row per non-deprecated EPSG vertical CRS:
  code, name, datum_code, datum_name   EPSG's (the vertical datum)
  unit              metres per unit of the axis (0.30480060960121924 for
                    the US survey foot)
  unit_name         EPSG's name of that unit
  direction         up (a height) or down (a depth)
  south, west, north, east   area of use, degrees

compound.csv, one row per non-deprecated EPSG compound CRS whose
horizontal part is a CRS of geodetic.csv or a non-deprecated projected CRS
and whose vertical part is a CRS of vertical.csv:
  code, name        EPSG's
  horizontal        the horizontal CRS's EPSG code
  horizontal_type   geographic (a CRS of geodetic.csv) or projected (a
                    projected CRS: the zone catalogue has it where its
                    method runs, refusals.csv says why where not)
  vertical          the vertical CRS's EPSG code (of vertical.csv)
  south, west, north, east   area of use, degrees

operations3d.csv, the Helmert, Molodensky-Badekas and time-dependent
transformations between two CRSs of geodetic3d.csv, with the columns and
rules of operations.csv (kinds helmert and null; concatenated where all
steps are rows of the file) but source and target the geocentric or
geographic 3D CRSs EPSG gives, not their datums' 2D CRSs.  Each is a row
of operations.csv too (there between the 2D CRSs), with the same
parameters.

vertical_operations.csv, one row per non-deprecated EPSG operation to a
vertical CRS by a method of GEOID_METHODS, GEOID_COMPOUND_METHODS,
VERTICAL_GRID_METHODS, 9616 or 1046:
  code, name, method, accuracy, south, west, north, east, area   as
                    operations.csv's
  kind              geoid: a geoid model, source a geographic 3D CRS of
                    geodetic3d.csv, target a vertical CRS, or (methods
                    "Geog3D to Geog2D+GravityRelatedHeight") a compound CRS
                    of compound.csv (its horizontal part the source
                    datum's 2D CRS, or in a few a projected CRS on it);
                    H = h - N, N the grid's geoid height at the point.
                    grid: a vertical offset by grid interpolation between two
                    vertical CRSs: H_target = H_source + the grid's value.
                    offset (9616) and offset-slope (1046) between two
                    vertical CRSs: H_target = H_source + offset
                    (+ slope_lat * rho0 * (lat - origin_lat)
                     + slope_lon * nu0 * cos(lat) * (lon - origin_lon),
                    slopes and angles in radians, rho0 and nu0 the
                    meridian and prime-vertical radii of curvature at
                    origin_lat on the interpolation CRS's ellipsoid)
  source, target    EPSG codes of the CRSs (see kind)
  offset            offset, offset-slope: metres
  slope_lat, slope_lon   offset-slope: the inclinations, arc-seconds
  origin_lat, origin_lon offset-slope: the evaluation point, degrees
  interpolation     the EPSG code of the geographic CRS whose latitude and
                    longitude the grid or slope is read in, where EPSG
                    gives one; empty else
  grids             geoid, grid: as operations.csv's (EPSG's file name,
                    then PROJ's names, '|'-separated, ':inverse' marks)
  superseded_by     as operations.csv's, among the rows of this file
Left out: the depth forms of the geoid methods (1109, 1110), the
"Geographic2D with Height Offsets" method (9618) and concatenated
operations through vertical conversions (height to depth, feet to metres).

Each file's second line names the dataset version; the last line,
"# NAME: N rows, CRC-32 XXXXXXXX", counts the rows and gives the CRC-32 of
every byte before it, as template/zones.csv does.
"""

import argparse
import csv
import io
import math
import os
import sqlite3
import sys

from families import read_methods
from table_file import closing_line, stale_files

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_OUT = os.path.join(ROOT, "template")
DEFAULT_DB = "/usr/share/proj/proj.db"
SKIPPED = 77  # --check without a dataset (CTest's skip code)

# EPSG method codes by the kind of row they make.
HELMERT_METHODS = (9603, 9606, 9607, 9636, 1063, 9604, 9605)
# The same similarities between geocentric or geographic 3D CRSs: 1031
# geocentric translations, 1032 coordinate frame, 1033 position vector,
# 1034 and 1061 Molodensky-Badekas (CF, PV) in the geocentric domain, 1035
# geocentric translations and 1037 position vector in the geog3D domain.
GEOCENTRIC_HELMERT_METHODS = (1031, 1032, 1033, 1034, 1035, 1037, 1061)
# Time-dependent position vector (1053 geocentric, 1054 geog2D) and
# coordinate frame (1056 geocentric, 1057 geog2D).
TIME_DEPENDENT_METHODS = (1053, 1054, 1056, 1057)
GRID_METHODS = (9613, 9615)
# Geoid models: "Geographic3D to GravityRelatedHeight" over a grid of one
# format each (9661 EGM, 9662 AUSGeoid98, 9663 OSGM-GB, 9664 IGN1997, 9665
# gtx, 1025 EGM2008, 1030 NZgeoid, 1045 OSGM02-Ire, 1047 Gravsoft, 1048
# AUSGeoid v2, 1050 CI, 1059 PNG, 1060 NRCan byn, 1072 OSGM15-Ire, 1073
# IGN2009, 1081 BEV AT, 1082 txt, 1099 PL txt, 1106 ITAL2005) ...
GEOID_METHODS = (9661, 9662, 9663, 9664, 9665, 1025, 1030, 1045, 1047, 1048, 1050, 1059, 1060,
                 1072, 1073, 1081, 1082, 1099, 1106)
# ... and their "Geog3D to Geog2D+GravityRelatedHeight" forms, whose target
# is a compound CRS (the geographic 2D CRS of the source's datum and the
# vertical CRS): the same grids.
GEOID_COMPOUND_METHODS = (1083, 1088, 1089, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097,
                          1098, 1100, 1103, 1105)
# "Vertical Offset by Grid Interpolation" (1071 NZLVD, 1080 BEV AT, 1084
# gtx, 1085 asc, 1101 PL txt, 1112 NRCan byn, 9658 VERTCON).
VERTICAL_GRID_METHODS = (1071, 1080, 1084, 1085, 1101, 1112, 9658)
VERTICAL_OFFSET_METHOD = 9616
VERTICAL_SLOPE_METHOD = 1046
OFFSET_METHOD = 9619
ROTATION_METHOD = 9601

# EPSG units.
METRE = 9001
ARC_SECOND = 9104
PPM = 9202
METRE_PER_YEAR = 1042
ARC_SECOND_PER_YEAR = 1043
PPM_PER_YEAR = 1041
YEAR = 1029
DEGREE_UNITS = (9102, 9122)
DMS_UNIT = 9110
GRAD_UNIT = 9105
GRAD_TO_DEG = 0.9
SECONDS_PER_DEGREE = 3600.0

# EPSG parameter codes of the offsets and rotation methods.
LAT_OFFSET = 8601
LON_OFFSET = 8602
# Of the vertical offset and slope methods.
VERTICAL_OFFSET = 8603
INCLINATION_LAT = 8730
INCLINATION_LON = 8731
EVALUATION_LAT = 8617
EVALUATION_LON = 8618

# Where a longitude rotation and the difference of the prime meridians are
# the same, degrees (both come from the same unit conversions; this only
# absorbs the last bit of a sum).
SAME_ROTATION_DEG = 1e-12

# Largest difference of either axis between two ellipsoids taken as one,
# metres: a Helmert transformation whose parameters are all zero between
# them is no step (the engine's HelmertStep takes such a pair as the
# identity by the same rule).
SAME_AXIS_M = 1e-3

# Axis orders of geographic 2D CRSs: latitude (north) first, or longitude
# (east) first.
AXIS_ORDERS = ("ne", "en")
# Of geographic 3D CRSs (the ellipsoidal height last) and geocentric ones.
AXIS_ORDERS_3D = ("neu", "enu", "xyz")
GEOCENTRIC_AXES = ["geocentricX", "geocentricY", "geocentricZ"]
# A vertical CRS's axis: a height (up) or a depth (down).
VERTICAL_DIRECTIONS = ("up", "down")

REFUSAL_COLUMNS = ["code", "kind", "detail"]
# The kinds of refusals.csv by geodetic CRS type.
GEODETIC_KINDS = {"geographic 3D": "geographic-3d", "geocentric": "geocentric"}

GEODETIC_COLUMNS = ["code", "name", "datum_code", "datum_name", "a", "f", "pm", "unit", "axes",
                    "south", "west", "north", "east", "ensemble", "ensemble_accuracy",
                    "ellipsoid_code", "ellipsoid_name", "rf", "pm_name", "b"]
OPERATION_COLUMNS = ["code", "name", "kind", "method", "source", "target", "accuracy",
                     "south", "west", "north", "east", "area",
                     "tx", "ty", "tz", "rx", "ry", "rz", "ds", "px", "py", "pz",
                     "dlat", "dlon", "grids", "steps",
                     "dtx", "dty", "dtz", "drx", "dry", "drz", "dds", "epoch", "superseded_by"]

GEODETIC_3D_COLUMNS = ["code", "name", "type", "datum_code", "datum_name", "crs2d", "a", "f",
                       "pm", "unit", "axes", "length_unit", "south", "west", "north", "east",
                       "ensemble", "ensemble_accuracy", "ellipsoid_code", "ellipsoid_name", "rf",
                       "pm_name", "b"]
VERTICAL_COLUMNS = ["code", "name", "datum_code", "datum_name", "unit", "unit_name", "direction",
                    "south", "west", "north", "east"]
COMPOUND_COLUMNS = ["code", "name", "horizontal", "horizontal_type", "vertical",
                    "south", "west", "north", "east"]
VERTICAL_OPERATION_COLUMNS = ["code", "name", "kind", "method", "source", "target", "accuracy",
                              "south", "west", "north", "east", "area", "offset",
                              "slope_lat", "slope_lon", "origin_lat", "origin_lon",
                              "interpolation", "grids", "superseded_by"]

# The tables of EPSG's operations, as the supersession table names them.
OPERATION_TABLES = ("helmert_transformation", "grid_transformation", "other_transformation",
                    "concatenated_operation")


class DatasetError(Exception):
    """A value the registry cannot be written with."""


# Extent names the registry writes out in full, by EPSG extent code: names
# whose clipped last word reads as another word (the extent's description
# gives the full one).
EXTENT_NAMES = {2320: "Angola - offshore blocks 7 8 24 + WGC speculative"}


def fmt(value):
    """Round-trip text of a double, without a needless '.0'."""
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def sexagesimal_to_degrees(value):
    """EPSG's sexagesimal DMS (DDD.MMSSsss) to decimal degrees, digit by
    digit of its decimal text."""
    from decimal import Decimal
    text = format(Decimal(repr(float(value))), "f")
    negative = text.startswith("-")
    whole, _, frac = text.lstrip("-").partition(".")
    frac = frac + "0000"
    minutes = int(frac[0:2])
    seconds = Decimal(frac[2:4] + "." + frac[4:]) if len(frac) > 4 else Decimal(frac[2:4])
    degrees = float(int(whole) + Decimal(minutes) / 60 + seconds / 3600)
    return -degrees if negative else degrees


def same_ellipsoid(a, b):
    """Whether two CRS rows' ellipsoids agree within SAME_AXIS_M in both
    axes (GRS 1980 and WGS 84 do: 0.1 mm in the semi-minor axis)."""
    a_a, a_b = float(a["a"]), float(a["a"]) * (1 - float(a["f"]))
    b_a, b_b = float(b["a"]), float(b["a"]) * (1 - float(b["f"]))
    return abs(a_a - b_a) < SAME_AXIS_M and abs(a_b - b_b) < SAME_AXIS_M


def find_db(path):
    if path:
        return path if os.path.isfile(path) else None
    for variable in ("PROJ_DATA", "PROJ_LIB"):
        folder = os.environ.get(variable, "").split(os.pathsep)[0]
        if folder and os.path.isfile(os.path.join(folder, "proj.db")):
            return os.path.join(folder, "proj.db")
    return DEFAULT_DB if os.path.isfile(DEFAULT_DB) else None


class Dataset:
    def __init__(self, path):
        self.db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
        self.units = {int(code): (name, kind, factor) for code, name, kind, factor in self.db.execute(
            "select code, name, type, conv_factor from unit_of_measure where auth_name='EPSG'")}

    def version_line(self):
        meta = dict(self.db.execute("select key, value from metadata"))
        return f"# EPSG dataset {meta.get('EPSG.VERSION', '?')} ({meta.get('EPSG.DATE', '?')})"

    # ------------------------------------------------------------ units
    def convert(self, value, uom, target):
        """`value` in unit `uom` as a value in unit `target` (EPSG codes of
        one kind), by the factors of unit_of_measure."""
        if value is None:
            return 0.0
        if uom is None or int(uom) == target:
            return float(value)
        name, kind, factor = self.units[int(uom)]
        _, target_kind, target_factor = self.units[target]
        if factor is None or kind != target_kind:
            raise DatasetError(f"unit {name} for a {target_kind} value")
        return float(value) * factor / target_factor

    def angle_degrees(self, value, uom):
        uom = int(uom)
        if uom in DEGREE_UNITS:
            return float(value)
        if uom == DMS_UNIT:
            return sexagesimal_to_degrees(value)
        if uom == GRAD_UNIT:
            return float(value) * GRAD_TO_DEG
        name, kind, factor = self.units[uom]
        if kind != "angle" or factor is None:
            raise DatasetError(f"angle unit {name}")
        return math.degrees(float(value) * factor)

    def seconds(self, value, uom):
        """An angle in arc-seconds; one given in arc-seconds as it is."""
        if int(uom) == ARC_SECOND:
            return float(value)
        return self.angle_degrees(value, uom) * SECONDS_PER_DEGREE

    def degrees_per_unit(self, uom):
        if uom in DEGREE_UNITS:
            return 1.0
        if uom == GRAD_UNIT:
            return GRAD_TO_DEG
        name, kind, factor = self.units[uom]
        if kind != "angle" or factor is None:
            raise DatasetError(f"axis unit {name}")
        return math.degrees(factor)

    def area(self, table, code):
        """The area of use of an object's first usage: bounds and name."""
        row = self.db.execute(
            "select e.south_lat, e.west_lon, e.north_lat, e.east_lon, e.name, e.code from usage u "
            "join extent e on e.auth_name = u.extent_auth_name and e.code = u.extent_code "
            "where u.object_table_name = ? and u.object_auth_name = 'EPSG' "
            "and u.object_code = ? order by u.rowid limit 1", (table, str(code))).fetchone()
        if row is None:
            return dict(south="", west="", north="", east="", area="")
        return dict(south=fmt(row[0]), west=fmt(row[1]), north=fmt(row[2]), east=fmt(row[3]),
                    area=EXTENT_NAMES.get(int(row[5]), row[4]))

    # ------------------------------------------------------------ CRSs
    def ellipsoid(self, a, a_uom, rf, b):
        """(a in metres, f, rf as written, b as written) of an EPSG
        ellipsoid (see geodetic.csv's columns)."""
        a_m = self.convert(a, a_uom, METRE)
        if rf is not None and rf != 0:
            return a_m, 1.0 / float(rf), fmt(float(rf)), ""
        if b is not None and self.convert(b, a_uom, METRE) != a_m:
            b_m = self.convert(b, a_uom, METRE)
            return a_m, (a_m - b_m) / a_m, fmt(a_m / (a_m - b_m)), fmt(b_m)
        return a_m, 0.0, "", ""

    def ensemble_of(self, datum_code):
        """{ensemble, ensemble_accuracy} of a member datum, else {}."""
        ensemble = self.db.execute(
            "select m.ensemble_code, d.ensemble_accuracy "
            "from geodetic_datum_ensemble_member m join geodetic_datum d "
            "on d.auth_name = m.ensemble_auth_name and d.code = m.ensemble_code "
            "where m.ensemble_auth_name = 'EPSG' and m.member_auth_name = 'EPSG' "
            "and m.member_code = ?", (str(datum_code),)).fetchone()
        if ensemble is None:
            return {}
        return dict(ensemble=str(ensemble[0]), ensemble_accuracy=fmt(ensemble[1]))

    def geographic_crss(self):
        """code -> row dict (with the pm in degrees kept as a float)."""
        query = """
          select g.code, g.name, g.coordinate_system_code, d.code, d.name,
                 el.semi_major_axis, el.uom_code, el.inv_flattening, el.semi_minor_axis,
                 pm.longitude, pm.uom_code, el.code, el.name, pm.name
          from geodetic_crs g
          join geodetic_datum d on d.auth_name = g.datum_auth_name and d.code = g.datum_code
          join ellipsoid el on el.auth_name = d.ellipsoid_auth_name and el.code = d.ellipsoid_code
          join prime_meridian pm on pm.auth_name = d.prime_meridian_auth_name
                                and pm.code = d.prime_meridian_code
          where g.auth_name = 'EPSG' and g.deprecated = 0 and g.type = 'geographic 2D'
          order by g.code"""
        crss = {}
        for (code, name, cs, datum_code, datum_name, a, a_uom, rf, b, pm, pm_uom, el_code,
             el_name, pm_name) in self.db.execute(query):
            a_m, f, written_rf, written_b = self.ellipsoid(a, a_uom, rf, b)
            axes = self.db.execute(
                "select orientation, uom_code from axis where coordinate_system_auth_name = 'EPSG' "
                "and coordinate_system_code = ? order by coordinate_system_order", (cs,)).fetchall()
            units = {int(u) for _, u in axes}
            order = "".join(o[:1].lower() for o, _ in axes)
            if len(units) != 1 or order not in AXIS_ORDERS:
                raise DatasetError(f"EPSG:{code}: axes {axes}")
            row = dict(code=str(code), name=name, datum_code=str(datum_code),
                       datum_name=datum_name, a=fmt(a_m), f=fmt(f),
                       pm=fmt(self.angle_degrees(pm, pm_uom)),
                       unit=fmt(self.degrees_per_unit(units.pop())), axes=order)
            row.update({k: v for k, v in self.area("geodetic_crs", code).items() if k != "area"})
            row.update(ellipsoid_code=str(el_code), ellipsoid_name=el_name, rf=written_rf,
                       pm_name=pm_name, b=written_b)
            row["pm_deg"] = self.angle_degrees(pm, pm_uom)
            row.update(self.ensemble_of(datum_code))
            crss[int(code)] = row
        return crss

    def geographic_forms(self, crss):
        """code -> the geographic 2D CRS (a code of `crss`) of every EPSG
        geodetic CRS whose datum has one: a geographic 2D CRS itself, a
        geocentric or geographic 3D CRS the one of its datum with the
        Greenwich meridian, degrees and latitude first where there is one,
        the lowest code among equals."""
        by_datum = {}
        for code in sorted(crss):
            row = crss[code]
            plain = row["pm_deg"] == 0 and row["unit"] == "1" and row["axes"] == "ne"
            held = by_datum.get(row["datum_code"])
            if held is None or (plain and not held[0]):
                by_datum[row["datum_code"]] = (plain, code)
        forms = {}
        for code, datum_code in self.db.execute(
                "select code, datum_code from geodetic_crs where auth_name = 'EPSG' "
                "and deprecated = 0 and datum_auth_name = 'EPSG'"):
            if int(code) in crss:
                forms[int(code)] = int(code)
            elif str(datum_code) in by_datum:
                forms[int(code)] = by_datum[str(datum_code)][1]
        return forms

    def geodetic_3d_crss(self, forms):
        """code -> row dict of the geographic 3D and geocentric CRSs (see
        geodetic3d.csv), with the datum's geographic 2D CRS from `forms`."""
        query = """
          select g.code, g.name, g.type, g.coordinate_system_code, d.code, d.name,
                 el.semi_major_axis, el.uom_code, el.inv_flattening, el.semi_minor_axis,
                 pm.longitude, pm.uom_code, el.code, el.name, pm.name
          from geodetic_crs g
          join geodetic_datum d on d.auth_name = g.datum_auth_name and d.code = g.datum_code
          join ellipsoid el on el.auth_name = d.ellipsoid_auth_name and el.code = d.ellipsoid_code
          join prime_meridian pm on pm.auth_name = d.prime_meridian_auth_name
                                and pm.code = d.prime_meridian_code
          where g.auth_name = 'EPSG' and g.deprecated = 0
            and g.type in ('geographic 3D', 'geocentric')
          order by g.code"""
        crss = {}
        for (code, name, kind, cs, datum_code, datum_name, a, a_uom, rf, b, pm, pm_uom, el_code,
             el_name, pm_name) in self.db.execute(query):
            a_m, f, written_rf, written_b = self.ellipsoid(a, a_uom, rf, b)
            axes = self.db.execute(
                "select orientation, uom_code from axis where coordinate_system_auth_name = 'EPSG' "
                "and coordinate_system_code = ? order by coordinate_system_order", (cs,)).fetchall()
            if kind == "geocentric":
                order = "xyz" if [o for o, _ in axes] == GEOCENTRIC_AXES else ""
                angle, length = "", {int(u) for _, u in axes}
            else:
                order = "".join(o[:1].lower() for o, _ in axes)
                angle, length = {int(u) for _, u in axes[:2]}, {int(axes[2][1])}
                angle = fmt(self.degrees_per_unit(angle.pop())) if len(angle) == 1 else None
            if order not in AXIS_ORDERS_3D or angle is None or len(length) != 1:
                raise DatasetError(f"EPSG:{code}: axes {axes}")
            row = dict(code=str(code), name=name, type=GEODETIC_KINDS[kind],
                       datum_code=str(datum_code), datum_name=datum_name,
                       crs2d=str(forms.get(int(code), "")), a=fmt(a_m), f=fmt(f),
                       pm=fmt(self.angle_degrees(pm, pm_uom)), unit=angle, axes=order,
                       length_unit=fmt(self.convert(1.0, length.pop(), METRE)))
            row.update({k: v for k, v in self.area("geodetic_crs", code).items() if k != "area"})
            row.update(ellipsoid_code=str(el_code), ellipsoid_name=el_name, rf=written_rf,
                       pm_name=pm_name, b=written_b)
            row.update(self.ensemble_of(datum_code))
            crss[int(code)] = row
        return crss

    def vertical_crss(self):
        """code -> row dict of the vertical CRSs (see vertical.csv)."""
        query = """
          select v.code, v.name, d.code, d.name, a.orientation, a.uom_code, u.name
          from vertical_crs v
          join vertical_datum d on d.auth_name = v.datum_auth_name and d.code = v.datum_code
          join axis a on a.coordinate_system_auth_name = v.coordinate_system_auth_name
                     and a.coordinate_system_code = v.coordinate_system_code
          join unit_of_measure u on u.auth_name = a.uom_auth_name and u.code = a.uom_code
          where v.auth_name = 'EPSG' and v.deprecated = 0
          order by v.code"""
        crss = {}
        for code, name, datum_code, datum_name, direction, uom, unit_name in self.db.execute(query):
            if direction not in VERTICAL_DIRECTIONS or int(code) in crss:
                raise DatasetError(f"EPSG:{code}: vertical axis {direction}")
            row = dict(code=str(code), name=name, datum_code=str(datum_code),
                       datum_name=datum_name, unit=fmt(self.convert(1.0, uom, METRE)),
                       unit_name=unit_name, direction=direction)
            row.update({k: v for k, v in self.area("vertical_crs", code).items() if k != "area"})
            crss[int(code)] = row
        return crss

    def compound_crss(self, crss, vertical):
        """code -> row dict of the compound CRSs (see compound.csv) whose
        parts are a geographic 2D CRS of `crss` or a non-deprecated
        projected CRS, and a vertical CRS of `vertical`."""
        projected = {int(c) for (c,) in self.db.execute(
            "select code from projected_crs where auth_name = 'EPSG' and deprecated = 0")}
        query = """
          select code, name, horiz_crs_code, vertical_crs_code from compound_crs
          where auth_name = 'EPSG' and deprecated = 0 and horiz_crs_auth_name = 'EPSG'
            and vertical_crs_auth_name = 'EPSG'
          order by code"""
        out = {}
        for code, name, horizontal, vertical_code in self.db.execute(query):
            if int(horizontal) in crss:
                kind = "geographic"
            elif int(horizontal) in projected:
                kind = "projected"
            else:
                continue
            if int(vertical_code) not in vertical:
                continue
            row = dict(code=str(code), name=name, horizontal=str(horizontal),
                       horizontal_type=kind, vertical=str(vertical_code))
            row.update({k: v for k, v in self.area("compound_crs", code).items() if k != "area"})
            out[int(code)] = row
        return out

    # ------------------------------------------------------------ operations
    def helmert_rows(self, crss, forms):
        methods = ",".join(str(m) for m in
                           HELMERT_METHODS + GEOCENTRIC_HELMERT_METHODS + TIME_DEPENDENT_METHODS)
        query = f"""
          select code, name, method_code, source_crs_code, target_crs_code, accuracy,
                 tx, ty, tz, translation_uom_code, rx, ry, rz, rotation_uom_code,
                 scale_difference, scale_difference_uom_code, px, py, pz, pivot_uom_code,
                 rate_tx, rate_ty, rate_tz, rate_translation_uom_code,
                 rate_rx, rate_ry, rate_rz, rate_rotation_uom_code,
                 rate_scale_difference, rate_scale_difference_uom_code, epoch, epoch_uom_code
          from helmert_transformation_table
          where auth_name = 'EPSG' and deprecated = 0 and method_code in ({methods})
            and source_crs_auth_name = 'EPSG' and target_crs_auth_name = 'EPSG'"""
        for (code, name, method, source, target, accuracy, tx, ty, tz, t_uom, rx, ry, rz, r_uom,
             ds, ds_uom, px, py, pz, p_uom, dtx, dty, dtz, dt_uom, drx, dry, drz, dr_uom,
             dds, dds_uom, epoch, epoch_uom) in self.db.execute(query):
            source, target = forms.get(int(source)), forms.get(int(target))
            if source is None or target is None or \
                    crss[source]["datum_code"] == crss[target]["datum_code"]:
                continue
            timed = int(method) in TIME_DEPENDENT_METHODS
            if not timed and any(v is not None for v in (dtx, drx, dds, epoch)):
                continue  # rates of a method that has none
            values = dict(tx=self.convert(tx, t_uom, METRE), ty=self.convert(ty, t_uom, METRE),
                          tz=self.convert(tz, t_uom, METRE),
                          rx=self.convert(rx, r_uom, ARC_SECOND),
                          ry=self.convert(ry, r_uom, ARC_SECOND),
                          rz=self.convert(rz, r_uom, ARC_SECOND),
                          ds=self.convert(ds, ds_uom, PPM),
                          px=self.convert(px, p_uom, METRE), py=self.convert(py, p_uom, METRE),
                          pz=self.convert(pz, p_uom, METRE))
            if timed:
                if epoch is None or int(epoch_uom) != YEAR:
                    raise DatasetError(f"EPSG:{code}: reference epoch {epoch} in unit {epoch_uom}")
                values.update(dtx=self.convert(dtx, dt_uom, METRE_PER_YEAR),
                              dty=self.convert(dty, dt_uom, METRE_PER_YEAR),
                              dtz=self.convert(dtz, dt_uom, METRE_PER_YEAR),
                              drx=self.convert(drx, dr_uom, ARC_SECOND_PER_YEAR),
                              dry=self.convert(dry, dr_uom, ARC_SECOND_PER_YEAR),
                              drz=self.convert(drz, dr_uom, ARC_SECOND_PER_YEAR),
                              dds=self.convert(dds, dds_uom, PPM_PER_YEAR),
                              epoch=float(epoch))
            zero = all(values[k] == 0.0 for k in ("tx", "ty", "tz", "rx", "ry", "rz", "ds")) \
                and not timed
            null = zero and same_ellipsoid(crss[source], crss[target])
            row = self.operation_row("helmert_transformation", code, name,
                                     "null" if null else "helmert", method, source, target,
                                     accuracy)
            row.update({k: fmt(v) for k, v in values.items()})
            yield row

    def grid_rows(self, crss):
        methods = ",".join(str(m) for m in GRID_METHODS)
        query = f"""
          select code, name, method_code, source_crs_code, target_crs_code, accuracy, grid_name
          from grid_transformation
          where auth_name = 'EPSG' and deprecated = 0 and method_code in ({methods})
            and source_crs_auth_name = 'EPSG' and target_crs_auth_name = 'EPSG'"""
        for code, name, method, source, target, accuracy, grid in self.db.execute(query):
            if int(source) not in crss or int(target) not in crss:
                continue
            row = self.operation_row("grid_transformation", code, name, "grid", method, source,
                                     target, accuracy)
            row["grids"] = self.grid_names(grid)
            yield row

    def grid_names(self, grid):
        """The grids column: EPSG's file name, then PROJ's alternatives."""
        names = [grid]
        for proj_name, old_name, inverse in self.db.execute(
                "select proj_grid_name, old_proj_grid_name, inverse_direction "
                "from grid_alternatives where original_grid_name = ?", (grid,)):
            for alt in (proj_name, old_name):
                if alt and all(n.split(":")[0] != alt for n in names):
                    names.append(alt + (":inverse" if inverse else ""))
        return "|".join(names)

    def vertical_grid_rows(self, crss3d, vertical, compound):
        """Geoid models (geographic 3D to a vertical CRS, or to a compound
        CRS of a geographic 2D CRS and a vertical one) and vertical offsets
        by grid interpolation (vertical to vertical): vertical_operations.csv
        rows of kinds geoid and grid."""
        methods = ",".join(str(m) for m in
                           GEOID_METHODS + GEOID_COMPOUND_METHODS + VERTICAL_GRID_METHODS)
        query = f"""
          select code, name, method_code, source_crs_code, target_crs_code, accuracy, grid_name,
                 interpolation_crs_code
          from grid_transformation
          where auth_name = 'EPSG' and deprecated = 0 and method_code in ({methods})
            and source_crs_auth_name = 'EPSG' and target_crs_auth_name = 'EPSG'
            and (interpolation_crs_auth_name is null or interpolation_crs_auth_name = 'EPSG')"""
        for (code, name, method, source, target, accuracy, grid,
             interpolation) in self.db.execute(query):
            method, source, target = int(method), int(source), int(target)
            if method in VERTICAL_GRID_METHODS:
                kind, fits = "grid", source in vertical and target in vertical
            elif method in GEOID_METHODS:
                kind, fits = "geoid", source in crss3d and target in vertical
            else:
                kind, fits = "geoid", source in crss3d and target in compound
            if not fits or crss3d.get(source, {}).get("type", "geographic-3d") != "geographic-3d":
                continue
            row = self.operation_row("grid_transformation", code, name, kind, method, source,
                                     target, accuracy, VERTICAL_OPERATION_COLUMNS)
            row.update(grids=self.grid_names(grid),
                       interpolation="" if interpolation is None else str(interpolation))
            yield row

    def vertical_other_rows(self, vertical):
        """Vertical offsets (9616) and vertical offsets and slopes (1046)
        between two vertical CRSs: vertical_operations.csv rows of kinds
        offset and offset-slope."""
        params = ", ".join(f"param{i}_code, param{i}_value, param{i}_uom_code" for i in range(1, 8))
        query = f"""
          select code, name, method_code, source_crs_code, target_crs_code, accuracy,
                 interpolation_crs_code, {params}
          from other_transformation
          where auth_name = 'EPSG' and deprecated = 0
            and method_code in ({VERTICAL_OFFSET_METHOD}, {VERTICAL_SLOPE_METHOD})
            and source_crs_auth_name = 'EPSG' and target_crs_auth_name = 'EPSG'
            and (interpolation_crs_auth_name is null or interpolation_crs_auth_name = 'EPSG')"""
        for code, name, method, source, target, accuracy, interpolation, *p in \
                self.db.execute(query):
            if int(source) not in vertical or int(target) not in vertical:
                continue
            values = {int(p[i]): (p[i + 1], p[i + 2]) for i in range(0, len(p), 3)
                      if p[i] is not None}
            slope = int(method) == VERTICAL_SLOPE_METHOD
            row = self.operation_row("other_transformation", code, name,
                                     "offset-slope" if slope else "offset", method, source,
                                     target, accuracy, VERTICAL_OPERATION_COLUMNS)
            row["offset"] = fmt(self.convert(*values[VERTICAL_OFFSET], METRE))
            if slope:
                row.update(slope_lat=fmt(self.seconds(*values[INCLINATION_LAT])),
                           slope_lon=fmt(self.seconds(*values[INCLINATION_LON])),
                           origin_lat=fmt(self.angle_degrees(*values[EVALUATION_LAT])),
                           origin_lon=fmt(self.angle_degrees(*values[EVALUATION_LON])),
                           interpolation="" if interpolation is None else str(interpolation))
            yield row

    def other_rows(self, crss):
        query = f"""
          select code, name, method_code, source_crs_code, target_crs_code, accuracy,
                 param1_code, param1_value, param1_uom_code,
                 param2_code, param2_value, param2_uom_code
          from other_transformation
          where auth_name = 'EPSG' and deprecated = 0
            and method_code in ({OFFSET_METHOD}, {ROTATION_METHOD})
            and source_crs_auth_name = 'EPSG' and target_crs_auth_name = 'EPSG'"""
        for (code, name, method, source, target, accuracy,
             p1, v1, u1, p2, v2, u2) in self.db.execute(query):
            if int(source) not in crss or int(target) not in crss:
                continue
            params = {int(p): (v, u) for p, v, u in ((p1, v1, u1), (p2, v2, u2)) if p is not None}
            if method == ROTATION_METHOD:
                rotation = self.angle_degrees(*params[LON_OFFSET])
                # Longitudes east of Greenwich: lon_t + pm_t = lon_s + rotation + pm_t
                # = (lon_s + pm_s) + rotation - (pm_s - pm_t).
                rest = rotation - (crss[int(source)]["pm_deg"] - crss[int(target)]["pm_deg"])
                dlat = 0.0
                dlon = 0.0 if abs(rest) <= SAME_ROTATION_DEG else rest * SECONDS_PER_DEGREE
            else:
                dlat = self.seconds(*params[LAT_OFFSET])
                dlon = self.seconds(*params[LON_OFFSET])
            kind = "null" if dlat == 0.0 and dlon == 0.0 else "offsets"
            row = self.operation_row("other_transformation", code, name, kind, method, source,
                                     target, accuracy)
            row.update(dlat=fmt(dlat), dlon=fmt(dlon))
            yield row

    def concatenated_rows(self, crss, forms, known):
        """Concatenated operations whose steps are all in `known` (code ->
        row), each step's direction found by chaining the CRSs."""
        query = """
          select code, name, source_crs_code, target_crs_code, accuracy
          from concatenated_operation
          where auth_name = 'EPSG' and deprecated = 0
            and source_crs_auth_name = 'EPSG' and target_crs_auth_name = 'EPSG'"""
        for code, name, source, target, accuracy in self.db.execute(query).fetchall():
            source, target = forms.get(int(source)), forms.get(int(target))
            if source is None or target is None or \
                    crss[source]["datum_code"] == crss[target]["datum_code"]:
                continue
            steps = self.db.execute(
                "select step_auth_name, step_code from concatenated_operation_step "
                "where operation_auth_name = 'EPSG' and operation_code = ? order by step_number",
                (code,)).fetchall()
            if not steps or any(a != "EPSG" or int(c) not in known for a, c in steps):
                continue
            at, chain = str(source), []
            for _, step in steps:
                op = known[int(step)]
                if op["source"] == at:
                    chain.append(op["code"])
                    at = op["target"]
                elif op["target"] == at:
                    chain.append(op["code"] + ":inverse")
                    at = op["source"]
                else:
                    break
            if at != str(target) or len(chain) != len(steps):
                print(f"datums: EPSG:{code} left out: its steps do not chain", file=sys.stderr)
                continue
            row = self.operation_row("concatenated_operation", code, name, "concatenated", "",
                                     source, target, accuracy)
            row["steps"] = " ".join(chain)
            yield row

    def supersessions(self):
        """code -> the codes EPSG says supersede it with the same source and
        target CRSs (deprecated operations included: the caller keeps the
        codes it writes)."""
        tables = ",".join(f"'{t}'" for t in OPERATION_TABLES)
        replaced = {}
        for old, new in self.db.execute(
                f"select superseded_code, replacement_code from supersession "
                f"where superseded_table_name in ({tables}) and replacement_table_name in ({tables}) "
                f"and superseded_auth_name = 'EPSG' and replacement_auth_name = 'EPSG' "
                f"and same_source_target_crs = 1"):
            replaced.setdefault(int(old), set()).add(int(new))
        return replaced

    def refusals(self, projected_methods):
        """[(code, kind, detail)] of the CRSs zonvert cannot open, by code
        (see refusals.csv)."""
        out = {}
        for table in ("geodetic_crs", "projected_crs", "vertical_crs", "compound_crs"):
            for (code,) in self.db.execute(
                    f"select code from {table} where auth_name = 'EPSG' and deprecated = 1"):
                replacements = [r for (r,) in self.db.execute(
                    "select replacement_code from deprecation where table_name = ? and "
                    "deprecated_auth_name = 'EPSG' and deprecated_code = ? and "
                    "replacement_auth_name = 'EPSG' order by replacement_code", (table, code))]
                if not replacements:
                    replacements = [r for (r,) in self.db.execute(
                        "select replacement_code from supersession where superseded_table_name = ? "
                        "and superseded_auth_name = 'EPSG' and superseded_code = ? and "
                        "replacement_auth_name = 'EPSG' order by replacement_code", (table, code))]
                out[int(code)] = ("deprecated", " ".join(str(r) for r in replacements))
        for code, kind in self.db.execute(
                "select code, type from geodetic_crs where auth_name = 'EPSG' and deprecated = 0"):
            if kind in GEODETIC_KINDS:
                out[int(code)] = (GEODETIC_KINDS[kind], "")
        for table, kind in (("vertical_crs", "vertical"), ("compound_crs", "compound")):
            for (code,) in self.db.execute(
                    f"select code from {table} where auth_name = 'EPSG' and deprecated = 0"):
                out[int(code)] = (kind, "")
        for code, method, name in self.db.execute(
                "select p.code, m.code, m.name from projected_crs p "
                "join conversion_table cv on cv.auth_name = p.conversion_auth_name "
                "and cv.code = p.conversion_code "
                "join conversion_method m on m.auth_name = cv.method_auth_name "
                "and m.code = cv.method_code "
                "where p.auth_name = 'EPSG' and p.deprecated = 0"):
            if int(method) not in projected_methods:
                out[int(code)] = ("method", name)
        return [(code,) + out[code] for code in sorted(out)]

    def operation_row(self, table, code, name, kind, method, source, target, accuracy,
                      columns=None):
        row = {c: "" for c in (columns or OPERATION_COLUMNS)}
        row.update(code=str(code), name=name, kind=kind, method=str(method), source=str(source),
                   target=str(target), accuracy="" if accuracy is None else fmt(accuracy))
        row.update(self.area(table, code))
        return row


def csv_text(version, columns, rows, name):
    out = io.StringIO()
    writer = csv.DictWriter(out, fieldnames=columns, lineterminator="\n", extrasaction="ignore")
    writer.writeheader()
    out.write(version + "\n")
    writer.writerows(rows)
    text = out.getvalue()
    return text + closing_line(name, text, len(rows))


def link_replacements(operations, replaced):
    """Writes each row's superseded_by: the codes of `operations` (code ->
    row) that replace it, by `replaced` (see supersessions)."""
    for code, row in operations.items():
        # The replacements of the replacements, breadth first; a code seen
        # once is not followed again (a cycle in the data ends there).
        seen, queue = {code}, sorted(replaced.get(code, ()))
        written = []
        while queue:
            new = queue.pop(0)
            if new in seen:
                continue
            seen.add(new)
            if new in operations:
                written.append(new)
            queue.extend(sorted(replaced.get(new, ())))
        row["superseded_by"] = " ".join(str(c) for c in written)


def generate(db_path):
    """{file name: text} of the registry files."""
    data = Dataset(db_path)
    crss = data.geographic_crss()
    forms = data.geographic_forms(crss)
    operations = {}
    for rows in (data.helmert_rows(crss, forms), data.grid_rows(crss), data.other_rows(crss)):
        for row in rows:
            operations[int(row["code"])] = row
    for row in data.concatenated_rows(crss, forms, dict(operations)):
        operations[int(row["code"])] = row
    replaced = data.supersessions()
    link_replacements(operations, replaced)
    # Heights: the 3D and geocentric CRSs, vertical and compound ones, the
    # Helmerts between 3D CRSs as they are and the vertical operations.
    crss3d = data.geodetic_3d_crss(forms)
    vertical = data.vertical_crss()
    compound = data.compound_crss(crss, vertical)
    same = {code: code for code in crss3d}
    operations3d = {int(row["code"]): row for row in data.helmert_rows(crss3d, same)}
    for row in data.concatenated_rows(crss3d, same, dict(operations3d)):
        operations3d[int(row["code"])] = row
    link_replacements(operations3d, replaced)
    vertical_operations = {}
    for rows in (data.vertical_grid_rows(crss3d, vertical, compound),
                 data.vertical_other_rows(vertical)):
        for row in rows:
            vertical_operations[int(row["code"])] = row
    link_replacements(vertical_operations, replaced)
    # Runs of consecutive codes with the same reason in one row.
    refusals = []
    for code, kind, detail in data.refusals(read_methods()):
        last = refusals[-1] if refusals else None
        if last and last["end"] + 1 == code and (last["kind"], last["detail"]) == (kind, detail):
            last["end"] = code
        else:
            refusals.append(dict(start=code, end=code, kind=kind, detail=detail))
    for row in refusals:
        row["code"] = str(row["start"]) + ("" if row["end"] == row["start"] else f"-{row['end']}")
    version = data.version_line()
    return {
        "refusals.csv": csv_text(version, REFUSAL_COLUMNS, refusals, "refusals.csv"),
        "geodetic.csv": csv_text(version, GEODETIC_COLUMNS, [crss[c] for c in sorted(crss)],
                                 "geodetic.csv"),
        "operations.csv": csv_text(version, OPERATION_COLUMNS,
                                   [operations[c] for c in sorted(operations)], "operations.csv"),
        "geodetic3d.csv": csv_text(version, GEODETIC_3D_COLUMNS,
                                   [crss3d[c] for c in sorted(crss3d)], "geodetic3d.csv"),
        "vertical.csv": csv_text(version, VERTICAL_COLUMNS,
                                 [vertical[c] for c in sorted(vertical)], "vertical.csv"),
        "compound.csv": csv_text(version, COMPOUND_COLUMNS,
                                 [compound[c] for c in sorted(compound)], "compound.csv"),
        "operations3d.csv": csv_text(version, OPERATION_COLUMNS,
                                     [operations3d[c] for c in sorted(operations3d)],
                                     "operations3d.csv"),
        "vertical_operations.csv": csv_text(
            version, VERTICAL_OPERATION_COLUMNS,
            [vertical_operations[c] for c in sorted(vertical_operations)],
            "vertical_operations.csv"),
    }


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--db", default=None, help="the EPSG dataset, PROJ's proj.db")
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in --out instead of writing")
    args = parser.parse_args(argv)
    db = find_db(args.db)
    if db is None:
        print("datums: the EPSG dataset (PROJ's proj.db, Debian package proj-data) is not "
              "found; give --db", file=sys.stderr)
        return SKIPPED if args.check else 2
    try:
        contents = generate(db)
    except (DatasetError, sqlite3.Error) as err:
        print(f"datums: {db}: {err}; nothing written", file=sys.stderr)
        return 2
    if args.check:
        stale = stale_files(args.out, contents)
        if stale:
            print(f"datums: {', '.join(stale)} in {args.out} differ from {db}; run "
                  f"tools/zonegen/datums.py", file=sys.stderr)
            return 1
        print(f"datums: {', '.join(contents)} up to date")
        return 0
    for name, text in contents.items():
        path = os.path.join(args.out, name)
        temp = path + ".tmp"
        with open(temp, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        os.replace(temp, path)
        print(f"datums: wrote {path} ({text.count(chr(10)) - 3} rows)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
