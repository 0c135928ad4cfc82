// The zone-code scheme: the State Plane 1927 alias table, the projection
// family a code selects, and the parameter-file key of a code.
#pragma once

#include <cstdint>

#include "projections/projection.h"

namespace zonvert {

// One entry of the alias table: a State Plane 1927 zone number and the
// internal zone code that replaces its negation.
struct ZoneAlias {
  int32_t stateZone;
  int32_t internalCode;
};

inline constexpr int kZoneAliasSlots = 150;  // slots 129-149 hold 0 -> 0
extern const ZoneAlias kZoneAliasTable[kZoneAliasSlots];

// The internal zone code for `zone`: a negative zone that matches a
// State Plane zone number of the table is replaced by its internal code
// (the first entry for that number); every other value comes back
// unchanged.
int32_t ApplyZoneAlias(int32_t zone);

// One row of the range table: codes first..last select `family`.
struct ZoneRange {
  int32_t first;
  int32_t last;
  Family family;
};

// The family that an internal zone code selects; Family::kNone for codes
// that select no routine.  In 99-4999 a code ending in 99 is Mercator.
Family FamilyOfZone(int32_t zoneCode);

// Zone codes 100-4999 form blocks of 100 that share one record; the last
// two digits (the suffix) choose the zone within the block.
inline constexpr int32_t kBlockFirst = 100;
inline constexpr int32_t kBlockLast = 4999;
inline constexpr int32_t kSuffixMercator = 99;
inline constexpr int32_t kSuffixLastUtm = 60;
inline constexpr int32_t kSuffixUserMeridian = 61;

inline bool IsBlockCode(int32_t zoneCode) { return zoneCode >= kBlockFirst && zoneCode <= kBlockLast; }

// The file key of a zone code: for 100-4999 the code less its suffix
// (1617 -> 1600), otherwise the code itself.
inline int32_t FileKeyOf(int32_t zoneCode) {
  return IsBlockCode(zoneCode) ? zoneCode - zoneCode % 100 : zoneCode;
}

}  // namespace zonvert
