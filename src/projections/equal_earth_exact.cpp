// Equal Earth, exact method (Šavrič, Patterson and Jenny 2019; EPSG
// Guidance Note 7-2, method 1078), on the authalic sphere of the ellipsoid:
//   sin theta = (sqrt 3 / 2) q / qp                              (forward)
//   E = FE + R_A (2 / sqrt 3) lam cos theta / D(theta),  N = FN + R_A P(theta)
//   theta from P(theta) = (N - FN) / R_A by Newton's method       (inverse)
//   lam = sqrt 3 (E - FE) D(theta) / (2 R_A cos theta),
//   sin beta = (2 / sqrt 3) sin theta, phi the latitude of beta
// with P(theta) = A1 theta + A2 theta^3 + A3 theta^7 + A4 theta^9 and
// D = P' = A1 + 3 A2 theta^2 + 7 A3 theta^6 + 9 A4 theta^8.
//
// Departures from the published form: the latitude of the authalic
// latitude by Newton's method on q after GN 7-2's series (to the last bit
// rather than to the series' e^6); pi/180 throughout; the longitude
// difference is reduced into [-180, 180] degrees, and so is the inverse
// longitude.
//
// Legend: phi latitude, lam longitude from the central meridian (radians);
// beta authalic latitude, q the authalic function (qp at the pole), R_A
// the authalic radius; theta the parametric angle of the projection.
#include "projections/equal_earth_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::eqearth_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;

constexpr double kPoleDeg = 90.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kSqrt3 = std::numbers::sqrt3;
constexpr double kThetaPole = std::numbers::pi / 3.0;  // asin(sqrt 3 / 2), radians
constexpr double kHalfTurn = std::numbers::pi;         // radians

// P(theta) and D(theta) = P'(theta).
double P(double t) {
  const double t2 = t * t;
  const double t6 = t2 * t2 * t2;
  return t * (kA1 + kA2 * t2 + t6 * (kA3 + kA4 * t2));
}
double D(double t) {
  const double t2 = t * t;
  const double t6 = t2 * t2 * t2;
  return kA1 + 3.0 * kA2 * t2 + t6 * (7.0 * kA3 + 9.0 * kA4 * t2);
}
// D'(theta) = 6 A2 theta + 42 A3 theta^5 + 72 A4 theta^7.
double DPrime(double t) {
  const double t2 = t * t;
  const double t4 = t2 * t2;
  return t * (6.0 * kA2 + t4 * (42.0 * kA3 + 72.0 * kA4 * t2));
}

// The factors at latitude phi (sin, cos), longitude lam, theta of phi.
PointFactors FactorsAt(const Constants& k, double sinPhi, double cosPhi, double lam, double t) {
  const double e2 = k.authalic.e2;
  const double w2 = 1.0 - e2 * sinPhi * sinPhi;
  const double w = std::sqrt(w2);
  const double rho = k.a * (1.0 - e2) / (w2 * w);
  const double nu = k.a / w;
  const double cosT = std::cos(t);
  const double sinT = std::sin(t);
  const double d = D(t);
  const double dThetaDphi =
      0.5 * kSqrt3 * authalic::DqDphi(k.authalic, sinPhi, cosPhi) / (k.authalic.qPole * cosT);
  const double c = 2.0 / kSqrt3;
  const double xLam = k.radius * c * cosT / d;
  const double xPhi = k.radius * c * lam * (-(sinT * d + cosT * DPrime(t)) / (d * d)) * dThetaDphi;
  const double yPhi = k.radius * d * dThetaDphi;
  return PointFactors{std::atan2(-xPhi, yPhi) * kRadToDeg, std::hypot(xPhi, yPhi) / rho,
                      xLam / (nu * cosPhi)};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double lam = angles::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double sinBeta = authalic::Q(k.authalic, sinPhi) / k.authalic.qPole;
  // sin theta <= sqrt 3 / 2 (the rounding of q at the pole kept inside)
  const double sinTheta = std::fmin(std::fabs(0.5 * kSqrt3 * sinBeta), 0.5 * kSqrt3);
  const double t = std::fabs(latDeg) <= kPoleDeg ? std::copysign(std::asin(sinTheta), phi) : kNaN;
  if constexpr (kFactors) *factors = FactorsAt(k, sinPhi, std::cos(phi), lam, t);
  return GridPoint{k.x0 + k.radius * (2.0 / kSqrt3) * lam * std::cos(t) / D(t),
                   k.y0 + k.radius * P(t)};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double yR = (y - k.y0) / k.radius;
  const GeoPoint none{kNaN, kNaN};
  if (!(std::fabs(yR) <= k.yPole * (1.0 + kOutlineTolerance))) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return none;  // beyond a pole's line, or not a number
  }
  // theta from P(theta) = yR: Newton's method from yR / A1, P increasing
  double t = yR / kA1;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double dt = (P(t) - yR) / D(t);
    t -= dt;
    if (!(std::fabs(dt) >= conformal::kNewtonTolerance)) break;
  }
  t = std::fmax(-kThetaPole, std::fmin(kThetaPole, t));
  const double lam = kSqrt3 * (x - k.x0) * D(t) / (2.0 * k.radius * std::cos(t));
  if (!(std::fabs(lam) <= kHalfTurn * (1.0 + kOutlineTolerance))) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return none;  // beyond the outline's meridians
  }
  const double phi = authalic::LatitudeOfRatio(k.authalic, 2.0 * std::sin(t) / kSqrt3);
  if constexpr (kFactors) *factors = FactorsAt(k, std::sin(phi), std::cos(phi), lam, t);
  return GeoPoint{phi * kRadToDeg, angles::ReduceDegrees(k.lon0Deg + lam * kRadToDeg)};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.authalic = authalic::Prepare(d.f);
  k.a = d.a;
  k.radius = authalic::Radius(k.authalic, d.a);
  k.yPole = P(kThetaPole);
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  return k;
}

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// the common values alone.
bool DefineFromEpsg(const DefinitionText&, const EpsgCommon& c, Definition* out, std::string* why) {
  if (c.lat0Deg != 0.0) {
    *why = "the Equal Earth's origin lies on the equator";
    return false;
  }
  *out = Definition{c.a, c.f, c.lon0Deg, c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  if (v.lat0Deg != 0.0) {
    *why = "the Equal Earth's origin lies on the equator";
    return false;
  }
  SetMethod<1078>(crs);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::eqearth_exact
