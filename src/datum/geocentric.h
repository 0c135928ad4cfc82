// Geographic <-> geocentric (earth-centred, earth-fixed) coordinates on an
// ellipsoid, ellipsoidal heights included.
//
// Legend: a semi-major axis (m), f flattening, e2 = f(2 - f) the first
// eccentricity squared, phi latitude and lam longitude (radians), h the
// ellipsoidal height (m), N the prime-vertical radius of curvature (m),
// X Y Z the geocentric coordinates (m).
//
// Forward: the closed form of IOGP Guidance Note 7-2, geographic/geocentric
// conversions (EPSG method 9602).  Inverse: the closed form of H. Vermeille,
// "Direct transformation from geocentric coordinates to geodetic
// coordinates", Journal of Geodesy 76 (2002) 451-454, in the form of
// Vermeille, "Computing geodetic coordinates from geocentric coordinates",
// Journal of Geodesy 78 (2004) 94-95.  It is exact (to rounding, well
// below a micrometre) wherever (X^2 + Y^2 + (1 - e2) Z^2) / a^2 > e2^2,
// that is everywhere but a small region about the earth's centre (within
// about a*e2, 43 km for WGS 84); there the inverse reports failure.
//
// Deviations from the published form: longitude and latitude come from
// atan2 instead of 2 atan(y / (x + sqrt(x^2 + y^2))), which is the same
// angle and stays defined on the antimeridian (x < 0, y = 0).
//
// Pure: a prepared object of constants, const functions of it.
#pragma once

#include "datum/helmert_parameters.h"

namespace zonvert::datum {

class Geocentric {
 public:
  explicit Geocentric(const Ellipsoid& ellipsoid);

  // a > 0 and 0 <= f < 1, both finite.
  bool Valid() const { return valid_; }

  // phi, lam in radians, h in metres -> X, Y, Z in metres.
  void Forward(double phi, double lam, double h, double* X, double* Y, double* Z) const;

  // X, Y, Z in metres -> phi in [-pi/2, pi/2], lam in [-pi, pi] (radians),
  // h in metres (h may be null when the height is not wanted).  False
  // (outputs NaN) for a point of the region about the centre named above,
  // or one that is not finite.
  bool Inverse(double X, double Y, double Z, double* phi, double* lam, double* h) const;

 private:
  bool valid_;
  double a_;
  double e2_;         // first eccentricity squared
  double e4_;         // e2^2
  double oneMinusE2_; // 1 - e2
  double invA2_;      // 1 / a^2
};

}  // namespace zonvert::datum
