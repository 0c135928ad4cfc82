// Cassini-Soldner on the ellipsoid, exact method.
//
// Forward: the series of Snyder, "Map Projections -- A Working Manual",
// USGS Professional Paper 1395 (1987), eqs. 13-5 and 13-6 (to A^5), which
// are also those of EPSG Guidance Note 7-2, method "Cassini-Soldner"
// (9806), with pi/180 and the exact meridian distance of meridian_exact.
// The longitude difference is reduced into [-180, 180] degrees.
//
// Inverse: the published inverse series (eqs. 13-7 to 13-12, to D^5, from
// the footpoint latitude of M1 = M0 + y - y0, here by the exact inverse of
// the meridian distance) is not the exact inverse of the forward series:
// on GRS 1980 near the equator a round trip through the two misses by
// 0.3 micrometres 1 degree from the central meridian, 0.07 mm at 2
// degrees, 5 mm at 4 degrees and 4 cm at 5.6 degrees (the far points of
// GIGS 5108); at 60 degrees north, 5 degrees away, by 0.14 m.  The inverse
// here starts from the published inverse and takes Newton steps on the
// forward series, with its analytic Jacobian, until the step is below
// kNewtonStepRad; then forward(inverse(x, y)) returns (x, y) to the
// rounding of a double and repeated round trips do not drift.  Newton
// converges quadratically: a step below 1e-10 radians leaves an error of
// the order of its square, far below a double's resolution of the
// latitude.  One or two steps are taken within 6 degrees of the central
// meridian.  A step that is not finite (a degenerate Jacobian at the
// pole, not-a-number input) ends the iteration with the values reached.
//
// An exact construction from geodesics (the foot of the geodesic that
// meets the central meridian at right angles) was measured as well: it
// departs from the published series by some 25 mm in northing 5 degrees
// from the central meridian, and PROJ's cass follows the series, so the
// series is kept as the definition of the projection.
//
// Legend: phi latitude, dlam longitude difference from the central
// meridian (radians); N radius of curvature in the prime vertical, Rm the
// meridian radius; t = tan phi, T = t^2; C = e'^2 cos^2 phi; A = dlam cos
// phi; M meridian distance; phi1, N1, R1, T1 at the footpoint; D = (x -
// x0) / N1.
#include "projections/cassini_soldner_exact.h"
#include "projections/angles.h"

#include <cmath>
#include <numbers>

#include "projections/exact_sum.h"
#include "projections/meridian_exact.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"
#include "projections/hyperbolic_cassini_soldner_exact.h"

namespace zonvert::cass_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using exact_sum::Sum;
using exact_sum::TwoProduct;
using exact_sum::TwoSum;

constexpr double kNewtonStepRad = 1e-10;  // last Newton step, radians (0.6 mm)
constexpr int kNewtonMaxSteps = 8;

// The forward series at one point and, when asked for, its partial
// derivatives (metres per radian; the struct in the header).
template <bool kPartials>
Evaluation Evaluate(const Constants& k, double phi, double dlam) {
  const meridian_exact::Series& s = k.meridian;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double t = std::tan(phi);
  const double T = t * t;  // eq. 8-13
  const double W = 1.0 - s.e2 * (sinPhi * sinPhi);
  const double N = s.a / std::sqrt(W);         // eq. 4-20
  const double C = k.ep2 * (cosPhi * cosPhi);  // eq. 8-14
  const double A = dlam * cosPhi;              // eq. 8-15
  const double A2 = A * A;
  const double A3 = A2 * A;
  const double A4 = A2 * A2;
  const double A5 = A4 * A;
  const double fifthX = 8.0 - T + 8.0 * C;   // of A^5 in x
  const double fourthY = 5.0 - T + 6.0 * C;  // of A^4 in y

  // eq. 13-5 and 13-6, without the false origin
  const double P = A - T * A3 / 6.0 - fifthX * T * A5 / 120.0;
  const double Q = A2 / 2.0 + fourthY * A4 / 24.0;
  Evaluation e{};
  e.x = k.x0 + N * P;
  // y = y0 + ((M(phi) - M0) + N t Q), M(phi) = A (phi + series): the
  // roundings of the sum, of the product (M reaches 1e7 m; M0's own,
  // M0Lo), of the difference and of the false northing carried and added
  // last, so that y is rounded about once.  The batch kernel takes the same steps.
  const Sum mu = TwoSum(phi, meridian_exact::RectifyingSeries(s, phi));
  const Sum m = TwoProduct(s.A, mu.s);
  const Sum dm = TwoSum(m.s, -k.M0);
  const Sum dy = TwoSum(dm.s, N * t * Q);
  const Sum y = TwoSum(k.y0, dy.s);
  e.y = y.s + (y.e + (dy.e + (dm.e + ((m.e + s.A * mu.e) - k.M0Lo))));
  if constexpr (kPartials) {
    // Partial derivatives of P and Q by A, T and C, and of A, T, C, N by phi.
    const double PA = 1.0 - T * A2 / 2.0 - fifthX * T * A4 / 24.0;
    const double PT = -A3 / 6.0 - (8.0 - 2.0 * T + 8.0 * C) * A5 / 120.0;
    const double PC = -T * A5 / 15.0;
    const double QA = A + fourthY * A3 / 6.0;
    const double QT = -A4 / 24.0;
    const double QC = A4 / 4.0;
    const double APhi = -dlam * sinPhi;
    const double TPhi = 2.0 * t * (1.0 + T);
    const double CPhi = -2.0 * C * t;
    const double NPhi = N * s.e2 * sinPhi * cosPhi / W;
    const double Rm = N * (1.0 - s.e2) / W;  // dM/dphi
    e.xLam = N * PA * cosPhi;
    e.yLam = N * t * QA * cosPhi;
    e.xPhi = NPhi * P + N * (PA * APhi + PT * TPhi + PC * CPhi);
    e.yPhi = Rm + NPhi * t * Q + N * (1.0 + T) * Q + N * t * (QA * APhi + QT * TPhi + QC * CPhi);
    e.N = N;
    e.Rm = Rm;
    e.cosPhi = cosPhi;
  }
  return e;
}

