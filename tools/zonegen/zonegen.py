#!/usr/bin/env python3
"""Writes the installation data from the zone definition list.

    python3 tools/zonegen/zonegen.py            write template/con_dos.asc,
                                                template/zones.csv and
                                                template/axes.csv
    python3 tools/zonegen/zonegen.py --check    exit 1 when either file
                                                differs from what the list
                                                gives (nothing is written)

Options --definitions FILE and --out DIR choose another list or output
folder, --tables DIR another folder holding alias_table.inc and
family_ranges.inc (the tests use them).  The State Plane 1927 alias table
and the zone code ranges of each family are read from the library's own
tables, src/zones/alias_table.inc and src/zones/family_ranges.inc, so they
are written once.  A bad entry (unknown ellipsoid, missing or
malformed parameter, code outside its family's range, duplicate code) stops
the run with a message naming the entry, and no file is written: both files
go to temporary names first and are renamed only when both are complete.

Records follow the slot layout the projection routines read (twenty
doubles P0-P19 after the record's code):

  Transverse Mercator  P0 a, P1 e^2, P2 e, P3 k0, P5 central meridian
                       (rad), P6 false easting (m), P7 false northing (m),
                       P8 meridian distance of the latitude of origin (m)
  Lambert Conformal    P0 a, P1 e^2, P2 e, P6 central meridian (arc-s),
  Conic                P7 false easting, P8 false northing (m), P9 n,
                       P10 F, P11 rho0 (m)
  Mercator             P0 a, P1 e^2, P2 e
  Cassini-Soldner      P0 a, P1 e^2, P2 e, P5 central meridian (rad),
                       P6, P7 false origin (m), P8 meridian distance of the
                       latitude of origin (m)
  Bonne                P0 a, P1 e^2, P2 e, P4 standard parallel (rad),
                       P5 central meridian (rad), P8 meridian distance of
                       the standard parallel (m)
  oblique conformal    P5 sphere latitude of the reference point (deg),
  double projection    P6 ellipsoid latitude of the reference point (deg),
                       P8 central meridian (deg), P9 rotation latitude
                       (deg), P11, P12 false origin (m)

The catalogue zones.csv has one row per zone (columns named in its
header): code, key, family, name, ellipsoid, datum (nad27, nad83, wgs84,
another datum's name, or none for a zone defined by its ellipsoid only),
unit (the zone's grid unit: m, us-ft, ft), epsg (the EPSG code with grid
values in that unit), epsg_us_ft and epsg_ft (the same zone in US survey
feet and international feet, where EPSG defines them), epsg_south (the
southern UTM system), definition (a PROJ-style parameter string) and
south, west, north, east (the area of use, degrees; see EpsgAreas) and
south_s, west_s, north_s, east_s (that of a UTM row's southern system) and
superseded (how many later realizations replace the row's datum: 0 for a
current one; see DATUM_GENERATIONS).
Geographic systems (nad27, nad83, wgs84) have rows of their own with
family geog, unit deg and an empty code; the list's catalogue-only zones
(row entries) have a projection family and an empty code, and no EPSG
code.  The last line,
"# zones.csv: N rows, CRC-32 XXXXXXXX", gives the number of rows and the
CRC-32 of every byte before it: the library refuses a catalogue without it
or whose rows do not match it (a file cut short or changed by hand).

axes.csv lists the EPSG projected systems of the catalogue (every code of
its columns epsg, epsg_us_ft, epsg_ft and epsg_south) whose axes are not
easting then northing, one row each: epsg, axes (EPSG's axis directions
in EPSG's order, a letter each: "ne" northing first, "ws" westing then
southing, "sw" southing then westing).  A code not listed is easting,
northing.  The engine converts in easting, northing order (westing,
southing for a south-orientated grid) whatever EPSG's order; the engine
reads this file to write and tell each system's axes in EPSG's order.  It
closes with the same kind of line as zones.csv.

Angles become radians with the degree factor of the routine that reads
them, and meridian distances are summed with the library's own series in
the library's order of operations, so that a zone's origin maps exactly to
its false origin.  Every number is written with full round-trip precision.
"""

import argparse
import csv
import io
import math
import os
import re
import sys
import tempfile
from fractions import Fraction

import table_file
from epsg import ORIGIN_LONGITUDES, polar_axis_letter
from families import read_families

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_DEFINITIONS = os.path.join(HERE, "zones.txt")
DEFAULT_OUT = os.path.join(ROOT, "template")
DEFAULT_TABLES = os.path.join(ROOT, "src", "zones")

# Degrees to radians of the Transverse Mercator and Lambert routines and of
# the parameter loader: 1/57.29577951, not pi/180.
DEG_TO_RAD_TM = 0.017453292520882225
# Degrees to radians of the Mercator, Cassini-Soldner and Bonne routines:
# 1/57.29578, not pi/180.
DEG_TO_RAD_CB = 0.01745329237161969
# US survey feet to metres as the library converts grid values: the
# reciprocal of 3.28083333, not 1200/3937.
US_FEET_TO_METRES = 0.30480060991089725
# The US survey foot by definition, 1200/3937 m: ellipsoid axes published
# in feet, and the false origins of PROJ-style definition strings.
US_FOOT_EXACT = Fraction(1200, 3937)

# UTM: scale factor on the central meridian and false easting (m).
UTM_K0 = 0.9996
UTM_FALSE_EASTING = 500000.0

# Meridian distance, Snyder (1987) eq. 3-21, coefficients as the library
# multiplies them in.
M1E2 = 0.25                  # 1/4
M1E4 = 0.046875              # 3/64
M1E6 = 0.01953125            # 5/256
M2E2 = 0.375                 # 3/8
M2E4 = 0.09375               # 3/32
M2E6 = 0.0439453125          # 45/1024
M4E4 = 0.05859375            # 15/256
M4E6 = 0.0439453125          # 45/1024
M6E6 = 0.011393229166666666  # 35/3072

PARAM_COUNT = 20

# Family enumerators -> catalogue names, from the library's one list of
# families (src/projections/families.h, read by families.py).
FAMILY_IDS = read_families()

# The block of UTM zones and Mercator codes: the library works out each
# code's central meridian and false northing from the code itself, so only
# utm and mercator entries may use it.
UTM_BLOCK_FIRST, UTM_BLOCK_LAST = 99, 4999

_ALIAS_RE = re.compile(r"\{\s*(-?\d+)\s*,\s*(-?\d+)\s*\}")
_RANGE_RE = re.compile(r"\{\s*(\d+)\s*,\s*(\d+)\s*,\s*Family::(\w+)\s*\}")


def _code_lines(path):
    """The lines of a C++ initialiser file without comments or blanks."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as err:
        raise DefinitionError(f"{path}: cannot read: {err}") from None
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    for number, line in enumerate(text.splitlines(), 1):
        line = line.split("//", 1)[0].strip()
        if line:
            yield number, line


def read_alias_table(path):
    """State Plane 1927 zone number -> internal code, from alias_table.inc.

    The first entry for a number counts, as in the library's lookup."""
    table = {}
    for number, line in _code_lines(path):
        rest = _ALIAS_RE.sub("", line).replace(",", "").strip()
        if rest:
            raise DefinitionError(f"{path}:{number}: not an alias entry: '{line}'")
        for zone, code in _ALIAS_RE.findall(line):
            table.setdefault(int(zone), int(code))
    if not table:
        raise DefinitionError(f"{path}: no alias entries")
    return table


