// Oblique conformal double projection kernel of the Hungarian national grid.
#pragma once

#include "projections/projection.h"
#include "projections/zone_record.h"

namespace zonvert::ocd {

// The ellipsoid the fixed series were derived for (GRS 67): semi-major axis
// in metres and inverse flattening.  The record does not hold it.
inline constexpr double kSemiMajorAxis = 6378160.0;
inline constexpr double kInverseFlattening = 298.247167427;

struct Constants {
  double phiS0;    // P5 sphere latitude of the reference point, degrees
  double phiE0;    // P6 ellipsoid latitude of the reference point, degrees
  double lam0;     // P8 central meridian, degrees
  double x0;       // P11 false easting, metres
  double y0;       // P12 false northing, metres
  double cosPhi0;  // cosine of the rotation latitude P9
  double sinPhi0;  // sine of the rotation latitude P9
};

Constants Prepare(const ZoneParams& record);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// Reads the easting and northing in either order (see the unit's notes).
GeoPoint Inverse(const Constants& k, double x, double y);
inline double CentralMeridianDeg(const Constants& k) { return k.lam0; }

}  // namespace zonvert::ocd
