// Oblique Stereographic on the ellipsoid: EPSG Guidance Note 7-2
// (IOGP 373-7-2), section 3.2.2, method 9809 -- the conformal sphere of
// Schreiber and Thomas, then the stereographic projection of that sphere
// from the tangent point:
//   R = sqrt(rho0 nu0) = a sqrt(1 - e^2) / (1 - e^2 sin^2 phi0),
//   n = sqrt(1 + e^2 cos^4 phi0 / (1 - e^2)),
//   w1 = (S1 S2^e)^n with S1 = (1 + sin phi0) / (1 - sin phi0), S2 =
//       (1 - e sin phi0) / (1 + e sin phi0); sin chi0' = (w1 - 1) / (w1 + 1),
//   c = (n + sin phi0)(1 - sin chi0') / ((n - sin phi0)(1 + sin chi0')),
//   w = c (Sa Sb^e)^n, sin chi = (w - 1) / (w + 1) (chi0 likewise from
//       w2 = c w1), Lambda - Lambda0 = n (lam - lam0),
//   B = 1 + sin chi sin chi0 + cos chi cos chi0 cos(Lambda - Lambda0),
//   E = FE + 2 R k0 cos chi sin(Lambda - Lambda0) / B,
//   N = FN + 2 R k0 (sin chi cos chi0 - cos chi sin chi0 cos(Lambda -
//       Lambda0)) / B.
// Sa Sb^e is exp(2 psi), psi the isometric latitude, so that (w - 1) /
// (w + 1) = tanh(q) with q = n psi + (1/2) ln c, the isometric latitude on
// the sphere: sin chi = tanh q, cos chi = 1 / cosh q, and cos chi / B =
// 1 / D with D = cosh q + sinh q sin chi0 + cos chi0 cos(Lambda - Lambda0);
// psi = asinh(tau') (conformal_latitude.h, Karney 2011, eq. (7)).
// The inverse: the sphere's stereographic inverse in the closed form of
// u = (E - FE) / (2 R k0), v = (N - FN) / (2 R k0), t = u^2 + v^2 (the
// tangent of half the angular distance from the tangent point, squared):
//   cos chi sin(Lambda - Lambda0) = 2u / (1 + t),
//   cos chi cos(Lambda - Lambda0) = ((1 - t) cos chi0 - 2 v sin chi0) / (1 + t),
//   sin chi = ((1 - t) sin chi0 + 2 v cos chi0) / (1 + t),
// which is GN 7-2's g, h, i, j without their quadrant cases; then
// psi = (atanh(sin chi) - (1/2) ln c) / n as GN 7-2, and the latitude of
// psi by EPSG's iteration -- Newton's method on psi(phi) -- in the tangent
// form of conformal::Tauf (tau' = sinh psi), to full precision.
// Factors: the scale of the conformal sphere's stereographic projection,
// 2 k0 / B, times that of the ellipsoid onto the sphere, R n cos chi /
// (nu cos phi); the convergence of the sphere's projection at (chi,
// Lambda), the conformal map keeping north:
//   tan gamma = sin dL (sin chi + sin chi0) / (cos chi cos chi0 + (1 + sin
//               chi sin chi0) cos dL).
// Departures from the published form: none in the mathematics; pi/180
// throughout; the longitude difference is reduced into [-180, 180] degrees,
// and so is the inverse longitude.
//
// Legend: phi latitude, lam longitude (radians); chi, Lambda latitude and
// longitude on the conformal sphere (chi0, Lambda0 = lam0 of the origin);
// dL = Lambda - Lambda0; psi isometric latitude; tau' = tan of the
// conformal latitude of the ellipsoid.
#include "projections/oblique_stereographic_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::sterea_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;
using conformal::kPoleDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// sinh x and cosh x, from |x| (conformal::SinhCosh's expm1 keeps its digits
// for x > 0; for x below -37 its 1 + expm1(x) would round to 0).
conformal::Hyperbolic SinhCosh(double x) {
  conformal::Hyperbolic h = conformal::SinhCosh(std::fabs(x));
  h.sinh = std::copysign(h.sinh, x);
  return h;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  const double e2 = d.f * (2.0 - d.f);
  const double e = std::sqrt(e2);
  k.conformal = conformal::ConformalSeriesOf(e);
  const double phi0 = d.lat0Deg * kDegToRad;
  const double sinPhi0 = std::sin(phi0);
  const double cosPhi0 = std::cos(phi0);
  const double w0 = 1.0 - e2 * sinPhi0 * sinPhi0;
  const double radius = d.a * std::sqrt(1.0 - e2) / w0;  // R = sqrt(rho0 nu0)
  k.n = std::sqrt(1.0 + e2 * (cosPhi0 * cosPhi0) * (cosPhi0 * cosPhi0) / (1.0 - e2));
  const double psi0 =
      conformal::IsometricOfTaup(conformal::TaupOfSinCos(sinPhi0, cosPhi0, k.conformal));
  const double sinChi0Prime = std::tanh(k.n * psi0);  // (w1 - 1) / (w1 + 1)
  const double c = (k.n + sinPhi0) * (1.0 - sinChi0Prime) /
                   ((k.n - sinPhi0) * (1.0 + sinChi0Prime));
  k.halfLogC = 0.5 * std::log(c);
  const conformal::Hyperbolic q0 = SinhCosh(k.n * psi0 + k.halfLogC);
  k.sinChi0 = q0.sinh / q0.cosh;  // (w2 - 1) / (w2 + 1)
  k.cosChi0 = 1.0 / q0.cosh;
  k.twoRk0 = 2.0 * radius * d.k0;
  k.scaleNumerator = 2.0 * d.k0 * radius * k.n / d.a;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  // an origin at a pole has no oblique aspect (c is 0 or infinite there)
  if (!(std::fabs(d.lat0Deg) < kPoleDeg) || !std::isfinite(k.halfLogC)) k.twoRk0 = kNaN;
  return k;
}

