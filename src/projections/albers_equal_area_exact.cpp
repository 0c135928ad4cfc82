// Albers Equal Area on the ellipsoid: EPSG Guidance Note 7-2 ("Albers Equal
// Area", method 9822) and Snyder, "Map Projections -- A Working Manual",
// USGS Professional Paper 1395 (1987), ch. 14, with pi/180:
//   eq. 3-12  q = (1 - e^2) [sin phi / (1 - e^2 sin^2 phi)
//                            + atanh(e sin phi) / e]
//             (GN 7-2's alpha; its -(1/2e) ln((1 - e sin)/(1 + e sin)) is
//             atanh(e sin phi) / e, sin phi for the sphere);
//   eq. 14-15 m = cos phi / sqrt(1 - e^2 sin^2 phi);
//   eq. 14-14 n = (m1^2 - m2^2) / (q2 - q1), or sin phi1 with one
//             standard parallel;
//   eq. 14-13 C = m1^2 + n q1;
//   eq. 14-12 rho = a sqrt(C - n q) / n, rho0 of the false origin's q0;
//   eq. 14-4  theta = n (lam - lam0), the difference reduced into +-180 deg;
//   eqs. 14-1, 14-2  E = x0 + rho sin theta, N = y0 + rho0 - rho cos theta;
//   eqs. 14-10, 14-11, 14-19  the inverse: rho, theta with the signs of x,
//             y and rho0 reversed for n < 0, q = (C - rho^2 n^2 / a^2) / n,
//             lam = lam0 + theta / n;
//   eq. 3-18  the latitude from the authalic latitude beta = asin(q / qp)
//             (series to e^6), the start of
//   eq. 3-16  Newton's method on q(phi) - q = 0 with
//             dq / dphi = 2 (1 - e^2) cos phi / (1 - e^2 sin^2 phi)^2,
//             until a step falls below kNewtonTolerance (the error is then
//             below the last bit), at most kMaxNewtonSteps steps;
//   eqs. 14-15, 14-16  the scale along the parallel k = rho n / (a m),
//             along the meridian h = 1 / k.
// Departures from the published form: none in the mathematics.  On the
// inverse, |q| up to qp (1 + kPoleTolerance) is the pole (rounding of a
// point at the pole's radius); beyond, no result.
//
// Legend: phi latitude, lam longitude (radians); q authalic function
// (qp at the pole); beta authalic latitude; m as eq. 14-15; rho radius of
// a parallel (sign of n); theta polar angle.
#include "projections/albers_equal_area_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/conformal_latitude.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::aea_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using conformal::kNewtonTolerance;  // radians: a smaller step leaves an error below the last bit
using conformal::kPoleDeg;

constexpr double kMinConeConstant = 1e-10;  // |n| below this: no cone (n = 0 is a cylinder)

// atanh(e s) / e, s for the sphere.
double AtanhOverE(double e, double s) { return e > 0.0 ? std::atanh(e * s) / e : s; }

// q of eq. 3-12 from sin phi.
double Q(const Constants& k, double sinPhi) {
  return (1.0 - k.e2) * (sinPhi / (1.0 - k.e2 * sinPhi * sinPhi) + AtanhOverE(k.e, sinPhi));
}

// m^2 of eq. 14-15 from sin phi and cos phi.
double M2(const Constants& k, double sinPhi, double cosPhi) {
  return cosPhi * cosPhi / (1.0 - k.e2 * sinPhi * sinPhi);
}

// rho (sign of n) of eq. 14-12 for a latitude in degrees, NaN beyond +-90.
double Rho(const Constants& k, double latDeg) {
  if (!(std::fabs(latDeg) <= kPoleDeg)) return kNaN;
  return k.a * std::sqrt(k.C - k.n * Q(k, std::sin(latDeg * kDegToRad))) / k.n;
}

// The latitude (radians) whose q is the given one, |q| <= qp.
double LatitudeOfQ(const Constants& k, double q) {
  const double ratio = q / k.qPole;
  if (!(std::fabs(ratio) < 1.0)) return std::copysign(kPoleDeg * kDegToRad, ratio);
  const double beta = std::asin(ratio);
  // eq. 3-18 by Clenshaw's recurrence: sum of c[j] sin(2 j beta), j = 1..3.
  const double sin2Beta = std::sin(2.0 * beta);
  const double twoCos2Beta = 2.0 * std::cos(2.0 * beta);
  const double b3 = k.authalic[2];
  const double b2 = k.authalic[1] + twoCos2Beta * b3;
  const double b1 = k.authalic[0] + twoCos2Beta * b2 - b3;
  double phi = beta + b1 * sin2Beta;
  const double e2m = 1.0 - k.e2;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double w = 1.0 - k.e2 * sinPhi * sinPhi;
    const double dPhi = (q - Q(k, sinPhi)) * w * w / (2.0 * e2m * cosPhi);
    phi += dPhi;
    if (!(std::fabs(dPhi) >= kNewtonTolerance)) break;  // converged, or NaN
  }
  return phi;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.e = std::sqrt(k.e2);
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  k.qPole = Q(k, 1.0);

  const double phi1 = d.lat1Deg * kDegToRad;
  const double phi2 = d.lat2Deg * kDegToRad;
  const double sinPhi1 = std::sin(phi1);
  const double m1Squared = M2(k, sinPhi1, std::cos(phi1));
  const double q1 = Q(k, sinPhi1);
  if (d.lat1Deg == d.lat2Deg) {
    k.n = sinPhi1;
  } else {  // eq. 14-14
    const double sinPhi2 = std::sin(phi2);
    k.n = (m1Squared - M2(k, sinPhi2, std::cos(phi2))) / (Q(k, sinPhi2) - q1);
  }
  if (!(std::fabs(k.n) >= kMinConeConstant)) k.n = kNaN;  // cylindrical, or NaN parameters
  k.C = m1Squared + k.n * q1;  // eq. 14-13
  k.rho0 = Rho(k, d.lat0Deg);

  // eq. 3-18: latitude from authalic latitude, coefficients of sin 2beta,
  // sin 4beta, sin 6beta.
  const double e4 = k.e2 * k.e2;
  const double e6 = e4 * k.e2;
  k.authalic[0] = k.e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0;
  k.authalic[1] = 23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0;
  k.authalic[2] = 761.0 * e6 / 45360.0;
  return k;
}

