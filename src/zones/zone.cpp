// Per-zone set-up of the UTM-style blocks and the building of a Zone.
#include "zones/zone.h"

#include "zones/zone_code.h"

namespace zonvert {
namespace {

// Degrees to radians for the central meridian: 1/57.29577951, not pi/180.
constexpr double kDegToRad = 0.017453292520882225;
constexpr double kNorthingSouth = 10000000.0;  // false northing, metres

}  // namespace

BlockSetUp SetUpZoneBlock(int32_t zoneCode, bool south, double userCentralMeridianDeg,
                          ZoneParams* record) {
  if (!IsBlockCode(zoneCode)) return BlockSetUp::kNotABlock;
  // The last two digits pick the zone: code 1732 gives suffix 32, so the central meridian below is
  // 6 × 32 − 183 = 9 degrees.
  const int32_t suffix = zoneCode % 100;
  double centralMeridian;  // degrees
  if (suffix == kSuffixMercator) {
    // Mercator returns before the record is touched; its meridian comes from the settings when the
    // kernel is prepared.
    return BlockSetUp::kMercator;
  } else if (suffix >= 1 && suffix <= kSuffixLastUtm) {
    centralMeridian = 6.0 * suffix - 183.0;  // UTM zone s: -177, ..., 177
  } else if (suffix == kSuffixUserMeridian) {
    centralMeridian = userCentralMeridianDeg;
  } else {
    return BlockSetUp::kIllegalSuffix;
  }
  record->p[5] = centralMeridian * kDegToRad;
  record->p[7] = south ? kNorthingSouth : 0.0;
  return BlockSetUp::kDone;
}

Kernel PrepareZoneKernel(Family family, const ZoneParams& record, const ZoneSettings& settings) {
  if (family == Family::kMercator) {
    // The scale factor comes from the record's P1 and the latitude of true scale, and the kernel
    // is then prepared with the settings' central meridian.
    const double K = merc::ScaleFactor(record.p[1], settings.mercatorTrueScaleLatDeg);
    return merc::Prepare(record, K, settings.mercatorCentralMeridianDeg);
  }
  return PrepareKernel(family, record);
}

ZoneStatus BuildZone(int32_t zoneCode, const ParameterIndex& index, const ZoneSettings& settings,
                     Zone* zone, bool prepareKernel) {
  const Family family = FamilyOfZone(zoneCode);
  if (family == Family::kNone) return ZoneStatus::kNoFamily;
  const ZoneParams* found = index.Find(FileKeyOf(zoneCode));
  if (found == nullptr) return ZoneStatus::kNoParameters;
  // A copy, so the set-up below never changes the record held in the index.
  ZoneParams record = *found;
  // Only an illegal suffix fails; non-block and Mercator codes go on with the record unchanged.
  if (SetUpZoneBlock(zoneCode, settings.south, settings.userCentralMeridianDeg, &record) ==
      BlockSetUp::kIllegalSuffix) {
    return ZoneStatus::kIllegalSuffix;
  }
  // Written only after every check, so a failing status leaves *zone untouched.
  zone->code = zoneCode;
  zone->family = family;
  zone->record = record;
  zone->kernel = prepareKernel ? PrepareZoneKernel(family, record, settings) : Kernel{};
  return ZoneStatus::kOk;
}

}  // namespace zonvert
