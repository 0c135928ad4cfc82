"""zonvert: exact coordinate conversion on numpy arrays.

Zones (State Plane 1927 and 1983, UTM on many ellipsoids, national grids)
convert between latitude/longitude and grid coordinates; transformers go
from one coordinate system to another with the datum step the two sides
call for (an EPSG operation: grid shift or Helmert transformation, its
accuracy stated).  Every conversion takes numpy arrays (or lists, or
scalars), releases the GIL while it runs and marks a point it cannot
convert with NaN and a status code.  Zones and transformers are picklable,
compare equal when they convert alike, and may be shared between threads.

Axis order: each system's own, latitude before longitude on a geographic
side and easting before northing on a grid side; always_xy=True puts
longitude first (in and out), as pyproj's option of that name does.

    >>> import zonvert
    >>> z = zonvert.Zone("spcs27:0405")            # California V, US survey feet
    >>> x, y = z.to_grid([34.0537], [-118.2427])
    >>> t = zonvert.Transformer("spcs27:0405", "spcs83:0405")

zonvert.pandas and zonvert.dask hold the DataFrame and Dask helpers;
python -m zonvert runs the zonvert tool.
"""

import collections as _collections
import importlib as _importlib
import math as _math
import operator as _operator
import os as _os
import sys as _sys
import threading as _threading
import warnings as _warnings

# numpy is imported at the first call that needs it (_numpy): a call on
# plain floats, and opening zones and transformers, run without it.
_np = None


def _numpy():
    """numpy, imported once."""
    global _np
    if _np is None:
        import numpy
        _np = numpy
    return _np


def _compiled_dir():
    """The directory of the compiled module, the data and the tool: this
    package's own, or, for an editable installation (the package read from
    the source tree, which its build leaves untouched), the directory
    _zonvert_editable that the installation put on the path."""
    here = _os.path.dirname(_os.path.abspath(__file__))
    if any(f.startswith("_zonvert.") for f in _os.listdir(here)):
        return here
    try:
        import _zonvert_editable
    except ImportError:
        return here
    return _zonvert_editable.DIRECTORY


_DIR = _compiled_dir()
if _DIR not in __path__:
    __path__.append(_DIR)

try:
    from . import _zonvert as _zv
except ImportError as e:
    raise ImportError(f"zonvert's compiled module is not in {_DIR}: install the package "
                      "(pip install ./python) or use the CMake build's build/python") from e

__version__ = _zv.__version__

__all__ = [
    "AREA_MARGIN", "AreaOfUse", "ConversionError", "ConversionWarning", "DATA_DIR", "Factors",
    "OutsideAreaError", "CRS", "CRSTransformer", "PipelineTransformer",
    "DamagedGridWarning", "DowngradeWarning", "OutsideAreaWarning", "Transformer", "Zone", "ZonvertError",
    "factors", "operations", "set_buffer_cache", "shift", "status_text", "zones",
    "OK", "BAD_INPUT", "NO_RESULT", "OUTSIDE_GRID", "NO_CONVERGENCE", "OUTSIDE_AREA",
    "NO_OPERATION",
]

#: The data shipped inside the package: parameter file, zone catalogue and
#: the NADCON grids.
DATA_DIR = _os.path.join(_DIR, "data")

#: The zonvert tool shipped inside the package (python -m zonvert runs it).
_TOOL = _os.path.join(_DIR, "bin", "zonvert.exe" if _os.name == "nt" else "zonvert")

# Status of one point.
OK = _zv.OK
BAD_INPUT = _zv.BAD_INPUT
NO_RESULT = _zv.NO_RESULT
OUTSIDE_GRID = _zv.OUTSIDE_GRID
NO_CONVERGENCE = _zv.NO_CONVERGENCE
#: The status errors="raise" gives a point outside the zone's area of use
#: (no conversion sets it).
OUTSIDE_AREA = _zv.OUTSIDE_AREA
#: No candidate operation of the datum step applies at the point (outside
#: every candidate's area of use, or outside its grids).
NO_OPERATION = _zv.NO_OPERATION

#: Degrees allowed around a zone's area of use, on every side, before a
#: point counts as outside it.
AREA_MARGIN = _zv.AREA_MARGIN


class AreaOfUse(_collections.namedtuple("AreaOfUse", "south west north east")):
    """A zone's area of use (EPSG's bounding box): south, west, north,
    east in degrees; west greater than east when it crosses 180 degrees."""

    __slots__ = ()


class ConversionWarning(UserWarning):
    """Points of a call failed and came back as NaN although both their
    coordinates were numbers (a missing input, NaN, is no failure): the
    message gives the count and the likely cause of each kind of failure
    (a latitude beyond 90 degrees: latitude and longitude swapped?; outside
    the area of every datum operation; else the status's text).  Warned
    once per call, and only when the caller takes no statuses:
    return_status=True (or a status column of the frame helpers) tells
    every point's, errors="raise" raises ConversionError instead."""


class OutsideAreaWarning(ConversionWarning):
    """Points converted lie outside the zone's area of use by more than
    AREA_MARGIN degrees: latitude and longitude, or easting and northing,
    given in each other's place?  Warned once per call, with the count;
    errors="raise" raises OutsideAreaError instead."""


class DowngradeWarning(UserWarning):
    """A better datum operation cannot run (its grid is damaged, or no
    direct operation can run and a chain through another datum does): the
    message names the grid, its problem and the operation that runs
    instead, with both accuracies.  Given once, when a transformer is
    opened."""


class DamagedGridWarning(DowngradeWarning):
    """A DowngradeWarning whose cause is a grid file that is there but
    damaged or unreadable."""


class ZonvertError(ValueError):
    """A zone, transformer or data directory that cannot be opened.

    code      the engine's reason where it gives one (a transformer that
              does not open: _zv.ERR_DATUM, ERR_GRID_MISSING,
              ERR_DEFINITION, ERR_EPOCH_NEEDED ...), else None.
    """

    def __init__(self, *args, code=None):
        super().__init__(*args)
        self.code = code

    def __reduce__(self):
        return type(self), self.args, {"code": self.code}


class ConversionError(ZonvertError):
    """Raised by errors="raise" when points fail; says which, in the
    caller's terms.

    index     the first failing point: its position in the caller's array
              (an int, or a tuple for more than one dimension; for a Dask
              array, the position in the whole array), or its label in the
              frame's index (pandas and Dask DataFrames).
    indices   every failing point the same way: an int array of positions
              (a tuple of them, as numpy.nonzero gives, for more than one
              dimension), or a pandas Index of labels.
    positions the same points by position: as indices for arrays; for a
              frame, the rows' positions in it (in the partition for Dask),
              which tell rows of one label apart (df.iloc[positions]).
    statuses  the status codes of those points, in the same order.
    status, reason  the first failing point's status code and its text.
    failed, total   the number of failing points and of points converted
              in the call (for Dask, in the partition or block).
    partition the number of the Dask partition the rows lie in, else None.

    Pickles with its attributes, so that Dask and multiprocessing deliver
    it as itself.
    """

    def __init__(self, message, *, index=None, indices=None, positions=None, statuses=None,
                 status=None, reason=None, failed=0, total=0, partition=None):
        super().__init__(message)
        self.index, self.indices, self.statuses = index, indices, statuses
        self.positions = indices if positions is None else positions
        self.status, self.reason = status, reason
        self.failed, self.total, self.partition = failed, total, partition

    def __reduce__(self):
        return type(self), (self.args[0],), dict(self.__dict__)


class OutsideAreaError(ConversionError):
    """Raised by errors="raise" when points lie outside the zone's area of
    use by more than AREA_MARGIN degrees; the attributes of
    ConversionError, the statuses OUTSIDE_AREA."""


def _conversion_error(status, where=None, partition=None, noun="point"):
    """The ConversionError of a status array with failures: positions in
    it, or, with where(positions), the caller's labels or positions.  A
    scalar call's point is point 0."""
    _np = _numpy()
    status = _np.atleast_1d(status)
    failing = _np.nonzero(status != OK)
    first = tuple(int(axis[0]) for axis in failing)
    code = int(status[first])
    positions = failing[0] if status.ndim == 1 else failing
    if where is not None:
        indices = where(failing)
        index = indices[0]
    else:
        indices, index = positions, first[0] if status.ndim == 1 else first
    reason = _zv.status_text(code)
    failed, total = int(failing[0].size), int(status.size)
    place = f"{noun} {index!r}" + (f" of partition {partition}" if partition is not None else "")
    kind = OutsideAreaError if (status[failing] == OUTSIDE_AREA).all() else ConversionError
    return kind(
        f"{place}: {reason} ({failed} of {total} {noun}s failed)", index=index,
        indices=indices, positions=positions, statuses=status[failing], status=code,
        reason=reason, failed=failed, total=total, partition=partition)


Factors = _collections.namedtuple("Factors", "convergence meridional_scale parallel_scale")

