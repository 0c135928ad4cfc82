# Type stubs of zonvert.dask.
from typing import Any, Optional, Tuple

import dask.array as da
import dask.dataframe as dd

__all__: list[str]

def transform(ddf: dd.DataFrame, source: Any, target: Optional[str] = ...,
              x: Optional[str] = ..., y: Optional[str] = ..., **options: Any) -> dd.DataFrame: ...
def transform_arrays(first: Any, second: Any, /, source: Any, target: Optional[str] = ..., *,
                     zz: Any = ..., errors: str = ...,
                     **transformer_options: Any) -> Tuple[da.Array, ...]: ...
def to_grid(zone: Any, lat: Any, lon: Any, /, *, errors: str = ...,
            **zone_options: Any) -> Tuple[da.Array, da.Array]: ...
def to_geo(zone: Any, x: Any, y: Any, /, *, errors: str = ...,
           **zone_options: Any) -> Tuple[da.Array, da.Array]: ...
