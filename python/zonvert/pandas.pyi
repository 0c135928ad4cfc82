# Type stubs of zonvert.pandas.
from typing import Any, Optional, Tuple

import pandas as pd

from . import Transformer

__all__: list[str]

def output_columns(transformer: Transformer) -> Tuple[str, str]: ...
def transform(df: pd.DataFrame, source: Any, target: Optional[str] = ...,
              x: Optional[str] = ..., y: Optional[str] = ..., *, lat: Optional[str] = ...,
              lon: Optional[str] = ..., out_x: Optional[str] = ..., out_y: Optional[str] = ...,
              out_lat: Optional[str] = ..., out_lon: Optional[str] = ...,
              status: Optional[str] = ..., errors: str = ..., inplace: bool = ...,
              z: Optional[str] = ..., out_z: Optional[str] = ...,
              **transformer_options: Any) -> pd.DataFrame: ...