_UNITS = {"m": _zv.METRE, "metre": _zv.METRE, "meter": _zv.METRE,
          "us-ft": _zv.US_FOOT, "ft": _zv.FOOT}
_UNIT_NAMES = {_zv.METRE: "m", _zv.US_FOOT: "us-ft", _zv.FOOT: "ft"}
_ANGLES = {"deg": _zv.DEGREE, "degree": _zv.DEGREE, "sec": _zv.ARC_SECOND,
           "arc-second": _zv.ARC_SECOND}
_ANGLE_NAMES = {_zv.DEGREE: "deg", _zv.ARC_SECOND: "sec"}
_HEMISPHERES = {None: _zv.HEMISPHERE_AUTO, "auto": _zv.HEMISPHERE_AUTO,
                "north": _zv.NORTH, "n": _zv.NORTH, "south": _zv.SOUTH, "s": _zv.SOUTH}
_HEMISPHERE_NAMES = {_zv.HEMISPHERE_AUTO: None, _zv.NORTH: "north", _zv.SOUTH: "south"}
_METHODS = {"exact": _zv.METHOD_EXACT, "legacy": _zv.METHOD_LEGACY}
_METHOD_NAMES = {_zv.METHOD_EXACT: "exact", _zv.METHOD_LEGACY: "legacy"}
_DATUMS = {None: _zv.DATUM_AUTO, "auto": _zv.DATUM_AUTO, "none": _zv.DATUM_NONE,
           "27to83": _zv.DATUM_27TO83, "83to27": _zv.DATUM_83TO27}
_DATUM_NAMES = {_zv.DATUM_NONE: "none", _zv.DATUM_27TO83: "27to83", _zv.DATUM_83TO27: "83to27",
                _zv.DATUM_OPERATION: "operation"}
_DIRECTIONS = {"27to83": _zv.NAD27_TO_NAD83, "83to27": _zv.NAD83_TO_NAD27}
_ERRORS = ("nan", "raise")
# The zone options that take degrees from the caller; None: not given.
_DEGREE_OPTIONS = ("central_meridian", "merc_lat_ts", "merc_central_meridian")
_SIDE_OPTIONS = ("hemisphere",) + _DEGREE_OPTIONS

_contexts = {}
_contexts_lock = _threading.Lock()


def _text(value, what):
    """A text for the engine: a str (an int is written out), with the
    blanks around it dropped; one holding a NUL byte is refused, since the
    engine's C string would end there and name something else."""
    if isinstance(value, str):
        text = value
    elif hasattr(value, "__index__") and not isinstance(value, bool):
        text = str(_operator.index(value))
    else:
        raise TypeError(f"{what} must be a str, not {type(value).__name__}")
    if "\0" in text:
        raise ZonvertError(f"{what} {text!r} holds a NUL byte")
    return text.strip()


def _crs_name(value, what):
    """The engine's name of a coordinate reference system the caller gives:
    a str as it is (the engine reads it: a catalogue key, "zone:N", an EPSG
    code in any spelling it takes), an int (Python's or numpy's) as the EPSG
    code "epsg:N", and an object with to_epsg() (a pyproj CRS) as the EPSG
    code that gives."""
    if isinstance(value, str):
        if "\0" in value:
            raise ZonvertError(f"{what} {value!r} holds a NUL byte")
        return str.strip(value)
    if isinstance(value, bool):
        raise TypeError(f"{what} must be a str, an int EPSG code or a CRS, not a bool")
    if hasattr(value, "__index__"):
        return f"epsg:{_operator.index(value)}"
    if callable(getattr(value, "to_epsg", None)):
        code = value.to_epsg()
        if code is None:
            raise ZonvertError(f"{what} {value!r} has no EPSG code (its to_epsg() gave None); "
                               "name the zone by its key or EPSG code")
        return f"epsg:{_operator.index(code)}"
    raise TypeError(f"{what} must be a str, an int EPSG code or an object with to_epsg(), "
                    f"not {type(value).__name__}")


def _operation_text(operation):
    """The pinned operation for the engine: "" for none, an int as the EPSG
    code "EPSG:N", a str as it is (the engine reads it and names a fault)."""
    if operation is None:
        return ""
    if isinstance(operation, str):
        return _text(operation, "operation")
    if isinstance(operation, bool) or not hasattr(operation, "__index__"):
        raise TypeError(f"operation must be a str or an int EPSG code, "
                        f"not {type(operation).__name__}")
    return f"EPSG:{_operator.index(operation)}"


def _operation_info(info):
    """A candidate operation of the compiled module with its area as an
    AreaOfUse."""
    info = dict(info)
    info["area"] = AreaOfUse(*info["area"])
    return info


def _data_key(data_dir):
    """The absolute path of a data directory (None: the package's)."""
    path = DATA_DIR if data_dir is None else _os.fspath(data_dir)
    if not isinstance(path, str) or "\0" in path:
        raise ZonvertError(f"data_dir must be a path without NUL bytes, not {data_dir!r}")
    return _os.path.abspath(path)


def _context(data_dir=None):
    """The context of a data directory, opened once per process."""
    key = _data_key(data_dir)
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


def _degrees(value, what):
    """A degree option: None (not given) or a number."""
    if value is None:
        return None
    try:
        return float(value)
    except (TypeError, ValueError):
        raise TypeError(f"{what} must be a number of degrees or None, not {value!r}") from None


def _zone_options(unit, angle_unit="deg", hemisphere=None, central_meridian=None,
                  merc_lat_ts=None, merc_central_meridian=None, method="exact"):
    """The options dict of the compiled module.  A degree option left None
    is not passed, so the engine's default of "not given" holds: a zone
    that needs it is refused with the option's name."""
    options = {
        "method": _choice(_METHODS, method, "method"),
        "angle_unit": _choice(_ANGLES, angle_unit, "angle_unit"),
        "hemisphere": _choice(_HEMISPHERES, hemisphere, "hemisphere"),
    }
    for name, value in zip(_DEGREE_OPTIONS, (central_meridian, merc_lat_ts,
                                             merc_central_meridian)):
        value = _degrees(value, name)
        if value is not None:
            options[name] = value
    # None: the zone's own unit, the one its EPSG code is defined in (yards,
    # chains, Clarke's feet, ... as well as metres and feet).
    options["grid_unit"] = _zv.ZONE_UNIT if unit is None else _choice(_UNITS, unit, "unit")
    return options


def _unit_name(info):
    """The name of the grid unit a zone applies (describe()): "m", "us-ft",
    "ft", or the EPSG name of a unit of its own."""
    return _UNIT_NAMES.get(info["grid_unit"]) or info["unit"]


def _pair(a, b):
    """Two inputs as C-contiguous float64 arrays of one shape."""
    _np = _numpy()
    a = _np.asarray(a, dtype=_np.float64)
    b = _np.asarray(b, dtype=_np.float64)
    scalar = a.ndim == 0 and b.ndim == 0
    if a.shape != b.shape:
        try:
            a, b = _np.broadcast_arrays(a, b)
        except ValueError:
            raise ValueError(f"coordinate arrays of shapes {a.shape} and {b.shape} "
                             "do not broadcast") from None
    return _np.asarray(a, order="C"), _np.asarray(b, order="C"), scalar


def _wants_status(errors, return_status):
    return errors == "raise" or bool(return_status)


def _threads(threads):
    """The threads= argument, checked: a whole number, 1 or more."""
    try:
        count = _operator.index(threads)
    except TypeError:
        raise TypeError(f"threads must be an int, not {type(threads).__name__}") from None
    if count < 1:
        raise ValueError(f"threads must be 1 or more, not {count}")
    return count


def _outside_level():
    """The stacklevel of a warning from _finish that points at the first
    caller outside this package."""
    here = _os.path.dirname(_os.path.abspath(__file__))
    frame, level = _sys._getframe(2), 2
    while frame is not None and _os.path.dirname(frame.f_code.co_filename) == here:
        frame, level = frame.f_back, level + 1
    return level


def _finish(outputs, status, scalar, errors, return_status, outside=None, names=""):
    """The results of a conversion as the caller gets them: errors="raise"
    raises for failures and points outside the area, else those warn; a
    call on two scalars gives Python floats (and an int status)."""
    _np = _numpy()
    if errors == "raise" and status.size and (status != OK).any():
        raise _conversion_error(status)
    if outside is not None:
        # Points that failed are the status's to tell, not the area's.
        outside = (outside != 0) & _np.isfinite(outputs[0])
        count = int(_np.count_nonzero(outside))
        if count and errors == "raise":
            raise _conversion_error(_np.where(outside, OUTSIDE_AREA, OK).astype(_np.intc))
        if count:
            _warnings.warn(OutsideAreaWarning(
                f"{count} of {outside.size} points lie outside the area of use of {names} by "
                f"more than {AREA_MARGIN:g} degrees (latitude and longitude, or easting and "
                f"northing, swapped?)"), stacklevel=_outside_level())
    if scalar:
        outputs = tuple(float(o[()]) for o in outputs)
        status = int(status[()]) if status is not None else None
    return (*outputs, status) if return_status else tuple(outputs)


