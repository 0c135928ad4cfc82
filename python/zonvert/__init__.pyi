# Type stubs of zonvert (the public interface of __init__.py).
import os
from typing import Any, NamedTuple, Optional, Sequence, Tuple, TypedDict, Union, overload

import numpy as np
import numpy.typing as npt

_Coordinates = npt.ArrayLike
_Array = npt.NDArray[np.float64]
_Out = Optional[Tuple[np.ndarray, ...]]
_Path = Union[str, os.PathLike[str]]
# A CRS: a text the engine reads, or an int, an EPSG code.
_Name = Union[str, int]
_Degrees = Optional[float]

__version__: str
__all__: list[str]

DATA_DIR: str
OK: int
BAD_INPUT: int
NO_RESULT: int
OUTSIDE_GRID: int
NO_CONVERGENCE: int
OUTSIDE_AREA: int
NO_OPERATION: int
AREA_MARGIN: float

class AreaOfUse(NamedTuple):
    south: float
    west: float
    north: float
    east: float

class ConversionWarning(UserWarning): ...
class OutsideAreaWarning(ConversionWarning): ...
class DowngradeWarning(UserWarning): ...
class DamagedGridWarning(DowngradeWarning): ...

class ZonvertError(ValueError): ...

class ConversionError(ZonvertError):
    index: Any
    indices: Any
    positions: Any
    statuses: npt.NDArray[np.int32]
    status: int
    reason: str
    failed: int
    total: int
    partition: Optional[int]
    def __init__(self, message: str, *, index: Any = ..., indices: Any = ...,
                 positions: Any = ..., statuses: Any = ..., status: Optional[int] = ..., reason: Optional[str] = ...,
                 failed: int = ..., total: int = ..., partition: Optional[int] = ...) -> None: ...

class OutsideAreaError(ConversionError): ...

class Factors(NamedTuple):
    convergence: Any
    meridional_scale: Any
    parallel_scale: Any

class Zone:
    info: dict[str, Any]
    def __init__(self, name: Union[_Name, Any], unit: Optional[str] = ..., *, angle_unit: str = ...,
                 hemisphere: Optional[str] = ..., central_meridian: _Degrees = ...,
                 merc_lat_ts: _Degrees = ..., merc_central_meridian: _Degrees = ...,
                 method: str = ..., always_xy: bool = ...,
                 data_dir: Optional[_Path] = ...) -> None: ...
    @property
    def name(self) -> str: ...
    @property
    def unit(self) -> str: ...
    @property
    def method(self) -> str: ...
    @property
    def always_xy(self) -> bool: ...
    @property
    def area_of_use(self) -> Optional[AreaOfUse]: ...
    # Geographic coordinates in the zone's axis order: (lat, lon), or
    # (lon, lat) for always_xy=True, whose methods name them so.
    def to_grid(self, lat: _Coordinates, lon: _Coordinates, *, errors: str = ...,
                return_status: bool = ..., out: _Out = ...,
                threads: int = ...) -> Tuple[Any, ...]: ...
    def to_geo(self, x: _Coordinates, y: _Coordinates, *, errors: str = ...,
               return_status: bool = ..., out: _Out = ...,
                threads: int = ...) -> Tuple[Any, ...]: ...
    def factors(self, lat: _Coordinates, lon: _Coordinates, *, errors: str = ...,
                return_status: bool = ..., out: _Out = ..., threads: int = ...) -> Any: ...
    def to_wkt(self) -> str: ...
    def to_json(self) -> str: ...
    def to_json_dict(self) -> dict[str, Any]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

class OperationInfo(TypedDict):
    code: str
    name: str
    accuracy: Optional[float]
    area: AreaOfUse
    area_name: str
    grids: list[str]
    grid_paths: list[str]
    missing: str
    available: bool
    reversed: bool
    superseded_by: str
    damaged: str

class Transformer:
    def __init__(self, source: _Name, target: _Name, *, datum: Optional[str] = ...,
                 source_unit: Optional[str] = ..., target_unit: Optional[str] = ...,
                 angle_unit: str = ..., source_options: Optional[dict[str, Any]] = ...,
                 target_options: Optional[dict[str, Any]] = ..., method: str = ...,
                 always_xy: bool = ..., data_dir: Optional[_Path] = ...,
                 operation: Optional[_Name] = ..., epoch: Optional[float] = ...,
                 force_area: bool = ...) -> None: ...
    @property
    def source(self) -> str: ...
    @property
    def target(self) -> str: ...
    @property
    def source_is_geographic(self) -> bool: ...
    @property
    def target_is_geographic(self) -> bool: ...
    @property
    def method(self) -> str: ...
    @property
    def always_xy(self) -> bool: ...
    @property
    def datum_step(self) -> str: ...
    @property
    def operation(self) -> Optional[str]: ...
    @property
    def epoch(self) -> Optional[float]: ...
    @property
    def operations(self) -> list[str]: ...
    @property
    def accuracy(self) -> Optional[float]: ...
    @property
    def candidates(self) -> list[OperationInfo]: ...
    @property
    def axes(self) -> Tuple[Tuple[str, str], Tuple[str, str]]: ...
    # A transformer's own transform names the two (easting, northing),
    # (lat, lon) or (lon, lat), after its source and axis order.
    def transform(self, first: _Coordinates, second: _Coordinates,
                  zz: Optional[_Coordinates] = ..., tt: Optional[_Coordinates] = ..., *,
                  errors: str = ..., return_status: bool = ..., out: _Out = ...,
                  threads: int = ..., return_operation: bool = ...) -> Tuple[Any, ...]: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

def shift(lat: _Coordinates, lon: _Coordinates, direction: str = ..., *, errors: str = ...,
          return_status: bool = ..., data_dir: Optional[_Path] = ..., out: _Out = ...,
          threads: int = ...) -> Tuple[Any, ...]: ...
def factors(zone: Union[Zone, _Name], lat: _Coordinates, lon: _Coordinates, /, *,
            errors: str = ..., return_status: bool = ..., out: _Out = ..., threads: int = ...,
            **zone_options: Any) -> Any: ...
def operations(source: _Name, target: _Name, *, operation: Optional[_Name] = ...,
               data_dir: Optional[_Path] = ...) -> list[OperationInfo]: ...
def zones(text: _Name = ..., *, at: Optional[Tuple[float, float]] = ...,
          data_dir: Optional[_Path] = ...) -> Any: ...
def set_buffer_cache(limit: int) -> int: ...
def status_text(status: int) -> str: ...
