// Colombia Urban, exact method: EPSG Guidance Note 7-2 ("Colombia Urban",
// method 1052), with pi/180:
//   at the origin:  nu_O = a / sqrt(1 - e^2 sin^2 phi_O),
//                   rho_O = a (1 - e^2) / (1 - e^2 sin^2 phi_O)^(3/2),
//                   A = 1 + H0 / nu_O,  B = tan phi_O / (2 rho_O nu_O);
//   forward:        E = FE + A nu cos phi (lam - lam_O),
//                   N = FN + G rho_O [(phi - phi_O) + B (lam - lam_O)^2 nu^2 cos^2 phi],
//                   G = 1 + H0 / rho_M, rho_M the meridian radius at
//                   phi_M = (phi + phi_O) / 2.
// The inverse is the forward's own: nu cos phi (lam - lam_O) = (E - FE) / A
// exactly, so that
//                   phi = phi_O + (N - FN) / (G rho_O) - B [(E - FE) / A]^2,
//                   lam = lam_O + (E - FE) / (A nu cos phi),
// with G taken at the latitude being found: a fixed point from G at phi_O,
// each step closer by a factor L <= |N - FN| / rho_O max|dG/dphi| / min G^2
// (about 1e-9 over a city's grid), run until L times the step falls below
// kStepTolerance (one step over a city; at most kMaxLatitudeSteps).
// Departure from the published form: GN 7-2's reverse formulas put
// C = 1 + H0 / a for A and D = rho_O (1 + H0 / (a (1 - e^2))) for G rho_O,
// which undo the forward only to some 0.7 mm (6e-9 degree) over the Bogota
// grid's area and more away from it; the inverse here undoes it to
// rounding.  The forward takes sin^2 phi_M as (1 - cos(phi + phi_O)) / 2
// from sin phi and cos phi.  lam - lam_O is reduced into [-180, 180]
// degrees, and so is the inverse longitude.
// The factors from the derivatives of E and N (the published method gives
// none): with u = nu cos phi (lam - lam_O) and d(nu cos phi)/dphi =
// -rho sin phi,
//   dE/dphi = -A rho sin phi (lam - lam_O),  dE/dlam = A nu cos phi,
//   dN/dphi = rho_O [dG/dphi S + G (1 - 2 B u rho sin phi (lam - lam_O))],
//   dN/dlam = 2 rho_O G B u nu cos phi,  S = (phi - phi_O) + B u^2,
//   dG/dphi = -(H0 / rho_M^2) (3/2) a (1 - e^2) e^2 sin phi_M cos phi_M
//             / (1 - e^2 sin^2 phi_M)^(5/2);
// h = |d(E, N)/dphi| / rho, k = |d(E, N)/dlam| / (nu cos phi), the
// convergence atan2(-dE/dphi, dN/dphi).
//
// Legend: phi latitude, lam longitude (radians); phi_O, lam_O the natural
// origin; nu, rho the radii of curvature in the prime vertical and the
// meridian; H0 the projection plane's height at the origin.
#include "projections/colombia_urban_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::col_urban_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kHalfTurn = std::numbers::pi;  // radians

// G = 1 + H0 / rho_M = 1 + [H0 / (a (1 - e^2))] w^(3/2) at phi_M = (phi +
// phi_O) / 2, w = 1 - e^2 sin^2 phi_M.
double PlaneScale(const Constants& k, double phi) {
  const double s = std::sin(0.5 * (phi + k.phi0));
  const double w = 1.0 - k.e2 * s * s;
  return 1.0 + k.hOverB * w * std::sqrt(w);
}
// The same from sin phi and cos phi: sin^2 phi_M = (1 - cos(phi + phi_O)) / 2.
double PlaneScale(const Constants& k, double sinPhi, double cosPhi) {
  const double w = 1.0 - 0.5 * k.e2 * (1.0 - cosPhi * k.cosPhi0 + sinPhi * k.sinPhi0);
  return 1.0 + k.hOverB * w * std::sqrt(w);
}