def _check_errors(errors):
    if errors not in _ERRORS:
        raise ValueError(f"errors must be 'nan' or 'raise', not {errors!r}")


def _swapped(out):
    """out= with its first two arrays in the engine's order (a third, the
    heights, stays where it is)."""
    if isinstance(out, tuple) and len(out) in (2, 3):
        return (out[1], out[0], *out[2:])
    return out


def _convert(method, leading, a, b, errors, return_status, out, threads, swap_out=False,
             area=None, per_point=(), inputs=None, causes=None, coordinates=0):
    """One conversion: method(*leading, a, b, *per_point, want_status, out,
    threads) on the two inputs made arrays of one shape (per_point: more
    arrays of one value per point, broadcast to it).  With out the caller's
    arrays come back as they are, 0-d ones too.  swap_out: the caller wants
    the two outputs in the other order than the engine's (longitude first).

    area: how the points are checked against the area of use, a tuple
    (when, names, check): when "input" (check(lat, lon, margin), a zone's
    check_area, on the geographic inputs before an out= may overwrite
    them), "output" (on the geographic outputs) or "checked" (method is a
    transform_checked or a zone's to_grid_checked, which returns the flags
    too, or None for them when no point is outside; check is None); names
    the zones for the warning.

    inputs: what the engine's two inputs are, for the warning on failed
    points: None for a grid's easting and northing, else the text that says
    which order the call takes ("Zone(..., always_xy=True) takes lon,
    lat") for latitude and longitude.  causes: the texts of statuses in
    that warning (None: _STATUS_CAUSES).  coordinates: how many of the
    per_point arrays are coordinates too (the heights), whose NaN is a
    missing point as the two inputs' is."""
    _check_errors(errors)
    threads = _threads(threads)
    a, b, scalar = _pair(a, b)
    _np = _numpy()
    if per_point:
        per_point = tuple(_np.ascontiguousarray(_np.broadcast_to(
            _np.asarray(p, dtype=_np.float64), a.shape)) for p in per_point)
    engine_out = _swapped(out) if swap_out else out
    # The statuses are taken whether the caller wants them or not: the
    # warning on failed points counts them (cheaper than looking for NaN in
    # a result).
    want = _wants_status(errors, return_status)
    if not want and isinstance(out, tuple):
        # The inputs are read again when points fail: an out= that
        # overwrites them gets copies to read (the engine would copy them).
        a, b = _apart(a, out), _apart(b, out)
    when, names, check = area if area is not None else (None, "", None)
    outside = check(a, b, AREA_MARGIN) if when == "input" else None
    if when == "checked":
        (*outputs, status), outside = method(*leading, a, b, *per_point, True, engine_out,
                                             threads, AREA_MARGIN)
    else:
        *outputs, status = method(*leading, a, b, *per_point, True, engine_out, threads)
    if when == "output":
        outside = check(outputs[0], outputs[1], AREA_MARGIN)
    if not want and _np.count_nonzero(status):                # OK is 0
        _tell_failures(status, a, b, _SwapTrial(method, leading, a, b, per_point, when, check),
                       inputs, causes=causes, more=per_point[:coordinates])
    if swap_out:
        outputs = [outputs[1], outputs[0], *outputs[2:]]
    return _finish(tuple(outputs), status, scalar and out is None, errors, return_status,
                   outside, names)


def _order_text(noun, cls, xy):
    """The axis order of a zone's or transformer's geographic inputs, as
    the warning on failed points gives it."""
    if xy:
        return f"this {noun} takes lon, lat: always_xy=True"
    return f"{cls}(..., always_xy=True) takes lon, lat"


def _apart(array, out):
    """array, or a copy of it when an array of out shares its memory."""
    _np = _numpy()
    if any(isinstance(o, _np.ndarray) and _np.may_share_memory(o, array) for o in out):
        return array.copy()
    return array


class _SwapTrial:
    """Converts some of a call's failed points again with their two inputs
    exchanged, to learn whether they were swapped: run(index) gives, for
    the points at index (into the flattened inputs), True where the point
    converts so and lies within the area of use."""

    def __init__(self, method, leading, a, b, per_point, when, check):
        self.method, self.leading, self.when, self.check = method, leading, when, check
        self.a, self.b, self.per_point = a, b, per_point

    def __call__(self, index):
        b, a = self.a.ravel()[index], self.b.ravel()[index]
        args = (*self.leading, a, b, *(p.ravel()[index] for p in self.per_point), True, None, 1)
        outside = None
        if self.when == "checked":
            (*outputs, status), outside = self.method(*args, AREA_MARGIN)
        else:
            *outputs, status = self.method(*args)
            if self.when == "input":
                outside = self.check(a, b, AREA_MARGIN)
            elif self.when == "output":
                outside = self.check(outputs[0], outputs[1], AREA_MARGIN)
        converts = status == OK
        if outside is not None:
            converts &= outside == 0
        return converts


# Failing points tried again with their two inputs exchanged, at most, to
# tell whether they were swapped.
_SWAP_TRIALS = 1000


def _tell_failures(status, a, b, swap_trial, inputs, hint=None, causes=None, more=()):
    """Warns (ConversionWarning) when points failed: a status other than
    OK where both inputs a and b, in the engine's order, are numbers (a
    call without failures pays one count of its statuses; one with missing
    points, a pass over the inputs too).  swap_trial: a _SwapTrial of the call;
    inputs as for _convert; hint: the text on swapped coordinates for a
    call other than the package's own methods."""
    _np = _numpy()
    if not _np.count_nonzero(status):                     # OK is 0
        return
    failed = status != OK
    # In place: a frame with missing points has some on every call.
    failed &= _np.isfinite(a)
    failed &= _np.isfinite(b)
    for c in more:
        failed &= _np.isfinite(c)
    if not _np.count_nonzero(failed):
        return
    index = _np.flatnonzero(failed)
    text = _failure_text(index, failed.size, a.ravel()[index], status.ravel()[index], swap_trial,
                         inputs, hint, causes)
    _warnings.warn(ConversionWarning(text), stacklevel=_outside_level())


def _failure_text(index, total, lat, status, swap_trial, inputs, hint=None, causes=None):
    """The message on failed points: their count, and for each cause how
    many and what to do.  index: the failing points (into the flattened
    inputs); lat: their first input (the latitude where inputs is not
    None); status: their statuses; swap_trial(index) as _SwapTrial gives, to try them
    swapped; inputs: None for grid coordinates, else the order the
    call takes; hint replaces it."""
    _np = _numpy()
    geographic = inputs is not None or hint is not None
    hint = hint or inputs
    beyond = (status == BAD_INPUT) & (_np.abs(lat) > 90) if geographic else \
        _np.zeros(index.size, dtype=bool)
    parts = []
    if beyond.any():
        parts.append(f"{int(_np.count_nonzero(beyond))} with a latitude beyond 90°: are latitude "
                     f"and longitude swapped? ({hint})")
    # Statuses are small codes: a count of each, the most frequent first.
    counts = _np.bincount(status[~beyond]).tolist()
    for code, count in sorted(((c, n) for c, n in enumerate(counts) if n), key=lambda c: -c[1]):
        if code == OK:
            # Converted the second time: a result of NaN the engine calls
            # converted (none known); say so rather than guess.
            parts.append(f"{count} gave NaN without a failing status")
            continue
        chosen = index[~beyond & (status == code)]
        text = ((causes or _STATUS_CAUSES).get(code)
                or f"with status {code}, {_zv.status_text(code)}")
        swapped = swap_trial(chosen[:_SWAP_TRIALS])
        if 2 * int(_np.count_nonzero(swapped)) >= swapped.size:
            text += (f": are latitude and longitude swapped? ({hint})" if geographic else
                     ": are easting and northing swapped? (they convert exchanged)")
        elif code == NO_OPERATION and not geographic:
            text += " (easting and northing in another unit than the zone's?)"
        parts.append(f"{count} {text}")
    return f"{index.size} of {total} points failed (NaN): " + "; ".join(parts)


# The cause of a status in the warning on failed points, where it says
# more than the status's text.
_STATUS_CAUSES = {
    NO_OPERATION: "outside the area of use of every datum operation between the two sides",
}
# The same where the height step may have failed the points too.
_STATUS_CAUSES_3D = {
    **_STATUS_CAUSES,
    NO_OPERATION: _STATUS_CAUSES[NO_OPERATION] + ", or beyond the grid of every height "
                  "operation (see Transformer.heights)"}


def set_buffer_cache(limit):
    """Sets how many bytes of the memory of freed results (of 1 MiB and
    more each) the package keeps for the next results, and returns the
    limit before; 0 keeps none and lets all kept memory go.  Default:
    256 MiB.  Memory kept is touched already: a new result on it skips the
    zeroing of fresh pages, which costs about a fifth of a fast conversion
    of millions of points."""
    limit = _operator.index(limit)
    if limit < 0:
        raise ValueError(f"limit must be 0 or more, not {limit}")
    return _zv.set_buffer_cache(limit)


