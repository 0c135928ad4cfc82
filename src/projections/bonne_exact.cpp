// Bonne on the ellipsoid, exact method: Snyder, "Map Projections -- A
// Working Manual", USGS Professional Paper 1395 (1987), ch. 19, ellipsoidal
// forms (eqs. 19-1 to 19-15), with pi/180, the exact meridian distance and
// its exact inverse (meridian_exact).  The forward direction is closed-form
// and the inverse undoes it exactly, so a round trip returns the point to
// the rounding of a double.
//
//   m = cos phi / (1 - e^2 sin^2 phi)^(1/2)                      eq. 14-15
//   Q = a m1 / sin phi1 (apex of the cone to the standard parallel)
//   rho = Q + M1 - M                                              eq. 19-7
//   E = a m (lam - lam0) / rho                                    eq. 19-8
//   x = rho sin E,  y = Q - rho cos E                      eqs. 19-9, 19-10
//   rho = +-(x^2 + (Q - y)^2)^(1/2), with the sign of phi1       eq. 19-11
//   M = Q + M1 - rho                                             eq. 19-12
//   lam = lam0 + rho atan2(x, Q - y) / (a m), x and Q - y
//         with their signs reversed for a southern phi1          eq. 19-15
//
// Two forms are rearranged so that they stay exact as phi1 nears the
// equator, where Q grows without bound: the northing is taken as
// y = (M - M1) + 2 rho sin^2(E/2), which equals Q - rho cos E, and the
// inverse forms Q - rho = (y (2Q - y) - x^2) / (Q + rho), which equals
// Q - rho without the cancellation of two large numbers (Q and rho have
// the same sign).  A standard parallel of exactly 0 is the limit of the
// projection, the Sinusoidal (Snyder ch. 30, ellipsoidal): x = a m dlam,
// y = M.
//
// The longitude difference is reduced into [-180, 180] degrees; the polar
// angle E then lies within (-180, 180) degrees for every point of the
// ellipsoid, and the two-argument arctangent brings it back.  Where m is
// 0 (a pole) the longitude is that of the central meridian.
//
// Legend: phi latitude, dlam longitude difference (radians); M meridian
// distance; phi1, m1, M1 at the standard parallel; rho polar radius; E
// polar angle; a semi-major axis.
#include "projections/bonne_exact.h"
#include "projections/angles.h"

#include <cmath>
#include <numbers>
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::bonne_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;

// eq. 14-15
double ParallelFactor(const meridian_exact::Series& s, double phi) {
  const double sinPhi = std::sin(phi);
  return std::cos(phi) / std::sqrt(1.0 - s.e2 * (sinPhi * sinPhi));
}

double LongitudeDifference(const Constants& k, double lonDeg) {
  return angles::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.meridian = meridian_exact::Prepare(d.a, d.f);
  k.lat1Deg = d.lat1Deg;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  const double phi1 = d.lat1Deg * kDegToRad;
  k.M1 = meridian_exact::Distance(k.meridian, phi1);
  k.sinusoidal = std::sin(phi1) == 0.0;
  k.Q = k.sinusoidal ? 0.0 : d.a * ParallelFactor(k.meridian, phi1) / std::sin(phi1);
  k.sign = phi1 < 0.0 ? -1.0 : 1.0;
  // Clenshaw's recurrence b_j = toMu_j + X b_{j+1} - b_{j+2} (b_7 = b_8 =
  // 0) carried out on the coefficients of polynomials in X: b_1 is the sum
  // divided by sin 2phi.
  constexpr int kTerms = meridian_exact::kOrder;
  double b1[kTerms] = {};
  double b2[kTerms] = {};
  for (int j = kTerms - 1; j >= 0; --j) {
    double b[kTerms] = {};
    b[0] = k.meridian.toMu[j];
    for (int i = 0; i + 1 < kTerms; ++i) b[i + 1] += b1[i];  // X b_{j+1}
    for (int i = 0; i < kTerms; ++i) b[i] -= b2[i];
    for (int i = 0; i < kTerms; ++i) {
      b2[i] = b1[i];
      b1[i] = b[i];
    }
  }
  for (int i = 0; i < kTerms; ++i) k.toMuInX[i] = b1[i];
  return k;
}

