// Mercator kernel, normal aspect (Snyder 1987, ch. 7), with the latitude of
// true scale and central meridian given beside the record.
#pragma once

#include <cmath>

#include "projections/domain.h"
#include "projections/projection.h"
#include "projections/zone_record.h"

namespace zonvert::merc {

struct Constants {
  double a;     // P0 semi-major axis, metres
  double e;     // P2 first eccentricity
  double h;     // e/2, the exponent of the isometric factor
  double K;     // scale factor, ScaleFactor(P1, phi1)
  double lam0;  // central meridian, degrees
};

// K = sqrt(1 - e^2 sin^2 phi1) * cos phi1, phi1 the latitude of true scale
// in degrees.
double ScaleFactor(double e2, double phi1Deg);

// The constants of a record with the scale factor K (ScaleFactor) and the
// central meridian lam0Deg.
Constants Prepare(const ZoneParams& record, double K, double lam0Deg);

GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GeoPoint Inverse(const Constants& k, double x, double y);
inline double CentralMeridianDeg(const Constants& k) { return k.lam0; }

// The domain (projections/domain.h): the poles are at infinity.
inline bool ProjectsAt(const Constants&, double latDeg, double) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

// Folds an angle in degrees into [-360, 360] by whole turns, in place:
// first adds 360 while below -360, then subtracts 360 while above 360.
// Infinities and not-a-number are left as they are.
void FoldAngle360(double* angle);

}  // namespace zonvert::merc
