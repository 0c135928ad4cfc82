// Bonne kernel (Snyder 1987, ch. 19, ellipsoidal forms).
#pragma once

#include "projections/meridian.h"
#include "projections/projection.h"
#include "projections/zone_record.h"

namespace zonvert::bonne {

struct Constants {
  MeridianTerms terms;        // meridian distance and footpoint series
  double a;                   // P0 semi-major axis, metres
  double e2;                  // P1 first eccentricity squared
  double lam0;                // P5 central meridian, radians
  double Q;                   // a m(phi1) / sin phi1, metres
  double QPlusM1;             // Q + P8, metres
  double centralMeridianDeg;  // P5 * 57.29578, degrees
};

Constants Prepare(const ZoneParams& record);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GeoPoint Inverse(const Constants& k, double x, double y);
inline double CentralMeridianDeg(const Constants& k) { return k.centralMeridianDeg; }

}  // namespace zonvert::bonne
