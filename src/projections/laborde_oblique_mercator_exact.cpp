// Laborde Oblique Mercator: EPSG Guidance Note 7-2 ("Laborde Oblique
// Mercator", method 9813):
//   the conformal sphere of the projection centre phiC:
//             B = sqrt(1 + e^2 cos^4 phiC / (1 - e^2)),
//             phiS = asin(sin phiC / B),
//             R = a kC sqrt(1 - e^2) / (1 - e^2 sin^2 phiC),
//             C = ln tan(pi/4 + phiS/2)
//                 - B ln{tan(pi/4 + phiC/2) [(1 - e sin phiC) / (1 + e sin phiC)]^(e/2)};
//   forward:  L = B (lam - lamC),
//             q = C + B ln{tan(pi/4 + phi/2) [(1 - e sin phi) / (1 + e sin phi)]^(e/2)},
//             P = 2 atan(e^q) - pi/2,
//             U = cos P cos L cos phiS + sin P sin phiS,
//             V = cos P cos L sin phiS - sin P cos phiS,
//             W = cos P sin L,
//             d = sqrt(U^2 + V^2), L' = 2 atan[V / (U + d)], P' = atan(W / d),
//             H = -L' + i ln tan(pi/4 + P'/2),
//             G = (1 - cos 2 alphaC + i sin 2 alphaC) / 12,
//             easting = x0 + R Im(H + G H^3), northing = y0 + R Re(H + G H^3);
//   inverse:  H0 = [(N - y0) + i (E - x0)] / R,
//             H_{k+1} = (H0 + 2 G H_k^3) / (3 G H_k^2 + 1) from H_1 = H0
//             (Newton's method on H + G H^3 = H0) until a step falls below
//             kCubicStepTolerance,
//             L' = -Re H, P' = 2 atan(e^(Im H)) - pi/2,
//             U' = cos P' cos L' cos phiS + cos P' sin L' sin phiS,
//             V' = sin P',
//             W' = cos P' cos L' sin phiS - cos P' sin L' cos phiS,
//             d' = sqrt(U'^2 + V'^2), L = 2 atan[V' / (U' + d')], P = atan(W' / d'),
//             lam = lamC + L / B,
//             q' = [ln tan(pi/4 + P/2) - C] / B,
//             phi = 2 atan(e^q') - pi/2, then
//             phi = 2 atan{[(1 + e sin phi) / (1 - e sin phi)]^(e/2) e^q'} - pi/2
//             until phi settles.
// Departures from the published form, none in the mathematics:
// 2 atan[V / (U + d)] as atan2(V, U); ln tan(pi/4 + P'/2) with sin P' = W
// as atanh W; sin P' and cos P' from Im H as tanh and 1 / cosh (and sin P,
// cos P from q alike); P as atan2(W', d'); ln tan(pi/4 + P/2) as
// atanh(sin P); the ellipsoid's isometric latitude and its inverse by the
// shared conformal latitude (conformal_latitude.h: tau' of tan phi, psi =
// asinh tau', and tan phi of tau' by Newton's method to the last bit), the
// limit GN 7-2's fixed-point iteration approaches.
// The factors by the derivatives of the forward along the meridian (L
// fixed): dq/dphi = B (1 - e^2) / (w cos phi), w = 1 - e^2 sin^2 phi,
// dP/dq = cos P, the chain through U, V, W to H and
// d(H + G H^3) = (1 + 3 G H^2) dH; h = k (conformal) the grid's rate over
// the meridian radius, the convergence -atan2(dE/dphi, dN/dphi).
//
// Legend: phi latitude, lam longitude (radians); lamC, phiC the projection
// centre; alphaC the initial line's azimuth, kC its scale; P, L latitude
// and longitude on the conformal sphere; P', L' on the sphere turned to
// the centre; H, G complex.
#include "projections/laborde_oblique_mercator_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/domain.h"
#include "projections/epsg_values.h"

namespace zonvert::labrd_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kQuarterPi = std::numbers::pi / 4.0;

