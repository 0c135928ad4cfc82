# Type stubs of zonvert.shapely.
from typing import Any, Optional, Sequence, overload

import numpy as np
import numpy.typing as npt

from . import Transformer

__all__: list[str]
SHAPELY_2: bool

@overload
def transform(geom: None, transformer: Transformer, *, errors: str = ...) -> None: ...
@overload
def transform(geom: Sequence[Any], transformer: Transformer, *,
              errors: str = ...) -> npt.NDArray[np.object_]: ...
@overload
def transform(geom: Any, transformer: Transformer, *, errors: str = ...) -> Any: ...
def transform_array(geoms: npt.NDArray[np.object_], transformer: Transformer,
                    errors: str = ...) -> npt.NDArray[np.object_]: ...