def status_text(status):
    """A short English text for a status code."""
    return _zv.status_text(int(status))


def _describe(raw, angle_unit):
    """zone.info: the engine's description (describe()) with the unit
    applied under 'unit' ("m", "us-ft", "ft" or the EPSG name of a unit of
    the zone's own; metres_per_unit its size) and the catalogue's unit of
    the zone under 'catalogue_unit'."""
    info = {k: v for k, v in raw.items() if k not in ("unit", "named_unit", "grid_unit")}
    info["unit"] = _unit_name(raw)
    info["catalogue_unit"] = raw["unit"]
    info["named_unit"] = _UNIT_NAMES.get(raw["named_unit"])
    info["angle_unit"] = angle_unit
    return info


def _float_key(value):
    """A degree value as a key: None for not given (or NaN)."""
    return None if value is None or _math.isnan(value) else float(value)


class _Opened:
    """The opened objects behind Zone or Transformer objects, kept by the
    arguments that define them, so that opening one again with the same
    arguments takes them from here.  They never change and may be shared
    between threads; up to `size` sets are kept, the oldest leaving first."""

    def __init__(self, size):
        self._states, self._size, self._lock = {}, size, _threading.Lock()

    def get(self, key, open_):
        """The state of key, opened by open_() the first time; a key of
        None (arguments that cannot be a key) opens every time."""
        if key is None:
            return open_()
        try:
            return self._states[key]
        except KeyError:
            pass
        except TypeError:  # an argument that cannot be hashed
            return open_()
        state = open_()
        with self._lock:
            while len(self._states) >= self._size:
                del self._states[next(iter(self._states))]
            self._states[key] = state
        return state


_CACHE_SIZE = 256
_zones = _Opened(_CACHE_SIZE)
_transformers = _Opened(_CACHE_SIZE)


def _dir_key(data_dir):
    """A data directory in a key: None for the package's, else the path as
    given and as an absolute path (a relative one names another directory
    after a change of directory)."""
    return None if data_dir is None else (data_dir, _data_key(data_dir))


class _ZoneCore:
    """What the Zone objects opened with the same arguments share: the
    native zone, and the conversions in Python that its fast methods hand
    every call to that is not one or a few plain points (keywords, lists,
    points that fail or lie outside the area of use)."""

    __slots__ = ("handle", "name", "xy", "order")

    def __init__(self, handle, name, xy):
        self.handle, self.name, self.xy = handle, name, xy
        # The axis order of the geographic inputs, for the warning on
        # failed points.
        self.order = _order_text("zone", "Zone", xy)

    def to_grid(self, lat, lon, *, errors="nan", return_status=False, out=None, threads=1):
        """(x, y) of geographic points in the zone's grid unit (unit); with
        return_status, (x, y, status).  Two floats give two floats.

        errors   "nan" (default): a point that fails gets NaN (its status
                 says why; without return_status the call warns once,
                 ConversionWarning, with the count and likely cause);
                 "raise": ConversionError naming the points.
        out      a tuple (x, y) of float64 C-contiguous arrays of the
                 points' shape to write into (returned); None: new arrays.
        threads  the number of threads that share the points.
        With always_xy=True: to_grid(lon, lat)."""
        return _convert(self.handle.to_grid_checked, (), lat, lon, errors, return_status, out,
                        threads, area=("checked", self.name, None), inputs=self.order)

    def to_grid_xy(self, lon, lat, *, errors="nan", return_status=False, out=None, threads=1):
        return self.to_grid(lat, lon, errors=errors, return_status=return_status, out=out,
                            threads=threads)

    to_grid_xy.__doc__ = to_grid.__doc__

    def to_geo(self, x, y, *, errors="nan", return_status=False, out=None, threads=1):
        """(lat, lon) of grid points in the zone's grid unit, (lon, lat)
        with always_xy=True; with return_status, and the status.  errors,
        out and threads as for to_grid (out in the order of the results)."""
        return _convert(self.handle.to_geo, (), x, y, errors, return_status, out, threads,
                        swap_out=self.xy, area=("output", self.name, self.handle.check_area))


def _open_zone(name, unit, angle_unit, hemisphere, central_meridian, merc_lat_ts,
               merc_central_meridian, method, always_xy, data_dir):
    """The attributes of a Zone opened with these arguments."""
    options = _zone_options(unit, angle_unit, hemisphere, central_meridian,
                            merc_lat_ts, merc_central_meridian, method)
    try:
        handle = _zv.Zone(_context(data_dir), name, options)
    except ValueError as e:
        raise ZonvertError(str(e)) from None
    raw = handle.describe()
    angle_unit = _ANGLE_NAMES[options["angle_unit"]]
    method = _METHOD_NAMES[options["method"]]
    info = _describe(raw, angle_unit)
    args = (name, dict(
        # A unit of the zone's own has no option: None opens it again.
        unit=_UNIT_NAMES.get(raw["grid_unit"]), angle_unit=angle_unit,
        hemisphere=_HEMISPHERE_NAMES[options["hemisphere"]],
        central_meridian=_float_key(central_meridian), merc_lat_ts=_float_key(merc_lat_ts),
        merc_central_meridian=_float_key(merc_central_meridian), method=method,
        always_xy=always_xy, data_dir=data_dir))
    key = (_data_key(data_dir), raw["key"], raw["code"], raw["south"],
           _float_key(raw["central_meridian"]), args[1]["merc_lat_ts"],
           args[1]["merc_central_meridian"], info["unit"], angle_unit, method, always_xy)
    core = _ZoneCore(handle, name, always_xy)
    return {
        "_handle": handle, "_core": core, "_always_xy": always_xy, "_args": args,
        "_key": key, "_unit": info["unit"], "info": info,
        "to_grid": _zv.fast_call(_zv.FAST_TO_GRID, handle, always_xy, False,
                                 core.to_grid_xy if always_xy else core.to_grid,
                                 "Zone.to_grid"),
        "to_geo": _zv.fast_call(_zv.FAST_TO_GEO, handle, False, always_xy, core.to_geo,
                                "Zone.to_geo"),
    }


def _keep_overrides(obj, base, names):
    """Drops the fast methods that an object of a subclass of base has in
    its own dict where the subclass defines a method of that name."""
    for name in names:
        if getattr(type(obj), name) is not getattr(base, name):
            del obj.__dict__[name]


class _AxisOrder:
    """A method of Zone whose geographic parameters are named in the zone's
    axis order: (lat, lon), or (lon, lat) for always_xy=True, so that a
    call by keyword means what its names say in either order."""

    def __init__(self, native, xy):
        self.native, self.xy = native, xy
        self.__doc__ = native.__doc__

    def __set_name__(self, owner, name):
        self.native.__name__ = self.xy.__name__ = name
        self.native.__qualname__ = self.xy.__qualname__ = f"{owner.__name__}.{name}"

    def __get__(self, zone, owner=None):
        if zone is None:
            return self.native
        return (self.xy if zone._always_xy else self.native).__get__(zone, owner)


