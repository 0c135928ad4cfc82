"""EPSG projected systems for the zone catalogue, read from an SQLite copy
of the EPSG dataset (the proj.db of Debian's proj-data, read with sqlite3;
no projection library is needed).

    python3 tools/zonegen/epsg.py [--db PATH]   write tools/zonegen/epsg_crs.csv

epsg_crs.csv holds one line per non-deprecated EPSG projected CRS of the
methods the kernels cover (METHODS below), already in the catalogue's
terms: family, definition tokens, datum and ellipsoid names, unit, area of
use.  It is committed, so that zonegen.py (and its --check) needs no
database; rerun this script when the dataset changes.  Its first line
names the dataset version ("# EPSG dataset v10.076 (2022-08-31)").

Definition tokens (PROJ-style, read by src/projections/definition_text.cpp):
  +proj=tmerc|lcc|merc|cass|bonne|omerc|aea|sterea|stere|laea|poly|aeqd|krovak|tmzoned|
          mod_krovak|lcnc|nzmg|labrd|col_urban
  +lat_0 +lon_0 +lat_1 +lat_2 +lat_ts +lonc +alpha +gamma +azi  angles, decimal
          degrees (EPSG's degrees, sexagesimal DMS, grads, radians and
          arc-seconds converted; the longitudes east of the prime meridian)
  +k_0    scale factor (unity; parts per million converted)
  +x_0 +y_0  false easting and northing in metres (EPSG's lengths times the
          unit's factor); for westing/southing axes EPSG's false easting and
          northing as published: grid = FE - x (see +axis)
  +a +rf | +a +b  EPSG ellipsoid, metres (+b for a sphere or when EPSG gives
          the semi-minor axis)
  +pm=DEG prime meridian, degrees east of Greenwich (absent for Greenwich)
  +units=m|us-ft|ft, or +to_meter=F for any other EPSG length unit
          (metres per unit, EPSG's factor at full precision)
  +axis=XYZ  PROJ's axis letters when the axes are not east, north (enu):
          wsu (south-orientated westing/southing), neu (northing first) ...;
          a polar system's axes ("South along 90°E") by the direction of
          their meridian on the grid (polar_axis_letter)
          The engine returns easting before northing whatever the order; a
          w or s negates that coordinate.
  +no_uoff  Hotine variant A (false origin at the natural origin)
  +variant_c  Polar Stereographic variant C (false origin where the standard
          parallel meets the origin's meridian); variant B is +lat_ts alone,
          its pole the standard parallel's
  +R_A    Lambert Azimuthal Equal Area (Spherical): the sphere of the
          ellipsoid's area
  +guam   the Guam Projection (azimuthal equidistant family)
  +zone_width  Transverse Mercator Zoned Grid System: the zone width, degrees
          (its +lon_0 is the initial longitude, the west edge of zone 1)
  +hyperbolic  Hyperbolic Cassini-Soldner (+proj=cass, its own family)
  +h_0    Colombia Urban: the projection plane's height at the origin, metres
  +tm3d   Transverse Mercator 3D: the Transverse Mercator of a system with
          an ellipsoidal height (its third axis, which passes through; the
          system is read as its two horizontal axes)
  Lambert Conic Conformal (2SP Michigan) is written as 2SP with +k_0=K,
  the ellipsoid scaling factor (scaling every radius by K is scaling a, and
  so the cone, by K).

Which EPSG parameter each token takes, in which order, comes from the
method's definition template in src/projections/families.h (its notation
is described there); how a value is written, from the type of its EPSG
unit.  Adding a method is adding its line there.
"""

import argparse
import csv
import math
import os
import re
import sqlite3
import sys
from decimal import Decimal

from families import read_methods

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_DB = "/usr/share/proj/proj.db"
DEFAULT_OUT = os.path.join(HERE, "epsg_crs.csv")

# EPSG method code -> (family, method label, definition template), from
# the library's one list of families and their EPSG methods
# (src/projections/families.h, read by families.py).
METHODS = read_methods()

# EPSG angle units: 9102 degree, 9122 degree (supplier), 9110 sexagesimal
# DMS, 9105 grad, 9101 radian, 9104 arc-second.
DEGREE_UNITS = (9102, 9122)
DMS_UNIT = 9110
GRAD_UNIT = 9105
RADIAN_UNIT = 9101
ARC_SECOND_UNIT = 9104
GRAD_TO_DEG = 0.9
# Scale units: 9201 unity, 9202 parts per million.
UNITY = 9201
PPM = 9202
# Length units the definition names by +units rather than +to_meter.
NAMED_LENGTHS = {9001: "m", 9003: "us-ft", 9002: "ft"}

WELL_KNOWN_DATUMS = {6267: "nad27", 6269: "nad83", 6326: "wgs84"}

