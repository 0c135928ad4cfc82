// American Polyconic on the ellipsoid: EPSG Guidance Note 7-2 ("American
// Polyconic", method 9818) and Snyder, "Map Projections -- A Working
// Manual", USGS Professional Paper 1395 (1987), ch. 18, with pi/180:
//   eqs. 18-12, 18-13  L = (lam - lam0) sin phi,
//             E = FE + nu cot phi sin L,
//             N = FN + M - M0 + nu cot phi (1 - cos L),
//             nu = a / sqrt(1 - e^2 sin^2 phi), M the meridian distance
//             (meridian_exact: exact to a double, in place of GN 7-2's
//             series to e^6); on the equator E = FE + a (lam - lam0),
//             N = FN - M0;
//   eqs. 18-17 to 18-21, the inverse: A = (M0 + N - FN) / a,
//             B = (E - FE)^2 / a^2 + A^2, and from phi = A Newton's method
//             phi' = phi - [A (C Mn + 1) - Mn - (Mn^2 + B) C / 2]
//                  / [e^2 sin 2phi (Mn^2 + B - 2 A Mn) / (4 C)
//                     + (A - Mn) (C M'n - 2 / sin 2phi) - M'n],
//             C = sqrt(1 - e^2 sin^2 phi) tan phi, Mn = M / a,
//             M'n = (1 - e^2) / (1 - e^2 sin^2 phi)^(3/2) (the derivative of
//             Mn, exact), until a step falls below kStepTolerance (at most
//             kMaxNewtonSteps; a point still moving has no result);
//             lam = lam0 + asin((E - FE) C / a) / sin phi; on the line
//             A = 0, phi = 0 and lam = lam0 + (E - FE) / a.
// Departures from the published form, none in the mathematics: the
// forward is written without the equator's special case, nu cot phi sin L =
// nu cos phi dlam sinc(L) and nu cot phi (1 - cos L) = nu cos phi sin phi
// dlam^2 sinc(L/2)^2 / 2 (sinc(u) = sin u / u, 1 at 0), the same values
// with no division by sin phi; and the inverse's longitude is
// asin((E - FE) C / a) / sin phi with C / sin phi = sqrt(w) / cos phi.
// The factors by the derivatives of the forward: k = 1 (the parallels are
// true to scale), h = |dP / dphi| / rho with rho the meridian radius, the
// convergence -atan2(dE/dphi, dN/dphi), with
//   dE/dphi = nu [e^2 cos^2 phi sin L / w - S(L) dlam^3 sin phi - L cos L],
//   dN/dphi = rho + nu [e^2 cos^2 phi (1 - cos L) / w
//                       - dlam^2 sinc(L/2)^2 / 2 + dlam^2 cos^2 phi sinc(L)],
//   S(L) = (sin L - L cos L) / L^3 (1/3 at 0), w = 1 - e^2 sin^2 phi.
//
// Legend: phi latitude, lam longitude (radians); dlam = lam - lam0; L the
// angle of the point on its parallel's arc; nu prime vertical radius; M
// meridian distance (M0 of the origin); rho meridian radius.
#include "projections/american_polyconic_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/conformal_latitude.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::poly_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using conformal::kPoleDeg;

// Below this |u| (radians) S by its series to u^4 (the terms left out
// below 1e-16 relative); above, the direct quotient loses at most 3 eps /
// u^2 (factors only).
constexpr double kSeriesBound = 1e-2;

// sin u / u, 1 at 0 (the quotient keeps full precision for any u != 0).
double Sinc(double u) { return u == 0.0 ? 1.0 : std::sin(u) / u; }

// (sin u - u cos u) / u^3: 1/3 - u^2/30 + u^4/840 near 0.
double S(double u) {
  if (std::fabs(u) < kSeriesBound) return 1.0 / 3.0 - u * u / 30.0 + u * u * u * u / 840.0;
  return (std::sin(u) - u * std::cos(u)) / (u * u * u);
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.meridian = meridian_exact::Prepare(d.a, d.f);
  k.lat0Deg = d.lat0Deg;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  k.M0 = meridian_exact::Distance(k.meridian, d.lat0Deg * kDegToRad);
  return k;
}

