// The exports' parameter cache: two slots keyed on the zone code, the
// parameter file scanned on every miss, the per-zone set-up of the
// UTM-style blocks with its error line, and the installation root.
#include "legacy/zone_params.h"

#include <cstdio>
#include <utility>

#include "legacy/conversion.h"
#include "platform/platform.h"
#include "zones/zone.h"
#include "zonvert.h"

namespace zonvert {

void SetActiveRecord(int32_t zoneCode, const ZoneParams& record) {
  gParamCache.activeParams = record;
  gParamCache.activeCode = zoneCode;
  gParamCache.activeKernel = PrepareKernel(FamilyOfZone(zoneCode), record);
}

void SwapCacheSlots() {
  std::swap(gParamCache.activeParams, gParamCache.spareParams);
  std::swap(gParamCache.activeCode, gParamCache.spareCode);
  std::swap(gParamCache.activeKernel, gParamCache.spareKernel);
}

std::string CutRootFromModulePath(std::string_view name) {
  int separators = 0;
  for (size_t i = name.size(); i-- > 1;) {
    if (name[i] == '/' || name[i] == '\\') {
      if (++separators == 2) return std::string(name.substr(0, i));
    }
  }
  return std::string(name);
}

std::string ResolveRootDirectory() {
  if (!gRootPath.empty()) return gRootPath;
  return CutRootFromModulePath(platform::ModuleFileName());
}

std::string TemplateDirectory(const std::string& root) {
  return root + platform::kTemplateSubdirectory;
}

bool LoadZoneParamsFromSpareOrFile() {
  const int32_t zoneCode = gConversionState.zoneCode;
  if (zoneCode == gParamCache.spareCode) {
    SwapCacheSlots();
    return true;
  }

  // Miss: the record used last becomes the spare.  The zone code takes the
  // active slot only once its record has been read, so a failed read leaves
  // both cached records in place and the next call tries the file again.
  SwapCacheSlots();

  const std::string path = TemplateDirectory(ResolveRootDirectory()) + kParameterFileName;
  std::string text;
  if (!ReadParameterFile(path, &text)) {
    const std::string message = "File " + path + " not found! Graphics won't show correctly.";
    platform::ShowMessage("lldrv", message.c_str(), platform::MessageIcon::kNone);
    return false;
  }

  ZoneParams record;
  if (ScanParameterText(text, FileKeyOf(zoneCode), &record) != ScanResult::kFound) {
    if (FamilyOfZone(zoneCode) != Family::kNone) {
      std::printf(" *** Error: GCON: no parameters for zone code %d ***\n", zoneCode);
    }
    return false;
  }

  // Hemisphere codes 1 and 3 mean north; the suffix-61 meridian is the
  // single-precision setting, widened.
  const int32_t h = gConversionState.hemisphere;
  if (SetUpZoneBlock(zoneCode, !(h == 1 || h == 3),
                     static_cast<double>(gConversionState.userCentralMeridian),
                     &record) == BlockSetUp::kIllegalSuffix) {
    std::printf(" *** Error: GCON: Illegal CM/zonecode ***\n");
  }
  SetActiveRecord(zoneCode, record);
  return true;
}

}  // namespace zonvert

extern "C" ZONVERT_API void ZONVERT_CALL SetPath(const char* root) {
  zonvert::gRootPath = root != nullptr ? root : "";
}