namespace {

// Convergence (theta, radians, n times the longitude difference) and the
// scales at a point (eq. 14-15): k = rho n / (a m) along the parallel
// (rho n >= 0), h = 1 / k along the meridian.
PointFactors ConeFactors(double thetaRad, double rhoNOverA, double sinPhi, double cosPhi,
                         const Constants& k) {
  const double kParallel = rhoNOverA / std::sqrt(M2(k, sinPhi, cosPhi));
  return PointFactors{thetaRad * kRadToDeg, 1.0 / kParallel, kParallel};
}

// The forward, and with kFactors the factors from its theta and rho.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double theta = k.n * (ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad);  // eq. 14-4
  const double rho = Rho(k, latDeg);
  if constexpr (kFactors) {
    const double phi = latDeg * kDegToRad;
    *factors = ConeFactors(theta, rho * k.n / k.a, std::sin(phi), std::cos(phi), k);
  }
  return GridPoint{k.x0 + rho * std::sin(theta), k.y0 + k.rho0 - rho * std::cos(theta)};
}

// The inverse, and with kFactors the factors at the point it returns from
// its |rho|.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  // eqs. 14-10, 14-11: for n < 0 the signs of x, y and rho0 are reversed
  const double s = k.n < 0.0 ? -1.0 : 1.0;
  const double dx = s * (x - k.x0);
  const double dy = s * (k.rho0 - (y - k.y0));
  const double rhoOverA = std::hypot(dx, dy) / k.a;  // |rho| / a
  const double theta = std::atan2(dx, dy);
  const double q = (k.C - rhoOverA * rhoOverA * k.n * k.n) / k.n;  // eq. 14-19
  if (!(std::fabs(q) <= k.qPole * (1.0 + kPoleTolerance))) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GeoPoint{kNaN, kNaN};
  }
  const double phi = LatitudeOfQ(k, q);
  const GeoPoint result{phi * kRadToDeg,
                        ReduceDegrees(k.lon0Deg + theta / k.n * kRadToDeg)};  // eq. 14-9
  if constexpr (kFactors) {
    // the convergence of the longitude returned, reduced as the forward's
    const double gamma = k.n * (ReduceDegrees(result.lon - k.lon0Deg) * kDegToRad);
    *factors = ConeFactors(gamma, rhoOverA * std::fabs(k.n), std::sin(phi), std::cos(phi), k);
  }
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()


// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  Definition q{};
  q.a = c.a;
  q.f = c.f;
  q.lat0Deg = c.lat0Deg;
  q.lon0Deg = c.lon0Deg;
  q.x0 = c.x0;
  q.y0 = c.y0;
  if (!d.AngleDeg("lat_1", &q.lat1Deg)) {
    *why = "Albers needs its standard parallels (+lat_1, +lat_2)";
    return false;
  }
  if (!d.AngleDeg("lat_2", &q.lat2Deg)) q.lat2Deg = q.lat1Deg;
  if (q.lat1Deg + q.lat2Deg == 0.0 || !(std::fabs(q.lat1Deg) < kEpsgPoleDeg) ||
      !(std::fabs(q.lat2Deg) < kEpsgPoleDeg)) {
    *why = "the standard parallels define no cone";
    return false;
  }
  *out = q;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double lat1, lat2;
  if (!v.text.AngleDeg("lat_1", &lat1) || !v.Angle("lat_2", lat1, &lat2)) {
    *why = "an Albers definition without lat_1, or a malformed lat_2";
    return false;
  }
  SetMethod<9822>(crs);
  AddParameter(crs, kLatFalseOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonFalseOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kLat1stParallel, lat1, K::kAngle);
  AddParameter(crs, kLat2ndParallel, lat2, K::kAngle);
  AddParameter(crs, kEastingFalseOrigin, v.x0, K::kLength);
  AddParameter(crs, kNorthingFalseOrigin, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::aea_exact
