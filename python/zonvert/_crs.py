"""Coordinate reference systems and transformers with pyproj's conventions.

zonvert.CRS names a system as pyproj.CRS does (an int EPSG code, "EPSG:n",
an OGC URN, "OGC:CRS84", a pyproj CRS), and Transformer.from_crs returns a
CRSTransformer, whose transform takes and gives each side's coordinates in
that system's own axis order (EPSG's: latitude first for EPSG:4326,
northing first for EPSG:3006, westing then southing for EPSG:2053), or
longitude/easting first with always_xy=True, as pyproj's does (which
leaves the few southing, westing grids, EPSG:8044, in their order).

The engine converts geographic coordinates as (latitude, longitude) and
grid coordinates as (easting, northing), or (westing, southing) on a
south-orientated grid, whatever EPSG's order; this module swaps each side
where the system's order differs.  What a CRS is (its axes in EPSG's order,
datum, ellipsoid, prime meridian, base geographic system, area of use) is
read from the engine's PROJJSON of the system (zv_crs_text), one place for
every way a system is named; the engine takes EPSG's axis order of the
projected systems from the data file axes.csv.
"""

import collections as _collections
import itertools as _itertools
import math as _math
import operator as _operator
import re as _re
import threading as _threading

from . import _zv
from . import (BAD_INPUT, OK, Transformer, Zone, ZonvertError, _conversion_error, _context,
               _numpy)

# The epoch a transformer whose points bring their own times (tt) opens
# with: every point is set to its own, so this one is never applied.
_PLACEHOLDER_EPOCH = 2000.0

__all__ = ["CRS", "CRSTransformer", "PipelineTransformer", "Axis", "CRSAreaOfUse", "Ellipsoid",
           "PrimeMeridian", "Datum"]


class CRSAreaOfUse(_collections.namedtuple("CRSAreaOfUse", "west south east north name")):
    """Where a system or a transformation applies, in degrees, as pyproj
    gives it: west, south, east, north (west > east across 180 degrees) and
    a name (None where zonvert's data have none)."""

    __slots__ = ()

    @property
    def bounds(self):
        """(west, south, east, north)."""
        return (self.west, self.south, self.east, self.north)


Axis = _collections.namedtuple("Axis", "name abbrev direction unit_name")
Axis.__doc__ = """An axis of a CRS, as pyproj's axis_info gives it: name
("Easting", "Geodetic latitude"), abbreviation, direction ("east",
"north", "west", "south") and the name of its unit ("metre", "degree",
"US survey foot", ...)."""

# Directions of the engine's axis letters (zv_crs_info.axes).
_DIRECTIONS = {"e": "east", "n": "north", "w": "west", "s": "south"}

# "OGC:CRS84" and its URNs: WGS 84 with longitude first.
_CRS84 = _re.compile(r"(?:OGC:CRS84|URN:OGC:DEF:CRS:OGC:(?:[0-9.]*):CRS84)\Z")
# "EPSG:n", "EPSG::n", "urn:ogc:def:crs:EPSG::n", "urn:ogc:def:crs:EPSG:9.8:n".
_EPSG = _re.compile(r"(?:URN:OGC:DEF:CRS:)?EPSG:(?:[0-9.]*:)?\s*([0-9]+)\Z")
_WKT = _re.compile(r"[A-Z_0-9]+\s*\[")
# "EPSG:2229+5703": a compound system of a horizontal and a vertical code.
_COMPOUND = _re.compile(r"EPSG:\s*([0-9]+)\s*\+\s*(?:EPSG:)?\s*([0-9]+)\Z")

# Options the engine opens a CRS's system with: the zone's own unit (an
# EPSG foot code in feet) and the exact method, as Zone opens it.
_ENGINE_OPTIONS = {"grid_unit": _zv.ZONE_UNIT, "method": _zv.METHOD_EXACT}
# Versions of to_wkt: the engine writes WKT2:2019 (its simplified form is
# the same text).
_WKT_VERSIONS = ("WKT2_2019", "WKT2_2019_SIMPLIFIED")
# Radians per degree as EPSG rounds it: the unit of a PROJJSON "degree".
_RADIANS_PER_DEGREE = 0.0174532925199433


class _JsonPart:
    """A part of a CRS (ellipsoid, prime meridian, datum) held as its
    PROJJSON: equal to a part of the same kind with the same JSON, hashed
    by it, named by its "name"."""

    __slots__ = ("_json",)
    _default_name = "unknown"

    def __init__(self, json_dict):
        self._json = json_dict

    name = property(lambda self: self._json.get("name", self._default_name))

    def to_json_dict(self):
        return dict(self._json)

    def __eq__(self, other):
        return type(other) is type(self) and self._json == other._json

    def __hash__(self):
        return hash(_json_module().dumps(self._json, sort_keys=True))

    def __repr__(self):
        return f"<zonvert.{type(self).__name__} {self.name}>"


class Ellipsoid(_JsonPart):
    """The ellipsoid of a CRS, with the values pyproj's Ellipsoid gives:
    name, semi_major_metre, semi_minor_metre, inverse_flattening (0.0 for a
    sphere), is_semi_minor_computed (True: b from a and 1/f), and its EPSG
    code (to_authority())."""

    __slots__ = ()

    @property
    def semi_major_metre(self):
        return float(self._json.get("semi_major_axis", self._json.get("radius", 0.0)))

    @property
    def inverse_flattening(self):
        """1/f: as written, else a / (a - b); 0.0 for a sphere."""
        if "inverse_flattening" in self._json:
            return float(self._json["inverse_flattening"])
        a = self.semi_major_metre
        b = float(self._json.get("semi_minor_axis", a))
        return 0.0 if a == b else a / (a - b)

    @property
    def semi_minor_metre(self):
        if "semi_minor_axis" in self._json:
            return float(self._json["semi_minor_axis"])
        rf = self.inverse_flattening
        a = self.semi_major_metre
        return a if rf == 0.0 else a - a / rf

    is_semi_minor_computed = property(lambda self: "semi_minor_axis" not in self._json)

    def to_authority(self, auth_name=None, min_confidence=70):
        return _authority_of(self._json, auth_name)


class PrimeMeridian(_JsonPart):
    """The prime meridian of a CRS, as pyproj's PrimeMeridian gives it: name,
    longitude east of Greenwich and unit_name ("degree")."""

    __slots__ = ()
    _default_name = "Greenwich"

    @property
    def longitude(self):
        value = self._json.get("longitude", 0.0)
        return float(value["value"] if isinstance(value, dict) else value)

    @property
    def unit_name(self):
        value = self._json.get("longitude", 0.0)
        return _unit_name(value["unit"]) if isinstance(value, dict) else "degree"



class Datum(_JsonPart):
    """The datum (or datum ensemble) of a CRS, as pyproj's Datum gives it:
    name, type_name ("Geodetic Reference Frame", "Datum Ensemble"),
    ellipsoid, prime_meridian, to_authority(), to_json_dict()."""

    __slots__ = ("_prime_meridian",)

    def __init__(self, json_dict, prime_meridian):
        super().__init__(json_dict)
        self._prime_meridian = prime_meridian

    @property
    def type_name(self):
        return "Datum Ensemble" if "members" in self._json else "Geodetic Reference Frame"

    @property
    def ellipsoid(self):
        return Ellipsoid(self._json["ellipsoid"]) if "ellipsoid" in self._json else None

    @property
    def prime_meridian(self):
        return PrimeMeridian(self._prime_meridian)

    def to_authority(self, auth_name=None, min_confidence=70):
        return _authority_of(self._json, auth_name)

    def to_json(self, pretty=False, indentation=2):
        return _json_module().dumps(self._json, indent=indentation if pretty else None,
                           separators=None if pretty else (",", ":"))



