"""zonvert: exact coordinate conversion on numpy arrays.

Zones (State Plane 1927 and 1983, UTM on many ellipsoids, national grids)
convert between latitude/longitude and grid coordinates; transformers go
from one coordinate system to another with the NAD 27 / NAD 83 datum step
the two sides call for.  Every conversion takes numpy arrays (or lists, or
scalars), releases the GIL while it runs and marks a point it cannot
convert with NaN and a status code.  Zones and transformers are picklable
and may be shared between threads.

    >>> import zonvert
    >>> z = zonvert.Zone("spcs27:0405")            # California V, US survey feet
    >>> x, y = z.to_grid([34.0537], [-118.2427])
    >>> t = zonvert.Transformer("spcs27:0405", "spcs83:0405")

zonvert.pandas and zonvert.dask hold the DataFrame and Dask helpers.
"""

import collections
import importlib
import operator
import os
import threading

import numpy as np

from . import _zonvert as _zv

__all__ = [
    "ConversionError", "DATA_DIR", "Factors", "Transformer", "Zone", "ZonvertError",
    "factors", "set_buffer_cache", "shift", "status_text", "zones",
    "OK", "BAD_INPUT", "NO_RESULT", "OUTSIDE_GRID", "NO_CONVERGENCE",
]

#: The data shipped inside the package: parameter file, zone catalogue and
#: the NADCON grids.
DATA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")

# Status of one point.
OK = _zv.OK
BAD_INPUT = _zv.BAD_INPUT
NO_RESULT = _zv.NO_RESULT
OUTSIDE_GRID = _zv.OUTSIDE_GRID
NO_CONVERGENCE = _zv.NO_CONVERGENCE


class ZonvertError(ValueError):
    """A zone, transformer or data directory that cannot be opened."""


class ConversionError(ZonvertError):
    """Raised by errors="raise" when a point fails.

    index   the first failing point (an int, or a tuple for arrays of more
            than one dimension); status its status code; reason the text
            of that code; failed the number of failing points.
    """

    def __init__(self, index, status, reason, failed, total):
        self.index, self.status, self.reason = index, int(status), reason
        self.failed, self.total = int(failed), int(total)
        super().__init__(f"point {index}: {reason} ({failed} of {total} points failed)")


Factors = collections.namedtuple("Factors", "convergence meridional_scale parallel_scale")

_UNITS = {"m": _zv.METRE, "metre": _zv.METRE, "meter": _zv.METRE,
          "us-ft": _zv.US_FOOT, "ft": _zv.FOOT}
_UNIT_NAMES = {_zv.METRE: "m", _zv.US_FOOT: "us-ft", _zv.FOOT: "ft"}
_ANGLES = {"deg": _zv.DEGREE, "degree": _zv.DEGREE, "sec": _zv.ARC_SECOND,
           "arc-second": _zv.ARC_SECOND}
_HEMISPHERES = {None: _zv.HEMISPHERE_AUTO, "auto": _zv.HEMISPHERE_AUTO,
                "north": _zv.NORTH, "n": _zv.NORTH, "south": _zv.SOUTH, "s": _zv.SOUTH}
_METHODS = {"exact": _zv.METHOD_EXACT, "legacy": _zv.METHOD_LEGACY}
_DATUMS = {None: _zv.DATUM_AUTO, "auto": _zv.DATUM_AUTO, "none": _zv.DATUM_NONE,
           "27to83": _zv.DATUM_27TO83, "83to27": _zv.DATUM_83TO27}
_DATUM_NAMES = {_zv.DATUM_NONE: "none", _zv.DATUM_27TO83: "27to83", _zv.DATUM_83TO27: "83to27"}
_DIRECTIONS = {"27to83": _zv.NAD27_TO_NAD83, "83to27": _zv.NAD83_TO_NAD27}
_ERRORS = ("nan", "raise")

_contexts = {}
_contexts_lock = threading.Lock()


def _context(data_dir=None):
    """The context of a data directory, opened once per process."""
    key = os.path.abspath(data_dir if data_dir is not None else DATA_DIR)
    with _contexts_lock:
        context = _contexts.get(key)
        if context is None:
            try:
                context = _zv.Context(key)
            except ValueError as e:
                raise ZonvertError(str(e)) from None
            _contexts[key] = context
        return context


