// Lambert Conic Near-Conformal: EPSG Guidance Note 7-2 (method 9817), with
// n = f / (2 - f) and phi0 the latitude of natural origin:
//   A  = 1 / (6 rho0 nu0),
//   A' = a [1 - n + 5 (n^2 - n^3) / 4 + 81 (n^4 - n^5) / 64]   (per radian;
//        GN 7-2 writes it per degree, times pi/180),
//   B' = 3 a [n - n^2 + 7 (n^3 - n^4) / 8 + 55 n^5 / 64] / 2,
//   C' = 15 a [n^2 - n^3 + 3 (n^4 - n^5) / 4] / 16,
//   D' = 35 a [n^3 - n^4 + 11 n^5 / 16] / 48,
//   E' = 315 a [n^4 - n^5] / 512,
//   s'(phi) = A' phi - B' sin 2phi + C' sin 4phi - D' sin 6phi + E' sin 8phi,
//   r0 = k0 nu0 / tan phi0, s0' = s'(phi0);
//   forward:  m = s'(phi) - s0', M = k0 (m + A m^3), r = r0 - M,
//             theta = (lam - lam0) sin phi0,
//             E = FE + r sin theta, N = FN + M + r sin theta tan(theta / 2);
//   inverse:  theta' = atan2 of (E - FE) and r0 - (N - FN) (both taken with
//             the sign of phi0), r' = +-hypot of the two (the sign of phi0),
//             M' = r0 - r', lam = lam0 + theta' / sin phi0;
//             m' from M' = k0 (m' + A m'^3) by Newton's steps from
//             m' = M' / k0, then phi from s'(phi) = m' + s0' by Newton's
//             steps from phi = phi0 + m' / A' (ds'/dphi = A' - 2 B' cos 2phi
//             + 4 C' cos 4phi - 6 D' cos 6phi + 8 E' cos 8phi), each until a
//             step falls to rounding size (at most kMaxSteps; a point still
//             moving, beyond a pole or in the cone's gap (more than a half
//             turn of longitude from the central meridian), has no result).
// Factors: the meridians are the cone's radii, so the convergence is theta;
// h = k0 (1 + 3 A m^2) (ds'/dphi) / rho, k = |r sin phi0| / (nu cos phi).
//
// Legend: phi latitude, lam longitude (radians); rho, nu the radii of
// curvature in the meridian and the prime vertical (rho0, nu0 at phi0);
// m the series' meridian arc from phi0, M its image on the grid's central
// meridian; r the radius of the parallel on the cone.
#include "projections/lambert_conic_near_conformal_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/domain.h"
#include "projections/epsg_values.h"

namespace zonvert::lcnc_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = std::numbers::pi / 2.0;
// The rounding allowed at the edge of the cone's gap (relative).
constexpr double kGapSlack = 1e-12;

// s'(phi), metres.
double Arc(const Constants& k, double phi) {
  return k.Ap * phi - k.Bp * std::sin(2.0 * phi) + k.Cp * std::sin(4.0 * phi) -
         k.Dp * std::sin(6.0 * phi) + k.Ep * std::sin(8.0 * phi);
}

// ds'/dphi, metres per radian.
double ArcDerivative(const Constants& k, double phi) {
  return k.Ap - 2.0 * k.Bp * std::cos(2.0 * phi) + 4.0 * k.Cp * std::cos(4.0 * phi) -
         6.0 * k.Dp * std::cos(6.0 * phi) + 8.0 * k.Ep * std::cos(8.0 * phi);
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.lon0Deg = d.lon0Deg;
  k.k0 = d.k0;
  k.x0 = d.x0;
  k.y0 = d.y0;
  const double phi0 = d.lat0Deg * kDegToRad;
  const double sin0 = std::sin(phi0);
  k.sinLat0 = sin0;
  const double w0 = 1.0 - k.e2 * sin0 * sin0;
  const double nu0 = d.a / std::sqrt(w0);
  const double rho0 = d.a * (1.0 - k.e2) / (w0 * std::sqrt(w0));
  k.A = 1.0 / (6.0 * rho0 * nu0);
  const double n = d.f / (2.0 - d.f);
  const double n2 = n * n;
  const double n3 = n2 * n;
  const double n4 = n3 * n;
  const double n5 = n4 * n;
  k.Ap = d.a * (1.0 - n + 5.0 * (n2 - n3) / 4.0 + 81.0 * (n4 - n5) / 64.0);
  k.Bp = 3.0 * d.a * (n - n2 + 7.0 * (n3 - n4) / 8.0 + 55.0 * n5 / 64.0) / 2.0;
  k.Cp = 15.0 * d.a * (n2 - n3 + 3.0 * (n4 - n5) / 4.0) / 16.0;
  k.Dp = 35.0 * d.a * (n3 - n4 + 11.0 * n5 / 16.0) / 48.0;
  k.Ep = 315.0 * d.a * (n4 - n5) / 512.0;
  k.s0 = Arc(k, phi0);
  k.r0 = d.k0 * nu0 / std::tan(phi0);
  return k;
}

