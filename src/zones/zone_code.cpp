// The State Plane 1927 alias table and the family ranges, each written once
// in an include file of its own (the zone generator reads the same files).
#include "zones/zone_code.h"

#include <algorithm>
#include <array>
#include <climits>

namespace zonvert {

constexpr ZoneAlias kZoneAliasTable[kZoneAliasSlots] = {
#include "zones/alias_table.inc"
};

namespace {

constexpr ZoneRange kZoneRanges[] = {
#include "zones/family_ranges.inc"
};

// The table's entries for State Plane zone numbers above 0, ordered by
// zone number for a binary search; where a number occurs twice, the entry
// that comes first in the table (the one a scan in table order finds).
constexpr int kAliasEntries = [] {
  int count = 0;
  for (const ZoneAlias& alias : kZoneAliasTable) count += alias.stateZone > 0 ? 1 : 0;
  return count;
}();

constexpr std::array<ZoneAlias, kAliasEntries> kAliasesByZone = [] {
  std::array<ZoneAlias, kAliasEntries> sorted{};
  int count = 0;
  for (const ZoneAlias& alias : kZoneAliasTable) {
    if (alias.stateZone > 0) sorted[count++] = alias;
  }
  // Insertion sort, stable: equal zone numbers keep their table order.
  for (int i = 1; i < count; ++i) {
    for (int j = i; j > 0 && sorted[j - 1].stateZone > sorted[j].stateZone; --j) {
      std::swap(sorted[j - 1], sorted[j]);
    }
  }
  return sorted;
}();

}  // namespace

int32_t ApplyZoneAlias(int32_t zone) {
  // -zone overflows for INT32_MIN, which matches no entry.
  if (zone >= 0 || zone == INT32_MIN) return zone;
  const int32_t stateZone = -zone;
  const ZoneAlias* first = std::lower_bound(
      kAliasesByZone.begin(), kAliasesByZone.end(), stateZone,
      [](const ZoneAlias& alias, int32_t value) { return alias.stateZone < value; });
  return first != kAliasesByZone.end() && first->stateZone == stateZone ? first->internalCode : zone;
}

Family FamilyOfZone(int32_t zoneCode) {
  for (const ZoneRange& range : kZoneRanges) {
    if (zoneCode < range.first) break;  // ranges ascend
    if (zoneCode <= range.last) {
      if (range.family == Family::kTransverseMercator && zoneCode <= kBlockLast &&
          zoneCode % 100 == kSuffixMercator) {
        return Family::kMercator;
      }
      return range.family;
    }
  }
  return Family::kNone;
}

}  // namespace zonvert
