// A zone ready to convert: its family, its record after the per-zone
// set-up, and the prepared constants of its kernel.
#pragma once

#include <cstdint>
#include <string>

#include "projections/kernel.h"
#include "projections/zone_record.h"
#include "zones/parameter_file.h"

namespace zonvert {

// Outcome of the per-zone set-up of a record of the blocks 100-4999.
enum class BlockSetUp {
  kNotABlock,      // the code lies outside 100-4999: the record is used as read
  kMercator,       // suffix 99: Mercator takes its meridian from the settings
  kDone,           // P5 central meridian (radians) and P7 false northing set
  kIllegalSuffix,  // suffix 0 or 62-98: the record is left as read
};

// Sets P5 (central meridian, radians with the factor 1/57.29577951) and P7
// (false northing: 0 north, 10000000 m south) of the record of block code
// `zoneCode`.  Suffixes 1-60 are UTM zones (central meridian 6s - 183
// degrees), suffix 61 takes `userCentralMeridianDeg`.
BlockSetUp SetUpZoneBlock(int32_t zoneCode, bool south, double userCentralMeridianDeg,
                          ZoneParams* record);

// The settings that complete a zone's definition beside its record.
struct ZoneSettings {
  bool south = false;                       // block zones: false northing 10000000 m
  double userCentralMeridianDeg = 0.0;      // suffix 61
  double mercatorTrueScaleLatDeg = 0.0;     // Mercator latitude of true scale
  double mercatorCentralMeridianDeg = 0.0;  // Mercator central meridian
};

struct Zone {
  int32_t code = 0;  // internal zone code (after the alias table)
  Family family = Family::kNone;
  ZoneParams record{};  // after the block set-up
  Kernel kernel;        // prepared constants of the family
};

enum class ZoneStatus {
  kOk,
  kNoFamily,       // the code selects no projection
  kNoParameters,   // the parameter file holds no record for the code's key
  kIllegalSuffix,  // a block code whose suffix names no zone
};

// The zone of internal code `zoneCode` with the record `index` holds for it.
// With prepareKernel false the kernel is left empty (std::monostate), for
// callers that prepare another (the exact method) or prepare it later
// (PrepareZoneKernel).  On any status but kOk, *zone is left alone.
ZoneStatus BuildZone(int32_t zoneCode, const ParameterIndex& index, const ZoneSettings& settings,
                     Zone* zone, bool prepareKernel = true);

// The kernel of a record of `family`, Mercator included.
Kernel PrepareZoneKernel(Family family, const ZoneParams& record, const ZoneSettings& settings);

}  // namespace zonvert