def _json_module():
    """The json module, imported at the first text asked for (plain
    conversions import nothing they do not need)."""
    import json
    return json


def _authority_of(json_dict, auth_name=None):
    """(authority, code) texts of a PROJJSON object's id, or None."""
    ident = json_dict.get("id")
    if not ident or (auth_name is not None and auth_name.upper() != ident["authority"].upper()):
        return None
    return (ident["authority"], str(ident["code"]))


def _unit_name(unit):
    """The name of a PROJJSON unit ("metre", or an object with a name)."""
    return unit if isinstance(unit, str) else unit.get("name", "unknown")


def _radians_per_unit(unit):
    """Radians per unit of a PROJJSON angle unit."""
    if isinstance(unit, str):
        return _RADIANS_PER_DEGREE if unit == "degree" else None
    return unit.get("conversion_factor")


def _pretty_wkt(text, indentation=4):
    """WKT with each nested keyword on a line of its own, indented by its
    depth (quoted texts left as they are)."""
    out = []
    depth = 0
    quoted = False
    i = 0
    while i < len(text):
        c = text[i]
        out.append(c)
        if c == '"':
            quoted = not quoted
        elif not quoted:
            if c == "[":
                depth += 1
            elif c == "]":
                depth -= 1
            elif c == "," and _WKT.match(text, i + 1):
                out.append("\n" + " " * (indentation * depth))
        i += 1
    return "".join(out)


def _is_definition(text):
    """Whether a CRS text is a definition (WKT, PROJJSON, a PROJ string)
    for the engine to read rather than a name."""
    stripped = text.lstrip()
    return (stripped.startswith("{") or stripped.startswith("+") or stripped.startswith("proj=")
            or bool(_WKT.match(stripped.upper())))


def _as_crs84(text, fmt):
    """The engine's text of EPSG:4326 as OGC:CRS84: longitude first, named
    and identified so."""
    if fmt == _zv.PROJJSON:
        json_dict = _json_module().loads(text)
        json_dict["name"] = "WGS 84 (CRS84)"
        json_dict["coordinate_system"]["axis"].reverse()
        json_dict["id"] = {"authority": "OGC", "code": "CRS84"}
        return _json_module().dumps(json_dict, separators=(",", ":"))
    if fmt == _zv.WKT2_2019:
        latitude = _re.search(r'AXIS\["geodetic latitude \(Lat\)",north,ORDER\[1\],'
                              r'(ANGLEUNIT\[[^]]*\])\]', text)
        longitude = _re.search(r'AXIS\["geodetic longitude \(Lon\)",east,ORDER\[2\],'
                               r'(ANGLEUNIT\[[^]]*\])\]', text)
        if latitude and longitude:
            swapped = (f'AXIS["geodetic longitude (Lon)",east,ORDER[1],{longitude.group(1)}],'
                       f'AXIS["geodetic latitude (Lat)",north,ORDER[2],{latitude.group(1)}]')
            text = text[:latitude.start()] + swapped + text[longitude.end():]
        text = text.replace('GEOGCRS["WGS 84",', 'GEOGCRS["WGS 84 (CRS84)",', 1)
        if text.endswith(',ID["EPSG",4326]]'):
            text = text[:-len(',ID["EPSG",4326]]')] + ',ID["OGC","CRS84"]]'
    return text


