// Hyperbolic Cassini-Soldner: EPSG Guidance Note 7-2 ("Hyperbolic
// Cassini-Soldner", method 9833):
//   forward:  easting = x0 + nu [A - T A^3/6 - (8 - T + 8C) T A^5/120],
//             X = M - M0 + nu tan phi [A^2/2 + (5 - T + 6C) A^4/24],
//             northing = y0 + X - X^3 / (6 rho nu),
//   the Cassini-Soldner series (cassini_soldner_exact: its prepared
//   constants and exact meridian distance, here about a false origin of
//   zero) with rho and nu the radii of curvature at the point's latitude
//   phi: rho nu = a^2 (1 - e^2) / (1 - e^2 sin^2 phi)^2.
//   inverse:  GN 7-2 finds the footpoint latitude of M0 + (N - y0) + q
//             with q the correction of the northing; here the start is the
//             same, X = Y + Y^3 / (6 rho1 nu1) (Y = N - y0, rho1 nu1 at the
//             footpoint of M0 + Y), through the Cassini-Soldner inverse of
//             (E - x0, X), and Newton's method on the whole forward (its
//             analytic Jacobian) runs until a step falls below
//             kNewtonStepRad, so that the inverse undoes the forward to the
//             rounding of a double.
// The factors from the partial derivatives: those of the series and, of
// the correction, d/dphi [X^3 / (6 rho nu)] = X^2 X_phi / (2 rho nu)
//   - X^3 / (6 rho nu) * 4 e^2 sin phi cos phi / (1 - e^2 sin^2 phi),
// d/dlam = X^2 X_lam / (2 rho nu); h and k the meridian's and the
// parallel's rates over rho and nu cos phi, the convergence
// atan2(-E_phi, N_phi).
//
// Legend: phi latitude (radians); A, T, C, M, M0 those of the
// Cassini-Soldner series; rho, nu the meridian and prime vertical radii.
#include "projections/hyperbolic_cassini_soldner_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/domain.h"
#include "projections/epsg_values.h"
#include "projections/meridian_exact.h"

namespace zonvert::hcass_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// rho nu at latitude phi, metres squared; w = 1 - e^2 sin^2 phi.
double RhoNu(const Constants& k, double w) { return k.a * k.a * (1.0 - k.e2) / (w * w); }
double W(const Constants& k, double phi) {
  const double s = std::sin(phi);
  return 1.0 - k.e2 * (s * s);
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.cass = cass_exact::Prepare(Definition{d.a, d.f, d.lat0Deg, d.lon0Deg, 0.0, 0.0});
  k.a = d.a;
  k.e2 = k.cass.meridian.e2;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  return k;
}

namespace {

// The grid point and, with kPartials, its partial derivatives: the
// Cassini-Soldner series' with the correction.
struct Point {
  double x, y;
  double xPhi, xLam, yPhi, yLam;
  double N, Rm, cosPhi;
};

template <bool kPartials>
Point Evaluate(const Constants& k, double phi, double dlam, double latDeg, double lonDeg) {
  Point p{};
  double X = 0.0;
  if constexpr (kPartials) {
    const cass_exact::Evaluation e = cass_exact::EvaluateWithPartials(k.cass, phi, dlam);
    p = Point{e.x, e.y, e.xPhi, e.xLam, e.yPhi, e.yLam, e.N, e.Rm, e.cosPhi};
    X = e.y;
  } else {
    const GridPoint g = cass_exact::Forward(k.cass, latDeg, lonDeg);
    p.x = g.x;
    X = g.y;
  }
  const double w = W(k, phi);
  const double rhoNu = RhoNu(k, w);
  const double correction = X * X * X / (6.0 * rhoNu);
  p.x = k.x0 + p.x;
  p.y = k.y0 + (X - correction);
  if constexpr (kPartials) {
    const double along = 1.0 - X * X / (2.0 * rhoNu);
    const double s = std::sin(phi);
    p.yPhi = p.yPhi * along + correction * 4.0 * k.e2 * s * p.cosPhi / w;
    p.yLam = p.yLam * along;
  }
  return p;
}

PointFactors FactorsOf(const Point& p) {
  return PointFactors{std::atan2(-p.xPhi, p.yPhi) * kRadToDeg, std::hypot(p.xPhi, p.yPhi) / p.Rm,
                      std::hypot(p.xLam, p.yLam) / (p.N * p.cosPhi)};
}

// The forward, and with kFactors the factors from the partials of the
// same evaluation.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  if (!(std::fabs(latDeg) <= kDomainPoleDeg)) return GridPoint{kNaN, kNaN};
  const double phi = latDeg * kDegToRad;
  const double dlam = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const Point p = Evaluate<kFactors>(k, phi, dlam, latDeg, lonDeg);
  if constexpr (kFactors) *factors = FactorsOf(p);
  return GridPoint{p.x, p.y};
}

// The inverse, and with kFactors the factors at the point it returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  const double Y = y - k.y0;
  if (!std::isfinite(x - k.x0) || !std::isfinite(Y)) return GeoPoint{kNaN, kNaN};
  // The start: the Cassini-Soldner inverse of the northing less its
  // correction at the footpoint.
  const double foot = meridian_exact::Latitude(k.cass.meridian, k.cass.M0 + Y);
  const double X = Y + Y * Y * Y / (6.0 * RhoNu(k, W(k, foot)));
  const GeoPoint start = cass_exact::Inverse(k.cass, x - k.x0, X);
  double phi = start.lat * kDegToRad;
  double dlam = ReduceDegrees(start.lon - k.lon0Deg) * kDegToRad;
  bool settled = false;
  for (int step = 0; step < kMaxNewtonSteps && !settled; ++step) {
    const Point p = Evaluate<true>(k, phi, dlam, 0.0, 0.0);
    const double rx = x - p.x;
    const double ry = y - p.y;
    const double det = p.xPhi * p.yLam - p.xLam * p.yPhi;
    const double dPhi = (rx * p.yLam - ry * p.xLam) / det;
    const double dLam = (p.xPhi * ry - p.yPhi * rx) / det;
    phi += dPhi;
    dlam += dLam;
    settled = std::fabs(dPhi) <= kNewtonStepRad && std::fabs(dLam) <= kNewtonStepRad;  // false on NaN
  }
  if (!settled || !(std::fabs(phi) <= kDomainPoleDeg * kDegToRad)) return GeoPoint{kNaN, kNaN};
  const GeoPoint result{phi * kRadToDeg, ReduceDegrees(k.lon0Deg + dlam * kRadToDeg)};
  if constexpr (kFactors) *factors = FactorsOf(Evaluate<true>(k, phi, dlam, 0.0, 0.0));
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText&, const EpsgCommon& c, Definition* out, std::string*) {
  *out = Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string*) {
  using K = CrsParameter::Kind;
  SetMethod<9833>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::hcass_exact