class Zone:
    """A zone ready to convert: Zone("spcs27:0405", unit="us-ft").

    name        catalogue key ("spcs83:0405", "utm:wgs84:33N"), EPSG code
                ("epsg:26745", or the int 26745) or zone code ("zone:1633",
                "zone:-405"); blanks around it are ignored.  An int is
                always an EPSG code, as in pyproj (earlier versions read
                an int as a zone code).  A text is the engine's to read.
                An object with to_epsg() (a pyproj CRS) opens the zone of
                its EPSG code; to_epsg() giving None is refused
                (ZonvertError).
    unit        grid unit "m", "us-ft" or "ft"; None (default) takes the
                zone's own unit: the one its EPSG code is defined in (feet,
                yards, chains, Clarke's or Gold Coast feet, ...), else the
                catalogue's unit of the zone (US survey feet for State
                Plane 1927).
    angle_unit  "deg" (default) or "sec" for latitudes and longitudes.
    hemisphere  None/"auto", "north" or "south" (UTM-style zones).
    central_meridian, merc_lat_ts, merc_central_meridian
                degrees, for the zones that take them from the caller
                (a zone code ending in 61, Mercator); None (default): not
                given, and such a zone is refused without it.
    method      "exact" (default): the published projection of the zone's
                family, exact to the precision of a double; "legacy": the
                maths of the DLL's eight exports, bit for bit.
    always_xy   False (default): geographic coordinates latitude first,
                to_grid(lat, lon), to_geo -> (lat, lon); True: longitude
                first, to_grid(lon, lat), to_geo -> (lon, lat).  Grid
                coordinates are easting first either way.
    data_dir    a data directory other than the package's own.

    Zones that convert alike (the same zone however named, options, method,
    unit, axis order and data) are equal and hash alike.  Opening a zone
    again with the same arguments reuses what the first opening read.
    """

    def __init__(self, name, unit=None, *, angle_unit="deg", hemisphere=None,
                 central_meridian=None, merc_lat_ts=None, merc_central_meridian=None,
                 method="exact", always_xy=False, data_dir=None):
        args = (_crs_name(name, "zone name"), unit, angle_unit, hemisphere, central_meridian,
                merc_lat_ts, merc_central_meridian, method, bool(always_xy), data_dir)
        state = _zones.get(args[:-1] + (_dir_key(data_dir),), lambda: _open_zone(*args))
        self.__dict__.update(state)
        self.info = dict(state["info"])
        if type(self) is not Zone:
            _keep_overrides(self, Zone, ("to_grid", "to_geo"))

    name = property(lambda self: self._args[0], doc="The name the zone was opened by.")

    @property
    def area_of_use(self):
        """The zone's area of use, AreaOfUse(south, west, north, east) in
        degrees (EPSG's bounding box; west greater than east across 180
        degrees; a southern UTM zone's is its southern system's), or None
        when the catalogue gives none.  Conversions warn
        (OutsideAreaWarning) about points more than AREA_MARGIN degrees
        outside it; errors="raise" raises OutsideAreaError."""
        box = self._handle.area()
        return None if box is None else AreaOfUse(*box)

    @property
    def unit(self):
        """Grid unit: "m", "us-ft", "ft", or the EPSG name of the zone's own
        unit ("British yard (Sears 1922)", "Clarke's foot", ...; its size
        in metres is info["metres_per_unit"])."""
        return self._unit

    method = property(lambda self: self._args[1]["method"], doc="Method: exact or legacy.")
    always_xy = property(lambda self: self._always_xy,
                         doc="True: geographic coordinates longitude first.")

    # A Zone's own to_grid and to_geo are the fast methods its opening set
    # (see _open_zone); these are what the class shows.
    def _to_grid(self, lat, lon, *, errors="nan", return_status=False, out=None, threads=1):
        return self._core.to_grid(lat, lon, errors=errors, return_status=return_status, out=out,
                                  threads=threads)

    def _to_grid_xy(self, lon, lat, *, errors="nan", return_status=False, out=None, threads=1):
        return self._core.to_grid(lat, lon, errors=errors, return_status=return_status, out=out,
                                  threads=threads)

    _to_grid.__doc__ = _to_grid_xy.__doc__ = _ZoneCore.to_grid.__doc__
    to_grid = _AxisOrder(_to_grid, _to_grid_xy)

    def to_geo(self, x, y, *, errors="nan", return_status=False, out=None, threads=1):
        return self._core.to_geo(x, y, errors=errors, return_status=return_status, out=out,
                                 threads=threads)

    to_geo.__doc__ = _ZoneCore.to_geo.__doc__

    def _factors(self, lat, lon, *, errors="nan", return_status=False, out=None, threads=1):
        """Factors(convergence, meridional_scale, parallel_scale) of geographic
        points: meridian convergence in degrees (true north to grid north,
        clockwise), the scale along the meridian and along the parallel.
        out (a tuple of three arrays) and threads as for to_grid.
        With always_xy=True: factors(lon, lat)."""
        result = _convert(self._handle.factors, (), lat, lon, errors, return_status, out,
                          threads, area=("input", self.name, self._handle.check_area),
                          inputs=self._core.order)
        return (Factors(*result[:3]), result[3]) if return_status else Factors(*result)

    def _factors_xy(self, lon, lat, *, errors="nan", return_status=False, out=None, threads=1):
        """Factors of geographic points given longitude first (always_xy);
        see Zone.factors."""
        return self._factors(lat, lon, errors=errors, return_status=return_status, out=out,
                             threads=threads)

    factors = _AxisOrder(_factors, _factors_xy)

    def _wkt(self, format_):
        text = self._handle.wkt(format_)
        if not text:
            raise ZonvertError(f"{self.name} has no WKT: the zone has no catalogue definition "
                               "that the writer knows")
        return text

    def to_wkt(self):
        """The zone as a coordinate reference system in WKT2:2019 (one
        line), written from its exact definition in the zone's grid unit
        (unit), with the EPSG code where the catalogue has one for that
        unit.  pyproj.CRS.from_wkt reads it.  ZonvertError for a zone
        without a catalogue definition."""
        return self._wkt(_zv.WKT2_2019)

    def to_json(self):
        """The zone as PROJJSON text (one line); see to_wkt.
        pyproj.CRS.from_json reads it."""
        return self._wkt(_zv.PROJJSON)

    def to_json_dict(self):
        """to_json() read into a dict."""
        import json
        return json.loads(self.to_json())

    def __reduce__(self):
        return _rebuild, (Zone, self._args)

    def __eq__(self, other):
        return type(other) is Zone and self._key == other._key

    def __hash__(self):
        return hash(self._key)

    def __dask_tokenize__(self):
        return ("zonvert.Zone", self._key)

    def __repr__(self):
        options = self._args[1]
        shown = [f"unit={options['unit']!r}"] if options["unit"] is not None else []
        shown.append(f"method={self.method!r}")
        shown += [f"{k}={options[k]!r}" for k in ("angle_unit",) if options[k] != "deg"]
        shown += [f"{k}={options[k]!r}" for k in _SIDE_OPTIONS if options[k] is not None]
        if self._always_xy:
            shown.append("always_xy=True")
        if options["data_dir"] is not None:
            shown.append(f"data_dir={options['data_dir']!r}")
        return f"zonvert.Zone({self.name!r}, {', '.join(shown)})"


class _SourceAxes:
    """Transformer.transform, its parameters named for what the source
    takes: (easting, northing) of a zone, (lat, lon) of a geographic system,
    (lon, lat) with always_xy; (first, second) on the class itself."""

    def __init__(self, generic, grid, lat_lon, lon_lat):
        self.generic, self.grid, self.lat_lon, self.lon_lat = generic, grid, lat_lon, lon_lat
        self.__doc__ = generic.__doc__

    def __set_name__(self, owner, name):
        for f in (self.generic, self.grid, self.lat_lon, self.lon_lat):
            f.__name__, f.__qualname__ = name, f"{owner.__name__}.{name}"

    def __get__(self, transformer, owner=None):
        if transformer is None:
            return self.generic
        if not transformer._geographic[0]:
            chosen = self.grid
        else:
            chosen = self.lon_lat if transformer._always_xy else self.lat_lon
        return chosen.__get__(transformer, owner)


def _rebuild(cls, args):
    name_args, kwargs = args[:-1], args[-1]
    return cls(*name_args, **kwargs)


