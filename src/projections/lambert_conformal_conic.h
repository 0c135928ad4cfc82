// Lambert Conformal Conic kernel (Snyder 1987, chs. 14-15), from the cone
// constants a record stores.
#pragma once

#include <cmath>

#include "projections/domain.h"
#include "projections/projection.h"
#include "projections/zone_record.h"

namespace zonvert::lcc {

struct Constants {
  double a;         // P0 semi-major axis, metres
  double e;         // P2 first eccentricity
  double x0;        // P7 false easting, metres
  double y0;        // P8 false northing, metres
  double n;         // P9 cone constant
  double F;         // P10 constant F of eq. 15-10
  double rho0;      // P11 radius of the latitude of origin, metres
  double lam0;      // P6 in degrees (P6 is arc-seconds)
  double halfE;     // e/2, the exponent of eq. 15-9
  double Fa;        // F a, divisor of eq. 15-11
  double inverseN;  // 1/n, the exponent of eq. 15-11
};

Constants Prepare(const ZoneParams& record);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GeoPoint Inverse(const Constants& k, double x, double y);
double CentralMeridianDeg(const Constants& k);

// The domain (projections/domain.h): the pole opposite the cone's apex is
// at infinity, and at the apex the scale grows without bound.
inline bool ProjectsAt(const Constants& k, double latDeg, double) {
  return !(std::fabs(latDeg) >= kDomainPoleDeg && latDeg * k.n < 0.0);
}
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::lcc