def read_family_ranges(path):
    """Family id -> list of (first, last) zone code ranges, from
    family_ranges.inc."""
    ranges = {}
    for number, line in _code_lines(path):
        m = _RANGE_RE.fullmatch(line.rstrip(","))
        if not m:
            raise DefinitionError(f"{path}:{number}: not a range entry: '{line}'")
        first, last, name = int(m.group(1)), int(m.group(2)), m.group(3)
        if name not in FAMILY_IDS:
            raise DefinitionError(f"{path}:{number}: unknown family '{name}'")
        if first > last:
            raise DefinitionError(f"{path}:{number}: range {first}-{last} is empty")
        ranges.setdefault(FAMILY_IDS[name], []).append((first, last))
    if not ranges:
        raise DefinitionError(f"{path}: no range entries")
    return ranges


# Parameters each family needs (beyond proj and ellps) and may take.
REQUIRED = {
    "tmerc": {"lat_0", "lon_0", "k_0", "x_0", "y_0"},
    "lcc": {"lat_1", "lat_0", "lon_0", "x_0", "y_0"},
    "cass": {"lat_0", "lon_0", "x_0", "y_0"},
    "bonne": {"lat_1", "lon_0"},
    "eov": {"lat_0", "lat_s", "lon_0", "k_0", "x_0", "y_0"},
}
OPTIONAL = {
    "tmerc": {"units", "datum"},
    "lcc": {"lat_2", "k_0", "units", "datum"},
    "cass": {"units", "datum"},
    "bonne": {"x_0", "y_0", "datum"},
    "eov": {"datum"},
}
# Grid units: metres per unit as the library converts grid values (the US
# survey foot as the reciprocal of 3.28083333, the international foot
# exactly), and the foot exactly for the PROJ-style definition.
UNITS = {
    "m": (1.0, Fraction(1)),
    "us-ft": (US_FEET_TO_METRES, US_FOOT_EXACT),
    "ft": (0.3048, Fraction(3048, 10000)),
}
# The PROJ name of each family, for the definition column.
PROJ_NAMES = {"tmerc": "tmerc", "lcc": "lcc", "cass": "cass", "bonne": "bonne", "eov": "somerc"}

CSV_COLUMNS = ["code", "key", "family", "name", "ellipsoid", "datum", "unit", "epsg",
               "epsg_us_ft", "epsg_ft", "epsg_south", "definition", "datum_code", "datum_name",
               "south", "west", "north", "east", "aliases",
               "south_s", "west_s", "north_s", "east_s", "superseded"]
AREA_COLUMNS = ("south", "west", "north", "east")
SOUTH_AREA_COLUMNS = ("south_s", "west_s", "north_s", "east_s")

# The EPSG dataset: PROJ's proj.db (an SQLite file), read for the areas of
# use.  Only the generator reads it; the library reads the generated
# columns.
DEFAULT_PROJ_DB = "/usr/share/proj/proj.db"
# UTM zones without an EPSG code: the zone's 6-degree strip from 80 S to
# 84 N (degrees), the extent EPSG gives the WGS 84 UTM systems.
UTM_SOUTH_LIMIT, UTM_NORTH_LIMIT = -80.0, 84.0
UTM_ZONE_WIDTH = 6.0
# Realizations of a datum, newest first, by EPSG datum code: a row on one
# of them is superseded by as many generations as come before its own.
# Listing the zones at a point puts current realizations before the ones
# they replace when the areas are alike.
DATUM_GENERATIONS = [
    # NAD83 (2011), (PA11), (MA11); NSRS2007; HARN, HARN corrected, FBN,
    # CSRS; NAD83 (1986); NAD27
    [{1116, 1117, 1118}, {6759}, {6152, 1212, 1211, 6140}, {6269}, {6267}],
    [{6326}, {6322}, {6760}],               # WGS 84; WGS 72; WGS 66
    [{6258}, {6230}],                       # ETRS89; ED50
    [{1168}, {6283}, {6203}, {6202}],       # GDA2020; GDA94; AGD84; AGD66
]
_UTM_KEY_RE = re.compile(r"utm:[a-z0-9]+:(\d\d)")
# State Plane 1983 by realization: the EPSG system named like a spcs83 zone's
# (metre) system with the realization in place of "NAD83" gets the alias
# PREFIX:NNNN (spcs83harn:0405 is NAD83(HARN) / California zone 5).
REALIZATION_ALIASES = (("NAD83(HARN)", "spcs83harn"), ("NAD83(NSRS2007)", "spcs83-2007"),
                       ("NAD83(2011)", "spcs83-2011"), ("NAD83(CSRS)", "spcs83csrs"))
# EPSG datum codes of the list's datum names (the other datums take theirs
# from the EPSG code of the row).
DATUM_CODES = {"nad27": ("6267", "North American Datum 1927"),
               "nad83": ("6269", "North American Datum 1983"),
               "wgs84": ("6326", "World Geodetic System 1984")}
DEFAULT_EPSG = os.path.join(HERE, "epsg_crs.csv")
DATUM_RE = re.compile(r"[a-z][a-z0-9]*")
NO_DATUM = "none"  # a zone defined by its ellipsoid only

ANGLE_RE = re.compile(
    r"^([+-]?)(\d+(?:\.\d*)?)(?:d(?:(\d+(?:\.\d*)?)(?:'(?:(\d+(?:\.\d*)?)\"?)?)?)?)?$")


class DefinitionError(Exception):
    """A definition entry that cannot be turned into a record."""


class Ellipsoid:
    def __init__(self, ident, name, a, e2_exact, published):
        self.ident = ident
        self.name = name
        self.a = float(a)                 # semi-major axis, metres
        self.e2 = float(e2_exact)         # first eccentricity squared
        self.e = math.sqrt(self.e2)       # first eccentricity
        self.published = published        # PROJ-style axis parameters


def parse_angle(text, where):
    """Degrees as an exact fraction, from decimal or D[dM['S["]]] text."""
    m = ANGLE_RE.match(text)
    if not m:
        raise DefinitionError(f"{where}: malformed angle '{text}'")
    sign, d, mi, s = m.groups()
    value = Fraction(d) + Fraction(mi or 0) / 60 + Fraction(s or 0) / 3600
    return -value if sign == "-" else value


def parse_number(text, where):
    try:
        return Fraction(text)
    except (ValueError, ZeroDivisionError):
        raise DefinitionError(f"{where}: malformed number '{text}'") from None


def fmt(value):
    """A double with full round-trip precision."""
    return repr(float(value))


def meridian_distance(a, e2, e, phi):
    """Meridian distance (m) at phi (rad), summed as the library sums it."""
    e4 = e * e * e * e
    e6 = e * e * e * e * e * e
    phi_factor = 1.0 - M1E2 * e2 - M1E4 * e4 - M1E6 * e6
    return a * (phi_factor * phi -
                (M2E2 * e2 + M2E4 * e4 + M2E6 * e6) * math.sin(2.0 * phi) +
                (M4E4 * e4 + M4E6 * e6) * math.sin(4.0 * phi) -
                M6E6 * e6 * math.sin(6.0 * phi))