class _TransformerCore:
    """What the Transformer objects opened with the same arguments share:
    the native transformer, and the conversion in Python that its fast
    transform hands every call to that is not one or a few plain points."""

    __slots__ = ("handle", "names", "swap_in", "swap_out", "epoch", "order", "dimension")

    def __init__(self, handle, names, swap_in, swap_out, epoch=None, order=None):
        self.handle, self.names, self.swap_in, self.swap_out = handle, names, swap_in, swap_out
        # None for a grid source, else the axis order of its geographic
        # inputs (for the warning on failed points).
        self.epoch, self.order = epoch, order
        # 3 when either side carries a third coordinate (zv_transformer_dimension).
        self.dimension = handle.dimension

    def transform(self, first, second, zz=None, tt=None, *, errors="nan", return_status=False,
                  out=None, threads=1, return_operation=False):
        """The target coordinates of source points, each side in its own
        axis order and unit: first and second are the source's easting and
        northing on a grid side, its latitude and longitude on a geographic
        side (longitude and latitude with always_xy=True); the results
        likewise for the target (see axes).  A transformer's own transform
        names its parameters so: transform(easting, northing),
        transform(lat, lon) or transform(lon, lat).  Two floats give two
        floats; errors, out and threads as for Zone.to_grid.

        zz: the third coordinate (a number or one per point).  Where both
        sides carry one (dimension 3: geographic 3D, geocentric or compound
        systems) it is converted with the points (ellipsoidal heights,
        gravity-related heights, geocentric Z; see heights) and a point
        whose height cannot be given (outside the geoid grid) fails like
        any other; zz None then converts the points at height 0 and gives
        no third result.  Where a side is 2D the heights come back as they
        are.  tt: the points' coordinate epochs (decimal years, a number or
        one per point; 0 or NaN: the transformer's epoch), for the
        time-dependent operations of a transformer opened with epoch=; one
        opened without refuses tt (ValueError).  Given zz or tt, the results
        hold them too, after the two coordinates: (first, second, zz, tt);
        out= then takes three arrays where the heights are converted.

        return_operation=True adds, last, the operation each point took
        from the same pass: an int32 array of indices into candidates (an
        int for two floats), -1 for a point that was not converted."""
        a, b = (second, first) if self.swap_in else (first, second)
        if self.dimension == 3:
            return self._transform3d(a, b, zz, tt, errors, return_status, out, threads,
                                     return_operation)
        if zz is None and tt is None and not return_operation:
            return _convert(self.handle.transform_checked, (), a, b, errors, return_status, out,
                            threads, swap_out=self.swap_out, area=("checked", self.names, None),
                            inputs=self.order)
        method, area = self.handle.transform_checked, ("checked", self.names, None)
        per_point = ()
        used = []
        if tt is not None:
            if not self.epoch:
                raise ValueError("tt (coordinate epochs) needs a transformer opened with "
                                 "epoch=: its time-dependent operations are set then")
            if return_operation:
                raise ValueError("return_operation is not available with tt (coordinate "
                                 "epochs per point) yet")
            method, area, per_point = self.handle.transform_at_epochs, None, (tt,)
        elif return_operation:
            def method(a, b, want, out, threads, margin):
                result, outside, operation = self.handle.transform_operations(a, b, want, out,
                                                                              threads, margin)
                used.append(operation)
                return result, outside
        result = _convert(method, (), a, b, errors, return_status, out, threads,
                          swap_out=self.swap_out, area=area, per_point=per_point,
                          inputs=self.order)
        coordinates, rest = result[:2], result[2:]
        extra = tuple(v for v in (zz, tt) if v is not None)
        if not return_operation:
            return (*coordinates, *extra, *rest)
        operation = used[0]
        if isinstance(result[0], float):
            operation = int(operation[()])
        return (*coordinates, *extra, *rest, operation)

    def _transform3d(self, a, b, zz, tt, errors, return_status, out, threads, return_operation):
        """transform of a transformer of dimension 3, a and b in the
        engine's order: one pass of zv_transform3d (heights, epochs,
        statuses, area flags and operations)."""
        if tt is not None and not self.epoch:
            raise ValueError("tt (coordinate epochs) needs a transformer opened with "
                             "epoch=: its time-dependent operations are set then")
        heights = zz is not None
        if heights:
            # The heights take part in the broadcast (two scalars and an
            # array of heights are that many points).
            _np = _numpy()
            arrays = [_np.asarray(v, dtype=_np.float64) for v in (a, b, zz)]
            if len({array.shape for array in arrays}) > 1:
                try:
                    a, b, zz = _np.broadcast_arrays(*arrays)
                except ValueError:
                    raise ValueError("coordinate arrays of shapes "
                                     f"{', '.join(str(x.shape) for x in arrays)} "
                                     "do not broadcast") from None
        handle, used = self.handle, []

        def method(a, b, *rest):
            *values, want, out, threads, margin = rest
            result, outside, operation = handle.transform3d(
                a, b, values[0] if heights else None, values[-1] if tt is not None else None,
                want, out, threads, margin, heights, return_operation)
            used.append(operation)
            return result, outside

        per_point = tuple(v for v in (zz, tt) if v is not None)
        result = _convert(method, (), a, b, errors, return_status, out, threads,
                          swap_out=self.swap_out, area=("checked", self.names, None),
                          per_point=per_point, inputs=self.order, causes=_STATUS_CAUSES_3D,
                          coordinates=1 if heights else 0)
        count = 3 if heights else 2
        coordinates, rest = result[:count], result[count:]
        extra = (tt,) if tt is not None else ()
        if not return_operation:
            return (*coordinates, *extra, *rest)
        operation = used[0]
        if isinstance(result[0], float):
            operation = int(operation[()])
        return (*coordinates, *extra, *rest, operation)

    def from_grid(self, easting, northing, zz=None, tt=None, *, errors="nan",
                  return_status=False, out=None, threads=1, return_operation=False):
        return self.transform(easting, northing, zz, tt, errors=errors,
                              return_status=return_status, out=out, threads=threads,
                              return_operation=return_operation)

    def from_lat_lon(self, lat, lon, zz=None, tt=None, *, errors="nan", return_status=False,
                     out=None, threads=1, return_operation=False):
        return self.transform(lat, lon, zz, tt, errors=errors, return_status=return_status,
                              out=out, threads=threads, return_operation=return_operation)

    def from_lon_lat(self, lon, lat, zz=None, tt=None, *, errors="nan", return_status=False,
                     out=None, threads=1, return_operation=False):
        return self.transform(lon, lat, zz, tt, errors=errors, return_status=return_status,
                              out=out, threads=threads, return_operation=return_operation)

    from_grid.__doc__ = from_lat_lon.__doc__ = from_lon_lat.__doc__ = transform.__doc__


def _options_key(options):
    """Side options in a key: None, or their items in order; None for the
    whole key (see _Opened.get) when they cannot be one."""
    return None if options is None else tuple(sorted(dict(options).items()))


def _epoch(epoch):
    """A coordinate epoch as a float decimal year, or None for none (None,
    0 or NaN)."""
    if epoch is None:
        return None
    if isinstance(epoch, bool) or not isinstance(epoch, (int, float)):
        raise TypeError(f"epoch must be a decimal year (a number), not {epoch!r}")
    epoch = float(epoch)
    return epoch if epoch > 0 and epoch == epoch and epoch != float("inf") else None


def _open_transformer(source, target, datum, source_unit, target_unit, angle_unit,
                      source_options, target_options, method, always_xy, data_dir, operation,
                      epoch=None, force_area=False):
    """The attributes of a Transformer opened with these arguments."""
    context = _context(data_dir)
    sides = []
    for unit, extra in ((source_unit, source_options), (target_unit, target_options)):
        extra = dict(extra or {})
        unknown = set(extra) - set(_SIDE_OPTIONS)
        if unknown:
            raise TypeError(f"side options are {', '.join(_SIDE_OPTIONS)}, "
                            f"not {', '.join(sorted(unknown))}")
        sides.append((_zone_options(unit, angle_unit, method=method, **extra), extra))
    pinned = _operation_text(operation)
    try:
        handle = _zv.Transformer(context, source, target, sides[0][0], sides[1][0],
                                 _choice(_DATUMS, datum, "datum"), pinned, epoch or 0.0,
                                 bool(force_area))
    except ValueError as e:
        raise ZonvertError(str(e), code=getattr(e, "code", None)) from None
    notice = handle.notice()
    if notice:
        # Transformer.__init__'s caller: through _Opened.get and its lambda.
        kind = DamagedGridWarning if " is damaged" in notice else DowngradeWarning
        _warnings.warn(notice, kind, stacklevel=5)
    candidates = handle.candidates() if pinned else None
    if candidates:
        # The pinned operation as the engine names it, whatever the spelling.
        pinned = candidates[0]["code"]
    keys, units = [], []
    for side, name, (options, extra) in zip((_zv.SOURCE, _zv.TARGET), (source, target), sides):
        info = handle.side(side)
        if info is None:
            # A geographic system by its EPSG code as the engine reads the
            # name, whatever the spelling; the name as given where it has none.
            crs = _zv.crs(context, name)
            # A side that is neither a zone nor geographic: geocentric (X,
            # Y, Z), whose axes are never swapped.
            kind = "geog" if crs is None or crs["geographic"] else "geoc"
            keys.append((kind, f"epsg:{crs['epsg']}" if crs is not None and crs["epsg"]
                         else name, options["angle_unit"]))
            units.append(_UNIT_NAMES.get(options["grid_unit"]))
        else:
            unit = _unit_name(info)
            keys.append((info["key"], info["code"], info["south"],
                         _float_key(info["central_meridian"]),
                         _float_key(extra.get("merc_lat_ts")),
                         _float_key(extra.get("merc_central_meridian")), unit))
            units.append(_UNIT_NAMES.get(info["grid_unit"]))
    geographic = (keys[0][0] == "geog", keys[1][0] == "geog")
    method = _METHOD_NAMES[sides[0][0]["method"]]
    args = (source, target, dict(
        datum=datum, source_unit=units[0], target_unit=units[1],
        angle_unit=_ANGLE_NAMES[sides[0][0]["angle_unit"]],
        # Copies: the caller's dicts may change after.
        source_options=dict(source_options) if source_options is not None else None,
        target_options=dict(target_options) if target_options is not None else None,
        method=method, always_xy=always_xy, data_dir=data_dir, operation=pinned or None,
        epoch=epoch, force_area=force_area))
    key = (_data_key(data_dir), keys[0], keys[1], handle.datum_step, pinned, method, always_xy,
           epoch, force_area)
    names = " and ".join(name for name, g in zip((source, target), geographic) if not g)
    core = _TransformerCore(handle, names, always_xy and geographic[0],
                            always_xy and geographic[1], epoch,
                            _order_text("transformer", "Transformer", always_xy)
                            if geographic[0] else None)
    if not geographic[0]:
        slow = core.from_grid
    else:
        slow = core.from_lon_lat if always_xy else core.from_lat_lon
    return {
        "_handle": handle, "_core": core, "_geographic": geographic, "_always_xy": always_xy,
        "_geocentric": (keys[0][0] == "geoc", keys[1][0] == "geoc"),
        "_args": args, "_key": key,
        "transform": _zv.fast_call(_zv.FAST_TRANSFORM, handle, core.swap_in, core.swap_out,
                                   slow, "Transformer.transform"),
    }


