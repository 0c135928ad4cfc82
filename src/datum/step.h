// What every datum step shares: the status of one point's step and the
// extent of a step's domain.
//
// Coordinates inside the datum subsystem are "normalised geographic":
// longitude east of Greenwich and latitude, degrees, on the datum of the
// CRS.  Heights are not part of a step: a height column passes through.
#pragma once

#include <cmath>

namespace zonvert::datum {

// How one point's step ended.  On any status but kOk the step leaves its
// output undefined; callers keep their input.
enum class StepStatus {
  kOk = 0,             // the point was transformed
  kOutside = 1,        // the point lies outside the step's domain (no grid holds it)
  kNoConvergence = 2,  // an inverse iteration did not converge
  kNoResult = 3,       // no finite result (a value that is no shift, a NaN input)
};

// A rectangle of longitude and latitude, degrees.  west > east crosses the
// 180 degree meridian.
struct Extent {
  double south;
  double west;
  double north;
  double east;
};

// A longitude brought within [-180, 180] degrees (others as they are).
inline double WrappedLongitude(double lonDeg) {
  constexpr double kHalfTurnDeg = 180.0;
  constexpr double kFullTurnDeg = 360.0;
  if (lonDeg >= -kHalfTurnDeg && lonDeg <= kHalfTurnDeg) return lonDeg;
  return std::remainder(lonDeg, kFullTurnDeg);
}

// The extent holds the point (edges included; a longitude a turn away
// counts).
inline bool ExtentHolds(const Extent& e, double lonDeg, double latDeg) {
  if (!(latDeg >= e.south && latDeg <= e.north)) return false;
  const double lon = WrappedLongitude(lonDeg);
  if (e.west <= e.east) return lon >= e.west && lon <= e.east;
  return lon >= e.west || lon <= e.east;  // across 180 degrees
}

}  // namespace zonvert::datum
