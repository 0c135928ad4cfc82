// The exports' remembered lookups, module-wide beside gConversionState,
// gParamCache and gRootPath; all are defined and reset in module_state.cpp.
#pragma once

#include <cstdint>

#include "legacy/fixed_text.h"

namespace zonvert {

// The negative zone code looked up last and what it gave.
struct AliasMemo {
  int32_t zone = 0;  // 0: nothing looked up yet
  int32_t result = 0;
};

// The Mercator scale factor of the e^2 and latitude of true scale seen last
// (bit patterns).
struct MercatorScaleMemo {
  uint64_t e2Bits = 0;
  uint32_t phi1Bits = 0;
  bool valid = false;
  double K = 0.0;
};

struct LegacyState {
  AliasMemo lastAlias;
  MercatorScaleMemo mercatorScale;
  // The text returned by lldrv_str; overwritten by its next call.
  char gridText[2 * kFixedTextWidth + 2] = {};
};

extern LegacyState gLegacy;

}  // namespace zonvert