// Longitude difference from the central meridian, radians, in [-pi, pi].
double LongitudeDifference(const Constants& k, double lonDeg) {
  return angles::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.meridian = meridian_exact::Prepare(d.a, d.f);
  k.lat0Deg = d.lat0Deg;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  // M0 and its rounding by the steps of Evaluate, so that the origin's
  // northing is y0 exactly
  const double phi0 = d.lat0Deg * kDegToRad;
  const Sum mu0 = TwoSum(phi0, meridian_exact::RectifyingSeries(k.meridian, phi0));
  const Sum m0 = TwoProduct(k.meridian.A, mu0.s);
  k.M0 = m0.s;  // meridian_exact::Distance to the bit
  k.M0Lo = m0.e + k.meridian.A * mu0.e;
  k.ep2 = k.meridian.e2 / (1.0 - k.meridian.e2);
  return k;
}

namespace {

// Convergence and the scales from the partial derivatives of an
// evaluation: the azimuth of grid north, atan2(-x_phi, y_phi); the
// meridian's scale |d(x, y)/d phi| / M and the parallel's
// |d(x, y)/d lam| / (N cos phi).
PointFactors FactorsOf(const Evaluation& e) {
  return PointFactors{std::atan2(-e.xPhi, e.yPhi) * kRadToDeg, std::hypot(e.xPhi, e.yPhi) / e.Rm,
                      std::hypot(e.xLam, e.yLam) / (e.N * e.cosPhi)};
}

// The forward, and with kFactors the factors from the partials of the
// same evaluation (its x and y are those without them).
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const Evaluation e = Evaluate<kFactors>(k, latDeg * kDegToRad, LongitudeDifference(k, lonDeg));
  if constexpr (kFactors) *factors = FactorsOf(e);
  return GridPoint{e.x, e.y};
}

// The inverse, and with kFactors the factors at the point it returns: the
// partials of the forward series evaluated there (the Newton steps' last
// ones are those of the point before the last step).
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const meridian_exact::Series& s = k.meridian;
  // Published inverse: footpoint from M1 = M0 + (y - y0), eqs. 13-7 to 13-12.
  const double phi1 = meridian_exact::Latitude(s, k.M0 + (y - k.y0));
  const double sinPhi1 = std::sin(phi1);
  const double cosPhi1 = std::cos(phi1);
  const double t1 = std::tan(phi1);
  const double T1 = t1 * t1;
  const double W1 = 1.0 - s.e2 * (sinPhi1 * sinPhi1);
  const double N1 = s.a / std::sqrt(W1);
  const double R1 = N1 * (1.0 - s.e2) / W1;
  const double D = (x - k.x0) / N1;
  const double D2 = D * D;
  const double D3 = D2 * D;
  const double D4 = D2 * D2;
  const double D5 = D4 * D;
  double phi = phi1 - (N1 * t1 / R1) * (D2 / 2.0 - (1.0 + 3.0 * T1) * D4 / 24.0);
  double dlam = (D - T1 * D3 / 3.0 + (1.0 + 3.0 * T1) * T1 * D5 / 15.0) / cosPhi1;

  // Newton steps on the forward series.
  for (int step = 0; step < kNewtonMaxSteps; ++step) {
    const Evaluation e = Evaluate<true>(k, phi, dlam);
    const double rx = x - e.x;
    const double ry = y - e.y;
    const double det = e.xPhi * e.yLam - e.xLam * e.yPhi;
    const double dPhi = (rx * e.yLam - ry * e.xLam) / det;
    const double dLam = (e.xPhi * ry - e.yPhi * rx) / det;
    if (!std::isfinite(dPhi) || !std::isfinite(dLam)) break;
    phi += dPhi;
    dlam += dLam;
    if (std::fabs(dPhi) <= kNewtonStepRad && std::fabs(dLam) <= kNewtonStepRad) break;
  }
  const double lonDeg = angles::ReduceDegrees(k.lon0Deg + dlam * kRadToDeg);
  if constexpr (kFactors) *factors = FactorsOf(Evaluate<true>(k, phi, dlam));
  return GeoPoint{phi * kRadToDeg, lonDeg};
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

Evaluation EvaluateWithPartials(const Constants& k, double phi, double dlam) {
  return Evaluate<true>(k, phi, dlam);
}

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText&, const EpsgCommon& c, Definition* out, std::string*) {
  *out = Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  // +proj=cass +hyperbolic is the hyperbolic method's (its own unit)
  if (v.Has("hyperbolic")) return hcass_exact::DescribeConversion(v, crs, why);
  using K = CrsParameter::Kind;
  SetMethod<9806>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::cass_exact