# The words of a refused requirement (CODE=VALUE of a template) in the
# message that leaves a system out; any other reads "parameter CODE not
# VALUE".
REQUIREMENT_WORDS = {"8801=0": "a latitude of origin off the equator"}


class EpsgError(Exception):
    """A CRS whose definition cannot be written."""


def sexagesimal_to_degrees(value):
    """EPSG's sexagesimal DMS (DDD.MMSSsss) to decimal degrees."""
    text = format(Decimal(repr(float(value))), "f")
    negative = text.startswith("-")
    text = text.lstrip("-")
    whole, _, frac = text.partition(".")
    frac = (frac + "0000")
    minutes = int(frac[0:2])
    seconds = Decimal(frac[2:4] + "." + frac[4:]) if len(frac) > 4 else Decimal(frac[2:4])
    degrees = float(int(whole) + Decimal(minutes) / 60 + seconds / 3600)
    return -degrees if negative else degrees


def angle_degrees(value, uom):
    if uom in DEGREE_UNITS:
        return float(value)
    if uom == DMS_UNIT:
        return sexagesimal_to_degrees(value)
    if uom == GRAD_UNIT:
        return float(value) * GRAD_TO_DEG
    if uom == RADIAN_UNIT:
        return math.degrees(float(value))
    if uom == ARC_SECOND_UNIT:
        return float(value) / 3600.0
    raise EpsgError(f"angle unit {uom}")


def fmt(value):
    """Round-trip text of a double, without a needless '.0'."""
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


class Reader:
    def __init__(self, db_path):
        self.db = sqlite3.connect(f"file:{db_path}?mode=ro", uri=True)
        self.units, self.unit_types = {}, {}
        for code, name, kind, factor in self.db.execute(
                "select code, name, type, conv_factor from unit_of_measure "
                "where auth_name='EPSG'"):
            self.units[code] = (name, factor)
            self.unit_types[code] = kind

    def metadata(self):
        meta = dict(self.db.execute("select key, value from metadata"))
        return meta.get("EPSG.VERSION", "?"), meta.get("EPSG.DATE", "?")

    def length_metres(self, value, uom):
        name, factor = self.units[uom]
        if factor is None:
            raise EpsgError(f"length unit {name}")
        return float(value) * factor

    def crs_rows(self):
        codes = ",".join(str(m) for m in METHODS)
        query = f"""
          select p.code, p.name, p.coordinate_system_code, g.datum_code, cv.method_code,
                 cv.param1_code, cv.param1_value, cv.param1_uom_code,
                 cv.param2_code, cv.param2_value, cv.param2_uom_code,
                 cv.param3_code, cv.param3_value, cv.param3_uom_code,
                 cv.param4_code, cv.param4_value, cv.param4_uom_code,
                 cv.param5_code, cv.param5_value, cv.param5_uom_code,
                 cv.param6_code, cv.param6_value, cv.param6_uom_code,
                 cv.param7_code, cv.param7_value, cv.param7_uom_code
          from projected_crs p
          join conversion_table cv on cv.auth_name = p.conversion_auth_name
                                  and cv.code = p.conversion_code
          join geodetic_crs g on g.auth_name = p.geodetic_crs_auth_name
                             and g.code = p.geodetic_crs_code
          where p.auth_name = 'EPSG' and p.deprecated = 0
            and cv.method_auth_name = 'EPSG' and cv.method_code in ({codes})
          order by p.code"""
        for row in self.db.execute(query):
            code, name, cs_code, datum_code, method = row[:5]
            params = {}
            for i in range(7):
                pcode, value, uom = row[5 + 3 * i: 8 + 3 * i]
                if pcode is not None:
                    params[int(pcode)] = (value, int(uom) if uom is not None else None)
            yield int(code), name, cs_code, int(datum_code), int(method), params

    def datum(self, code):
        name, ell_code, pm_code = self.db.execute(
            "select name, ellipsoid_code, prime_meridian_code from geodetic_datum "
            "where auth_name='EPSG' and code=?", (code,)).fetchone()
        return name, int(ell_code), int(pm_code)

    def ellipsoid(self, code):
        name, a, uom, rf, b = self.db.execute(
            "select name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis "
            "from ellipsoid where auth_name='EPSG' and code=?", (code,)).fetchone()
        tokens = [f"+a={fmt(self.length_metres(a, int(uom)))}"]
        if rf is not None and rf != 0:
            tokens.append(f"+rf={fmt(rf)}")
        else:
            tokens.append(f"+b={fmt(self.length_metres(b if b is not None else a, int(uom)))}")
        return name, tokens

    def prime_meridian(self, code):
        lon, uom = self.db.execute(
            "select longitude, uom_code from prime_meridian where auth_name='EPSG' and code=?",
            (code,)).fetchone()
        return angle_degrees(lon, int(uom))

    def axes(self, cs_code, params=None):
        """PROJ's axis letters of a coordinate system and its length unit;
        the polar systems' axes ("South along 90°E") read with the origin's
        longitude in params (see polar_axis_letter)."""
        rows = self.db.execute(
            "select orientation, uom_code from axis where coordinate_system_auth_name='EPSG' "
            "and coordinate_system_code=? order by coordinate_system_order", (cs_code,)).fetchall()
        if len(rows) == 3 and rows[2][0].lower() == "up":
            rows = rows[:2]  # a 3D system's ellipsoidal height passes through
        letters = ""
        for orientation, _ in rows:
            o = orientation.lower()
            letters += {"east": "e", "west": "w", "north": "n", "south": "s"}.get(o, "") or \
                polar_axis_letter(o, params or {})
        if "?" in letters or len(letters) != 2 or set(letters) & {"e", "w"} == set():
            raise EpsgError(f"axes {[r[0] for r in rows]}")
        return letters + "u", int(rows[0][1])

    def area(self, code):
        row = self.db.execute(
            "select e.south_lat, e.west_lon, e.north_lat, e.east_lon from usage u "
            "join extent e on e.auth_name = u.extent_auth_name and e.code = u.extent_code "
            "where u.object_table_name='projected_crs' and u.object_auth_name='EPSG' "
            "and u.object_code=? order by u.rowid limit 1", (str(code),)).fetchone()
        return ["" if v is None else fmt(v) for v in row] if row else ["", "", "", ""]