class Transformer:
    """From one coordinate system to another:
    Transformer("spcs27:0405", "spcs83:0405").

    Each side is a zone (easting and northing, in the zone's own unit
    unless source_unit or target_unit says otherwise) or a geographic system
    ("nad27", "nad83", "wgs84", any EPSG geographic 2D CRS as "epsg:4258"
    or 4258: latitude and longitude in the CRS's own angle unit, or
    longitude and latitude with always_xy=True).  A side is named as Zone
    names a zone: an int is an EPSG code, a text the engine's to read.
    A side may carry a third coordinate: a geographic 3D system
    ("EPSG:4979": ellipsoidal height), a geocentric one ("EPSG:4978": X, Y,
    Z in metres, taken and given in that order) or a compound one
    ("EPSG:32633+5773", "EPSG:5498": a horizontal system and a vertical
    one's gravity-related height in its unit).  Where both sides carry one
    (dimension 3) transform converts it (zz; see heights and
    vertical_candidates); where one side is 2D it passes as given.
    datum: "auto" (default) takes the step the two sides' datums call for
    from the EPSG registry: none for the same datum, else the candidate
    operations between the datums whose grids are found, the most accurate
    first, each point taking the first whose area of use holds it
    (operations, accuracy, candidates tell which); refused when none is
    known, or when every one needs a grid file that is missing (the message
    names the files and where to put them).  "none" converts without a
    step; "27to83" or "83to27" is the NADCON shift over the shipped grids.
    operation: None (default), or an EPSG operation code ("EPSG:15948",
    "epsg:15948", 15948) that pins the datum step to that operation, run
    in whichever direction the sides need; refused when it does not join
    the two datums or its grids are missing.
    epoch: the coordinate epoch of the points, a decimal year (2020.5), for
    time-dependent operations (EPSG's ITRF, WGS 84 (Gnnnn), NAD83(2011)...
    transformations: parameters p + rate (epoch - reference epoch)); None
    (default): those are no candidates, and a pair with no other is
    refused.  transform's fourth argument tt gives an epoch per point.
    force_area: False (default) runs a datum operation only inside its
    area of use: a point outside every candidate's area (or the pinned
    operation's) gets NO_OPERATION.  True lets such a point take a grid
    shift whose grid has data there, and a pinned operation run wherever
    its data reach.  (Between NAD 27 and NAD 83 the NADCON shift of
    Hawaii, Puerto Rico and the other island areas stays, either way.)
    source_unit, target_unit: grid units as Zone's unit (None: the zone's
    own, as its EPSG code defines it).  angle_unit: "deg" or "sec" for
    geographic sides.
    source_options, target_options: hemisphere, central_meridian,
    merc_lat_ts, merc_central_meridian of a side, as for Zone.
    method: "exact" (default) or "legacy" for both sides, as for Zone.
    always_xy: longitude before latitude on geographic sides, in and out.

    Transformers that convert alike are equal and hash alike (a pinned
    operation included; a geographic system outside the catalogue is
    compared by the text that names it).  Opening a transformer again with
    the same arguments reuses what the first opening read.
    """

    def __init__(self, source, target, *, datum="auto", source_unit=None, target_unit=None,
                 angle_unit="deg", source_options=None, target_options=None, method="exact",
                 always_xy=False, data_dir=None, operation=None, epoch=None,
                 force_area=False):
        args = (_crs_name(source, "source"), _crs_name(target, "target"), datum, source_unit,
                target_unit, angle_unit, source_options, target_options, method,
                bool(always_xy), data_dir, operation, _epoch(epoch), bool(force_area))
        try:
            key = args[:6] + (_options_key(source_options), _options_key(target_options),
                              method, args[9], _dir_key(data_dir), operation, args[12], args[13])
        except (TypeError, ValueError):
            key = None  # the opening names the fault
        self.__dict__.update(_transformers.get(key, lambda: _open_transformer(*args)))
        if type(self) is not Transformer:
            _keep_overrides(self, Transformer, ("transform",))

    source = property(lambda self: self._args[0], doc="The source's name.")
    target = property(lambda self: self._args[1], doc="The target's name.")
    source_is_geographic = property(lambda self: self._geographic[0])
    target_is_geographic = property(lambda self: self._geographic[1])
    dimension = property(lambda self: self._core.dimension,
                         doc="3 when either side carries a third coordinate (a geographic 3D, "
                             "geocentric or compound system): transform converts zz; else 2.")

    @property
    def heights(self):
        """What transform does with the third coordinate, one line: "" for a
        transformer of dimension 2; else, for instance, "ellipsoidal height
        (WGS 84, metre) to gravity-related height EGM96 height (metre)
        through EPSG:10084 (grid ...)", or that it passes unchanged where
        one side has no height."""
        return self._handle.heights

    @property
    def vertical_candidates(self):
        """The operations of the height step (geoid models, vertical
        offsets), most preferred first, each a dict as candidates gives
        them; [] where heights are not converted."""
        return [_operation_info(info) for info in self._handle.vertical_candidates()]
    method = property(lambda self: self._args[2]["method"], doc="Method: exact or legacy.")
    always_xy = property(lambda self: self._always_xy,
                         doc="True: geographic coordinates longitude first.")

    @property
    def datum_step(self):
        """The datum step applied: "none", "27to83" or "83to27" (the NADCON
        shift over the shipped grids), or "operation" (EPSG operations; see
        operations and candidates)."""
        return _DATUM_NAMES[self._handle.datum_step]

    operation = property(lambda self: self._args[2]["operation"],
                         doc='The pinned operation ("EPSG:15948"), or None.')
    epoch = property(lambda self: self._args[2]["epoch"],
                     doc="The coordinate epoch (decimal year) of the points, or None.")

    @property
    def candidates(self):
        """The operations of the datum step that can run, most preferred
        first: a point takes the first whose area of use holds it.  Each a
        dict: code ("EPSG:15948"; codes joined by " + " for a path through
        another CRS; "" for no step), name, accuracy (metres, None where
        EPSG states none), area (AreaOfUse), area_name, grids (EPSG names),
        grid_paths (where each was found), missing, available, reversed
        (run against EPSG's direction), superseded_by (EPSG's replacements
        of a superseded operation, "EPSG:15934", "" for a current one: it
        is taken only where none of them can run), damaged ("PATH: reason"
        of grids found but not readable, "; "-separated).  [] for the NADCON steps and for
        datum="none" between different datums."""
        return [_operation_info(info) for info in self._handle.candidates()]

    def _leading(self):
        """The candidate most points take: the first that can run and that
        no candidate able to run supersedes (a superseded operation gives
        way wherever its replacement's area holds the point); the first of
        all when none can run; None without candidates."""
        candidates = self._handle.candidates()
        if not candidates:
            return None
        runnable = {c["code"] for c in candidates if c["available"]}
        for c in candidates:
            replaced = {code.strip() for code in c["superseded_by"].split(",") if code.strip()}
            if c["available"] and not replaced & runnable:
                return c
        return candidates[0]

    @property
    def operations(self):
        """The EPSG codes of the operations of the leading candidate, the
        one most points take (the first that can run and that no runnable
        candidate supersedes): ["EPSG:15948"], two for a path through
        another CRS; [] when no step is needed (or for the NADCON steps,
        which have no EPSG code).  What each point took:
        transform(..., return_operation=True)."""
        leading = self._leading()
        if leading is None or not leading["code"]:
            return []
        return [code.strip() for code in leading["code"].split("+")]

    @property
    def accuracy(self):
        """The accuracy of the datum step in metres, as EPSG states it for
        the leading candidate (see operations; a path through another CRS:
        the sum of its operations'); 0.0 when no step is needed; None where
        EPSG states none, and for the NADCON steps and datum="none" between
        different datums."""
        leading = self._leading()
        return leading["accuracy"] if leading is not None else None

    @property
    def axes(self):
        """The names of the two coordinates of each side in the order
        transform takes and returns them: ((source), (target)), e.g.
        (("easting", "northing"), ("lat", "lon"))."""
        def side(geographic, geocentric):
            if geocentric:
                return ("x", "y")
            if not geographic:
                return ("easting", "northing")
            return ("lon", "lat") if self._always_xy else ("lat", "lon")
        return (side(self._geographic[0], self._geocentric[0]),
                side(self._geographic[1], self._geocentric[1]))

    # A Transformer's own transform is the fast method its opening set (see
    # _open_transformer); these are what the class shows.
    def _transform(self, first, second, zz=None, tt=None, *, errors="nan", return_status=False,
                   out=None, threads=1, return_operation=False):
        return self._core.transform(first, second, zz, tt, errors=errors, return_status=return_status,
                                    out=out, threads=threads, return_operation=return_operation)

    def _from_grid(self, easting, northing, zz=None, tt=None, *, errors="nan", return_status=False,
                   out=None, threads=1, return_operation=False):
        return self._core.transform(easting, northing, zz, tt, errors=errors, return_status=return_status,
                                    out=out, threads=threads, return_operation=return_operation)

    def _from_lat_lon(self, lat, lon, zz=None, tt=None, *, errors="nan", return_status=False,
                   out=None, threads=1, return_operation=False):
        return self._core.transform(lat, lon, zz, tt, errors=errors, return_status=return_status,
                                    out=out, threads=threads, return_operation=return_operation)

    def _from_lon_lat(self, lon, lat, zz=None, tt=None, *, errors="nan", return_status=False,
                   out=None, threads=1, return_operation=False):
        return self._core.transform(lon, lat, zz, tt, errors=errors, return_status=return_status,
                                    out=out, threads=threads, return_operation=return_operation)

    _transform.__doc__ = _from_grid.__doc__ = _TransformerCore.transform.__doc__
    _from_lat_lon.__doc__ = _from_lon_lat.__doc__ = _TransformerCore.transform.__doc__
    transform = _SourceAxes(_transform, _from_grid, _from_lat_lon, _from_lon_lat)

    @staticmethod
    def from_crs(crs_from, crs_to, always_xy=False, area_of_interest=None, **options):
        """A transformer with pyproj's conventions (a CRSTransformer): the
        systems as pyproj names them (4326, "EPSG:32633", an OGC URN,
        "OGC:CRS84", a pyproj CRS, a zonvert.CRS), each side's coordinates
        in its system's own axis order (EPSG's: latitude first for
        EPSG:4326, northing first for EPSG:3006), or longitude/easting
        first with always_xy=True; failed points inf.  Without
        area_of_interest each point takes the datum operation whose area
        holds it; with one (pyproj's AreaOfInterest or (west, south, east,
        north) degrees) one operation, the first whose area holds it, runs
        for every point.  options (datum, operation, epoch, force_area,
        data_dir, ...) are Transformer's."""
        from ._crs import CRSTransformer
        return CRSTransformer(crs_from, crs_to, always_xy, area_of_interest, **options)

    @staticmethod
    def from_pipeline(pipeline, *, data_dir=None):
        """A transformer with pyproj's conventions (a PipelineTransformer)
        from a transformation written as a projection-string pipeline
        ("+proj=pipeline +step ... +step ...") or one operation
        ("+proj=utm +zone=33 +ellps=GRS80"); ZonvertError names the step
        and what is wrong when a step is not run here."""
        from ._crs import PipelineTransformer
        return PipelineTransformer(pipeline, data_dir=data_dir)

    def __reduce__(self):
        return _rebuild, (Transformer, self._args)

    def __eq__(self, other):
        return type(other) is Transformer and self._key == other._key

    def __hash__(self):
        return hash(self._key)

    def __dask_tokenize__(self):
        return ("zonvert.Transformer", self._key)

    def __repr__(self):
        options = self._args[2]
        step = "auto" if self.datum_step == "operation" else self.datum_step
        shown = [repr(self.source), repr(self.target), f"datum={step!r}"]
        for side, geographic in (("source", self._geographic[0]),
                                 ("target", self._geographic[1])):
            if not geographic and options[side + "_unit"] is not None:
                shown.append(f"{side}_unit={options[side + '_unit']!r}")
        shown.append(f"method={self.method!r}")
        if any(self._geographic) and options["angle_unit"] != "deg":
            shown.append(f"angle_unit={options['angle_unit']!r}")
        for side in ("source_options", "target_options"):
            if options[side]:
                shown.append(f"{side}={options[side]!r}")
        if self._always_xy:
            shown.append("always_xy=True")
        if options["data_dir"] is not None:
            shown.append(f"data_dir={options['data_dir']!r}")
        if options["operation"] is not None:
            shown.append(f"operation={options['operation']!r}")
        if options["epoch"] is not None:
            shown.append(f"epoch={options['epoch']!r}")
        if options.get("force_area"):
            shown.append("force_area=True")
        return f"zonvert.Transformer({', '.join(shown)})"


