// Krovak's oblique conic conformal projection: EPSG Guidance Note 7-2
// ("Krovak", methods 9819 and 1041), with pi/180:
//   the conformal (Gauss) sphere of the projection centre phiC:
//             A = a sqrt(1 - e^2) / (1 - e^2 sin^2 phiC),
//             B = sqrt(1 + e^2 cos^4 phiC / (1 - e^2)),
//             gamma0 = asin(sin phiC / B),
//             t0 = tan(pi/4 + gamma0/2) [(1 + e sin phiC) / (1 - e sin phiC)]^(e B/2)
//                  / tan^B(pi/4 + phiC/2),
//   the cone:  n = sin phiP, r0 = kP A / tan phiP;
//   forward:   U = 2 (atan{t0 tan^B(phi/2 + pi/4)
//                          / [(1 + e sin phi) / (1 - e sin phi)]^(e B/2)} - pi/4),
//             V = B (lamO - lam),
//             T = asin(cos alphaC sin U + sin alphaC cos U cos V),
//             D = asin(cos U sin V / cos T),
//             theta = n D, r = r0 tan^n(pi/4 + phiP/2) / tan^n(T/2 + pi/4),
//             Xp = r cos theta (southing), Yp = r sin theta (westing);
//   inverse:   r' = hypot(Xp, Yp), theta' = atan2(Yp, Xp), D' = theta' / n,
//             T' = 2 (atan{(r0 / r')^(1/n) tan(pi/4 + phiP/2)} - pi/4),
//             U' = asin(cos alphaC sin T' - sin alphaC cos T' cos D'),
//             V' = asin(cos T' sin D' / cos U'), lam = lamO - V' / B,
//             phi from phi = U' by phi = 2 (atan{t0^(-1/B) tan^(1/B)(U'/2 + pi/4)
//                          [(1 + e sin phi) / (1 - e sin phi)]^(e/2)} - pi/4)
//             until a step falls below kStepTolerance (at most
//             kMaxLatitudeSteps; a point still moving has no result).
// Departure from the published form, none in the mathematics inside the
// method's domain: D and V' by atan2 of the rotated sphere's Cartesian
// components (cos T cos D = cos alphaC cos U cos V - sin alphaC sin U,
// cos U' cos V' = cos alphaC cos T' cos D' + sin alphaC sin T'), the asin
// forms' values where those are defined and no quadrant lost beyond them.
// The grid is the North Orientated one: easting = -Yp + x0, northing =
// -Xp + y0; the classic method's southing and westing are their negatives
// (the zone's +axis=swu).
// The factors by the derivatives of the forward along the meridian (V
// fixed): dU/dphi = B cos U (1 - e^2) / (w cos phi), w = 1 - e^2 sin^2 phi,
// and the chain through T, D, r and theta; h = k = |dP/dphi| / rho with
// rho the meridian radius, the convergence -atan2(dE/dphi, dN/dphi).
//
// Legend: phi latitude, lam longitude (radians); lamO longitude of origin;
// alphaC co-latitude of the cone axis; phiP, kP the pseudo standard
// parallel and its scale; U, V latitude and longitude on the conformal
// sphere; T, D on the sphere turned to the cone's axis.
#include "projections/krovak_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/conformal_latitude.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::krovak_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;
using conformal::kPoleDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kQuarterPi = std::numbers::pi / 4.0;

double Clamp1(double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); }

// [(1 + e sin phi) / (1 - e sin phi)]
double EccentricRatio(double e, double sinPhi) { return (1.0 + e * sinPhi) / (1.0 - e * sinPhi); }

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.e = std::sqrt(k.e2);
  k.lonODeg = d.lonODeg;
  k.sinAlpha = std::sin(d.alphaCDeg * kDegToRad);
  k.cosAlpha = std::cos(d.alphaCDeg * kDegToRad);
  const double phiC = d.latCDeg * kDegToRad;
  const double sinC = std::sin(phiC);
  const double cosC = std::cos(phiC);
  k.A = d.a * std::sqrt(1.0 - k.e2) / (1.0 - k.e2 * sinC * sinC);
  k.B = std::sqrt(1.0 + k.e2 * cosC * cosC * cosC * cosC / (1.0 - k.e2));
  const double gamma0 = std::asin(sinC / k.B);
  k.t0 = std::tan(kQuarterPi + 0.5 * gamma0) * std::pow(EccentricRatio(k.e, sinC), 0.5 * k.e * k.B) /
         std::pow(std::tan(kQuarterPi + 0.5 * phiC), k.B);
  const double phiP = d.latPDeg * kDegToRad;
  k.n = std::sin(phiP);
  k.r0 = d.kP * k.A / std::tan(phiP);
  k.tanP = std::tan(kQuarterPi + 0.5 * phiP);
  k.x0 = d.x0;
  k.y0 = d.y0;
  return k;
}