# EPSG's axes of polar systems: "north along 140°E" (from the south pole),
# "south along 90°W" (from the north pole).
POLAR_AXIS = re.compile(r"(north|south) along (\d+(?:\.\d+)?)°([ew])")
# The origin's longitude: Longitude of natural origin (variant A), of
# origin (variants B and C).
ORIGIN_LONGITUDES = (8802, 8833)


def polar_axis_letter(orientation, params):
    """PROJ's letter of a polar axis: the direction of the meridian the
    axis runs along, seen on the grid of a polar projection about the
    origin's longitude lam0, where x = rho sin(lam - lam0) and y = -rho
    cos(lam - lam0) from the north pole (+rho from the south pole).  An axis
    "south along L" (from the north pole) points to (sin d, -cos d), "north
    along L" (from the south pole) to (sin d, cos d), d = L - lam0: e for
    (1, 0), w, n, s alike; "?" when the axis is not one of those four or the
    origin's longitude is unknown."""
    match = POLAR_AXIS.fullmatch(orientation)
    origin = next((params[c] for c in ORIGIN_LONGITUDES if c in params), None)
    if match is None or origin is None:
        return "?"
    along = float(match.group(2)) * (1.0 if match.group(3) == "e" else -1.0)
    d = math.radians(along - angle_degrees(*origin))
    pole = 1.0 if match.group(1) == "south" else -1.0  # the pole the axis leaves
    vector = (math.sin(d), -pole * math.cos(d))
    for letter, (ux, uy) in (("e", (1, 0)), ("w", (-1, 0)), ("n", (0, 1)), ("s", (0, -1))):
        if abs(vector[0] - ux) < 1e-9 and abs(vector[1] - uy) < 1e-9:
            return letter
    return "?"


class Template:
    """A method's definition template (src/projections/families.h), read:
    proj, the +proj value, and steps in the template's order, each one of
      ("token", NAME, CODE)       +NAME= the value of parameter CODE
      ("require", CODE, VALUE)    parameter CODE must be VALUE
      ("axes", LETTERS)           the axes must be these two, in any order
      ("literal", WORD)           WORD as it stands."""

    def __init__(self, text):
        words = text.split()
        if not words or not words[0].replace("_", "").isalpha():
            raise ValueError(f"template {text!r}: no +proj name first")
        self.proj = words[0]
        self.steps = []
        for word in words[1:]:
            left, equals, right = word.partition("=")
            if word.startswith("+") and word[1:].replace("_", "").isalnum():
                self.steps.append(("literal", word))
            elif equals and left == "axes" and len(right) == 2 and set(right) <= set("ensw"):
                self.steps.append(("axes", right))
            elif equals and left.replace("_", "").isalnum() and left[0].isalpha() \
                    and right.isdigit():
                self.steps.append(("token", left, int(right)))
            elif equals and left.isdigit() and re.fullmatch(r"-?\d+(\.\d+)?", right):
                self.steps.append(("require", int(left), right))
            else:
                raise ValueError(f"template {text!r}: unknown word {word!r}")