def shift(lat, lon, direction="27to83", *, errors="nan", return_status=False, data_dir=None,
          out=None, threads=1):
    """NADCON datum shift of geographic points, decimal degrees:
    direction "27to83" or "83to27".  Returns (lat, lon).  out and threads
    as for Zone.to_grid."""
    code = _choice(_DIRECTIONS, direction, "direction")
    return _convert(_zv.shift, (_context(data_dir), code), lat, lon, errors, return_status, out,
                    threads, inputs="shift takes lat, lon")


def factors(zone, lat, lon, /, *, errors="nan", return_status=False, out=None, threads=1,
            **zone_options):
    """Factors of geographic points of a zone (a Zone, or a name opened
    with zone_options as Zone takes them), given in the zone's axis order:
    (lat, lon), or (lon, lat) with always_xy; see Zone.factors."""
    if not isinstance(zone, Zone):
        zone = Zone(zone, **zone_options)
    elif zone_options:
        raise TypeError("zone options go with a zone name, not an open Zone")
    return zone.factors(lat, lon, errors=errors, return_status=return_status, out=out,
                        threads=threads)


def operations(source, target, *, operation=None, data_dir=None, vertical=False):
    """Every EPSG operation between the datums of two sides (named as for
    Transformer), ranked as a transformer ranks them, whether its grids are
    found or not: a list of dicts as Transformer.candidates gives them
    (available False and missing naming the grid files for one that cannot
    run).  [] when both sides share a datum or no operation is known.
    vertical=True: the operations between the two sides' height systems
    instead (geoid models, vertical offsets), as
    Transformer.vertical_candidates; [] where heights are not converted."""
    source, target = _crs_name(source, "source"), _crs_name(target, "target")
    options = _zone_options(None)
    try:
        found = _zv.operations(_context(data_dir), source, target, options, options,
                               _operation_text(operation), bool(vertical))
    except ValueError as e:
        raise ZonvertError(str(e)) from None
    return [_operation_info(info) for info in found]


_CATALOGUE_COLUMNS = ["key", "code", "family", "name", "ellipsoid", "datum", "unit", "epsg",
                      "epsg_south", "epsg_us_ft", "epsg_ft", "definition"]
# The columns of zones(at=...): the zone first, then the row.
_ZONES_AT_COLUMNS = (["rank", "zone", "system", "state_plane", "current", "centrality",
                      "overlap", "hemisphere"] + _CATALOGUE_COLUMNS + ["superseded"])


def _point(at):
    """The (lat, lon) of zones(at=...): two finite numbers of degrees, the
    latitude within +-90."""
    try:
        lat, lon = at
        lat, lon = float(lat), float(lon)
    except (TypeError, ValueError):
        raise TypeError(f"at must be a (lat, lon) pair of degrees, not {at!r}") from None
    if not (_math.isfinite(lat) and _math.isfinite(lon)) or abs(lat) > 90:
        raise ValueError(f"at must be a latitude within +-90 and a longitude, not {at!r}")
    return lat, lon


def zones(text="", *, at=None, data_dir=None):
    """Catalogue rows matching text (part of key, name, family, ellipsoid or
    datum, without case; or a zone or EPSG code; "" for all): a pandas
    DataFrame when pandas is installed, else a list of dicts.

    With at=(lat, lon), the rows whose area of use holds the point, ranked
    by the engine as `zonvert zones --at` ranks them: by zone (each zone in
    every realization and unit), the zone the point lies in first. Each row
    also has rank (0: the zone listed first), zone ("Texas Central"),
    system ("State Plane", "UTM" or ""), state_plane (the zone number or
    None), current (the zone has a row on a current realization),
    centrality (0 on an edge of the row's area, 1 at its middle), overlap
    (the names of the other zones of its system whose areas hold the point:
    the areas are boxes, so where it is not empty the county -- the zone's
    true boundary -- decides) and hemisphere ("N"/"S" for a UTM row of the
    catalogue, whose key and epsg are then that hemisphere's). [] or an
    empty frame when no area holds the point."""
    text = _text(text, "text")
    if at is None:
        rows = _zv.catalogue(_context(data_dir), text)
        columns = _CATALOGUE_COLUMNS
    else:
        lat, lon = _point(at)
        rows = _zv.zones_at(_context(data_dir), text, lat, lon)
        columns = _ZONES_AT_COLUMNS
    try:
        import pandas
    except ImportError:
        return rows
    frame = pandas.DataFrame(rows, columns=columns)
    frame["code"] = frame["code"].astype("Int64")
    if at is not None:
        frame["state_plane"] = frame["state_plane"].astype("Int64")
    return frame


# (after the names above, which it uses)
from ._crs import (CRS, CRSTransformer, Datum, Ellipsoid, PipelineTransformer,  # noqa: E402,F401
                   PrimeMeridian)


def __getattr__(name):
    # zonvert.pandas and zonvert.dask on first use, so that importing
    # zonvert needs neither pandas nor Dask.
    if name in ("pandas", "dask"):
        return _importlib.import_module(f"{__name__}.{name}")
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def __dir__():
    return sorted(__all__ + ["__version__", "pandas", "dask"])