class CRS:
    """A coordinate reference system, named as pyproj.CRS names one:
    CRS(4326), CRS("EPSG:32633"), CRS("urn:ogc:def:crs:EPSG::2193"),
    CRS("OGC:CRS84"), CRS(pyproj.CRS(...)) (through its EPSG code), or any
    name zonvert's engine reads ("utm:wgs84:33", "nad27").

    A system is geographic (a geographic 2D or 3D CRS of the EPSG
    registry), projected (a zone zonvert converts), geocentric (EPSG:4978)
    or compound: a horizontal system and a vertical one, by its EPSG code
    (EPSG:5498) or written "EPSG:32633+5773" (is_compound and is_vertical;
    is_geographic or is_projected after its horizontal part, as pyproj's).
    dimension is 3 for a system with a third coordinate.  Its axes are
    EPSG's, in EPSG's order (axis_info; the engine does not describe a
    vertical system's unit, "unknown" there).  WKT, PROJJSON and PROJ
    strings are not read yet: they are refused with ZonvertError naming
    the form.  Two CRS objects
    are equal, and hash alike, when they name the same system with the same
    axis order, however they were written.

    As pyproj's CRS it is written out by to_wkt(), to_json(),
    to_json_dict() and to_proj4() (the engine's texts, zv_crs_text), and
    tells its geodetic_crs, datum, ellipsoid, prime_meridian, axis_info and
    area_of_use, all read from the engine's PROJJSON of the system.
    """

    __slots__ = ("_authority", "_code", "_engine_name", "_geographic", "_axes", "_data_dir",
                 "_name", "_zone", "_texts", "_geocentric", "_compound", "_dimension",
                 "_height", "_alone")

    def __init__(self, projparams=None, *, data_dir=None):
        if isinstance(projparams, CRS):
            for slot in CRS.__slots__:
                setattr(self, slot, getattr(projparams, slot))
            return
        if projparams is None:
            raise ZonvertError("CRS needs a system: an EPSG code (4326, \"EPSG:32633\") or "
                               "\"OGC:CRS84\"")
        self._data_dir = data_dir
        self._zone = None
        self._texts = {}
        self._geocentric = self._compound = self._alone = False
        axes = None
        if isinstance(projparams, dict):
            # PROJJSON as a dict (pyproj's to_json_dict()), or PROJ
            # parameters as pyproj.CRS takes them ({"proj": "utm", "zone": 33}).
            if "type" in projparams or "$schema" in projparams:
                projparams = _json_module().dumps(projparams)
            else:
                projparams = " ".join(
                    f"+{k}" if v is None or v is True else f"+{k}={v}"
                    for k, v in projparams.items() if v is not False)
        if isinstance(projparams, bool):
            raise TypeError("CRS must be an int EPSG code, a str or a CRS, not a bool")
        if hasattr(projparams, "__index__"):
            self._from_code(_operator.index(projparams))
        elif isinstance(projparams, str):
            self._from_text(projparams)
        elif callable(getattr(projparams, "to_epsg", None)):
            axes = self._from_foreign(projparams)
        else:
            raise TypeError(f"CRS must be an int EPSG code, a str or a CRS, "
                            f"not {type(projparams).__name__}")
        self._describe(axes)

    # ------------------------------------------------------------ reading
    def _from_code(self, code):
        self._authority, self._code, self._engine_name = "EPSG", str(code), f"epsg:{code}"

    def _from_text(self, text):
        if "\0" in text:
            raise ZonvertError(f"CRS {text!r} holds a NUL byte")
        if _is_definition(text):
            # Read by the engine, which reports the system's EPSG code when
            # the definition carries one.
            crs = _zv.crs(_context(self._data_dir), text)
            code = crs["epsg"] if crs is not None else 0
            self._authority, self._code = ("EPSG", str(code)) if code else (None, None)
            self._engine_name = text
            return
        upper = text.strip().upper()
        compound = _COMPOUND.match(upper)
        if compound:
            # No one EPSG code names it (to_epsg() None, as pyproj's).
            self._authority, self._code = None, None
            self._engine_name = f"EPSG:{compound.group(1)}+{compound.group(2)}"
            self._compound = True
            return
        if _CRS84.match(upper):
            self._authority, self._code, self._engine_name = "OGC", "CRS84", "epsg:4326"
            return
        match = _EPSG.match(upper)
        if match:
            self._from_code(int(match.group(1)))
            return
        # A name of zonvert's own (a catalogue key, "nad27", "zone:N"): its
        # EPSG code where it has one.
        crs = _zv.crs(_context(self._data_dir), text.strip())
        if crs is not None and crs["epsg"]:
            self._from_code(crs["epsg"])
        else:
            self._authority, self._code, self._engine_name = None, None, text.strip()

    def _from_foreign(self, crs):
        """A pyproj CRS: its EPSG code, with its own axis order where that
        differs from EPSG's (a longitude-first system EPSG:4326 names)."""
        authority = None
        if callable(getattr(crs, "to_authority", None)):
            authority = crs.to_authority()
        if authority is not None and tuple(authority) == ("OGC", "CRS84"):
            self._from_text("OGC:CRS84")
            return None
        code = crs.to_epsg()
        if code is not None:
            code = _operator.index(code)
            # to_epsg() names the closest EPSG system, which may have another
            # datum ("+proj=utm +ellps=intl" gives ED50's EPSG:23033): only
            # one that is the same system, axis order aside, is taken by its
            # code; any other goes through its definition.
            equals = getattr(crs, "equals", None)
            if callable(equals) and callable(getattr(type(crs), "from_epsg", None)):
                if not type(crs).from_epsg(code).equals(crs, ignore_axis_order=True):
                    code = None
        srs = getattr(crs, "srs", None)
        if code is None and isinstance(srs, str) and _COMPOUND.match(srs.strip().upper()):
            self._from_text(srs)
            return None
        if code is None:
            to_wkt = getattr(crs, "to_wkt", None)
            if not callable(to_wkt):
                raise ZonvertError(f"CRS {getattr(crs, 'name', crs)!r} has no EPSG code and no "
                                   "to_wkt() to read it from")
            self._from_text(to_wkt())
            return None
        self._from_code(code)
        letters = ""
        for axis in list(getattr(crs, "axis_info", None) or [])[:2]:
            letters += {v: k for k, v in _DIRECTIONS.items()}.get(
                str(getattr(axis, "direction", "")).lower(), "?")
        return letters if len(letters) == 2 and "?" not in letters else None

    def _describe(self, foreign_axes):
        """What the engine knows of the system (zv_crs_info): whether it is
        geographic, its name and its axis letters in EPSG's order; a third
        letter for a third coordinate: "h" an ellipsoidal height, "u" a
        gravity-related height, "d" a depth (a compound system); "xyz" a
        geocentric system."""
        context = _context(self._data_dir)
        crs = None
        try:
            crs = _zv.crs(context, self._engine_name, _ENGINE_OPTIONS)
        except ValueError:
            pass
        letters = crs["axes"] if crs is not None else ""
        if letters in ("u", "d"):
            # A vertical system alone: a transformer gives it the other
            # side's horizontal system, whose coordinates pass unchanged.
            self._alone = True
            self._geographic, self._name, self._axes = False, crs["name"], ""
            self._dimension, self._height = 1, letters
            return
        self._geocentric = letters == "xyz"
        self._compound = self._compound or (len(letters) == 3 and letters[2] in "ud")
        self._dimension = 3 if len(letters) == 3 or self._compound else 2
        self._height = "" if self._geocentric else letters[2:]
        if self._compound and "+" in self._engine_name:
            # Written as two codes: the horizontal part is a system of its own.
            horizontal = CRS(self._engine_name[:self._engine_name.index("+")],
                             data_dir=self._data_dir)
            self._geographic, self._zone = horizontal._geographic, horizontal._zone
            self._axes = horizontal._axes
            self._name = crs["name"] if crs is not None else \
                f"{horizontal.name} + {self._engine_name[self._engine_name.index('+') + 1:]}"
        elif self._geocentric:
            # X, Y, Z: never swapped.
            self._geographic, self._name, self._axes = False, crs["name"], "xy"
        elif crs is not None and crs["geographic"]:
            self._geographic = True
            self._name = crs["name"]
            self._axes = letters[:2] or "ne"
            if self._authority == "OGC":
                self._name, self._axes = "WGS 84 (CRS84)", "en"
        else:
            try:
                self._zone = Zone(self._engine_name, data_dir=self._data_dir)
            except ZonvertError as e:
                # A compound system on a zone opens as a side, not as a zone.
                if not self._compound:
                    raise ZonvertError(f"CRS {self.srs}: {e}") from None
            self._geographic = False
            self._name = crs["name"] if self._compound else self._zone.info["name"]
            self._axes = letters[:2] or "en"
        if foreign_axes is not None and sorted(foreign_axes) == sorted(self._axes):
            self._axes = foreign_axes

    def _text(self, fmt):
        """The engine's text of the system in `fmt` (_zv.WKT2_2019,
        _zv.PROJJSON, _zv.PROJ_STRING), read once per CRS object."""
        text = self._texts.get(fmt)
        if text is None:
            text = _zv.crs_text(_context(self._data_dir), self._engine_name, fmt,
                                _ENGINE_OPTIONS)
            if text is None:
                if fmt == _zv.PROJ_STRING:
                    raise ZonvertError(
                        f"CRS {self.srs}: no projection string expresses its method (as with "
                        "Mercator and polar stereographic variant C); write it with to_wkt() "
                        "or to_json()")
                raise ZonvertError(f"CRS {self.srs}: the engine writes no text of it")
            if self._authority == "OGC":
                text = _as_crs84(text, fmt)
            self._texts[fmt] = text
        return text

    # ------------------------------------------------------------ pyproj's API
    @classmethod
    def from_epsg(cls, code):
        """The EPSG system code (an int or its text)."""
        return cls(_operator.index(code) if not isinstance(code, str) else f"EPSG:{code}")

    @classmethod
    def from_user_input(cls, value, **kwargs):
        """A CRS from any input CRS() takes (a CRS as it is)."""
        if isinstance(value, CRS) and not kwargs:
            return value
        return cls(value, **kwargs)

    @classmethod
    def from_string(cls, text):
        return cls(text)

    @classmethod
    def from_wkt(cls, text):
        """A system from WKT (WKT2 2015 or 2019, WKT1 as GDAL or ESRI write it)."""
        if not isinstance(text, str) or not _WKT.match(text.lstrip().upper()):
            raise ZonvertError(f"CRS.from_wkt: {str(text)[:40]!r}... is not WKT")
        return cls(text)

    @classmethod
    def from_proj4(cls, text):
        """A system from a PROJ string ("+proj=utm +zone=33 +datum=WGS84")."""
        if not isinstance(text, str) or "proj=" not in text:
            raise ZonvertError(f"CRS.from_proj4: {str(text)[:40]!r} is not a PROJ string")
        return cls(text)

    @classmethod
    def from_json(cls, text):
        """A system from PROJJSON text."""
        if not isinstance(text, str) or not text.lstrip().startswith("{"):
            raise ZonvertError(f"CRS.from_json: {str(text)[:40]!r} is not PROJJSON")
        return cls(text)

    @classmethod
    def from_json_dict(cls, value):
        """A system from PROJJSON as a dict."""
        return cls(_json_module().dumps(value))


    @property
    def name(self):
        """The system's name: EPSG's for geographic systems and EPSG rows of
        the catalogue, the catalogue's for its other zones."""
        return self._name

    @property
    def srs(self):
        """The text that names the system: "EPSG:4326", "OGC:CRS84"."""
        if self._authority is None:
            return self._engine_name
        return f"{self._authority}:{self._code}"

    def to_epsg(self, min_confidence=70):
        """The EPSG code (int), or None (OGC:CRS84, a zone without one)."""
        return int(self._code) if self._authority == "EPSG" else None

    def to_authority(self, auth_name=None, min_confidence=70):
        """(authority, code) as texts: ("EPSG", "4326"), ("OGC", "CRS84");
        None without one, or when auth_name names another authority."""
        if self._authority is None or (auth_name is not None
                                       and auth_name.upper() != self._authority):
            return None
        return (self._authority, self._code)

    def to_string(self):
        return self.srs

    is_geographic = property(lambda self: self._geographic)
    is_projected = property(lambda self: not (self._geographic or self._geocentric or self._alone))
    is_geocentric = property(lambda self: self._geocentric)
    is_compound = property(lambda self: self._compound,
                           doc="A horizontal system and a vertical one (EPSG:5498, "
                               "\"EPSG:32633+5773\").")
    is_vertical = property(lambda self: self._compound or self._alone,
                           doc="Carries a gravity-related height (a compound system, or a "
                               "vertical one alone), as pyproj's is_vertical.")

    dimension = property(lambda self: self._dimension,
                         doc="2, or 3 for a system with a third coordinate (geographic 3D, "
                             "geocentric, compound).")

    @property
    def area_of_use(self):
        """CRSAreaOfUse (west, south, east, north, name; name None): the
        registry's area of a geographic system, the catalogue row's of a
        zone; None where unknown."""
        if self._geographic:
            try:
                box = self.to_json_dict().get("bbox")
            except ZonvertError:
                box = None  # no text of the system (a vertical system alone)
            if box is None:
                return None
            box = [box["west_longitude"], box["south_latitude"], box["east_longitude"],
                   box["north_latitude"]]
        else:
            area = self._zone.area_of_use if self._zone is not None else None
            if area is None:
                return None
            box = [area.west, area.south, area.east, area.north]
        return CRSAreaOfUse(*[float(v) for v in box], None)

    @property
    def axis_info(self):
        """[Axis, Axis] in the system's order (EPSG's); three for a system
        with a third coordinate."""
        try:
            json_dict = self.to_json_dict()
        except ZonvertError:
            json_dict = None
        if json_dict is not None and "coordinate_system" in json_dict:
            axes = [Axis(a["name"], a["abbreviation"], a["direction"], _unit_name(a["unit"]))
                    for a in json_dict["coordinate_system"]["axis"]]
        elif json_dict is not None and "components" in json_dict:
            axes = [Axis(a["name"], a["abbreviation"], a["direction"], _unit_name(a["unit"]))
                    for part in json_dict["components"]
                    for a in part["coordinate_system"]["axis"]]
        else:
            axes = []
        if len(axes) >= self.dimension:
            return axes
        # Where the engine writes no text of the system's axes (a compound
        # system written "H+V" whose horizontal part has none in this
        # format): the axes it converts.
        if self._geocentric:
            return [Axis(f"Geocentric {c}", c, "geocentric" + c, "metre") for c in "XYZ"]
        if self._compound and "+" in self._engine_name:
            axes = CRS(self._engine_name[:self._engine_name.index("+")],
                       data_dir=self._data_dir).axis_info
        elif len(axes) < 2 and self._geographic:
            # EPSG's geographic 3D systems are in degrees.
            names = {"n": ("Geodetic latitude", "Lat", "north"),
                     "e": ("Geodetic longitude", "Lon", "east")}
            axes = [Axis(*names[letter], "degree") for letter in self._axes if letter in names]
        elif len(axes) < 2:
            # A compound code on a projected system: its letters; the unit
            # is not among what the engine describes.
            names = {"e": ("Easting", "E", "east"), "n": ("Northing", "N", "north"),
                     "w": ("Westing", "W", "west"), "s": ("Southing", "S", "south")}
            axes = [Axis(*names[letter], "unknown") for letter in self._axes if letter in names]
        if len(axes) < 2:
            raise ZonvertError(f"CRS {self.srs}: the engine writes no text of its axes")
        if self._height == "h":
            return axes[:2] + [Axis("Ellipsoidal height", "h", "up", "metre")]
        # The vertical system's unit is not among what the engine describes.
        if self._height == "d":
            return axes[:2] + [Axis("Gravity-related depth", "D", "down", "unknown")]
        return axes[:2] + [Axis("Gravity-related height", "H", "up", "unknown")]

    # ------------------------------------------------------------ texts
    def to_wkt(self, version="WKT2_2019", pretty=False, output_axis_rule=None):
        """The system as WKT2:2019 (the engine's text; "WKT2_2019" and
        "WKT2_2019_SIMPLIFIED" are accepted, other versions refused),
        one line, or indented with pretty=True."""
        name = str(getattr(version, "value", version)).upper()
        if name not in _WKT_VERSIONS:
            raise ZonvertError(f"to_wkt: version {version!r} is not written; zonvert writes "
                               f"{' and '.join(repr(v) for v in _WKT_VERSIONS)}")
        text = self._text(_zv.WKT2_2019)
        return _pretty_wkt(text) if pretty else text

    def to_json(self, pretty=False, indentation=2):
        """The system as PROJJSON text: one line, or indented with
        pretty=True."""
        if not pretty:
            return self._text(_zv.PROJJSON)
        return _json_module().dumps(self.to_json_dict(), indent=indentation)

    def to_json_dict(self):
        """The system's PROJJSON as a dict (a new one at each call)."""
        return _json_module().loads(self._text(_zv.PROJJSON))

    def to_proj4(self, version=None):
        """The system as a projection string, as pyproj's to_proj4 writes
        it: "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs"
        (no axis order, no angle unit), in the form PROJ reads as the same
        system; ZonvertError for a method no string expresses."""
        return self._text(_zv.PROJ_STRING)

    # ------------------------------------------------------------ parts
    @property
    def geodetic_crs(self):
        """The geographic system the CRS is based on (a CRS): itself for a
        geographic system, the base system of a zone; None when the base
        has no EPSG code that opens."""
        if self._geographic:
            return self
        authority = _authority_of(self.to_json_dict()["base_crs"], "EPSG")
        if authority is None:
            return None
        try:
            return CRS(f"EPSG:{authority[1]}", data_dir=self._data_dir)
        except ZonvertError:
            return None

    def _geodetic_json(self):
        """The PROJJSON of the geographic part: the CRS's own, or its base's."""
        json_dict = self.to_json_dict()
        return json_dict if self._geographic else json_dict["base_crs"]

    @property
    def datum(self):
        """The datum (a Datum; a datum ensemble where EPSG's is one)."""
        geodetic = self._geodetic_json()
        datum = geodetic.get("datum") or geodetic.get("datum_ensemble")
        meridian = datum.get("prime_meridian") or geodetic.get("prime_meridian") or \
            {"name": "Greenwich", "longitude": 0}
        return Datum(datum, meridian)

    @property
    def ellipsoid(self):
        """The ellipsoid (an Ellipsoid)."""
        return self.datum.ellipsoid

    @property
    def prime_meridian(self):
        """The prime meridian (a PrimeMeridian)."""
        return self.datum.prime_meridian

    @property
    def _degrees_per_unit(self):
        """Degrees per angle unit of a geographic system's axes (1 degree,
        0.9 grad); None for a projected one."""
        if not self._geographic:
            return None
        try:
            axis = self.to_json_dict()["coordinate_system"]["axis"][0]
        except (ZonvertError, KeyError, IndexError):
            return 1.0  # no text of the system: EPSG's geographic 3D systems are in degrees
        radians = _radians_per_unit(axis["unit"])
        return 1.0 if radians is None else round(radians / _RADIANS_PER_DEGREE, 12)

    def to_pyproj(self):
        """The same system as a pyproj.CRS (pyproj must be installed)."""
        import pyproj
        if self._authority is None:
            raise ZonvertError(f"CRS {self.srs} has no EPSG code for pyproj")
        return pyproj.CRS.from_user_input(self.srs)

    def _key(self):
        return (self._authority, self._code, self._engine_name if self._authority is None
                else None, self._axes)

    def __eq__(self, other):
        if not isinstance(other, CRS):
            try:
                other = CRS(other)
            except (ZonvertError, TypeError):
                return False
        return self._key() == other._key()

    def __hash__(self):
        return hash(self._key())

    def __reduce__(self):
        return CRS, (self.srs,)

    def __str__(self):
        return self.srs

    def __repr__(self):
        return f"<zonvert.CRS {self.srs}: {self._name}>"