namespace {

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  if (!(std::fabs(latDeg) <= kDomainPoleDeg)) return GridPoint{kNaN, kNaN};
  const double phi = latDeg * kDegToRad;
  const double m = Arc(k, phi) - k.s0;
  const double M = k.k0 * (m + k.A * m * m * m);
  const double r = k.r0 - M;
  const double theta = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad * k.sinLat0;
  const double sinTheta = std::sin(theta);
  const GridPoint result{k.x0 + r * sinTheta, k.y0 + M + r * sinTheta * std::tan(0.5 * theta)};
  if constexpr (kFactors) {
    const double sinPhi = std::sin(phi);
    const double w = 1.0 - k.e2 * sinPhi * sinPhi;
    const double nu = k.a / std::sqrt(w);
    const double rho = nu * (1.0 - k.e2) / w;
    const double dMdPhi = k.k0 * (1.0 + 3.0 * k.A * m * m) * ArcDerivative(k, phi);
    // dE/dphi = -dM/dphi sin theta, dN/dphi = dM/dphi cos theta.
    const double gamma = -std::atan2(-dMdPhi * sinTheta, dMdPhi * std::cos(theta));
    const double h = std::fabs(dMdPhi) / rho;
    const double kParallel = std::fabs(r * k.sinLat0) / (nu * std::cos(phi));
    *factors = PointFactors{gamma * kRadToDeg, h, kParallel};
  }
  return result;
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  const double sign = k.sinLat0 < 0.0 ? -1.0 : 1.0;
  const double dE = x - k.x0;
  const double dR = k.r0 - (y - k.y0);
  if (!std::isfinite(dE) || !std::isfinite(dR)) return GeoPoint{kNaN, kNaN};
  const double theta = std::atan2(sign * dE, sign * dR);
  const double r = sign * std::hypot(dE, dR);
  const double Mp = k.r0 - r;
  // M' = k0 (m' + A m'^3): the cubic rises everywhere, Newton's steps from
  // M'/k0 close on its one root from the far side.
  double m = Mp / k.k0;
  bool settled = false;
  for (int step = 0; step < kMaxSteps; ++step) {
    const double change = (Mp - k.k0 * (m + k.A * m * m * m)) / (k.k0 * (1.0 + 3.0 * k.A * m * m));
    m += change;
    if (std::fabs(change) <= kArcTolerance) {  // false for NaN
      settled = true;
      break;
    }
  }
  if (!settled) return GeoPoint{kNaN, kNaN};
  const double target = m + k.s0;
  double phi = k.sinLat0 == 0.0 ? kNaN : std::asin(k.sinLat0) + m / k.Ap;
  settled = false;
  for (int step = 0; step < kMaxSteps; ++step) {
    const double change = (target - Arc(k, phi)) / ArcDerivative(k, phi);
    phi += change;
    if (std::fabs(change) <= kLatitudeTolerance) {
      settled = true;
      break;
    }
    if (!(std::fabs(phi) <= 2.0 * kHalfPi)) break;  // far beyond a pole
  }
  if (!settled || !(std::fabs(phi) <= kHalfPi)) return GeoPoint{kNaN, kNaN};
  // The cone's gap: a grid point whose angle about the apex lies beyond a
  // half turn of longitude from the central meridian is on no parallel.
  const double dLonDeg = theta / k.sinLat0 * kRadToDeg;
  if (!(std::fabs(dLonDeg) <= angles::kHalfTurnDeg * (1.0 + kGapSlack))) return GeoPoint{kNaN, kNaN};
  const double lonDeg = ReduceDegrees(k.lon0Deg + dLonDeg);
  const GeoPoint result{phi * kRadToDeg, lonDeg};
  if constexpr (kFactors) ForwardOf<true>(k, result.lat, result.lon, factors);
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue: +lat_0 the cone's
// parallel (not the equator nor a pole), +k_0 its scale.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  const Definition v{c.a, c.f, c.lat0Deg, c.lon0Deg, EpsgScaleOr(d, 1.0), c.x0, c.y0};
  if (!(std::fabs(v.lat0Deg) > 0.0 && std::fabs(v.lat0Deg) < kEpsgPoleDeg)) {
    *why = "Lambert Conic Near-Conformal's latitude of natural origin (+lat_0) lies strictly between the equator and a pole";
    return false;
  }
  *out = v;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string*) {
  using K = CrsParameter::Kind;
  SetMethod<9817>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::lcnc_exact