namespace {

// The forward, and with kFactors the factors from its values.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  if (!(std::fabs(latDeg) <= kPoleDeg)) return GridPoint{kNaN, kNaN};
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double U =
      2.0 * (std::atan(k.t0 * std::pow(std::tan(0.5 * phi + kQuarterPi), k.B) /
                       std::pow(EccentricRatio(k.e, sinPhi), 0.5 * k.e * k.B)) -
             kQuarterPi);
  const double V = k.B * ReduceDegrees(k.lonODeg - lonDeg) * kDegToRad;
  const double sinU = std::sin(U);
  const double cosU = std::cos(U);
  const double sinV = std::sin(V);
  const double cosV = std::cos(V);
  const double T = std::asin(Clamp1(k.cosAlpha * sinU + k.sinAlpha * cosU * cosV));
  const double P = cosU * sinV;                                // cos T sin D
  const double Q = k.cosAlpha * cosU * cosV - k.sinAlpha * sinU;  // cos T cos D
  const double D = std::atan2(P, Q);
  const double theta = k.n * D;
  const double r = k.r0 * std::pow(k.tanP / std::tan(0.5 * T + kQuarterPi), k.n);
  if (!std::isfinite(r)) return GridPoint{kNaN, kNaN};
  const double cosTheta = std::cos(theta);
  const double sinTheta = std::sin(theta);
  const double Xp = r * cosTheta;
  const double Yp = r * sinTheta;
  const GridPoint result{-Yp + k.x0, -Xp + k.y0};
  if constexpr (kFactors) {
    const double cosPhi = std::cos(phi);
    const double w = 1.0 - k.e2 * sinPhi * sinPhi;
    const double dU = k.B * cosU * (1.0 - k.e2) / (w * cosPhi);
    const double cosT = std::cos(T);
    const double dT = (k.cosAlpha * cosU - k.sinAlpha * sinU * cosV) * dU / cosT;
    const double dP = -sinU * sinV * dU;
    const double dQ = (-k.cosAlpha * sinU * cosV - k.sinAlpha * cosU) * dU;
    const double dD = (Q * dP - P * dQ) / (P * P + Q * Q);
    const double dr = -k.n * r * dT / cosT;
    const double dTheta = k.n * dD;
    const double dXp = dr * cosTheta - r * sinTheta * dTheta;
    const double dYp = dr * sinTheta + r * cosTheta * dTheta;
    const double rho = k.a * (1.0 - k.e2) / (w * std::sqrt(w));
    const double scale = std::hypot(dXp, dYp) / rho;
    *factors = PointFactors{-std::atan2(-dYp, -dXp) * kRadToDeg, scale, scale};
  }
  return result;
}

// The inverse, and with kFactors the forward's factors at the point it
// returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  const double Xp = k.y0 - y;
  const double Yp = k.x0 - x;
  if (!std::isfinite(Xp) || !std::isfinite(Yp)) return GeoPoint{kNaN, kNaN};
  const double r = std::hypot(Xp, Yp);
  const double D = std::atan2(Yp, Xp) / k.n;
  const double T = 2.0 * (std::atan(std::pow(k.r0 / r, 1.0 / k.n) * k.tanP) - kQuarterPi);
  const double sinT = std::sin(T);
  const double cosT = std::cos(T);
  const double sinD = std::sin(D);
  const double cosD = std::cos(D);
  const double U = std::asin(Clamp1(k.cosAlpha * sinT - k.sinAlpha * cosT * cosD));
  const double V = std::atan2(cosT * sinD, k.cosAlpha * cosT * cosD + k.sinAlpha * sinT);
  const double lonDeg = ReduceDegrees(k.lonODeg - V / k.B * kRadToDeg);
  // phi = 2 (atan{G [(1 + e sin phi) / (1 - e sin phi)]^(e/2)} - pi/4)
  const double G = std::pow(std::tan(0.5 * U + kQuarterPi) / k.t0, 1.0 / k.B);
  double phi = U;
  bool converged = false;
  for (int step = 0; step < kMaxLatitudeSteps; ++step) {
    const double next =
        2.0 * (std::atan(G * std::pow(EccentricRatio(k.e, std::sin(phi)), 0.5 * k.e)) - kQuarterPi);
    const double change = next - phi;
    phi = next;
    if (!(std::fabs(change) >= kStepTolerance)) {  // settled, or NaN
      converged = std::isfinite(phi);
      break;
    }
  }
  if (!converged) return GeoPoint{kNaN, kNaN};
  const GeoPoint result{phi * kRadToDeg, lonDeg};
  if constexpr (kFactors) ForwardOf<true>(k, result.lat, result.lon, factors);
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// +lat_0 the projection centre, +lon_0 the longitude of origin, +alpha the
// cone axis's co-latitude, +lat_ts the pseudo standard parallel (78.5
// degrees where absent, the value of every EPSG system), +k_0 its scale.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  Definition v{};
  v.a = c.a;
  v.f = c.f;
  v.latCDeg = c.lat0Deg;
  v.lonODeg = c.lon0Deg;
  v.x0 = c.x0;
  v.y0 = c.y0;
  v.kP = EpsgScaleOr(d, 1.0);
  if (!d.AngleDeg("alpha", &v.alphaCDeg)) {
    *why = "Krovak needs the co-latitude of its cone axis (+alpha)";
    return false;
  }
  if (!d.AngleDeg("lat_ts", &v.latPDeg)) v.latPDeg = kDefaultPseudoParallelDeg;
  if (!(v.latPDeg > 0.0 && v.latPDeg < kEpsgPoleDeg)) {
    *why = "Krovak's pseudo standard parallel (+lat_ts) lies strictly between 0 and 90 degrees";
    return false;
  }
  *out = v;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h):
// Krovak with southing and westing axes, else Krovak (North Orientated).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double alpha = 0.0;
  double latP = 0.0;
  if (!v.Angle("alpha", kNaN, &alpha) || std::isnan(alpha) ||
      !v.Angle("lat_ts", kDefaultPseudoParallelDeg, &latP)) {
    *why = "Krovak needs +alpha, the co-latitude of its cone axis";
    return false;
  }
  if (v.southOrientated) {
    SetMethod<9819>(crs);
  } else {
    SetMethod<1041>(crs);
  }
  AddParameter(crs, kLatCentre, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kConeAxisCoLatitude, alpha, K::kAngle);
  AddParameter(crs, kLatPseudoParallel, latP, K::kAngle);
  AddParameter(crs, kScalePseudoParallel, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::krovak_exact