def _direction(direction):
    """FORWARD, INVERSE or IDENT from a text (any case) or an enum member
    with that name (pyproj's TransformDirection)."""
    name = getattr(direction, "name", direction)
    if isinstance(name, str) and name.upper() in ("FORWARD", "INVERSE", "IDENT"):
        return name.upper()
    raise ValueError(f"direction must be 'FORWARD', 'INVERSE' or 'IDENT', not {direction!r}")


def _kind(value):
    """How a coordinate input was given, to give the output back so:
    'scalar', 'list', 'tuple', 'array' (numpy, or anything else)."""
    _np = _numpy()
    if isinstance(value, (int, float, _np.number)) and not isinstance(value, bool):
        return "scalar"
    if isinstance(value, list):
        return "list"
    if isinstance(value, tuple):
        return "tuple"
    return "array"


def _as_kind(array, kind):
    if kind == "scalar":
        return float(array[()])
    if kind == "list":
        return array.tolist()
    if kind == "tuple":
        return tuple(array.tolist())
    return array


class _Side:
    """One side of a CRSTransformer: the system and whether its order (the
    caller's) is the engine's swapped."""

    def __init__(self, crs, always_xy):
        self.crs = crs
        first = crs._axes[:1]  # "" for a vertical system alone on both sides (refused)
        if crs.is_geographic:
            # The engine takes and gives latitude first.
            self.swap = always_xy or first == "e"
            self.degrees_per_unit = crs._degrees_per_unit
        else:
            # The engine takes and gives the east or west axis first.
            # always_xy puts easting before northing, as pyproj's does, and
            # like it leaves a southing, westing grid in its own order.
            self.swap = first == "s" or (first == "n" and not always_xy)
            self.degrees_per_unit = None