// ln{tan(pi/4 + phi/2) [(1 - e sin phi) / (1 + e sin phi)]^(e/2)}, the
// isometric latitude, of sin phi and cos phi.
double IsometricLatitude(const conformal::ConformalSeries& s, double sinPhi, double cosPhi) {
  return conformal::IsometricOfTaup(conformal::TaupOfSinCos(sinPhi, cosPhi, s));
}

struct Cx {
  double re, im;
};
Cx Mul(Cx u, Cx v) { return Cx{u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re}; }
Cx Div(Cx u, Cx v) {
  const double d = v.re * v.re + v.im * v.im;
  return Cx{(u.re * v.re + u.im * v.im) / d, (u.im * v.re - u.re * v.im) / d};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.e = std::sqrt(k.e2);
  k.lonCDeg = d.lonCDeg;
  const double phiC = d.latCDeg * kDegToRad;
  const double sinC = std::sin(phiC);
  const double cosC = std::cos(phiC);
  k.B = std::sqrt(1.0 + k.e2 * cosC * cosC * cosC * cosC / (1.0 - k.e2));
  const double phiS = std::asin(sinC / k.B);
  k.sinPhiS = std::sin(phiS);
  k.cosPhiS = std::cos(phiS);
  k.R = d.a * d.kC * std::sqrt(1.0 - k.e2) / (1.0 - k.e2 * sinC * sinC);
  k.conformal = conformal::ConformalSeriesOf(k.e);
  k.C = std::log(std::tan(kQuarterPi + 0.5 * phiS)) - k.B * IsometricLatitude(k.conformal, sinC, cosC);
  const double twoAlpha = 2.0 * d.alphaCDeg * kDegToRad;
  k.gRe = (1.0 - std::cos(twoAlpha)) / 12.0;
  k.gIm = std::sin(twoAlpha) / 12.0;
  k.x0 = d.x0;
  k.y0 = d.y0;
  return k;
}

namespace {

// The forward, and with kFactors the factors from its values.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  if (!(std::fabs(latDeg) <= kDomainPoleDeg)) return GridPoint{kNaN, kNaN};
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double L = k.B * ReduceDegrees(lonDeg - k.lonCDeg) * kDegToRad;
  const double q = k.C + k.B * IsometricLatitude(k.conformal, sinPhi, cosPhi);
  const double sinP = std::tanh(q);  // P = 2 atan(e^q) - pi/2
  const double cosP = 1.0 / std::cosh(q);
  const double sinL = std::sin(L);
  const double cosL = std::cos(L);
  const double U = cosP * cosL * k.cosPhiS + sinP * k.sinPhiS;
  const double V = cosP * cosL * k.sinPhiS - sinP * k.cosPhiS;
  const double W = cosP * sinL;
  const Cx H{-std::atan2(V, U), std::atanh(W)};
  if (!std::isfinite(H.im)) return GridPoint{kNaN, kNaN};
  const Cx G{k.gRe, k.gIm};
  const Cx H2 = Mul(H, H);
  const Cx GH3 = Mul(G, Mul(H2, H));
  const GridPoint result{k.x0 + k.R * (H.im + GH3.im), k.y0 + k.R * (H.re + GH3.re)};
  if constexpr (kFactors) {
    const double w = 1.0 - k.e2 * sinPhi * sinPhi;
    const double dP = cosP * k.B * (1.0 - k.e2) / (w * cosPhi);  // dP/dphi
    const double dU = (-sinP * cosL * k.cosPhiS + cosP * k.sinPhiS) * dP;
    const double dV = (-sinP * cosL * k.sinPhiS - cosP * k.cosPhiS) * dP;
    const double dW = -sinP * sinL * dP;
    const Cx dH{-(U * dV - V * dU) / (U * U + V * V), dW / (1.0 - W * W)};
    const Cx slope = Mul(Cx{1.0 + 3.0 * (G.re * H2.re - G.im * H2.im),
                            3.0 * (G.re * H2.im + G.im * H2.re)},
                         dH);  // d(H + G H^3)/dphi
    const double rho = k.a * (1.0 - k.e2) / (w * std::sqrt(w));
    const double scale = k.R * std::hypot(slope.re, slope.im) / rho;
    *factors = PointFactors{std::atan2(-slope.im, slope.re) * kRadToDeg, scale, scale};
  }
  return result;
}

