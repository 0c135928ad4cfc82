// Lambert Conformal Conic on the ellipsoid, from the cone constants stored in
// the record: Snyder, "Map Projections -- A Working Manual", USGS
// Professional Paper 1395 (1987), eqs. 15-9, 15-7, 14-4, 14-1, 14-2
// (forward) and 14-10, 15-11, 14-11, 14-9, 7-11, 7-9 (inverse).  The routine
// never derives n, F or rho0 from standard parallels (eqs. 15-8, 15-10,
// 15-7a); the record holds them.
//
// Departures from the published form:
//  - degrees to radians is 0.017453292520882225 (1/57.29577951) and radians
//    to degrees 57.29577951, not pi/180 and 180/pi; the factor 2 of eq. 7-9
//    is folded into 114.59155902 (twice 57.29577951);
//  - the longitude difference is not reduced into +-180 degrees;
//  - eq. 14-11 (the inverse polar angle) uses the one-argument principal
//    arctangent of dx / q, in (-90, 90) degrees, not a two-argument form, so
//    points beyond the apex (q < 0) are folded back;
//  - the latitude of eq. 7-9 is iterated in degrees from the first value
//    90 - 2 atan t, with the previous value starting at 0, until two
//    successive latitudes differ by no more than 1e-7 degrees; the iteration
//    stops after kMaxLatitudePasses passes and keeps the latest latitude, so
//    a record with a nonsensical eccentricity cannot hang the caller (valid
//    ellipsoids need at most five passes).
// Nothing is tested: where a formula has no finite value (the apex in the
// inverse, the far pole in the forward direction, F of the wrong sign) the
// infinities or not-a-numbers that arise are the results.
//
// Legend: phi latitude, lam longitude (degrees); theta the polar angle
// n (lam - lam0) (radians); t the isometric term of eq. 15-9; rho the radius
// on the cone (metres, with the sign of n); es = e sin phi; dx, dy grid
// offsets from the false origin; q = rho0 - dy.
//
// Record slots (read by Prepare only): P0 a (m), P2 e, P6 lam0 (arc-seconds, positive east),
// P7 false easting (m), P8 false northing (m), P9 n, P10 F, P11 rho0 (m).
// The record is only read; for n < 0 the inverse reverses the signs of
// working copies, never of P11.
#include "projections/lambert_conformal_conic.h"

#include <cmath>

#include "projections/units.h"

namespace zonvert::lcc {
namespace {

constexpr double kDegToRad = 0.017453292520882225;   // 1/57.29577951, not pi/180
constexpr double kRadToDeg = 57.29577951;            // not 180/pi
constexpr double kTwoRadToDeg = 114.59155902;        // 2 * 57.29577951, eq. 7-9
constexpr double kEighthTurnDeg = 45.0;              // degrees, half-angle of eq. 15-9
constexpr double kQuarterTurnDeg = 90.0;             // degrees, eq. 7-9
constexpr double kHalf = 0.5;                        // e/2 exponent; half the latitude
constexpr double kLatitudeToleranceDeg = 1e-7;       // degrees, stop of the iteration
constexpr int kMaxLatitudePasses = 100;              // valid ellipsoids need <= 5

}  // namespace

Constants Prepare(const ZoneParams& record) {
  const double* P = record.p;
  Constants k{};
  k.a = P[0];
  k.e = P[2];
  k.x0 = P[7];
  k.y0 = P[8];
  k.n = P[9];
  k.F = P[10];
  k.rho0 = P[11];
  k.lam0 = P[6] * units::kArcSecondsToDegrees;
  k.halfE = kHalf * P[2];
  k.Fa = P[10] * P[0];
  k.inverseN = 1.0 / P[9];
  return k;
}

GridPoint Forward(const Constants& k, double phi, double lam) {
  // eq. 14-4, unreduced longitude difference
  const double theta = (lam - k.lam0) * k.n * kDegToRad;
  // eq. 15-9
  const double es = k.e * std::sin(phi * kDegToRad);
  const double t = std::tan((kEighthTurnDeg - kHalf * phi) * kDegToRad) /
                   std::pow((1.0 - es) / (1.0 + es), k.halfE);
  // eq. 15-7
  const double rho = std::pow(t, k.n) * k.F * k.a;
  // eqs. 14-1, 14-2
  return GridPoint{rho * std::sin(theta) + k.x0, k.rho0 - rho * std::cos(theta) + k.y0};
}

GeoPoint Inverse(const Constants& k, double x, double y) {
  const double n = k.n;
  double dx = x - k.x0;
  double dy = y - k.y0;
  double rho0 = k.rho0;
  if (n < 0.0) {  // working copies only
    dx = -dx;
    dy = -dy;
    rho0 = -rho0;
  }
  // eq. 14-10: rho takes the sign of n (0 stays 0)
  const double q = rho0 - dy;
  double rho = std::sqrt(q * q + dx * dx);
  if (n < 0.0 && rho > 0.0) rho = -rho;
  // eq. 15-11
  const double t = std::pow(rho / k.Fa, k.inverseN);
  // eqs. 14-11, 14-9: principal arctangent of the quotient
  const double lam = std::atan(dx / q) * kRadToDeg / n + k.lam0;
  // eq. 7-11 first value, then eq. 7-9 by fixed-point passes
  double phi = kQuarterTurnDeg - 2.0 * (std::atan(t) * kRadToDeg);
  double phiPrev = 0.0;
  for (int pass = 0; pass < kMaxLatitudePasses && std::fabs(phi - phiPrev) > kLatitudeToleranceDeg;
       ++pass) {
    phiPrev = phi;
    const double es = k.e * std::sin(phi * kDegToRad);
    phi = kQuarterTurnDeg - std::atan(t * std::pow((1.0 - es) / (1.0 + es), k.halfE)) * kTwoRadToDeg;
  }
  return GeoPoint{phi, lam};
}

double CentralMeridianDeg(const Constants& k) { return k.lam0; }

}  // namespace zonvert::lcc