def _longitude_bounds(longitudes, turn):
    """(west, east) of longitudes in (-turn/2, turn/2]: the smallest arc
    that holds them all, west > east when it crosses the antimeridian."""
    _np = _numpy()
    values = _np.sort(_np.asarray(longitudes, dtype=_np.float64))
    if values.size == 1:
        return float(values[0]), float(values[0])
    gaps = _np.diff(values)
    wrap = values[0] + turn - values[-1]  # the gap across the antimeridian
    widest = int(_np.argmax(gaps))
    if gaps[widest] <= wrap:
        return float(values[0]), float(values[-1])
    return float(values[widest + 1]), float(values[widest])


def _area_of_interest_box(area):
    """(west, south, east, north) degrees of an area of interest: pyproj's
    AreaOfInterest (west_lon_degree, ...), a CRSAreaOfUse or a 4-tuple
    (west, south, east, north; west > east across 180 degrees)."""
    if hasattr(area, "west_lon_degree"):
        box = (area.west_lon_degree, area.south_lat_degree, area.east_lon_degree,
               area.north_lat_degree)
    else:
        try:
            box = tuple(float(v) for v in area)
        except (TypeError, ValueError):
            raise TypeError("area_of_interest must be pyproj's AreaOfInterest or (west, south, "
                            f"east, north) in degrees, not {type(area).__name__}") from None
    if len(box) != 4 or not all(_math.isfinite(v) for v in box):
        raise ValueError(f"area_of_interest must be four finite numbers, not {box!r}")
    west, south, east, north = box
    if not (-90.0 <= south <= north <= 90.0 and -180.0 <= west <= 180.0
            and -180.0 <= east <= 180.0):
        raise ValueError(f"area_of_interest {box!r}: latitudes within +-90 (south at most "
                         "north), longitudes within +-180")
    return box


def _longitude_span(west, east):
    """A longitude interval as (start, end) with end >= start, across 180
    degrees when west > east."""
    return (west, east + 360.0) if west > east else (west, east)


def _spans_relate(outer, inner, contain):
    """Whether the longitude interval `outer` holds (contain) or meets
    `inner`, taking `inner` by whole turns."""
    for turn in (-360.0, 0.0, 360.0):
        a, b = inner[0] + turn, inner[1] + turn
        if contain and outer[0] <= a and b <= outer[1]:
            return True
        if not contain and a <= outer[1] and outer[0] <= b:
            return True
    return False


def _operation_for_area(candidates, box):
    """The code of the operation for an area of interest: among the
    candidates that can run, in zonvert's ranking, the first whose area of
    use holds the whole area, else the first that meets it.  None to leave
    the choice to each point: no candidates, none that meets the area, or
    one that is a path of several operations (which cannot be pinned)."""
    west, south, east, north = box
    wanted = _longitude_span(west, east)
    for contain in (True, False):
        for c in candidates:
            if not c["available"] or not c["code"]:
                continue
            area = c["area"]
            span = _longitude_span(area.west, area.east)
            if contain:
                holds = area.south <= south and north <= area.north
            else:
                holds = south <= area.north and area.south <= north
            if holds and _spans_relate(span, wanted, contain):
                return c["code"] if "+" not in c["code"] else None
    return None