def _choice(table, value, what):
    key = value.lower() if isinstance(value, str) else value
    try:
        return table[key]
    except (KeyError, TypeError):
        names = ", ".join(repr(k) for k in table if k is not None)
        raise ZonvertError(f"{what} must be one of {names}, not {value!r}") from None


def _zone_options(unit, angle_unit="deg", hemisphere=None, central_meridian=0.0,
                  merc_lat_ts=0.0, merc_central_meridian=0.0, method="exact"):
    options = {
        "method": _choice(_METHODS, method, "method"),
        "angle_unit": _choice(_ANGLES, angle_unit, "angle_unit"),
        "hemisphere": _choice(_HEMISPHERES, hemisphere, "hemisphere"),
        "central_meridian": float(central_meridian),
        "merc_lat_ts": float(merc_lat_ts),
        "merc_central_meridian": float(merc_central_meridian),
    }
    if unit is not None:
        options["grid_unit"] = _choice(_UNITS, unit, "unit")
    return options


def _natural_unit(info):
    """The grid unit a zone's name implies, else its catalogue unit."""
    if info["named_unit"] >= 0:
        return _UNIT_NAMES[info["named_unit"]]
    return info["unit"] if info["unit"] in _UNITS else "m"


def _open_zone(context, name, options):
    try:
        return _zv.Zone(context, str(name), options)
    except ValueError as e:
        raise ZonvertError(str(e)) from None


