// The module-wide records of the exports' conversion interface, defined and
// initialised in one place.
#include "legacy/conversion.h"
#include "legacy/legacy_state.h"
#include "legacy/zone_params.h"

namespace zonvert {

ConversionState gConversionState{};

ParamCache gParamCache{ZoneParams{}, -1, ZoneParams{}, -1, Kernel{}, Kernel{}};

std::string gRootPath;

LegacyState gLegacy;

void ResetConversionModule() {
  gConversionState = ConversionState{};
  gParamCache = ParamCache{ZoneParams{}, -1, ZoneParams{}, -1, Kernel{}, Kernel{}};
  gRootPath.clear();
  gLegacy = LegacyState{};
}

}  // namespace zonvert