namespace {

// Convergence and the scales at latitude phi, longitude difference dlam
// (radians), M the meridian distance of phi, from the partial derivatives
// of eqs. 19-7 to 19-10 (of x = a m dlam, y = M on the sinusoidal).
PointFactors FactorsAt(const Constants& k, double phi, double dlam, double M) {
  const meridian_exact::Series& s = k.meridian;
  const double sinPhi = std::sin(phi);
  const double W = 1.0 - s.e2 * (sinPhi * sinPhi);
  const double Rm = meridian_exact::MeridianRadius(s, phi);  // dM/dphi
  const double m = ParallelFactor(s, phi);
  const double mPhi = -(1.0 - s.e2) * sinPhi / (W * std::sqrt(W));  // dm/dphi
  double xPhi, yPhi, xLam, yLam;
  if (k.sinusoidal) {
    xPhi = s.a * mPhi * dlam;
    yPhi = Rm;
    xLam = s.a * m;
    yLam = 0.0;
  } else {
    const double rho = k.Q + (k.M1 - M);
    const double E = s.a * m * dlam / rho;
    const double rhoPhi = -Rm;
    const double EPhi = s.a * dlam * (mPhi * rho - m * rhoPhi) / (rho * rho);
    const double ELam = s.a * m / rho;
    const double sinE = std::sin(E);
    const double cosE = std::cos(E);
    xPhi = rhoPhi * sinE + rho * cosE * EPhi;
    yPhi = -rhoPhi * cosE + rho * sinE * EPhi;
    xLam = rho * cosE * ELam;
    yLam = rho * sinE * ELam;
  }
  PointFactors f{};
  f.gammaDeg = std::atan2(-xPhi, yPhi) * kRadToDeg;
  f.h = std::hypot(xPhi, yPhi) / Rm;
  f.k = std::hypot(xLam, yLam) / (s.a * m);
  return f;
}

// The forward, and with kFactors the factors from its meridian distance.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double phi = latDeg * kDegToRad;
  const double dlam = LongitudeDifference(k, lonDeg);
  const double M = meridian_exact::Distance(k.meridian, phi);
  if constexpr (kFactors) *factors = FactorsAt(k, phi, dlam, M);
  const double am = k.meridian.a * ParallelFactor(k.meridian, phi);
  if (k.sinusoidal) return GridPoint{k.x0 + am * dlam, k.y0 + M};
  const double rho = k.Q + (k.M1 - M);  // eq. 19-7
  const double E = am * dlam / rho;     // eq. 19-8
  const double halfSin = std::sin(0.5 * E);
  const double x = rho * std::sin(E);                             // eq. 19-9
  const double y = (M - k.M1) + 2.0 * rho * (halfSin * halfSin);  // eq. 19-10
  return GridPoint{k.x0 + x, k.y0 + y};
}

// The inverse, and with kFactors the factors at the point it returns from
// the meridian distance its latitude was found from.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double X = x - k.x0;
  const double Y = y - k.y0;
  double phi;
  double dlam;
  double M;
  if (k.sinusoidal) {
    M = Y;
    phi = meridian_exact::Latitude(k.meridian, Y);
    const double am = k.meridian.a * ParallelFactor(k.meridian, phi);
    dlam = am == 0.0 ? 0.0 : X / am;
  } else {
    const double h = k.Q - Y;
    const double rho = k.sign * std::hypot(X, h);  // eq. 19-11
    const double QMinusRho = (Y * (2.0 * k.Q - Y) - X * X) / (k.Q + rho);
    M = k.M1 + QMinusRho;
    phi = meridian_exact::Latitude(k.meridian, M);  // eq. 19-12
    const double am = k.meridian.a * ParallelFactor(k.meridian, phi);
    const double E = std::atan2(k.sign * X, k.sign * h);
    dlam = am == 0.0 ? 0.0 : rho * E / am;  // eq. 19-15
  }
  const double lonDeg = angles::ReduceDegrees(k.lon0Deg + dlam * kRadToDeg);
  if constexpr (kFactors) *factors = FactorsAt(k, phi, LongitudeDifference(k, lonDeg), M);
  return GeoPoint{phi * kRadToDeg, lonDeg};
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }


// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  double lat1;
  if (!d.AngleDeg("lat_1", &lat1)) {
    *why = "Bonne needs its standard parallel (+lat_1)";
    return false;
  }
  *out = Definition{c.a, c.f, lat1, c.lon0Deg, c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  // Bonne's latitude of natural origin is its standard parallel.
  double lat0;
  if (!v.text.AngleDeg("lat_1", &lat0)) {
    *why = "a Bonne definition without lat_1";
    return false;
  }
  // Bonne (South Orientated) (9828) is Bonne with both grid axes
  // reversed, as the tokens say it: written so, since PROJ reads the
  // south-orientated method only from its 9.2 on.
  SetMethod(crs, "Bonne", 9827);
  AddParameter(crs, kLatNaturalOrigin, lat0, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::bonne_exact
