# Type stubs of zonvert.geopandas.
from typing import Any, Optional

import geopandas
import pyproj

__all__: list[str]

def target_crs(crs: Any = ..., epsg: Optional[int] = ...) -> pyproj.CRS: ...

class GeoSeriesAccessor:
    def __init__(self, series: geopandas.GeoSeries) -> None: ...
    def to_crs(self, crs: Any = ..., epsg: Optional[int] = ..., *,
               errors: str = ...) -> geopandas.GeoSeries: ...

class GeoDataFrameAccessor:
    def __init__(self, frame: geopandas.GeoDataFrame) -> None: ...
    def to_crs(self, crs: Any = ..., epsg: Optional[int] = ..., inplace: bool = ..., *,
               errors: str = ...) -> Optional[geopandas.GeoDataFrame]: ...