class _ArrayTransformer:
    """What CRSTransformer and PipelineTransformer share: pyproj's
    transform and itransform over one engine call on flat arrays.  A
    subclass gives _units (the caller's coordinates to the engine's, and
    back) and _engine_call (the engine's arrays and statuses)."""

    def _units(self, inverse, radians, a, b):
        """(a, b, finish): the coordinates as the engine takes them and the
        function that turns the engine's results into the caller's."""
        raise NotImplementedError

    def _engine_call(self, inverse, a, b, tt, zz=None):
        """(x, y, z, status) of flat arrays: z the converted heights where
        the transformation converts them (zz given), else None."""
        raise NotImplementedError

    def _transform_arrays(self, xx, yy, tt, radians, errcheck, direction, zz=None):
        """The converted arrays (copies) of the caller's two coordinates,
        tt each point's time (or None); with zz (heights), the converted
        heights too where the transformation converts them, else None
        for them: (x, y) or (x, y, z)."""
        _np = _numpy()
        a = _np.array(xx, dtype=_np.float64, ndmin=0)
        b = _np.array(yy, dtype=_np.float64, ndmin=0)
        c = None if zz is None else _np.array(zz, dtype=_np.float64, ndmin=0)
        shapes = {a.shape, b.shape} | ({c.shape} if c is not None else set())
        if len(shapes) > 1:
            if c is None:
                a, b = _np.broadcast_arrays(a, b)
            else:
                a, b, c = _np.broadcast_arrays(a, b, c)
        if direction == "IDENT":
            return (a.copy(), b.copy()) + ((None,) if zz is not None else ())
        inverse = direction == "INVERSE"
        a, b, finish = self._units(inverse, radians, a, b)
        shape = a.shape
        a = _np.ascontiguousarray(a.reshape(-1))
        b = _np.ascontiguousarray(b.reshape(-1))
        if c is not None:
            c = _np.ascontiguousarray(c.reshape(-1))
        if tt is not None:
            tt = _np.ascontiguousarray(_np.broadcast_to(
                _np.asarray(tt, dtype=_np.float64), shape).reshape(-1))
        x, y, z, status = self._engine_call(inverse, a, b, tt, c)
        failed = status != OK
        if failed.any():
            if errcheck:
                # A missing coordinate (NaN) is no error.
                given = _np.isfinite(a) & _np.isfinite(b)
                if c is not None:
                    given &= _np.isfinite(c)
                if (failed & given).any():
                    raise _conversion_error(_np.where(given, status, OK).astype(_np.intc))
            x[failed] = _np.inf
            y[failed] = _np.inf
            if z is not None:
                z[failed] = _np.inf
        x, y = finish(x, y)
        if zz is None:
            return x.reshape(shape), y.reshape(shape)
        return x.reshape(shape), y.reshape(shape), None if z is None else z.reshape(shape)

    def transform(self, xx, yy, zz=None, tt=None, radians=False, errcheck=False,
                  direction="FORWARD", inplace=False):
        direction = _direction(direction)
        x, y, *z = self._transform_arrays(xx, yy, tt, radians, errcheck, direction, zz)

        def form(result, given):
            # The form the input was given in; an array where a scalar
            # input was broadcast with the heights.
            kind = _kind(given)
            return _as_kind(result, "array" if kind == "scalar" and result.ndim else kind)
        results = [form(x, xx), form(y, yy)]
        if z and z[0] is not None:
            results.append(form(z[0], zz))  # converted
            zz = None
        for extra in (zz, tt):
            if extra is not None:
                results.append(_as_kind(_numpy().array(extra, dtype=_numpy().float64),
                                        _kind(extra)))
        return tuple(results)

    def itransform(self, points, switch=False, time_3rd=False, radians=False, errcheck=False,
                   direction="FORWARD"):
        """The converted points of an iterable of (x, y), (x, y, z) or
        (x, y, z, t) tuples, one tuple each, converted in batches.
        switch=True: the points give (and get) the two coordinates in the
        other order; time_3rd=True: the third value is a time, not a
        height.  Times are each point's time, as transform's tt; heights
        and times come back as they are; heights are converted where both
        systems carry them, as transform's zz."""
        direction = _direction(direction)
        _np = _numpy()
        iterator = iter(points)
        while True:
            chunk = list(_itertools.islice(iterator, 65536))
            if not chunk:
                return
            width = len(chunk[0])
            if width < 2 or width > 4 or any(len(p) != width for p in chunk):
                raise ValueError("itransform takes points of 2, 3 or 4 values, all alike")
            array = _np.array(chunk, dtype=_np.float64)
            first, second = (1, 0) if switch else (0, 1)
            times = (array[:, 3] if width == 4 else
                     array[:, 2] if width == 3 and time_3rd else None)
            heights = array[:, 2] if width == 4 or (width == 3 and not time_3rd) else None
            x, y, *z = self._transform_arrays(array[:, first], array[:, second], times, radians,
                                              errcheck, direction, heights)
            array[:, first], array[:, second] = x, y
            if z and z[0] is not None:
                array[:, 2] = z[0]
            yield from (tuple(row) for row in array.tolist())