namespace {

// Convergence and scale at a point from its sine and cosine of latitude,
// sinh q and cosh q on the sphere and the sine and cosine of dL; D as in
// the forward.
PointFactors SphereFactors(const Constants& k, double sinPhi, double cosPhi, double sh,
                           double ch, double sinDL, double cosDL, double dNumerator) {
  const double w = 1.0 - k.conformal.e2 * sinPhi * sinPhi;
  const double scale = k.scaleNumerator * std::sqrt(w) / (dNumerator * cosPhi);
  // tan gamma, both terms times cosh q
  const double gamma = std::atan2(sinDL * (sh + ch * k.sinChi0),
                                  k.cosChi0 + (ch + sh * k.sinChi0) * cosDL);
  return PointFactors{gamma * kRadToDeg, scale, scale};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!(std::fabs(latDeg) <= kPoleDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double psi =
      conformal::IsometricOfTaup(conformal::TaupOfSinCos(sinPhi, cosPhi, k.conformal));
  const conformal::Hyperbolic q = SinhCosh(k.n * psi + k.halfLogC);
  const double dL = k.n * (ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad);
  const double sinDL = std::sin(dL);
  const double cosDL = std::cos(dL);
  // D = B cosh q; zero at the antipode of the origin (the point at infinity)
  const double dNumerator = q.cosh + q.sinh * k.sinChi0 + k.cosChi0 * cosDL;
  if (!(dNumerator > 0.0)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  if constexpr (kFactors) {
    *factors = SphereFactors(k, sinPhi, cosPhi, q.sinh, q.cosh, sinDL, cosDL, dNumerator);
  }
  return GridPoint{k.x0 + k.twoRk0 * sinDL / dNumerator,
                   k.y0 + k.twoRk0 * (q.sinh * k.cosChi0 - k.sinChi0 * cosDL) / dNumerator};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double u = (x - k.x0) / k.twoRk0;
  const double v = (y - k.y0) / k.twoRk0;
  const double t = u * u + v * v;
  const double oneMinusT = (1.0 - u) * (1.0 + u) - v * v;
  // (1 + t) cos chi sin dL, (1 + t) cos chi cos dL, (1 + t) sin chi
  const double east = 2.0 * u;
  const double north = oneMinusT * k.cosChi0 - 2.0 * v * k.sinChi0;
  const double up = oneMinusT * k.sinChi0 + 2.0 * v * k.cosChi0;
  const double horizontal = std::hypot(east, north);
  const double tanChi = up / horizontal;  // +-infinity at a pole
  // q = atanh(sin chi) = asinh(tan chi); psi of GN 7-2
  const double psi = (conformal::IsometricOfTaup(tanChi) - k.halfLogC) / k.n;
  const double taup = std::isinf(psi) ? psi : SinhCosh(psi).sinh;
  const double phi = conformal::LatitudeOfTaup(taup, k.conformal);
  const double dL = std::atan2(east, north);
  const GeoPoint result{phi * kRadToDeg, ReduceDegrees(k.lon0Deg + dL / k.n * kRadToDeg)};
  if constexpr (kFactors) {
    // D = B cosh q, B = 2 / (1 + t) on the sphere
    const double ch = std::hypot(1.0, tanChi);
    *factors = SphereFactors(k, std::sin(phi), std::cos(phi), tanChi, ch, east / horizontal,
                             north / horizontal, 2.0 * ch / (1.0 + t));
  }
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out,
                    std::string* why) {
  const Definition s{c.a, c.f, c.lat0Deg, c.lon0Deg, EpsgScaleOr(d, 1.0), c.x0, c.y0};
  if (!(std::fabs(s.lat0Deg) < kEpsgPoleDeg)) {
    *why = "an oblique stereographic origin at a pole (the polar aspect is +proj=stere)";
    return false;
  }
  *out = s;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string*) {
  using K = CrsParameter::Kind;
  SetMethod<9809>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::sterea_exact