def lambert_t(e, lat_deg):
    """Snyder (1987) eq. 15-9 as the Lambert routine evaluates it."""
    es = e * math.sin(lat_deg * DEG_TO_RAD_TM)
    return math.tan((45.0 - 0.5 * lat_deg) * DEG_TO_RAD_TM) / ((1.0 - es) / (1.0 + es)) ** (0.5 * e)


def lambert_m(e2, lat_deg):
    """Snyder (1987) eq. 14-15."""
    s = math.sin(lat_deg * DEG_TO_RAD_TM)
    return math.cos(lat_deg * DEG_TO_RAD_TM) / math.sqrt(1.0 - e2 * (s * s))


class Generator:
    def __init__(self, path, aliases, ranges):
        self.path = path
        self.aliases = aliases  # State Plane 1927 zone -> internal code
        self.ranges = ranges    # family id -> [(first, last)]
        self.ellipsoids = {}
        self.records = {}       # file key -> list of 20 floats
        self.rows = []          # catalogue rows, dicts of CSV_COLUMNS
        self.codes = set()      # zone codes of the catalogue
        self.epsg_version = ""  # "# EPSG dataset vX (date)" when EPSG rows are added

    # ------------------------------------------------------------ parsing
    def run(self):
        try:
            with open(self.path, encoding="utf-8") as f:
                lines = f.read().splitlines()
        except OSError as err:
            raise DefinitionError(f"{self.path}: cannot read: {err}") from None
        for number, line in enumerate(lines, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            fields = [x.strip() for x in text.split("|")]
            where = f"{self.path}:{number}: entry '{' | '.join(fields[:3])}'"
            kind = fields[0]
            handler = {"ellipsoid": self.ellipsoid_entry, "utm": self.utm_entry,
                       "mercator": self.mercator_entry, "zone": self.zone_entry,
                       "geog": self.geog_entry, "row": self.row_entry}.get(kind)
            if handler is None:
                raise DefinitionError(f"{where}: unknown entry kind '{kind}'")
            handler(fields, where)
        missing = set(self.aliases) - {int(r["key"][7:]) for r in self.rows
                                        if r["key"].startswith("spcs27:")}
        if missing:
            raise DefinitionError(
                f"{self.path}: State Plane 1927 zones without an entry: "
                + ", ".join(f"{z:04d}" for z in sorted(missing)))
        # An EPSG code names one system: two rows may share one only when
        # they define the same system (the two WGS 84 Mercator codes).
        owner = {}
        for row in self.rows:
            codes = {row[c] for c in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south")} - {""}
            for epsg in codes:
                other = owner.setdefault(epsg, row)
                if other is not row and other["definition"] != row["definition"]:
                    raise DefinitionError(
                        f"{self.path}: EPSG code {epsg} is given to both '{other['key']}' "
                        f"and '{row['key']}'")

    def expect_fields(self, fields, count, where):
        if len(fields) != count:
            raise DefinitionError(f"{where}: expected {count} fields, found {len(fields)}")

    def lookup_ellipsoid(self, ident, where):
        if ident not in self.ellipsoids:
            raise DefinitionError(f"{where}: unknown ellipsoid '{ident}'")
        return self.ellipsoids[ident]

    def parse_code(self, text, where):
        try:
            return int(text)
        except ValueError:
            raise DefinitionError(f"{where}: malformed zone code '{text}'") from None

    def parse_epsg(self, text, where):
        if text == "":
            return ""
        if not text.isdigit():
            raise DefinitionError(f"{where}: malformed EPSG code '{text}'")
        return text

    def parse_datum(self, text, epsg, where):
        """A datum name; 'none' for an empty one, which an EPSG code forbids."""
        if text == "":
            if epsg:
                raise DefinitionError(f"{where}: EPSG code {epsg} needs the datum it is on")
            return NO_DATUM
        if not DATUM_RE.fullmatch(text) or text == NO_DATUM:
            raise DefinitionError(f"{where}: malformed datum name '{text}'")
        return text

    def zone_epsg(self, text, unit, where):
        """'CODE [us-ft=CODE] [ft=CODE]' -> codes by grid unit.

        The first code is the system whose grid unit is the zone's own."""
        codes = {"m": "", "us-ft": "", "ft": ""}
        tokens = text.split()
        if tokens and "=" not in tokens[0]:
            codes[unit] = self.parse_epsg(tokens.pop(0), where)
        for token in tokens:
            name, _, value = token.partition("=")
            if name not in ("us-ft", "ft") or not value:
                raise DefinitionError(f"{where}: malformed EPSG variant '{token}' "
                                      f"(us-ft=CODE or ft=CODE)")
            if name == unit:
                raise DefinitionError(f"{where}: the {name} code of a zone in {unit} is "
                                      f"its first EPSG code")
            if codes[name]:
                raise DefinitionError(f"{where}: EPSG variant '{name}' given twice")
            codes[name] = self.parse_epsg(value, where)
        return codes

    def add_record(self, key, values, where):
        if key in self.records:
            raise DefinitionError(f"{where}: a record with file key {key} exists already")
        record = [0.0] * PARAM_COUNT
        for slot, value in values.items():
            record[slot] = float(value)
        for value in record:
            if not math.isfinite(value):
                raise DefinitionError(f"{where}: parameters give a value that is not finite")
        self.records[key] = record

    def add_row(self, where, code, key, family, name, ellipsoid, datum, unit, definition,
                epsg="", epsg_us_ft="", epsg_ft="", epsg_south=""):
        """One catalogue row; code None for a geographic system."""
        if code is not None and code in self.codes:
            raise DefinitionError(f"{where}: zone code {code} is listed twice")
        if any(r["key"] == key for r in self.rows):
            raise DefinitionError(f"{where}: key '{key}' is listed twice")
        if code is not None:
            self.codes.add(code)
        # The code in the zone's own unit is also its code in that unit.
        if unit == "us-ft":
            epsg_us_ft = epsg_us_ft or epsg
        elif unit == "ft":
            epsg_ft = epsg_ft or epsg
        datum_code, datum_name = DATUM_CODES.get(datum, ("", ""))
        self.rows.append(dict(code="" if code is None else str(code), key=key, family=family,
                              name=name, ellipsoid=ellipsoid, datum=datum, unit=unit,
                              epsg=epsg, epsg_us_ft=epsg_us_ft, epsg_ft=epsg_ft,
                              epsg_south=epsg_south, definition=definition,
                              datum_code=datum_code, datum_name=datum_name,
                              south="", west="", north="", east="", aliases=""))

    def ellipsoid_entry(self, fields, where):
        self.expect_fields(fields, 4, where)
        _, ident, name, params_text = fields
        if not re.fullmatch(r"[a-z0-9]+", ident):
            raise DefinitionError(f"{where}: ellipsoid id must be lower-case letters and digits")
        if ident in self.ellipsoids:
            raise DefinitionError(f"{where}: ellipsoid '{ident}' is defined twice")
        values = {}
        for token in params_text.split():
            if "=" not in token:
                raise DefinitionError(f"{where}: malformed parameter '{token}'")
            k, v = token.split("=", 1)
            if k not in ("a", "b", "rf"):
                raise DefinitionError(f"{where}: unknown ellipsoid parameter '{k}'")
            if v.endswith("usft"):
                values[k] = parse_number(v[:-4], where) * US_FOOT_EXACT
            else:
                values[k] = parse_number(v, where)
        if "a" not in values or (("b" in values) == ("rf" in values)):
            raise DefinitionError(f"{where}: needs a and exactly one of b, rf")
        a = values["a"]
        if "rf" in values:
            f = 1 / values["rf"]
            e2 = 2 * f - f * f
            published = f"+a={fmt(a)} +rf={fmt(values['rf'])}"
        else:
            e2 = 1 - (values["b"] / a) ** 2
            published = f"+a={fmt(a)} +b={fmt(values['b'])}"
        if not (0 < a and 0 <= e2 < 1):
            raise DefinitionError(f"{where}: axes out of range")
        self.ellipsoids[ident] = Ellipsoid(ident, name, a, e2, published)

    def epsg_ranges(self, text, where):
        """Zone number -> (EPSG code, datum) from 'DATUM:BASE+z:FIRST-LAST, ...'."""
        table = {}
        for part in filter(None, (p.strip() for p in text.split(","))):
            m = re.fullmatch(r"([^:]*):(\d+)\+z:(\d+)-(\d+)", part)
            if not m:
                raise DefinitionError(f"{where}: malformed EPSG range '{part}' "
                                      f"(DATUM:BASE+z:FIRST-LAST)")
            base, first, last = (int(g) for g in m.groups()[1:])
            datum = self.parse_datum(m.group(1), str(base + first), where)
            if not 1 <= first <= last <= 60:
                raise DefinitionError(f"{where}: zone range {first}-{last} outside 1-60")
            for z in range(first, last + 1):
                if z in table:
                    raise DefinitionError(f"{where}: zone {z} is in two EPSG ranges")
                table[z] = (str(base + z), datum)
        return table

    def utm_entry(self, fields, where):
        self.expect_fields(fields, 5, where)
        _, block_text, ident, north, south = fields
        block = self.parse_code(block_text, where)
        if not (100 <= block <= 4900 and block % 100 == 0):
            raise DefinitionError(f"{where}: UTM block must be a hundred from 100 to 4900")
        ell = self.lookup_ellipsoid(ident, where)
        north_epsg = self.epsg_ranges(north, where)
        south_epsg = self.epsg_ranges(south, where)
        self.add_record(block, {0: ell.a, 1: ell.e2, 2: ell.e, 3: UTM_K0, 6: UTM_FALSE_EASTING},
                        where)
        for z in range(1, 61):
            north, north_datum = north_epsg.get(z, ("", NO_DATUM))
            south, south_datum = south_epsg.get(z, ("", NO_DATUM))
            if north and south and north_datum != south_datum:
                raise DefinitionError(f"{where}: zone {z} is on {north_datum} in the north "
                                      f"and on {south_datum} in the south")
            datum = north_datum if north else south_datum
            self.add_row(where, block + z, f"utm:{ident}:{z:02d}", "tmerc",
                         f"UTM zone {z}, {ell.name}", ident, datum, "m",
                         f"+proj=utm +zone={z} {ell.published} +units=m",
                         epsg=north, epsg_south=south)
        self.add_row(where, block + 61, f"utm:{ident}:61", "tmerc",
                     f"Transverse Mercator, {ell.name}, k0 0.9996, central meridian "
                     f"from the call", ident, NO_DATUM, "m",
                     f"+proj=tmerc +k_0=0.9996 +x_0=500000 {ell.published} +units=m")

    def mercator_entry(self, fields, where):
        self.expect_fields(fields, 5, where)
        _, code_text, ident, epsg_text, datum_text = fields
        code = self.parse_code(code_text, where)
        ell = self.lookup_ellipsoid(ident, where)
        epsg = self.parse_epsg(epsg_text, where)
        datum = self.parse_datum(datum_text, epsg, where)
        if not (code % 100 == 99 and 99 <= code <= 4999):
            raise DefinitionError(f"{where}: Mercator codes are 99 and the suffix 99 of a block")
        if code == 99:
            self.add_record(99, {0: ell.a, 1: ell.e2, 2: ell.e}, where)
            key = f"merc:{ident}"
        else:
            block = code - 99
            record = self.records.get(block)
            if record is None or record[0] != ell.a or record[1] != ell.e2:
                raise DefinitionError(
                    f"{where}: block {block} must be a UTM block of ellipsoid '{ident}' listed "
                    f"before it (the Mercator code shares its record)")
            key = f"merc:{ident}" if not any(r["key"] == f"merc:{ident}" for r in self.rows) \
                else f"merc:{ident}:{code}"
        self.add_row(where, code, key, "merc", f"Mercator, {ell.name}; latitude of true scale "
                     f"and central meridian from the call", ident, datum, "m",
                     f"+proj=merc +lat_ts=0 +lon_0=0 {ell.published} +units=m", epsg=epsg)

    def geog_entry(self, fields, where):
        self.expect_fields(fields, 6, where)
        _, key, epsg_text, datum_text, ident, name = fields
        if not re.fullmatch(r"[a-z][a-z0-9]*", key):
            raise DefinitionError(f"{where}: a geographic key is lower-case letters and digits")
        epsg = self.parse_epsg(epsg_text, where)
        datum = self.parse_datum(datum_text, epsg, where)
        ell = self.lookup_ellipsoid(ident, where)
        if not name:
            raise DefinitionError(f"{where}: the name is empty")
        self.add_row(where, None, key, "geog", name, ident, datum, "deg",
                     f"+proj=longlat {ell.published}", epsg=epsg)

    def row_entry(self, fields, where):
        """A zone of the catalogue only: no zone code and no parameter
        record (con_dos.asc does not change), opened by its key with the
        exact method from its definition, like an EPSG row."""
        self.expect_fields(fields, 4, where)
        _, key, name, params_text = fields
        if not re.fullmatch(r"[a-z][a-z0-9-]*:[0-9a-z]+", key) or key.startswith("epsg:"):
            raise DefinitionError(f"{where}: a catalogue-only key is PREFIX:NAME, not epsg:N")
        if not name:
            raise DefinitionError(f"{where}: the name is empty")
        params = {}
        for token in params_text.split():
            k, equals, v = token.partition("=")
            if not equals or not v:
                raise DefinitionError(f"{where}: malformed parameter '{token}'")
            if k in params:
                raise DefinitionError(f"{where}: parameter '{k}' given twice")
            params[k] = v
        family = params.pop("proj", None)
        if family not in FAMILY_IDS.values() or family == "geog":
            raise DefinitionError(f"{where}: missing or unknown proj '{family}'")
        if family in REQUIRED or family == "merc":
            # the library reads a codeless row of these as a damaged one
            raise DefinitionError(f"{where}: a {family} zone has legacy routines: a zone entry "
                                  f"with a zone code")
        if "ellps" not in params:
            raise DefinitionError(f"{where}: missing parameter 'ellps'")
        ell = self.lookup_ellipsoid(params.pop("ellps"), where)
        datum = self.parse_datum(params.pop("datum", ""), "", where)
        units = params.pop("units", "m")
        if units not in UNITS:
            raise DefinitionError(f"{where}: units must be one of {', '.join(UNITS)}")
        if "lon_0" not in params:
            raise DefinitionError(f"{where}: missing parameter 'lon_0'")
        definition = [f"+proj={family}"]
        for k, v in params.items():
            if k in ANGLE_TOKENS:
                angle = parse_angle(v, f"{where}: {k}")
                if abs(angle) > (180 if k.startswith("lon") else 90):
                    raise DefinitionError(f"{where}: {k} out of range")
                definition.append(f"+{k}={v}")
            elif k in ("x_0", "y_0"):
                # metres of the exact foot, as the zones' definitions
                definition.append(f"+{k}={fmt(parse_number(v, f'{where}: {k}') * UNITS[units][1])}")
            elif k == "k_0":
                if not parse_number(v, f"{where}: k_0") > 0:
                    raise DefinitionError(f"{where}: k_0 must be positive")
                definition.append(f"+{k}={v}")
            else:
                raise DefinitionError(f"{where}: unknown parameter '{k}'")
        definition.append(ell.published)
        definition.append(f"+units={units}")
        self.add_row(where, None, key, family, name, ell.ident, datum, units,
                     " ".join(definition))

    def zone_entry(self, fields, where):
        self.expect_fields(fields, 6, where)
        _, code_text, key, epsg_text, name, params_text = fields
        code = self.parse_code(code_text, where)
        if not name:
            raise DefinitionError(f"{where}: the name is empty")
        params = {}
        for token in params_text.split():
            if "=" not in token:
                raise DefinitionError(f"{where}: malformed parameter '{token}'")
            k, v = token.split("=", 1)
            if k in params:
                raise DefinitionError(f"{where}: parameter '{k}' given twice")
            params[k] = v
        family = params.pop("proj", None)
        if family not in REQUIRED:
            raise DefinitionError(f"{where}: missing or unknown proj '{family}'")
        if "ellps" not in params:
            raise DefinitionError(f"{where}: missing parameter 'ellps'")
        ell = self.lookup_ellipsoid(params.pop("ellps"), where)
        missing = REQUIRED[family] - set(params)
        if missing:
            raise DefinitionError(f"{where}: missing parameter(s) {', '.join(sorted(missing))}")
        unknown = set(params) - REQUIRED[family] - OPTIONAL[family]
        if unknown:
            raise DefinitionError(f"{where}: unknown parameter(s) {', '.join(sorted(unknown))}")
        units = params.get("units", "m")
        if units not in UNITS:
            raise DefinitionError(f"{where}: units must be one of {', '.join(UNITS)}")
        codes = self.zone_epsg(epsg_text, units, where)
        datum = self.parse_datum(params.get("datum", ""), codes[units], where)
        if any(codes.values()) and not codes[units]:
            raise DefinitionError(f"{where}: EPSG variants without the code in {units}")

        # Host code and internal code (the record key).
        internal = code
        if key.startswith("spcs27:"):
            zone = int(key[7:]) if key[7:].isdigit() else -1
            if self.aliases.get(zone) != code:
                raise DefinitionError(
                    f"{where}: the alias table maps State Plane zone {key[7:]} to "
                    f"{self.aliases.get(zone)}, not {code}")
            host_code = -zone
            name = f"{name} (internal code {internal})"
        else:
            host_code = code
        if UTM_BLOCK_FIRST <= internal <= UTM_BLOCK_LAST:
            raise DefinitionError(f"{where}: codes {UTM_BLOCK_FIRST}-{UTM_BLOCK_LAST} are UTM "
                                  f"blocks and Mercator codes (utm and mercator entries)")
        if not any(lo <= internal <= hi for lo, hi in self.ranges.get(family, [])):
            raise DefinitionError(f"{where}: code {internal} is not in a {family} range")

        angles = {k: parse_angle(params[k], f"{where}: {k}")
                  for k in ("lat_0", "lat_1", "lat_2", "lon_0", "lat_s") if k in params}
        for k, v in angles.items():
            if abs(v) > (180 if k == "lon_0" else 90):
                raise DefinitionError(f"{where}: {k} out of range")
        k0 = parse_number(params.get("k_0", "1"), f"{where}: k_0")
        if not k0 > 0:
            raise DefinitionError(f"{where}: k_0 must be positive")
        # False origin in metres as the library reads it, and in metres of
        # the exact survey foot for the PROJ-style definition.
        to_metres, exact = UNITS[units]
        x0_pub = parse_number(params.get("x_0", "0"), f"{where}: x_0")
        y0_pub = parse_number(params.get("y_0", "0"), f"{where}: y_0")
        x0 = float(x0_pub) * to_metres if units != "m" else float(x0_pub)
        y0 = float(y0_pub) * to_metres if units != "m" else float(y0_pub)
        x0_def = x0_pub * exact
        y0_def = y0_pub * exact

        a, e2, e = ell.a, ell.e2, ell.e
        if family == "tmerc":
            lat0 = float(angles["lat_0"]) * DEG_TO_RAD_TM
            values = {0: a, 1: e2, 2: e, 3: k0, 5: float(angles["lon_0"]) * DEG_TO_RAD_TM,
                      6: x0, 7: y0, 8: meridian_distance(a, e2, e, lat0)}
        elif family == "lcc":
            values = self.lambert(angles, k0, ell, x0, y0, where)
        elif family == "cass":
            lat0 = float(angles["lat_0"]) * DEG_TO_RAD_CB
            values = {0: a, 1: e2, 2: e, 5: float(angles["lon_0"]) * DEG_TO_RAD_CB,
                      6: x0, 7: y0, 8: meridian_distance(a, e2, e, lat0)}
        elif family == "bonne":
            if x0_pub != 0 or y0_pub != 0:
                raise DefinitionError(f"{where}: Bonne grids have no false origin")
            if not 0 < angles["lat_1"] < 90:
                raise DefinitionError(f"{where}: the Bonne standard parallel must lie north "
                                      f"of the equator")
            lat1 = float(angles["lat_1"]) * DEG_TO_RAD_CB
            values = {0: a, 1: e2, 2: e, 4: lat1, 5: float(angles["lon_0"]) * DEG_TO_RAD_CB,
                      8: meridian_distance(a, e2, e, lat1)}
        else:  # eov
            values = {5: float(angles["lat_s"]), 6: float(angles["lat_0"]),
                      8: float(angles["lon_0"]), 9: float(angles["lat_s"]), 11: x0, 12: y0}
        self.add_record(internal, values, where)

        definition = [f"+proj={PROJ_NAMES[family]}"]
        for k in ("lat_0", "lat_1", "lat_2", "lon_0"):
            if k in params:
                definition.append(f"+{k}={params[k]}")
        if "k_0" in params:
            definition.append(f"+k_0={params['k_0']}")
        if family != "bonne":
            definition.append(f"+x_0={fmt(x0_def)} +y_0={fmt(y0_def)}")
        definition.append(ell.published)
        definition.append(f"+units={units}")
        self.add_row(where, host_code, key, family, name, ell.ident, datum, units,
                     " ".join(definition), epsg=codes[units],
                     epsg_us_ft=codes["us-ft"], epsg_ft=codes["ft"])

    def lambert(self, angles, k0, ell, x0, y0, where):
        """Cone constants n, F, rho0, Snyder (1987) eqs. 15-8, 15-10, 15-7a."""
        a, e2, e = ell.a, ell.e2, ell.e
        lat1 = float(angles["lat_1"])
        lat2 = float(angles.get("lat_2", angles["lat_1"]))
        lat0 = float(angles["lat_0"])
        if lat1 == -lat2:
            raise DefinitionError(f"{where}: standard parallels symmetric about the equator")
        m1 = lambert_m(e2, lat1)
        t1 = lambert_t(e, lat1)
        if lat1 == lat2:
            n = math.sin(lat1 * DEG_TO_RAD_TM)
        else:
            m2 = lambert_m(e2, lat2)
            t2 = lambert_t(e, lat2)
            n = (math.log(m1) - math.log(m2)) / (math.log(t1) - math.log(t2))
        F = m1 / (n * t1 ** n) * float(k0)
        t0 = lambert_t(e, lat0)
        rho0 = t0 ** n * F * a
        # Central meridian in arc-seconds, from the exact angle.
        lon0_arcsec = float(angles["lon_0"] * 3600)
        return {0: a, 1: e2, 2: e, 6: lon0_arcsec, 7: x0, 8: y0, 9: n, 10: F, 11: rho0}

    # ------------------------------------------------------------ EPSG rows
    def add_epsg(self, path):
        """Adds the EPSG projected systems of the extract `path` (epsg.py).

        A system whose code a row of the list carries already, and whose
        definition agrees with that row's (same projection, origin, scale,
        ellipsoid and unit, within DEFINITION_TOLERANCE), stays that row:
        epsg:N opens it as before, with either method.  Every other system
        becomes a row of its own, key epsg:N, no zone code, opened with the
        exact method only; epsg:N then names that row (EPSG's definition,
        e.g. epsg:32030 with Rhode Island's rounded scale factor, while
        spcs27:3800 keeps the 1927 definition).  The list's rows take the
        EPSG datum code and name of the system they agree with."""
        import epsg as epsg_module
        try:
            self.epsg_version, systems = epsg_module.read_extract(path)
        except OSError as err:
            raise DefinitionError(f"{path}: cannot read: {err}") from None
        carriers = {}
        for row in self.rows:
            for column, hemisphere_south in (("epsg", False), ("epsg_us_ft", False),
                                             ("epsg_ft", False), ("epsg_south", True)):
                if row[column]:
                    carriers.setdefault(row[column], (row, column, hemisphere_south))
        self.epsg_differing = []
        for system in systems:
            code = system["epsg"]
            carrier = carriers.get(code)
            if carrier is not None:
                row, column, south = carrier
                if definitions_agree(row, column, south, system):
                    if row["datum_code"] in ("", DATUM_CODES.get(row["datum"], ("",))[0]):
                        row["datum_code"] = system["datum_code"]
                        row["datum_name"] = system["datum_name"]
                    continue
                self.epsg_differing.append(code)
            self.rows.append(dict(code="", key="epsg:" + code, family=system["family"],
                                  name=system["name"], ellipsoid=system["ellipsoid"],
                                  datum=system["datum"], unit=system["unit"], epsg=code,
                                  epsg_us_ft="", epsg_ft="", epsg_south="",
                                  definition=system["definition"],
                                  datum_code=system["datum_code"],
                                  datum_name=system["datum_name"], south=system["south"],
                                  west=system["west"], north=system["north"],
                                  east=system["east"], aliases=""))
        self.add_realization_aliases(systems)

    def add_realization_aliases(self, systems):
        """spcs83harn:NNNN and the like on the EPSG rows of State Plane 1983
        zones of other NAD 83 realizations (REALIZATION_ALIASES)."""
        names = {s["epsg"]: s["name"] for s in systems}
        by_name = {r["name"]: r for r in self.rows if r["key"].startswith("epsg:")}
        for row in self.rows:
            if not row["key"].startswith("spcs83:") or row["unit"] != "m" or not row["epsg"]:
                continue
            name = names.get(row["epsg"], "")
            if not name.startswith("NAD83 / "):
                continue
            number = row["key"].split(":", 1)[1]
            for realization, prefix in REALIZATION_ALIASES:
                target = by_name.get(realization + name[len("NAD83"):])
                if target is not None:
                    alias = f"{prefix}:{number}"
                    target["aliases"] = " ".join(filter(None, [target["aliases"], alias]))

    # ------------------------------------------------------------ areas
    def add_areas(self, areas):
        """The area of use of every row (see EpsgAreas)."""
        for row in self.rows:
            boxes = areas.row_boxes(row)
            for columns, box in zip((AREA_COLUMNS, SOUTH_AREA_COLUMNS), boxes):
                for column, value in zip(columns, box or ("", "", "", "")):
                    row[column] = value if value == "" else fmt(value)
            row["superseded"] = str(areas.superseded(row))
        self.add_deprecated_datums(areas)

    def add_deprecated_datums(self, areas):
        """The datum of a row whose EPSG code is deprecated (the extract
        holds only current codes, so add_epsg left it empty): taken from
        the EPSG dataset where other rows of the same catalogue datum carry
        that very datum, so that the row's datum is one meaning, not a
        second guess."""
        known = {}
        for row in self.rows:
            if row["datum_code"]:
                known.setdefault(row["datum"], set()).add((row["datum_code"], row["datum_name"]))
        for row in self.rows:
            if row["datum_code"] or row["datum"] == NO_DATUM:
                continue
            code = next((row[c] for c in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south")
                         if row[c]), None)
            datum = areas.deprecated_datum(code) if code else None
            if datum is not None and datum in known.get(row["datum"], ()):
                row["datum_code"], row["datum_name"] = datum

    # ------------------------------------------------------------ output
    def parameter_file(self):
        out = io.StringIO()
        for key in sorted(self.records):
            record = self.records[key]
            out.write(f"{key}\n")
            out.write("  " + " ".join(fmt(v) for v in record[:10]) + "\n")
            out.write("  " + " ".join(fmt(v) for v in record[10:]) + "\n")
        return out.getvalue()

    def catalogue(self):
        def order(row):
            # Zone codes ascending, then State Plane 1927 rows by zone
            # number, then the geographic systems in list order, then the
            # EPSG rows by code.
            if row["key"].startswith("epsg:"):
                return (3, int(row["epsg"]))
            if row["code"] == "":
                return (2, 0)
            code = int(row["code"])
            return (int(code < 0), abs(code))
        out = io.StringIO()
        writer = csv.DictWriter(out, fieldnames=CSV_COLUMNS, lineterminator="\n")
        writer.writeheader()
        if self.epsg_version:
            out.write(self.epsg_version + "\n")
        for row in sorted(self.rows, key=order):
            writer.writerow(row)
        return out.getvalue() + closing_line(out.getvalue(), len(self.rows))

    def axes_table(self, areas):
        """axes.csv: the catalogue's EPSG projected codes whose axes are not
        easting, northing, with their EPSG axis letters."""
        found = {}
        for row in self.rows:
            for column in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south"):
                if row[column] and row["family"] != "geog":
                    letters = areas.axes(row[column], row.get("definition", ""))
                    if letters is not None and letters != "en":
                        found[int(row[column])] = letters
        out = io.StringIO()
        out.write("epsg,axes\n")
        if self.epsg_version:
            out.write(self.epsg_version + "\n")
        for code in sorted(found):
            out.write(f"{code},{found[code]}\n")
        return out.getvalue() + table_file.closing_line("axes.csv", out.getvalue(), len(found))


# How close a list row's definition and an EPSG system's must be to be
# the same system: degrees (1e-9 degrees is 0.1 mm on the ground), scale
# (1e-9 is 1 mm over 1000 km), metres, inverse flattening.
DEFINITION_TOLERANCE = {"angle": 1e-9, "scale": 1e-9, "length": 1e-3, "rf": 1e-7}
ANGLE_TOKENS = ("lat_0", "lon_0", "lat_1", "lat_2", "lat_ts", "pm")
LENGTH_TOKENS = ("x_0", "y_0", "a")


def definition_values(text):
    """Definition tokens as numbers: angles in degrees, UTM expanded."""
    tokens = {}
    for token in text.split():
        name, _, value = token.lstrip("+").partition("=")
        tokens[name] = value
    values = {"proj": tokens.get("proj"), "units": tokens.get("units", "m"),
              "to_meter": tokens.get("to_meter"), "axis": tokens.get("axis", "enu")}
    if values["proj"] == "utm":
        zone = int(tokens["zone"])
        values.update(proj="tmerc", lat_0=0.0, lon_0=6.0 * zone - 183.0, k_0=UTM_K0,
                      x_0=UTM_FALSE_EASTING, y_0=0.0)
    for name in ANGLE_TOKENS:
        if name in tokens:
            values[name] = float(parse_angle(tokens[name], name))
    for name in LENGTH_TOKENS + ("k_0", "rf", "b"):
        if name in tokens:
            values[name] = float(tokens[name])
    if "b" in values and "rf" not in values:
        values["rf"] = values["a"] / (values["a"] - values["b"]) if values["a"] != values["b"] else 0.0
    if "lon_0" in values:
        values["lon_0"] += values.get("pm", 0.0)  # from Greenwich
    values["pm"] = 0.0
    if values["proj"] == "merc" and values.get("lat_ts") == 0.0 and "k_0" not in values:
        # Variant B on the equator is variant A with scale 1 (EPSG:3395).
        del values["lat_ts"]
        values["k_0"] = 1.0
    if values["proj"] == "lcc":
        values.setdefault("lat_2", values.get("lat_1"))
        if values["lat_2"] is not None and values["lat_1"] > values["lat_2"]:
            values["lat_1"], values["lat_2"] = values["lat_2"], values["lat_1"]
        values.setdefault("k_0", 1.0)
        if values.get("lat_1") == values.get("lat_2"):
            values.setdefault("lat_0", values.get("lat_1"))
    values.setdefault("lat_0", 0.0)
    values.setdefault("x_0", 0.0)
    values.setdefault("y_0", 0.0)
    # The order of the axes is no part of the projection (grid values are
    # easting before northing here); their directions are.
    values["axis"] = "".join(sorted(c for c in values["axis"] if c in "ws"))
    return values


def definitions_agree(row, column, south, system):
    """True when the list row, read in the unit or hemisphere of its EPSG
    column, defines the system of the EPSG extract."""
    if row["family"] != system["family"]:
        return False
    mine = definition_values(row["definition"])
    theirs = definition_values(system["definition"])
    unit = {"epsg": row["unit"], "epsg_us_ft": "us-ft", "epsg_ft": "ft",
            "epsg_south": row["unit"]}[column]
    if south:
        mine["y_0"] = 10000000.0
    if theirs["to_meter"] is not None or theirs["units"] != unit or theirs["axis"] != "":
        return False
    if mine["proj"] != theirs["proj"]:
        return False
    tolerance = DEFINITION_TOLERANCE
    for name in set(mine) | set(theirs):
        if name in ("proj", "units", "to_meter", "axis", "zone", "b"):
            continue
        a, b = mine.get(name), theirs.get(name)
        if a is None or b is None:
            if a != b:
                return False
            continue
        limit = (tolerance["angle"] if name in ANGLE_TOKENS else
                 tolerance["length"] if name in LENGTH_TOKENS else
                 tolerance["rf"] if name == "rf" else tolerance["scale"])
        if abs(a - b) > limit:
            return False
    return True


def find_proj_db(path):
    """The proj.db to read: the one given, else $PROJ_DATA's (or
    $PROJ_LIB's), else Debian's."""
    if path is None:
        for variable in ("PROJ_DATA", "PROJ_LIB"):
            folder = os.environ.get(variable, "").split(os.pathsep)[0]
            if folder and os.path.isfile(os.path.join(folder, "proj.db")):
                path = os.path.join(folder, "proj.db")
                break
        else:
            path = DEFAULT_PROJ_DB
    if not os.path.isfile(path):
        raise DefinitionError(f"{path}: the EPSG dataset (PROJ's proj.db, Debian package "
                              f"proj-data) is needed for the areas of use; give --proj-db")
    return path


class EpsgAreas:
    """Areas of use from the EPSG dataset: south, west, north, east in
    degrees, west greater than east for an area across 180 degrees.

    A row with EPSG codes takes the extent of its first code (epsg, else
    its US survey foot or foot code): the extent of the system's first
    usage, as PROJ reports a system's area of use; a geographic row its
    geodetic system's (the world for WGS 84, the datum's extent for NAD 27
    and NAD 83).  A UTM row holds both hemispheres: columns south, west,
    north, east give its northern system's extent, columns south_s,
    west_s, north_s, east_s its southern system's; a hemisphere without an
    EPSG code gets the zone's 6-degree strip from the equator to 84 N or
    80 S.  Other rows without a code are left empty (unknown): the
    zones whose central meridian (or Mercator parameters) come from the
    call, and grids EPSG does not define."""

    def __init__(self, path):
        import sqlite3
        try:
            self.db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
            self.db.execute("SELECT 1 FROM usage LIMIT 1")
        except sqlite3.Error as err:
            raise DefinitionError(f"{path}: cannot read the EPSG dataset: {err}") from None
        self.path = path

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.db.close()

    def box(self, code, table):
        found = self.db.execute(
            "SELECT e.south_lat, e.west_lon, e.north_lat, e.east_lon FROM usage u "
            "JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE u.object_table_name = ? AND u.object_auth_name = 'EPSG' "
            "AND u.object_code = ? ORDER BY u.rowid LIMIT 1", (table, code)).fetchone()
        if found is None or any(v is None for v in found):
            raise DefinitionError(f"{self.path}: EPSG:{code} has no area of use")
        return tuple(float(v) for v in found)

    def axes(self, code, definition=""):
        """The axis directions of the EPSG projected system `code` in
        EPSG's order, a letter each ("en", "ne", "ws", "sw"); None for a
        code that is no projected system of the dataset.  Axes named by
        meridians (polar grids) are read with the +lat_0 and +lon_0 of the
        row's definition."""
        rows = self.db.execute(
            "SELECT a.orientation FROM projected_crs p JOIN axis a "
            "ON a.coordinate_system_auth_name = p.coordinate_system_auth_name "
            "AND a.coordinate_system_code = p.coordinate_system_code "
            "WHERE p.auth_name = 'EPSG' AND p.code = ? ORDER BY a.coordinate_system_order",
            (str(code),)).fetchall()
        if not rows:
            return None
        if len(rows) == 3 and rows[2][0].lower() == "up":
            rows = rows[:2]  # a 3D system's ellipsoidal height passes through
        letters = "".join({"east": "e", "west": "w", "north": "n", "south": "s"}.get(
            o.lower(), "") or polar_axis_letter(o.lower(), self.origin_longitude(code))
            for (o,) in rows)
        if len(letters) != 2 or "?" in letters:
            raise DefinitionError(f"{self.path}: EPSG:{code} has axes "
                                  f"{', '.join(o for (o,) in rows)}")
        return letters

    def origin_longitude(self, code):
        """{EPSG parameter code: (value, unit code)} of the origin's
        longitude (8802 or 8833) of the EPSG projected system `code`, for
        the axes of its polar systems ("South along 90°E")."""
        columns = ", ".join(f"c.param{i}_code, c.param{i}_value, c.param{i}_uom_code"
                            for i in range(1, 8))
        row = self.db.execute(
            f"SELECT {columns} FROM projected_crs p JOIN conversion_table c "
            "ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
            "WHERE p.auth_name = 'EPSG' AND p.code = ?", (str(code),)).fetchone()
        params = {}
        for i in range(0, len(row or ()), 3):
            if row[i] is not None and int(row[i]) in ORIGIN_LONGITUDES:
                params[int(row[i])] = (row[i + 1], int(row[i + 2]))
        return params

    def superseded(self, row):
        """How many generations of its datum replace the row's (0 for a
        current one, a datum outside DATUM_GENERATIONS or a row without an
        EPSG code)."""
        code = next((row[c] for c in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south") if row[c]),
                    None)
        if code is None:
            return 0
        if row["family"] == "geog":
            found = self.db.execute(
                "SELECT datum_code FROM geodetic_crs WHERE auth_name = 'EPSG' AND code = ?",
                (code,)).fetchone()
        else:
            found = self.db.execute(
                "SELECT g.datum_code FROM projected_crs p JOIN geodetic_crs g "
                "ON g.auth_name = p.geodetic_crs_auth_name AND g.code = p.geodetic_crs_code "
                "WHERE p.auth_name = 'EPSG' AND p.code = ?", (code,)).fetchone()
        if found is None:
            raise DefinitionError(f"{self.path}: EPSG:{code} has no datum")
        datum = int(found[0])
        for generations in DATUM_GENERATIONS:
            for age, codes in enumerate(generations):
                if datum in codes:
                    return age
        return 0

    def deprecated_datum(self, code):
        """(datum code, datum name) of a deprecated EPSG projected CRS;
        None for a current one or an unknown code."""
        found = self.db.execute(
            "SELECT d.code, d.name FROM projected_crs p JOIN geodetic_crs g "
            "ON g.auth_name = p.geodetic_crs_auth_name AND g.code = p.geodetic_crs_code "
            "JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code "
            "WHERE p.auth_name = 'EPSG' AND p.code = ? AND p.deprecated = 1", (code,)).fetchone()
        return None if found is None else (str(found[0]), found[1])

    def row_boxes(self, row):
        """(box, southern UTM box) of a row; None where unknown."""
        utm = _UTM_KEY_RE.fullmatch(row["key"])
        if utm and 1 <= int(utm.group(1)) <= 60:
            return self.utm_boxes(row, int(utm.group(1)))
        return self.row_box(row), None

    def row_box(self, row):
        table = "geodetic_crs" if row["family"] == "geog" else "projected_crs"
        for column in ("epsg", "epsg_us_ft", "epsg_ft", "epsg_south"):
            if row[column]:
                return self.box(row[column], table)
        return None

    def utm_boxes(self, row, zone):
        """(northern box, southern box) of a UTM row: each hemisphere's
        EPSG extent, else the zone's strip on that hemisphere."""
        west = -180.0 + UTM_ZONE_WIDTH * (zone - 1)
        north = (self.box(row["epsg"], "projected_crs") if row["epsg"]
                 else (0.0, west, UTM_NORTH_LIMIT, west + UTM_ZONE_WIDTH))
        south = (self.box(row["epsg_south"], "projected_crs") if row["epsg_south"]
                 else (UTM_SOUTH_LIMIT, west, 0.0, west + UTM_ZONE_WIDTH))
        return north, south


def closing_line(text, rows):
    """The catalogue's last line: its row count and the CRC-32 (the zlib
    polynomial) of every byte before it, so that a loader can tell a file
    cut short or changed from the generated one."""
    return table_file.closing_line("zones.csv", text, rows)


def write_all(out_dir, contents):
    """Writes every file to a temporary name, then renames them all."""
    temps = []
    try:
        for name, text in contents.items():
            fd, temp = tempfile.mkstemp(prefix=f".{name}.", dir=out_dir)
            temps.append((temp, os.path.join(out_dir, name)))
            with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
        for temp, final in temps:
            os.chmod(temp, 0o644)
            os.replace(temp, final)
    finally:
        for temp, _ in temps:
            if os.path.exists(temp):
                os.remove(temp)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--definitions", default=DEFAULT_DEFINITIONS)
    parser.add_argument("--out", default=DEFAULT_OUT)
    parser.add_argument("--tables", default=DEFAULT_TABLES,
                        help="folder of alias_table.inc and family_ranges.inc")
    parser.add_argument("--proj-db", default=None,
                        help="the EPSG dataset, PROJ's proj.db (default: $PROJ_DATA/proj.db, "
                             f"else {DEFAULT_PROJ_DB})")
    parser.add_argument("--epsg", default=None,
                        help="EPSG extract (epsg.py) to add; default: tools/zonegen/epsg_crs.csv "
                             "with the default list, none with another list")
    parser.add_argument("--check", action="store_true",
                        help="compare with the files in --out instead of writing")
    args = parser.parse_args(argv)

    try:
        aliases = read_alias_table(os.path.join(args.tables, "alias_table.inc"))
        ranges = read_family_ranges(os.path.join(args.tables, "family_ranges.inc"))
        generator = Generator(args.definitions, aliases, ranges)
        generator.run()
        epsg_path = args.epsg
        if epsg_path is None and os.path.abspath(args.definitions) == DEFAULT_DEFINITIONS:
            epsg_path = DEFAULT_EPSG
        if epsg_path:
            generator.add_epsg(epsg_path)
        with EpsgAreas(find_proj_db(args.proj_db)) as areas:
            generator.add_areas(areas)
            axes = generator.axes_table(areas)
    except DefinitionError as err:
        print(f"zonegen: {err}; nothing written", file=sys.stderr)
        return 2
    contents = {"con_dos.asc": generator.parameter_file(), "zones.csv": generator.catalogue(),
                "axes.csv": axes}

    if args.check:
        stale = table_file.stale_files(args.out, contents)
        if stale:
            print(f"zonegen: {', '.join(stale)} in {args.out} differ from "
                  f"{args.definitions}; run tools/zonegen/zonegen.py", file=sys.stderr)
            return 1
        print(f"zonegen: {len(generator.records)} records, {len(generator.rows)} catalogue rows "
              f"up to date")
        return 0

    try:
        write_all(args.out, contents)
    except OSError as err:
        print(f"zonegen: cannot write to {args.out}: {err}; nothing written", file=sys.stderr)
        return 2
    print(f"zonegen: wrote {len(generator.records)} records and {len(generator.rows)} "
          f"catalogue rows to {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
