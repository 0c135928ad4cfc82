// Parameter records of the exports: the two-slot cache, the installation
// root, and LoadZoneParams over the parameter file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "legacy/conversion.h"
#include "projections/kernel.h"
#include "projections/zone_record.h"
#include "zones/parameter_file.h"
#include "zones/zone_code.h"

namespace zonvert {

// The two records used last, keyed by zone code (after the alias lookup),
// each with the prepared constants of its family's kernel (std::monostate
// for Mercator, whose constants depend on the call's settings).
struct ParamCache {
  ZoneParams activeParams;  // the record the projection routines read
  int32_t activeCode;       // zone code of activeParams
  ZoneParams spareParams;   // the record that was active before
  int32_t spareCode;        // zone code of spareParams
  Kernel activeKernel;      // constants of activeParams
  Kernel spareKernel;       // constants of spareParams
};

// Module-wide; both codes -1 and both records zero at load.
extern ParamCache gParamCache;

// The root text given by SetPath; empty means "derive from the module".
extern std::string gRootPath;

// The record that projection routines read.
inline const ZoneParams& ActiveParams() { return gParamCache.activeParams; }

// Makes `record` the active record of `zoneCode`, with its kernel prepared
// for the code's family (the spare slot is left alone).
void SetActiveRecord(int32_t zoneCode, const ZoneParams& record);

// Exchanges the active and the spare slot, records, codes and constants.
void SwapCacheSlots();

// LoadZoneParams past a hit on the active slot: a hit on the spare slot
// (swap) or a read of the parameter file.
bool LoadZoneParamsFromSpareOrFile();

// Makes the record of gConversionState.zoneCode active.  Returns true when
// the active record belongs to that zone code (cache hit or record read),
// false when no record could be had: the file could not be opened, or it
// holds no complete record under the file key.  On false the zone code is
// not cached and both previously cached records stay cached.  Inline, so
// that the common case, a hit on the active slot, costs one compare in the
// caller.
inline bool LoadZoneParams() {
  return gConversionState.zoneCode == gParamCache.activeCode || LoadZoneParamsFromSpareOrFile();
}

// The installation root: gRootPath when set, otherwise cut from the module
// file name by CutRootFromModulePath.
std::string ResolveRootDirectory();

// The module-derived root: the file name without its last two path
// components.  Walking back from the last character to the second, the
// separator ('/' or '\\') where the count of separators reaches two ends
// the text; with fewer than two, the name is returned whole.
std::string CutRootFromModulePath(std::string_view moduleFileName);

// The template directory under `root`, with its trailing separator.
std::string TemplateDirectory(const std::string& root);

}  // namespace zonvert
