// Transverse Mercator kernel (Snyder 1987, ch. 8, ellipsoidal series).
#pragma once

#include "projections/meridian.h"
#include "projections/projection.h"
#include "projections/zone_record.h"

namespace zonvert::tmerc {

// What depends on the record alone, each term formed as the series write it.
struct Constants {
  MeridianTerms terms;     // meridian distance and footpoint series
  double a;                // P0 semi-major axis, metres
  double e2;               // P1 first eccentricity squared
  double k0;               // P3 scale factor on the central meridian
  double lam0;             // P5 central meridian, radians
  double x0;               // P6 false easting, metres
  double y0;               // P7 false northing, metres
  double M0;               // P8 meridian distance of the latitude of origin, metres
  double ep2;              // second eccentricity squared, P1 / (1 - P1)
  double ep2Times58;       // 58 e'^2, eq. 8-9
  double ep2Times330;      // 330 e'^2, eq. 8-10
  double ep2Times9;        // 9 e'^2, eq. 8-17
  double ep2Times252;      // 252 e'^2, eq. 8-17
  double ep2Times8;        // 8 e'^2, eq. 8-18
  double radiusNumerator;  // (1 - e^2) a, of R1
};

Constants Prepare(const ZoneParams& record);

// Geographic (degrees) to grid (metres).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);

// Grid (metres) to geographic (degrees).
GeoPoint Inverse(const Constants& k, double x, double y);

// The central meridian in degrees, with the family's radian factor.
double CentralMeridianDeg(const Constants& k);

}  // namespace zonvert::tmerc
