// One parameter record of a zone: twenty doubles P0 to P19 whose meaning
// depends on the projection family (each family's unit lists the slots it
// reads).  The kernels take a record only in their prepare step.
#pragma once

namespace zonvert {

inline constexpr int kZoneParamCount = 20;
struct ZoneParams {
  double p[kZoneParamCount];
};

}  // namespace zonvert