def parameter_text(reader, pcode, params):
    """Parameter pcode of params ({code: (value, unit code)}) as written in
    a definition, by its unit's type: decimal degrees, metres or unity."""
    try:
        value, uom = params[pcode]
    except KeyError:
        raise EpsgError(f"parameter {pcode} missing") from None
    kind = reader.unit_types.get(uom)
    if kind == "angle":
        return fmt(angle_degrees(value, uom))
    if kind == "length":
        return fmt(reader.length_metres(value, uom))
    if kind == "scale":
        if uom == UNITY:
            return fmt(value)
        if uom == PPM:
            return fmt(1.0 + float(value) * 1e-6)
        raise EpsgError(f"scale unit {uom}")
    raise EpsgError(f"parameter {pcode} in unit {uom}")


def template_tokens(reader, template, label, params, axis):
    """The definition tokens a Template writes for a system of method
    `label` with EPSG parameters params and axes `axis` (PROJ's letters)."""
    tokens = [f"+proj={template.proj}"]
    for step in template.steps:
        if step[0] == "token":
            tokens.append(f"+{step[1]}={parameter_text(reader, step[2], params)}")
        elif step[0] == "require":
            _, pcode, value = step
            if float(parameter_text(reader, pcode, params)) != float(value):
                words = REQUIREMENT_WORDS.get(f"{pcode}={value}",
                                              f"parameter {pcode} not {value}")
                raise EpsgError(f"{label} with {words}")
        elif step[0] == "axes":
            if sorted(axis[:2]) != sorted(step[1]):
                raise EpsgError(f"{label} with axes {axis}")
        else:
            tokens.append(step[1])
    return tokens


def _read_templates():
    try:
        return {code: Template(template) for code, (_, _, template) in METHODS.items()}
    except ValueError as err:
        raise SystemExit(f"epsg: src/projections/families.h: {err}") from None


# EPSG method code -> its Template.
TEMPLATES = _read_templates()


def conversion_tokens(reader, method, params, axis):
    """The projection's definition tokens, angles in degrees and lengths in
    metres, as the method's template writes them."""
    if method not in TEMPLATES:
        raise EpsgError(f"method {method}")
    return template_tokens(reader, TEMPLATES[method], METHODS[method][1], params, axis)


COLUMNS = ["epsg", "family", "name", "method", "datum_code", "datum_name", "datum", "ellipsoid",
           "unit", "definition", "south", "west", "north", "east"]


def extract(db_path):
    """(version line, rows as dicts of COLUMNS, skipped as (code, reason))."""
    reader = Reader(db_path)
    version, date = reader.metadata()
    rows, skipped = [], []
    for code, name, cs_code, datum_code, method, params in reader.crs_rows():
        try:
            family, label, _ = METHODS[method]
            datum_name, ell_code, pm_code = reader.datum(datum_code)
            ell_name, ell_tokens = reader.ellipsoid(ell_code)
            pm = reader.prime_meridian(pm_code)
            axis, uom = reader.axes(cs_code, params)
            tokens = conversion_tokens(reader, method, params, axis)
            tokens += ell_tokens
            if pm != 0.0:
                tokens.append(f"+pm={fmt(pm)}")
            if uom in NAMED_LENGTHS:
                unit = NAMED_LENGTHS[uom]
                tokens.append(f"+units={unit}")
            else:
                unit_name, factor = reader.units[uom]
                unit = unit_name
                tokens.append(f"+to_meter={fmt(factor)}")
            if axis != "enu":
                tokens.append(f"+axis={axis}")
        except EpsgError as err:
            skipped.append((code, str(err)))
            continue
        south, west, north, east = reader.area(code)
        rows.append(dict(epsg=str(code), family=family, name=name, method=label,
                         datum_code=str(datum_code), datum_name=datum_name,
                         datum=WELL_KNOWN_DATUMS.get(datum_code, datum_name),
                         ellipsoid=ell_name, unit=unit, definition=" ".join(tokens),
                         south=south, west=west, north=north, east=east))
    return f"# EPSG dataset {version} ({date})", rows, skipped


def read_extract(path):
    """The committed extract: (version line, rows)."""
    with open(path, encoding="utf-8", newline="") as f:
        first = f.readline().rstrip("\n")
        rows = list(csv.DictReader(f))
    return first, rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--db", default=DEFAULT_DB)
    parser.add_argument("--out", default=DEFAULT_OUT)
    args = parser.parse_args(argv)
    if not os.path.exists(args.db):
        print(f"epsg: {args.db} not found", file=sys.stderr)
        return 2
    version, rows, skipped = extract(args.db)
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write(version + "\n")
        writer = csv.DictWriter(f, fieldnames=COLUMNS, lineterminator="\n")
        writer.writeheader()
        writer.writerows(rows)
    for code, why in skipped:
        print(f"epsg: EPSG:{code} left out: {why}", file=sys.stderr)
    print(f"epsg: {len(rows)} systems written to {args.out}, {len(skipped)} left out")
    return 0


if __name__ == "__main__":
    sys.exit(main())
