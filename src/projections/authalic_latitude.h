// The authalic (equal-area) latitude of an ellipsoid, for the equal-area
// cylinders: q(phi) of EPSG Guidance Note 7-2 (Snyder 1987, eq. 3-12), its
// value qp at the pole, the radius of the authalic sphere and the latitude
// of a q, found to full precision (the series of GN 7-2 / Snyder eq. 3-18
// for the start, then Newton's method on q).
//
//   q(phi) = (1 - e^2) [sin phi / (1 - e^2 sin^2 phi)
//                       + atanh(e sin phi) / e]     (2 sin phi on a sphere)
//   sin beta = q / qp,   R_A = a sqrt(qp / 2)
#pragma once

#include <cmath>

#include "projections/conformal_latitude.h"

namespace zonvert::authalic {

// Newton's method on q converges quadratically from the series' start
// (about 1e-9 radian off): one or two steps reach the last bit; the loop
// stops after a step below conformal::kNewtonTolerance radian (what is
// left is then below the last bit), or after kMaxNewtonSteps.
inline constexpr int kMaxNewtonSteps = 8;

struct Series {
  double e;      // first eccentricity
  double e2;     // e^2
  double qPole;  // q at the north pole
  double c[3];   // latitude from authalic latitude: coefficients of sin 2beta .. sin 6beta
};

// q of a latitude from its sine.
inline double Q(const Series& s, double sinPhi) {
  const double atanhOverE = s.e > 0.0 ? std::atanh(s.e * sinPhi) / s.e : sinPhi;
  return (1.0 - s.e2) * (sinPhi / (1.0 - s.e2 * sinPhi * sinPhi) + atanhOverE);
}

// dq/dphi = 2 (1 - e^2) cos phi / (1 - e^2 sin^2 phi)^2.
inline double DqDphi(const Series& s, double sinPhi, double cosPhi) {
  const double w = 1.0 - s.e2 * sinPhi * sinPhi;
  return 2.0 * (1.0 - s.e2) * cosPhi / (w * w);
}

// The series of the ellipsoid of flattening f (0 for a sphere).
inline Series Prepare(double f) {
  Series s{};
  s.e2 = f * (2.0 - f);
  s.e = std::sqrt(s.e2);
  s.qPole = Q(s, 1.0);
  const double e4 = s.e2 * s.e2;
  const double e6 = e4 * s.e2;
  s.c[0] = s.e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0;
  s.c[1] = 23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0;
  s.c[2] = 761.0 * e6 / 45360.0;
  return s;
}

// The radius of the authalic sphere of semi-major axis a (metres).
inline double Radius(const Series& s, double a) { return a * std::sqrt(0.5 * s.qPole); }

// The latitude (radians) of sin beta = ratio (q / qp) in [-1, 1]: the
// series' start, then Newton's method on q; the poles at |ratio| >= 1,
// not-a-number stays so.
inline double LatitudeOfRatio(const Series& s, double ratio) {
  constexpr double kQuarterTurn = 1.5707963267948966;  // pi/2
  if (!(std::fabs(ratio) < 1.0)) {
    return std::isnan(ratio) ? ratio : std::copysign(kQuarterTurn, ratio);
  }
  const double beta = std::asin(ratio);
  // Clenshaw's sum of c[j] sin(2 j beta), j = 1..3
  const double sin2Beta = std::sin(2.0 * beta);
  const double twoCos2Beta = 2.0 * std::cos(2.0 * beta);
  const double b3 = s.c[2];
  const double b2 = s.c[1] + twoCos2Beta * b3;
  const double b1 = s.c[0] + twoCos2Beta * b2 - b3;
  double phi = beta + b1 * sin2Beta;
  const double q = ratio * s.qPole;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double sinPhi = std::sin(phi);
    const double dPhi = (q - Q(s, sinPhi)) / DqDphi(s, sinPhi, std::cos(phi));
    phi += dPhi;
    if (!(std::fabs(dPhi) >= conformal::kNewtonTolerance)) break;  // converged, or not a number
  }
  return phi;
}

}  // namespace zonvert::authalic