namespace {

// The forward, and with kFactors the factors from its values.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!(std::fabs(latDeg) <= kPoleDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const meridian_exact::Series& s = k.meridian;
  const double dLam = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double w = 1.0 - s.e2 * sinPhi * sinPhi;
  const double nu = s.a / std::sqrt(w);
  const double L = dLam * sinPhi;  // eq. 18-12
  const double sincL = Sinc(L);
  const double sincHalfL = Sinc(0.5 * L);
  const double M = meridian_exact::Distance(s, phi);
  const GridPoint result{k.x0 + nu * cosPhi * dLam * sincL,
                         k.y0 + (M - k.M0) +
                             nu * cosPhi * sinPhi * dLam * dLam * sincHalfL * sincHalfL * 0.5};
  if constexpr (kFactors) {
    const double rho = s.a * (1.0 - s.e2) / (w * std::sqrt(w));
    const double cos2Phi = cosPhi * cosPhi;
    const double sinL = std::sin(L);
    const double cosL = std::cos(L);
    const double oneMinusCosL = 0.5 * L * L * sincHalfL * sincHalfL;
    const double dEdPhi =
        nu * (s.e2 * cos2Phi * sinL / w - S(L) * dLam * dLam * dLam * sinPhi - L * cosL);
    const double dNdPhi =
        rho + nu * (s.e2 * cos2Phi * oneMinusCosL / w - 0.5 * dLam * dLam * sincHalfL * sincHalfL +
                    dLam * dLam * cos2Phi * sincL);
    *factors = PointFactors{-std::atan2(dEdPhi, dNdPhi) * kRadToDeg, std::hypot(dEdPhi, dNdPhi) / rho,
                            1.0};
  }
  return result;
}

// The inverse, and with kFactors the forward's factors at the point it
// returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const meridian_exact::Series& s = k.meridian;
  const double dE = x - k.x0;
  const double A = (k.M0 + (y - k.y0)) / s.a;  // eq. 18-17
  GeoPoint result{kNaN, kNaN};
  if (A == 0.0) {  // the equator
    result = GeoPoint{0.0, ReduceDegrees(k.lon0Deg + dE / s.a * kRadToDeg)};
  } else if (std::isfinite(A) && std::isfinite(dE)) {
    const double B = dE * dE / (s.a * s.a) + A * A;  // eq. 18-18
    double phi = A;
    bool converged = false;
    for (int step = 0; step < kMaxNewtonSteps; ++step) {
      const double sinPhi = std::sin(phi);
      const double w = 1.0 - s.e2 * sinPhi * sinPhi;
      const double C = std::sqrt(w) * std::tan(phi);
      const double Mn = meridian_exact::Distance(s, phi) / s.a;
      const double dMn = (1.0 - s.e2) / (w * std::sqrt(w));
      const double sin2Phi = std::sin(2.0 * phi);
      const double numerator = A * (C * Mn + 1.0) - Mn - 0.5 * (Mn * Mn + B) * C;
      const double denominator = s.e2 * sin2Phi * (Mn * Mn + B - 2.0 * A * Mn) / (4.0 * C) +
                                 (A - Mn) * (C * dMn - 2.0 / sin2Phi) - dMn;
      const double dPhi = numerator / denominator;
      phi -= dPhi;
      if (!(std::fabs(dPhi) >= kStepTolerance)) {  // converged, or NaN
        converged = std::isfinite(phi);
        break;
      }
    }
    if (converged && std::fabs(phi) <= 0.5 * std::numbers::pi) {
      const double sinPhi = std::sin(phi);
      const double cosPhi = std::cos(phi);
      // asin(dE C / a) / sin phi, C / sin phi = sqrt(w) / cos phi
      const double sqrtW = std::sqrt(1.0 - s.e2 * sinPhi * sinPhi);
      const double ratio = dE * sqrtW * sinPhi / (s.a * cosPhi);
      if (std::fabs(ratio) <= 1.0) {
        const double dLam = std::fabs(sinPhi) > 0.0 ? std::asin(ratio) / sinPhi : dE / s.a;
        result = GeoPoint{phi * kRadToDeg, ReduceDegrees(k.lon0Deg + dLam * kRadToDeg)};
      }
    }
  }
  if constexpr (kFactors) {
    if (std::isnan(result.lat)) {
      *factors = PointFactors{kNaN, kNaN, kNaN};
    } else {
      ForwardOf<true>(k, result.lat, result.lon, factors);
    }
  }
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
  SetMethod<9818>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::poly_exact