// The inverse, and with kFactors the forward's factors at the point it
// returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  const Cx H0{(y - k.y0) / k.R, (x - k.x0) / k.R};
  if (!std::isfinite(H0.re) || !std::isfinite(H0.im)) return GeoPoint{kNaN, kNaN};
  const Cx G{k.gRe, k.gIm};
  Cx H = H0;
  bool settled = false;
  for (int step = 0; step < kMaxSteps && !settled; ++step) {
    const Cx H2 = Mul(H, H);
    const Cx GH3 = Mul(G, Mul(H2, H));
    const Cx next = Div(Cx{H0.re + 2.0 * GH3.re, H0.im + 2.0 * GH3.im},
                        Cx{1.0 + 3.0 * (G.re * H2.re - G.im * H2.im),
                           3.0 * (G.re * H2.im + G.im * H2.re)});
    settled = std::fabs(next.re - H.re) + std::fabs(next.im - H.im) <= kCubicStepTolerance;
    H = next;
  }
  if (!settled) return GeoPoint{kNaN, kNaN};
  const double Lp = -H.re;
  const double sinPp = std::tanh(H.im);
  const double cosPp = 1.0 / std::cosh(H.im);
  const double sinLp = std::sin(Lp);
  const double cosLp = std::cos(Lp);
  const double U = cosPp * cosLp * k.cosPhiS + cosPp * sinLp * k.sinPhiS;
  const double V = sinPp;
  const double W = cosPp * cosLp * k.sinPhiS - cosPp * sinLp * k.cosPhiS;
  const double L = std::atan2(V, U);
  const double P = std::atan2(W, std::hypot(U, V));
  const double lonDeg = ReduceDegrees(k.lonCDeg + L / k.B * kRadToDeg);
  // q' = [ln tan(pi/4 + P/2) - C] / B, the latitude of the isometric
  // latitude q' (tau' = sinh q')
  const double psi = (std::atanh(std::sin(P)) - k.C) / k.B;
  const double phi = conformal::LatitudeOfTaup(std::sinh(psi), k.conformal);
  if (!std::isfinite(phi)) return GeoPoint{kNaN, kNaN};
  const GeoPoint result{phi * kRadToDeg, lonDeg};
  if constexpr (kFactors) ForwardOf<true>(k, result.lat, result.lon, factors);
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// +lat_0 and +lon_0 the projection centre, +azi the initial line's
// azimuth, +k_0 its scale.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  Definition v{};
  v.a = c.a;
  v.f = c.f;
  v.latCDeg = c.lat0Deg;
  v.lonCDeg = c.lon0Deg;
  v.x0 = c.x0;
  v.y0 = c.y0;
  v.kC = EpsgScaleOr(d, 1.0);
  if (!d.AngleDeg("azi", &v.alphaCDeg)) {
    *why = "Laborde Oblique Mercator needs the azimuth of its initial line (+azi)";
    return false;
  }
  if (!(std::fabs(v.latCDeg) < kEpsgPoleDeg)) {
    *why = "Laborde Oblique Mercator's projection centre (+lat_0) lies strictly between the poles";
    return false;
  }
  *out = v;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double azimuth = 0.0;
  if (!v.Angle("azi", kNaN, &azimuth) || std::isnan(azimuth)) {
    *why = "Laborde Oblique Mercator needs +azi, the azimuth of its initial line";
    return false;
  }
  SetMethod<9813>(crs);
  AddParameter(crs, kLatCentre, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonCentre, v.lon0Deg, K::kAngle);
  AddParameter(crs, kAzimuth, azimuth, K::kAngle);
  AddParameter(crs, kScaleInitialLine, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::labrd_exact
