// Cassini-Soldner kernel (Snyder 1987, ch. 13, ellipsoidal series).
#pragma once

#include "projections/meridian.h"
#include "projections/projection.h"
#include "projections/zone_record.h"

namespace zonvert::cass {

struct Constants {
  MeridianTerms terms;     // meridian distance and footpoint series
  double a;                // P0 semi-major axis, metres
  double e2;               // P1 first eccentricity squared
  double lam0;             // P5 central meridian, radians
  double x0;               // P6 false easting, metres
  double y0;               // P7 false northing, metres
  double M0;               // P8 meridian distance of the latitude of origin, metres
  double oneMinusE2;       // 1 - e^2, divisor of c
  double radiusNumerator;  // (1 - e^2) a, of R1
};

Constants Prepare(const ZoneParams& record);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GeoPoint Inverse(const Constants& k, double x, double y);
double CentralMeridianDeg(const Constants& k);

}  // namespace zonvert::cass
