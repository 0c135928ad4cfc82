// Every module-wide record of the eight exports, defined, initialised and
// reset in one place: the conversion settings, the parameter cache, the
// root text, the remembered lookups and the NADCON grid state.
#include "legacy/conversion.h"
#include "legacy/legacy_state.h"
#include "legacy/nadcon_exports.h"
#include "legacy/zone_params.h"
#include "platform/platform.h"

namespace zonvert {

ConversionState gConversionState{};

ParamCache gParamCache{ZoneParams{}, -1, ZoneParams{}, -1, Kernel{}, Kernel{}};

std::string gRootPath;

LegacyState gLegacy;

NadconModuleState gNadconState{NadconUnregisteredTable(), 1, -1, NadconNodes{}};

void ResetConversionModule() {
  gConversionState = ConversionState{};
  gParamCache = ParamCache{ZoneParams{}, -1, ZoneParams{}, -1, Kernel{}, Kernel{}};
  gRootPath.clear();
  gLegacy = LegacyState{};
}

void ResetNadconModule() {
  gNadconState.open = NadconNodes{};
  gNadconState.table = NadconUnregisteredTable();
  gNadconState.headersPending = 1;
  gNadconState.openArea = -1;
}

}  // namespace zonvert
