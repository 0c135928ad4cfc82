// Angle units and longitude reduction of the exact kernels and the engine:
// degrees and radians by pi/180, an angle difference brought into
// [-180, 180] degrees, a longitude brought near a central meridian.  (The
// legacy kernels keep their own factors, 1/57.29577951 and the like, each
// in its own unit.)
#pragma once

#include <cmath>
#include <numbers>

namespace zonvert::angles {

inline constexpr double kDegToRad = std::numbers::pi / 180.0;  // pi/180
inline constexpr double kRadToDeg = 180.0 / std::numbers::pi;  // 180/pi
inline constexpr double kHalfTurnDeg = 180.0;                  // degrees
inline constexpr double kFullTurnDeg = 360.0;                  // degrees

// An angle difference in degrees brought into [-180, 180] (exactly: the
// remainder of a division by 360 is exact); inside that range it is
// returned as it is, and NaN stays NaN.
inline double ReduceDegrees(double d) {
  return std::fabs(d) > kHalfTurnDeg ? std::remainder(d, kFullTurnDeg) : d;
}

// A longitude more than 180 degrees from a central meridian, brought
// within 180 degrees of it by whole turns; any other longitude (NaN too)
// is returned as given, so that results there stay bit-identical.
inline double ReduceLongitude(double lonDeg, double centralMeridianDeg) {
  const double d = lonDeg - centralMeridianDeg;
  if (!(std::fabs(d) > kHalfTurnDeg)) return lonDeg;
  return lonDeg - kFullTurnDeg * std::nearbyint(d / kFullTurnDeg);
}

}  // namespace zonvert::angles