class CRSTransformer(_ArrayTransformer):
    """A transformer with pyproj's conventions, from
    zonvert.Transformer.from_crs(crs_from, crs_to, always_xy=False).

    transform, itransform and transform_bounds take and give each side's
    coordinates in its system's axis order (EPSG's), or longitude/easting
    first with always_xy=True; in each system's units (radians=True:
    radians on geographic sides).  A point that cannot be converted comes
    back as inf, as from pyproj; errcheck=True raises zonvert.ConversionError
    instead.  The conversion itself is a zonvert.Transformer's (see
    transformer), which picks each point's datum operation by where it lies.
    """

    def __init__(self, crs_from, crs_to, always_xy=False, area_of_interest=None, **options):
        self._source = CRS.from_user_input(crs_from, **({"data_dir": options["data_dir"]}
                                                        if "data_dir" in options else {}))
        self._target = CRS.from_user_input(crs_to, **({"data_dir": options["data_dir"]}
                                                      if "data_dir" in options else {}))
        self._always_xy = bool(always_xy)
        self._area_of_interest = area_of_interest
        self._options = options
        # A vertical system alone takes the other side's horizontal system
        # and its axis order.
        self._sides = (_Side(self._target if self._source._alone else self._source, self._always_xy),
                       _Side(self._source if self._target._alone else self._target, self._always_xy))
        self._times_from_tt = False
        try:
            self.transformer = Transformer(self._source._engine_name,
                                           self._target._engine_name, **options)
        except ZonvertError as e:
            if options.get("epoch") is not None or e.code != _zv.ERR_EPOCH_NEEDED:
                raise
            # pyproj's way: the time-dependent operations take each point's
            # time (tt); the epoch the transformer opens with is never used
            # (a point without a time fails).
            self._options = options = dict(options, epoch=_PLACEHOLDER_EPOCH)
            self._times_from_tt = True
            self.transformer = Transformer(self._source._engine_name,
                                           self._target._engine_name, **options)
        if area_of_interest is not None and "operation" not in options:
            # pyproj's meaning: the one operation best for the area, used
            # for every point (zonvert otherwise picks per point).
            code = _operation_for_area(self.transformer.candidates,
                                       _area_of_interest_box(area_of_interest))
            if code is not None:
                self._options = dict(options, operation=code)
                self.transformer = Transformer(self._source._engine_name,
                                               self._target._engine_name, **self._options)
        self._inverse = None
        self._lock = _threading.Lock()

    def _inverse_transformer(self):
        with self._lock:
            if self._inverse is None:
                options = dict(self._options)
                for a, b in (("source_unit", "target_unit"),
                             ("source_options", "target_options")):
                    if a in options or b in options:
                        options[a], options[b] = options.pop(b, None), options.pop(a, None)
                self._inverse = Transformer(self._target._engine_name,
                                            self._source._engine_name, **options)
            return self._inverse

    source_crs = property(lambda self: self._source, doc="The source CRS (zonvert.CRS).")
    target_crs = property(lambda self: self._target, doc="The target CRS (zonvert.CRS).")
    always_xy = property(lambda self: self._always_xy)

    @property
    def description(self):
        """What the transformation does: the two systems and the EPSG
        operations of its datum step."""
        text = f"{self._source.name} to {self._target.name}"
        operations = self.transformer.operations
        if operations:
            text += " via " + " + ".join(operations)
        return text

    @property
    def accuracy(self):
        """The datum step's accuracy in metres, as the transformer's (0.0
        without a step); -1.0 where unknown, as pyproj gives it."""
        accuracy = self.transformer.accuracy
        return -1.0 if accuracy is None else float(accuracy)

    @property
    def area_of_use(self):
        """The area of use of the leading datum operation, else of the
        projected side (the target's first), else of the source."""
        leading = self.transformer._leading()
        if leading is not None and leading["code"]:
            south, west, north, east = leading["area"]
            return CRSAreaOfUse(west, south, east, north, leading.get("area_name") or None)
        for crs in (self._target, self._source):
            if crs.is_projected:
                return crs.area_of_use
        return self._source.area_of_use

    def _engine_call(self, inverse, a, b, tt=None, zz=None):
        transformer = self._inverse_transformer() if inverse else self.transformer
        handle = transformer._handle
        three = transformer.dimension == 3
        _np = _numpy()
        timed = None
        if self._times_from_tt:
            if tt is None:
                raise ZonvertError(
                    f"{self.description} is time-dependent: give each point's time as tt "
                    "(decimal years), or open the transformer with epoch=")
            timed = _np.isfinite(tt) & (tt > 0)
            tt = _np.where(timed, tt, _PLACEHOLDER_EPOCH)
        elif not transformer._core.epoch:
            # Without epoch= the times change nothing (pyproj's tt on a
            # transformation that is not time-dependent).
            tt = None
        if three:
            # Each point at its own coordinate epoch where tt is given: the
            # time-dependent steps of a transformer opened with epoch= are
            # set per point.  Heights 0 where zz is not given.
            (x, y, *z, status), _, _ = handle.transform3d(
                a, b, zz, tt, True, None, 1, _zv.AREA_MARGIN, zz is not None, False)
            z = z[0] if z else None
        elif tt is not None:
            x, y, status = handle.transform_at_epochs(a, b, tt, True, None, 1)
            z = None
        else:
            x, y, status = handle.transform(a, b, True, None, 1)
            z = None
        if timed is not None:
            status[~timed & (status == OK)] = BAD_INPUT
        return x, y, z, status

    def _units(self, inverse, radians, a, b):
        source, target = self._sides[::-1] if inverse else self._sides
        if source.swap:
            a, b = b, a
        if radians:
            for side in (source, target):
                if side.degrees_per_unit is not None and side.degrees_per_unit != 1.0:
                    raise ZonvertError(f"radians=True with {side.crs.srs}, whose angle unit "
                                       f"is not the degree, is not supported yet")
            if source.degrees_per_unit is not None:
                a, b = _numpy().degrees(a), _numpy().degrees(b)

        def finish(x, y):
            if radians and target.degrees_per_unit is not None:
                x, y = _numpy().radians(x), _numpy().radians(y)
            return (y, x) if target.swap else (x, y)
        return a, b, finish

    def transform(self, xx, yy, zz=None, tt=None, radians=False, errcheck=False,
                  direction="FORWARD", inplace=False):
        """The target's coordinates of the points (xx, yy) of the source
        (the source's of target points with direction="INVERSE"; the
        inputs as they are with "IDENT"), each in its system's axis order
        and units: floats for floats, lists for lists, tuples for tuples,
        numpy arrays otherwise.  zz (heights) and tt (times) come back
        after the two coordinates: zz converted where both systems carry a
        third coordinate (geographic 3D, geocentric, compound; zz None then
        converts at height 0 and gives no third value, as pyproj does),
        else as given; tt is each point's coordinate epoch where the
        transformer was opened with epoch= (its time-dependent steps), else
        it changes nothing.  A point that cannot be converted is inf, its
        height too (outside the geoid grid, say); errcheck=True raises
        zonvert.ConversionError for it.  inplace is accepted and ignored
        (the results are new objects)."""
        return super().transform(xx, yy, zz, tt, radians, errcheck, direction, inplace)

    def transform_bounds(self, left, bottom, right, top, densify_pts=21, radians=False,
                         errcheck=False, direction="FORWARD"):
        """The bounding box (min of the first axis, min of the second, max
        of the first, max of the second), in the target's axis order, of
        the box left..right along the source's first axis and bottom..top
        along its second: its edges, densify_pts points added between the
        corners of each, converted, and their extremes.  As pyproj's: on a
        geographic source a box whose longitudes run from a larger to a
        smaller value crosses the antimeridian; on a geographic target a
        box across it comes back with its west bound larger than its east;
        a projected box that holds a pole reaches it (latitude 90 and every
        longitude).  Points that fail are left out; ZonvertError when all
        do."""
        direction = _direction(direction)
        if densify_pts < 0:
            raise ValueError("densify_pts must be 0 or more")
        _np = _numpy()
        source, target = self._sides if direction != "INVERSE" else self._sides[::-1]
        if direction == "IDENT":
            target = source
        low, high = [float(left), float(bottom)], [float(right), float(top)]
        source_lon = self._longitude_axis(source)
        if source_lon is not None and low[source_lon] > high[source_lon]:
            high[source_lon] += self._full_turn(source, radians)
        steps = _np.linspace(0.0, 1.0, densify_pts + 2)
        x0, y0, x1, y1 = low[0], low[1], high[0], high[1]
        xs = _np.concatenate([x0 + (x1 - x0) * steps, _np.full(steps.size, x1),
                              x1 - (x1 - x0) * steps, _np.full(steps.size, x0)])
        ys = _np.concatenate([_np.full(steps.size, y0), y0 + (y1 - y0) * steps,
                              _np.full(steps.size, y1), y1 - (y1 - y0) * steps])
        if source_lon is not None:
            # Longitudes past 180 degrees, whole turns back.
            turn = self._full_turn(source, radians)
            values = (xs, ys)[source_lon]
            values[values > turn / 2] -= turn
        x, y = self._transform_arrays(xs, ys, None, radians, errcheck, direction)
        good = _np.isfinite(x) & _np.isfinite(y)
        if not good.any():
            raise ZonvertError("transform_bounds: no point of the box's edges converts")
        out = [x[good], y[good]]
        target_lon = self._longitude_axis(target)
        lows = [float(out[0].min()), float(out[1].min())]
        highs = [float(out[0].max()), float(out[1].max())]
        if target_lon is not None:
            turn = self._full_turn(target, radians)
            lows[target_lon], highs[target_lon] = _longitude_bounds(out[target_lon], turn)
            if source_lon is None:
                self._reach_poles(direction, radians, (x0, y0, x1, y1), target_lon, turn,
                                  lows, highs)
        return (lows[0], lows[1], highs[0], highs[1])

    def to_proj4(self):
        """The transformation written as a projection-string pipeline
        (zv_transformer_pipeline_text) in the axis order and units the two
        systems give; ZonvertError for a transformation whose steps cannot
        be written so (a grid or time-dependent datum step, a zone without
        a definition)."""
        source, target = self._sides
        return _pipeline_in_order(_pipeline_text(self.transformer._handle), source.swap,
                                  target.swap)

    def to_wkt(self, version="WKT2_2019", pretty=False):
        """The transformation as WKT2:2019, as pyproj's to_wkt() gives it,
        where it is a conversion alone: from a geographic system to a zone
        on its datum, the zone's CONVERSION.  ZonvertError otherwise (a
        datum step, an inverse projection, two zones: to_proj4() writes
        those as a pipeline)."""
        if str(getattr(version, "value", version)).upper() not in ("WKT2_2019",
                                                                   "WKT2_2019_SIMPLIFIED"):
            raise ZonvertError(f"to_wkt: version {version!r} is not written; WKT2_2019 is")
        if not (self._source.is_geographic and self._target.is_projected
                and self.transformer.datum_step in ("none", None)
                and not self.transformer.operations):
            raise ZonvertError("to_wkt: only a conversion from a geographic system to a zone on "
                               "its datum is written as WKT; to_proj4() writes this "
                               "transformation as a pipeline")
        text = self._target.to_wkt()
        start = text.find("CONVERSION[")
        if start < 0:
            raise ZonvertError(f"to_wkt: {self._target.srs} has no conversion to write")
        depth = 0
        for end in range(start, len(text)):
            depth += {"[": 1, "]": -1}.get(text[end], 0)
            if depth == 0 and text[end] == "]":
                break
        body = text[start:end + 1]
        return _pretty_wkt(body) if pretty else body

    @staticmethod
    def _longitude_axis(side):
        """The caller's axis (0 or 1) that is longitude on a geographic
        side, None on a projected one."""
        if not side.crs.is_geographic:
            return None
        return 0 if side.swap else 1

    @staticmethod
    def _full_turn(side, radians):
        """A whole turn in the side's angle unit (or radians)."""
        return 2.0 * _math.pi if radians else 360.0 / (side.degrees_per_unit or 1.0)

    def _reach_poles(self, direction, radians, box, target_lon, turn, lows, highs):
        """Widens a geographic target's bounds to a pole that the source
        box (x0, y0, x1, y1, projected) holds."""
        _np = _numpy()
        back = {"FORWARD": "INVERSE", "INVERSE": "FORWARD"}.get(direction)
        if back is None:
            return
        lat_axis = 1 - target_lon
        quarter = turn / 4.0
        for pole in (quarter, -quarter):
            point = [0.0, 0.0]
            point[lat_axis] = pole
            with _np.errstate(all="ignore"):
                px, py = self._transform_arrays(point[0], point[1], None, radians, False,
                                                back)
            px, py = float(px), float(py)
            if (_math.isfinite(px) and _math.isfinite(py) and box[0] <= px <= box[2]
                    and box[1] <= py <= box[3]):
                lows[target_lon], highs[target_lon] = -turn / 2.0, turn / 2.0
                if pole > 0:
                    highs[lat_axis] = pole
                else:
                    lows[lat_axis] = pole

    def __eq__(self, other):
        return (type(other) is CRSTransformer and self._source == other._source
                and self._target == other._target and self._always_xy == other._always_xy
                and self.transformer == other.transformer)

    def __hash__(self):
        return hash((self._source, self._target, self._always_xy, self.transformer))

    def __reduce__(self):
        return _from_crs, (self._source.srs, self._target.srs, self._always_xy,
                           self._area_of_interest, self._options)

    def __repr__(self):
        xy = ", always_xy=True" if self._always_xy else ""
        return (f"zonvert.Transformer.from_crs({self._source.srs!r}, {self._target.srs!r}{xy})")