def _pair(a, b):
    """Two inputs as C-contiguous float64 arrays of one shape."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    scalar = a.ndim == 0 and b.ndim == 0
    if a.shape != b.shape:
        try:
            a, b = np.broadcast_arrays(a, b)
        except ValueError:
            raise ValueError(f"coordinate arrays of shapes {a.shape} and {b.shape} "
                             "do not broadcast") from None
    return np.asarray(a, order="C"), np.asarray(b, order="C"), scalar


def _wants_status(errors, return_status):
    return errors == "raise" or bool(return_status)


def _threads(threads):
    """The threads= argument, checked: a whole number, 1 or more."""
    try:
        count = operator.index(threads)
    except TypeError:
        raise TypeError(f"threads must be an int, not {type(threads).__name__}") from None
    if count < 1:
        raise ValueError(f"threads must be 1 or more, not {count}")
    return count


def _finish(outputs, status, scalar, errors, return_status):
    if errors == "raise":
        bad = np.flatnonzero(status != OK)
        if bad.size:
            first = int(bad[0])
            index = first if status.ndim <= 1 else tuple(
                int(i) for i in np.unravel_index(first, status.shape))
            code = status.reshape(-1)[first]
            raise ConversionError(index, code, _zv.status_text(int(code)), bad.size, status.size)
    if scalar:
        outputs = tuple(o[()] for o in outputs)
        status = status[()] if status is not None else None
    return (*outputs, status) if return_status else tuple(outputs)


def _check_errors(errors):
    if errors not in _ERRORS:
        raise ValueError(f"errors must be 'nan' or 'raise', not {errors!r}")


def _convert(method, leading, a, b, errors, return_status, out, threads):
    """One conversion: method(*leading, a, b, want_status, out, threads) on
    the two inputs made arrays of one shape.  With out the caller's arrays
    come back as they are, 0-d ones too."""
    _check_errors(errors)
    threads = _threads(threads)
    a, b, scalar = _pair(a, b)
    *outputs, status = method(*leading, a, b, _wants_status(errors, return_status), out, threads)
    return _finish(tuple(outputs), status, scalar and out is None, errors, return_status)


def set_buffer_cache(limit):
    """Sets how many bytes of the memory of freed results (of 1 MiB and
    more each) the package keeps for the next results, and returns the
    limit before; 0 keeps none and lets all kept memory go.  Default:
    256 MiB.  Memory kept is touched already: a new result on it skips the
    zeroing of fresh pages, which costs about a fifth of a fast conversion
    of millions of points."""
    limit = operator.index(limit)
    if limit < 0:
        raise ValueError(f"limit must be 0 or more, not {limit}")
    return _zv.set_buffer_cache(limit)


def status_text(status):
    """A short English text for a status code."""
    return _zv.status_text(int(status))


class Zone:
    """A zone ready to convert: Zone("spcs27:0405", unit="us-ft").

    name        catalogue key ("spcs83:0405", "utm:wgs84:33N"), EPSG code
                ("epsg:26745") or zone code ("1633", "-405").
    unit        grid unit "m", "us-ft" or "ft"; None (default) takes the
                unit the name implies (an EPSG foot code) or the catalogue's
                unit of the zone (US survey feet for State Plane 1927).
    angle_unit  "deg" (default) or "sec" for latitudes and longitudes.
    hemisphere  None/"auto", "north" or "south" (UTM-style zones).
    central_meridian, merc_lat_ts, merc_central_meridian
                degrees, for zones that take them from the caller.
    method      "exact" (default): the published projection of the zone's
                family, exact to the precision of a double; "legacy": the
                maths of the DLL's eight exports, bit for bit.
    data_dir    a data directory other than the package's own.
    """

    def __init__(self, name, unit=None, *, angle_unit="deg", hemisphere=None,
                 central_meridian=0.0, merc_lat_ts=0.0, merc_central_meridian=0.0,
                 method="exact", data_dir=None):
        context = _context(data_dir)
        options = _zone_options(unit, angle_unit, hemisphere, central_meridian,
                                merc_lat_ts, merc_central_meridian, method)
        handle = _open_zone(context, name, options)
        info = handle.describe()
        if unit is None:
            unit = _natural_unit(info)
            options["grid_unit"] = _UNITS[unit]
            handle = _open_zone(context, name, options)
        self._handle = handle
        self._args = (str(name), dict(unit=_UNIT_NAMES[_UNITS[unit.lower()]], angle_unit=angle_unit,
                                      hemisphere=hemisphere, central_meridian=central_meridian,
                                      merc_lat_ts=merc_lat_ts,
                                      merc_central_meridian=merc_central_meridian,
                                      method=method, data_dir=data_dir))
        self.info = info

    name = property(lambda self: self._args[0], doc="The name the zone was opened by.")
    unit = property(lambda self: self._args[1]["unit"], doc="Grid unit: m, us-ft or ft.")
    method = property(lambda self: self._args[1]["method"], doc="Method: exact or legacy.")

    def to_grid(self, lat, lon, *, errors="nan", return_status=False, out=None, threads=1):
        """(x, y) of geographic points; with return_status, (x, y, status).

        out      a tuple (x, y) of float64 C-contiguous arrays of the
                 points' shape to write into (returned); None: new arrays.
        threads  the number of threads that share the points."""
        return _convert(self._handle.to_grid, (), lat, lon, errors, return_status, out, threads)

    def to_geo(self, x, y, *, errors="nan", return_status=False, out=None, threads=1):
        """(lat, lon) of grid points; with return_status, (lat, lon, status).
        out and threads as for to_grid."""
        return _convert(self._handle.to_geo, (), x, y, errors, return_status, out, threads)

    def factors(self, lat, lon, *, errors="nan", return_status=False, out=None, threads=1):
        """Factors(convergence, meridional_scale, parallel_scale) of geographic
        points: meridian convergence in degrees (true north to grid north,
        clockwise), the scale along the meridian and along the parallel.
        out (a tuple of three arrays) and threads as for to_grid."""
        result = _convert(self._handle.factors, (), lat, lon, errors, return_status, out,
                          threads)
        return (Factors(*result[:3]), result[3]) if return_status else Factors(*result)

    def __reduce__(self):
        return _rebuild, (Zone, self._args)

    def __dask_tokenize__(self):
        return ("zonvert.Zone", self._args[0], sorted(self._args[1].items()))

    def __repr__(self):
        return f"zonvert.Zone({self.name!r}, unit={self.unit!r})"


def _rebuild(cls, args):
    name_args, kwargs = args[:-1], args[-1]
    return cls(*name_args, **kwargs)


def _is_geographic(context, name):
    row = _zv.find(context, str(name))
    return row is not None and row["family"] == "geog"


class Transformer:
    """From one coordinate system to another:
    Transformer("spcs27:0405", "spcs83:0405").

    Each side is a zone (easting and northing) or a geographic system
    ("nad27", "nad83", "wgs84", "epsg:4267": latitude and longitude).
    datum: "auto" (default) takes the step the two sides' datums call for
    (none for the same datum, NADCON between NAD 27 and NAD 83, refused
    otherwise); "none", "27to83" or "83to27" say it outright.
    source_unit, target_unit: grid units as Zone's unit (None: the zone's
    own).  angle_unit: "deg" or "sec" for geographic sides.
    source_options, target_options: hemisphere, central_meridian,
    merc_lat_ts, merc_central_meridian of a side, as for Zone.
    method: "exact" (default) or "legacy" for both sides, as for Zone.
    """

    def __init__(self, source, target, *, datum="auto", source_unit=None, target_unit=None,
                 angle_unit="deg", source_options=None, target_options=None, method="exact",
                 data_dir=None):
        context = _context(data_dir)
        sides = []
        for name, unit, extra in ((source, source_unit, source_options),
                                  (target, target_unit, target_options)):
            options = _zone_options(unit, angle_unit, method=method, **(extra or {}))
            if unit is None and not _is_geographic(context, name):
                try:
                    info = _zv.Zone(context, str(name), options).describe()
                    options["grid_unit"] = _UNITS[_natural_unit(info)]
                except ValueError:
                    pass  # the transformer names the fault
            sides.append(options)
        self._geographic = (_is_geographic(context, source), _is_geographic(context, target))
        try:
            self._handle = _zv.Transformer(context, str(source), str(target), sides[0], sides[1],
                                           _choice(_DATUMS, datum, "datum"))
        except ValueError as e:
            raise ZonvertError(str(e)) from None
        units = [_UNIT_NAMES[s.get("grid_unit", _zv.METRE)] for s in sides]
        self._args = (str(source), str(target), dict(
            datum=datum, source_unit=units[0], target_unit=units[1], angle_unit=angle_unit,
            source_options=source_options, target_options=target_options, method=method,
            data_dir=data_dir))

    source = property(lambda self: self._args[0])
    target = property(lambda self: self._args[1])
    source_is_geographic = property(lambda self: self._geographic[0])
    target_is_geographic = property(lambda self: self._geographic[1])

    @property
    def datum_step(self):
        """The datum step applied: "none", "27to83" or "83to27"."""
        return _DATUM_NAMES[self._handle.datum_step]

    def transform(self, a, b, *, errors="nan", return_status=False, out=None, threads=1):
        """The target coordinates of source points (easting, northing for a
        zone; latitude, longitude for a geographic system).  out and threads
        as for Zone.to_grid."""
        return _convert(self._handle.transform, (), a, b, errors, return_status, out, threads)

    def __reduce__(self):
        return _rebuild, (Transformer, self._args)

    def __dask_tokenize__(self):
        return ("zonvert.Transformer", self._args[0], self._args[1],
                sorted((k, repr(v)) for k, v in self._args[2].items()))

    def __repr__(self):
        return (f"zonvert.Transformer({self.source!r}, {self.target!r}, "
                f"datum step {self.datum_step!r})")


def shift(lat, lon, direction="27to83", *, errors="nan", return_status=False, data_dir=None,
          out=None, threads=1):
    """NADCON datum shift of geographic points, decimal degrees:
    direction "27to83" or "83to27".  Returns (lat, lon).  out and threads
    as for Zone.to_grid."""
    code = _choice(_DIRECTIONS, direction, "direction")
    return _convert(_zv.shift, (_context(data_dir), code), lat, lon, errors, return_status, out,
                    threads)


def factors(zone, lat, lon, *, errors="nan", return_status=False, out=None, threads=1,
            **zone_options):
    """Factors of geographic points of a zone (a Zone, or a name opened
    with zone_options as Zone takes them); see Zone.factors."""
    if not isinstance(zone, Zone):
        zone = Zone(zone, **zone_options)
    elif zone_options:
        raise TypeError("zone options go with a zone name, not an open Zone")
    return zone.factors(lat, lon, errors=errors, return_status=return_status, out=out,
                        threads=threads)


def zones(text="", *, data_dir=None):
    """Catalogue rows matching text (part of key, name, family, ellipsoid or
    datum, without case; or a zone or EPSG code; "" for all): a pandas
    DataFrame when pandas is installed, else a list of dicts."""
    rows = _zv.catalogue(_context(data_dir), str(text))
    try:
        import pandas
    except ImportError:
        return rows
    columns = ["key", "code", "family", "name", "ellipsoid", "datum", "unit", "epsg",
               "epsg_south", "epsg_us_ft", "epsg_ft", "definition"]
    frame = pandas.DataFrame(rows, columns=columns)
    frame["code"] = frame["code"].astype("Int64")
    return frame


def __getattr__(name):
    # zonvert.pandas and zonvert.dask on first use, so that importing
    # zonvert needs neither pandas nor Dask.
    if name in ("pandas", "dask"):
        return importlib.import_module(f"{__name__}.{name}")
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
