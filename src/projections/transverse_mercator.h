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

// The domain of the series (projections/domain.h).  They hold near the
// central meridian only: they have no value on the far side of the globe
// (90 degrees or more from the meridian) nor where the exact series have
// none, near the two singular points on the equator (|eta| = atanh(cos phi
// sin dlam) beyond 2.623395162778, the exact kernel's bound, here with the
// geodetic latitude, which differs from the conformal one by under 0.05
// degrees there).  Within that, they hold where the first terms they leave
// out, of A^7 in x and A^8 in y (Redfearn's series, of which they are the
// start), stay below kLegacyErrorM: that term estimates their error (0.4 m
// at 10 degrees from the meridian on the equator, measured 0.40 m against
// the exact series; 7 m at 15 degrees; hundreds of kilometres far out,
// where the series are no projection).  Angles in degrees; lonDeg already
// reduced near the meridian.
bool ProjectsAt(const Constants& k, double latDeg, double lonDeg);

// The inverse (to D^6, D = (x - x0) / (k0 N)) holds where the forward does
// and the first terms it leaves out, of D^7 in the longitude and D^8 in the
// latitude (Redfearn), stay below kLegacyErrorM on the ground (7.5 m
// estimated, 8 m measured, at 1000 km from the meridian at 44 degrees
// north), with N and t of the point found in place of the footpoint's.  xm
// the easting (metres) the inverse started from, (latDeg, lonDeg) its
// result.
bool InverseHolds(const Constants& k, double xm, double latDeg, double lonDeg);

}  // namespace zonvert::tmerc