def _from_crs(crs_from, crs_to, always_xy, area_of_interest, options):
    return CRSTransformer(crs_from, crs_to, always_xy, area_of_interest, **options)


# ---------------------------------------------------------------------------
# Transformations written as projection-string pipelines.

_UNITS_RADIANS = 1  # zv.h ZV_UNITS_RADIANS
_UNITS_DEGREES = 2  # zv.h ZV_UNITS_DEGREES


def _pipeline_text(handle):
    try:
        return handle.pipeline_text()
    except ValueError as e:
        raise ZonvertError(str(e)) from None


_SWAP = "+proj=axisswap +order=2,1"


def _pipeline_in_order(text, swap_in, swap_out):
    """A pipeline written in the engine's order of coordinates
    (zv_transformer_pipeline_text) with the caller's swaps of the two
    coordinates added at either end, and the steps that then undo each
    other left out."""
    head = "+proj=pipeline +step "
    if text == "+proj=noop":
        steps = []
    elif text.startswith(head):
        steps = text[len(head):].split(" +step ")
    else:
        steps = [text]
    steps = ([_SWAP] if swap_in else []) + steps + ([_SWAP] if swap_out else [])
    kept = []
    for step in steps:
        if kept and _undoes(kept[-1], step):
            kept.pop()
        else:
            kept.append(step)
    if not kept:
        return "+proj=noop"
    if len(kept) == 1 and not kept[0].startswith("+inv "):
        return kept[0]
    return "+proj=pipeline +step " + " +step ".join(kept)


def _undoes(a, b):
    if a == b == _SWAP:
        return True
    match_a = _re.fullmatch(r"\+proj=unitconvert \+xy_in=(\S+) \+xy_out=(\S+)", a)
    match_b = _re.fullmatch(r"\+proj=unitconvert \+xy_in=(\S+) \+xy_out=(\S+)", b)
    return bool(match_a and match_b and match_a.groups() == match_b.groups()[::-1])


def _inverse_pipeline(text):
    """The text that runs a pipeline's written text (ProjPipeline::Text's
    form) backwards: +inv before its first step, or after its one
    operation."""
    head = "+proj=pipeline"
    if text.startswith(head + " "):
        return head + " +inv" + text[len(head):]
    return text + " +inv"


class PipelineTransformer(_ArrayTransformer):
    """A transformer with pyproj's conventions, from
    zonvert.Transformer.from_pipeline(text): a transformation written as a
    projection-string pipeline ("+proj=pipeline +step ... +step ...") or
    one operation ("+proj=utm +zone=33 +ellps=GRS80").

    transform and itransform take and give the pipeline's own coordinates,
    in its order; where the pipeline takes (or gives) angles in radians
    they are degrees to the caller unless radians=True, and where it takes
    degrees, radians=True gives radians.  A point enters with height 0 and
    leaves without its height (zz and tt come back as given; tt is each
    point's time for time-dependent Helmert steps).  A point that cannot be
    converted is inf; errcheck=True raises zonvert.ConversionError."""

    def __init__(self, pipeline, *, data_dir=None):
        if not isinstance(pipeline, str):
            raise TypeError("the pipeline is a text")
        self._data_dir = data_dir
        self._handles = [self._open(pipeline), None]
        self._text = _pipeline_text(self._handles[0])
        self._lock = _threading.Lock()

    def _open(self, text):
        try:
            return _zv.Transformer.open_pipeline(_context(self._data_dir), text)
        except ValueError as e:
            raise ZonvertError(str(e)) from None

    def _handle(self, inverse):
        if not inverse:
            return self._handles[0]
        with self._lock:
            if self._handles[1] is None:
                self._handles[1] = self._open(_inverse_pipeline(self._text))
            return self._handles[1]

    @property
    def definition(self):
        """The pipeline as written again in one form."""
        return self._text

    description = definition

    @property
    def accuracy(self):
        """-1.0: a pipeline's accuracy is not known, as pyproj gives it."""
        return -1.0

    def to_proj4(self):
        """The pipeline written again in one form ("+proj=pipeline +step
        [+inv] +proj=NAME +param=value ...", or the one operation)."""
        return self._text

    def _units(self, inverse, radians, a, b):
        units_in, units_out = self._handle(inverse).pipeline_units()
        _np = _numpy()
        if not radians and units_in == _UNITS_RADIANS:
            a, b = _np.radians(a), _np.radians(b)
        elif radians and units_in == _UNITS_DEGREES:
            a, b = _np.degrees(a), _np.degrees(b)

        def finish(x, y):
            if not radians and units_out == _UNITS_RADIANS:
                return _np.degrees(x), _np.degrees(y)
            if radians and units_out == _UNITS_DEGREES:
                return _np.radians(x), _np.radians(y)
            return x, y
        return a, b, finish

    def _engine_call(self, inverse, a, b, tt, zz=None):
        handle = self._handle(inverse)
        if tt is not None:
            x, y, status = handle.transform_at_epochs(a, b, tt, True, None, 1)
        else:
            x, y, status = handle.transform(a, b, True, None, 1)
        return x, y, None, status

    def transform(self, xx, yy, zz=None, tt=None, radians=False, errcheck=False,
                  direction="FORWARD", inplace=False):
        """The pipeline's output for the points (xx, yy) (its input for
        output points with direction="INVERSE"; the inputs as they are with
        "IDENT"): floats for floats, lists for lists, tuples for tuples,
        numpy arrays otherwise; zz and tt come back as given after them.
        inplace is accepted and ignored."""
        return super().transform(xx, yy, zz, tt, radians, errcheck, direction, inplace)

    def __eq__(self, other):
        return type(other) is PipelineTransformer and self._text == other._text

    def __hash__(self):
        return hash(self._text)

    def __reduce__(self):
        return _from_pipeline, (self._text, self._data_dir)

    def __repr__(self):
        return f"zonvert.Transformer.from_pipeline({self._text!r})"


def _from_pipeline(text, data_dir):
    return PipelineTransformer(text, data_dir=data_dir)