// The factors at latitude phi (sin, cos) and longitude difference lam.
PointFactors FactorsAt(const Constants& k, double phi, double sinPhi, double cosPhi, double lam) {
  const double w = 1.0 - k.e2 * sinPhi * sinPhi;
  const double nu = k.a / std::sqrt(w);
  const double rho = k.a * (1.0 - k.e2) / (w * std::sqrt(w));
  const double nuCos = nu * cosPhi;
  const double u = nuCos * lam;
  const double S = (phi - k.phi0) + k.B * u * u;
  const double phiM = 0.5 * (phi + k.phi0);
  const double sinM = std::sin(phiM);
  const double wM = 1.0 - k.e2 * sinM * sinM;
  const double rhoM = k.a * (1.0 - k.e2) / (wM * std::sqrt(wM));
  const double G = 1.0 + k.h0 / rhoM;
  const double dRhoM = 3.0 * k.a * (1.0 - k.e2) * k.e2 * sinM * std::cos(phiM) / (wM * wM * std::sqrt(wM));
  const double dG = -0.5 * k.h0 * dRhoM / (rhoM * rhoM);
  const double ePhi = -k.A * rho * sinPhi * lam;
  const double eLam = k.A * nuCos;
  const double nPhi = k.rho0 * (dG * S + G * (1.0 - 2.0 * k.B * u * rho * sinPhi * lam));
  const double nLam = 2.0 * k.rho0 * G * k.B * u * nuCos;
  return PointFactors{std::atan2(-ePhi, nPhi) * kRadToDeg, std::hypot(ePhi, nPhi) / rho,
                      std::hypot(eLam, nLam) / nuCos};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!(std::fabs(latDeg) <= kDomainPoleDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double phi = latDeg * kDegToRad;
  const double lam = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double nu = k.a / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  const double u = nu * cosPhi * lam;  // nu cos phi (lam - lam_O)
  if constexpr (kFactors) *factors = FactorsAt(k, phi, sinPhi, cosPhi, lam);
  return GridPoint{k.x0 + k.A * u,
                   k.y0 + PlaneScale(k, sinPhi, cosPhi) * k.rho0 * ((phi - k.phi0) + k.B * u * u)};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  const GeoPoint none{kNaN, kNaN};
  const double u = (x - k.x0) / k.A;  // nu cos phi (lam - lam_O), exactly
  const double yR = (y - k.y0) / k.rho0;
  if (!std::isfinite(u) || !std::isfinite(yR)) return none;
  const double c = k.phi0 - k.B * u * u;
  // phi = phi_O + (N - FN) / (G(phi) rho_O) - B u^2, a fixed point that
  // contracts by L = |yR| max|G'| / min G^2 at most: the latitude is within
  // L |step| / (1 - L) of the last one.
  const double contraction = std::fabs(yR) * k.slopeG;
  double phi = c + yR / k.G0;
  bool settled = false;
  for (int step = 0; step < kMaxLatitudeSteps; ++step) {
    const double next = c + yR / PlaneScale(k, phi);
    const double change = next - phi;
    phi = next;
    if (!(std::fabs(change) * contraction >= kStepTolerance)) {  // settled, or NaN
      settled = std::isfinite(phi) && contraction < 1.0;
      break;
    }
  }
  if (!settled || !(std::fabs(phi) <= kHalfPi)) return none;  // beyond a pole
  const double sinPhi = std::sin(phi);
  const double nuCos = k.a / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi) * std::cos(phi);
  const double lam = u / nuCos;
  if (!(std::fabs(lam) <= kHalfTurn)) return none;  // beyond the antimeridian, or a pole
  if constexpr (kFactors) *factors = FactorsAt(k, phi, sinPhi, std::cos(phi), lam);
  return GeoPoint{phi * kRadToDeg, ReduceDegrees(k.lon0Deg + lam * kRadToDeg)};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.phi0 = d.lat0Deg * kDegToRad;
  k.lon0Deg = d.lon0Deg;
  k.h0 = d.h0;
  const double s0 = std::sin(k.phi0);
  const double w0 = 1.0 - k.e2 * s0 * s0;
  const double nu0 = d.a / std::sqrt(w0);
  k.rho0 = d.a * (1.0 - k.e2) / (w0 * std::sqrt(w0));
  k.sinPhi0 = s0;
  k.cosPhi0 = std::cos(k.phi0);
  k.G0 = 1.0 + d.h0 / k.rho0;
  k.hOverB = d.h0 / (d.a * (1.0 - k.e2));
  // |dG/dphi| <= (3/4) |H0| e^2 / (a (1 - e^2)^(7/2)); G >= 1, or for a
  // plane below the ellipsoid G >= 1 + H0 / (a (1 - e^2)) (rho_M's least).
  const double minG = std::fmin(1.0, 1.0 + k.hOverB);
  k.slopeG = 0.75 * std::fabs(k.hOverB) * k.e2 / ((1.0 - k.e2) * (1.0 - k.e2) * std::sqrt(1.0 - k.e2)) /
             (minG * minG);
  k.A = 1.0 + d.h0 / nu0;
  k.B = std::tan(k.phi0) / (2.0 * k.rho0 * nu0);
  k.x0 = d.x0;
  k.y0 = d.y0;
  return k;
}

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

namespace {

// The values that define no urban grid, with the reason; nullptr when the
// values define one.  The plane lies above the ellipsoid's centre (A and
// G positive: H0 above minus the smallest radius of curvature, a (1 - e^2)),
// and the origin off the poles (B has tan phi_O).
const char* Unfit(double a, double f, double lat0Deg, double h0) {
  if (!(std::fabs(lat0Deg) < kEpsgPoleDeg)) {
    return "the Colombia Urban origin must lie off the poles";
  }
  const double e2 = f * (2.0 - f);
  if (!std::isfinite(h0) || !(h0 > -a * (1.0 - e2))) {
    return "the Colombia Urban plane (+h_0) must lie above the ellipsoid's centre";
  }
  return nullptr;
}

}  // namespace

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// the common values and +h_0, the projection plane's height (metres; 0
// where absent).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  double h0 = 0.0;
  if (d.Has("h_0") && !d.Number("h_0", &h0)) {
    *why = "the Colombia Urban plane's height (+h_0) is not a number";
    return false;
  }
  if (const char* unfit = Unfit(c.a, c.f, c.lat0Deg, h0)) {
    *why = unfit;
    return false;
  }
  *out = Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, c.x0, c.y0, h0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double h0 = 0.0;
  if (!v.Number("h_0", 0.0, &h0) || !std::isfinite(h0)) {
    *why = "the Colombia Urban plane's height (+h_0) is not a number";
    return false;
  }
  SetMethod<1052>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  AddParameter(crs, kProjectionPlaneHeight, h0, K::kLength);
  return true;
}

}  // namespace zonvert::col_urban_exact
