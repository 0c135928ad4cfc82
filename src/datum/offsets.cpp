// Geographic 2D offsets; see offsets.h.
#include "datum/offsets.h"

#include <cmath>
#include <limits>

namespace zonvert::datum {

namespace {
constexpr double kSecondsPerDegree = 3600;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

// valid_ is false when either offset is not finite, and Apply then refuses every point. The
// offsets are kept in degrees: 3600 arc-seconds is stored as 1 degree.
OffsetStep::OffsetStep(double dLatSec, double dLonSec)
    : valid_(std::isfinite(dLatSec) && std::isfinite(dLonSec)),
      dLatDeg_(dLatSec / kSecondsPerDegree),
      dLonDeg_(dLonSec / kSecondsPerDegree) {}

StepStatus OffsetStep::Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  return Apply(1, lonDeg, latDeg, outLon, outLat);
}

StepStatus OffsetStep::Inverse(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  return Apply(-1, lonDeg, latDeg, outLon, outLat);
}

// sign is 1 forward and -1 inverse. Both outputs are set to NaN first, so every refusal leaves
// NaN. The latitude is checked before and after the offset: with dLat 0.5 degree, forward from
// 89.8 gives 90.3 and is refused.
StepStatus OffsetStep::Apply(double sign, double lonDeg, double latDeg, double* outLon,
                             double* outLat) const {
  *outLon = *outLat = kNaN;
  const double lat = latDeg + sign * dLatDeg_;
  if (!valid_ || !(std::fabs(latDeg) <= 90) || !(std::fabs(lat) <= 90) || !std::isfinite(lonDeg)) {
    return StepStatus::kNoResult;
  }
  *outLon = lonDeg + sign * dLonDeg_;
  *outLat = lat;
  return StepStatus::kOk;
}

}  // namespace zonvert::datum
