// Modified Azimuthal Equidistant and the Guam Projection: EPSG Guidance
// Note 7-2 (methods 9832 and 9831; Snyder, USGS PP 1395 (1987), ch. 25),
// with pi/180.
// Modified Azimuthal Equidistant (GN 7-2):
//   nu = a / sqrt(1 - e^2 sin^2 phi), nu0 at the origin;
//   psi = atan((1 - e^2) tan phi + e^2 nu0 sin phi0 / (nu cos phi));
//   alpha = atan2(sin dlam, cos phi0 tan psi - sin phi0 cos dlam);
//   G = e sin phi0 / sqrt(1 - e^2), H = e cos phi0 cos alpha / sqrt(1 - e^2);
//   s = asin(sin dlam cos psi / sin alpha), or where sin alpha = 0
//       s = asin(cos phi0 sin psi - sin phi0 cos psi) sign(cos alpha)
//       (both are asin(R cos psi) with R = hypot(sin dlam, cos phi0 tan psi
//       - sin phi0 cos dlam), sin alpha = sin dlam / R, cos alpha = X / R:
//       so it is written, with no test and no sine of a rounded alpha);
//   c = nu0 s [1 - s^2 H^2 (1 - H^2) / 6 + (s^3 / 8) G H (1 - 2 H^2)
//              + (s^4 / 120) (H^2 (4 - 7 H^2) - 3 G^2 (1 - 7 H^2))
//              - (s^5 / 48) G H];
//   E = FE + c sin alpha, N = FN + c cos alpha;
//   the inverse: c' = sqrt(dE^2 + dN^2), alpha' = atan2(dE, dN),
//   A = -e^2 cos^2 phi0 cos^2 alpha' / (1 - e^2),
//   B = 3 e^2 (1 - A) sin phi0 cos phi0 cos alpha' / (1 - e^2),
//   D = c' / nu0, J = D - A (1 + A) D^3 / 6 - B (1 + 3 A) D^4 / 24,
//   K = 1 - A J^2 / 2 - B J^3 / 6,
//   psi' = asin(sin phi0 cos J + cos phi0 sin J cos alpha'),
//   phi = atan((1 - e^2 K sin phi0 / sin psi') tan psi' / (1 - e^2)),
//   lam = lam0 + asin(sin alpha' sin J / cos psi').
// Guam Projection (GN 7-2):
//   x = a dlam cos phi / sqrt(1 - e^2 sin^2 phi), E = FE + x,
//   N = FN + M - M0 + x^2 tan phi sqrt(1 - e^2 sin^2 phi) / (2 a),
//   M the meridian distance (meridian_exact, in place of GN 7-2's series
//   to e^6);
//   the inverse: from phi1 = phi0, M = M0 + dN - dE^2 tan phi1
//   sqrt(1 - e^2 sin^2 phi1) / (2 a) and phi1 its footpoint latitude
//   (meridian_exact::Latitude, in place of the series in mu), repeated
//   until a step falls below kFootpointTolerance (at most
//   kMaxFootpointSteps; a point still moving has no result);
//   lam = lam0 + dE sqrt(1 - e^2 sin^2 phi) / (a cos phi).
// Departures from the published form: none in the mathematics; the sine
// and cosine of alpha and alpha' are taken from the arguments of their
// arctangents (see above), the origin's inverse is the origin.  The factors: the forward
// formulas evaluated once more on numbers carrying their derivatives with
// respect to phi and lam (forward-mode differentiation, exact to
// rounding), h = |dP / dphi| / rho, k = |dP / dlam| / (nu cos phi), the
// convergence -atan2(dE/dphi, dN/dphi).
//
// Legend: phi latitude, lam longitude (radians), dlam = lam - lam0; nu
// prime vertical radius, rho meridian radius; psi the latitude of the
// point on the sphere of the origin's normal; alpha the azimuth and s the
// angular distance from the origin; c the distance on the grid.
#include "projections/azimuthal_equidistant_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/conformal_latitude.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::aeqd_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;
using conformal::kPoleDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value with its derivatives with respect to phi and lam (radians).
struct Dual {
  double v, dPhi, dLam;
};
Dual operator+(Dual a, Dual b) { return {a.v + b.v, a.dPhi + b.dPhi, a.dLam + b.dLam}; }
Dual operator-(Dual a, Dual b) { return {a.v - b.v, a.dPhi - b.dPhi, a.dLam - b.dLam}; }
Dual operator*(Dual a, Dual b) {
  return {a.v * b.v, a.dPhi * b.v + a.v * b.dPhi, a.dLam * b.v + a.v * b.dLam};
}
Dual operator/(Dual a, Dual b) {
  const double q = a.v / b.v;
  return {q, (a.dPhi - q * b.dPhi) / b.v, (a.dLam - q * b.dLam) / b.v};
}
Dual operator-(double a, Dual b) { return {a - b.v, -b.dPhi, -b.dLam}; }
Dual operator-(Dual a, double b) { return {a.v - b, a.dPhi, a.dLam}; }
Dual operator*(double a, Dual b) { return {a * b.v, a * b.dPhi, a * b.dLam}; }
Dual operator*(Dual a, double b) { return {a.v * b, a.dPhi * b, a.dLam * b}; }
Dual operator/(Dual a, double b) { return {a.v / b, a.dPhi / b, a.dLam / b}; }
Dual operator/(double a, Dual b) { return Dual{a, 0.0, 0.0} / b; }
// f(a) with f'(a.v) = d.
Dual Chain(Dual a, double value, double d) { return {value, d * a.dPhi, d * a.dLam}; }

double Value(double a) { return a; }
double Value(Dual a) { return a.v; }
double Sin(double a) { return std::sin(a); }
double Cos(double a) { return std::cos(a); }
double Tan(double a) { return std::tan(a); }
double Sqrt(double a) { return std::sqrt(a); }
double Asin(double a) { return std::asin(a); }
double Atan(double a) { return std::atan(a); }
double Hypot(double y, double x) { return std::hypot(y, x); }
Dual Sin(Dual a) { return Chain(a, std::sin(a.v), std::cos(a.v)); }
Dual Cos(Dual a) { return Chain(a, std::cos(a.v), -std::sin(a.v)); }
Dual Tan(Dual a) {
  const double t = std::tan(a.v);
  return Chain(a, t, 1.0 + t * t);
}
Dual Sqrt(Dual a) {
  const double r = std::sqrt(a.v);
  return Chain(a, r, 0.5 / r);
}
Dual Asin(Dual a) { return Chain(a, std::asin(a.v), 1.0 / std::sqrt(1.0 - a.v * a.v)); }
Dual Atan(Dual a) { return Chain(a, std::atan(a.v), 1.0 / (1.0 + a.v * a.v)); }
Dual Hypot(Dual y, Dual x) {
  const double h = std::hypot(y.v, x.v);
  return {h, (y.v * y.dPhi + x.v * x.dPhi) / h, (y.v * y.dLam + x.v * x.dLam) / h};
}
// The meridian distance, and its derivative the meridian radius.
double Meridian(const meridian_exact::Series& s, double phi) {
  return meridian_exact::Distance(s, phi);
}
Dual Meridian(const meridian_exact::Series& s, Dual phi) {
  return Chain(phi, meridian_exact::Distance(s, phi.v), meridian_exact::MeridianRadius(s, phi.v));
}

// Easting and northing less the false origin, of either type.
template <typename T>
struct Offsets {
  T dE, dN;
};

// The modified method's forward (GN 7-2), phi and dLam in radians.
template <typename T>
Offsets<T> ModifiedForward(const Constants& k, T phi, T dLam) {
  const double e2 = k.meridian.e2;
  const T sinPhi = Sin(phi);
  const T cosPhi = Cos(phi);
  const T nu = k.meridian.a / Sqrt(1.0 - e2 * sinPhi * sinPhi);
  const T psi = Atan((1.0 - e2) * Tan(phi) + e2 * k.nu0 * k.sinPhi0 / (nu * cosPhi));
  const T sinDLam = Sin(dLam);
  const T cosPsi = Cos(psi);
  // alpha = atan2(Y, X) by its sine and cosine Y / R, X / R, R = hypot(Y, X)
  const T X = k.cosPhi0 * Tan(psi) - k.sinPhi0 * Cos(dLam);
  const T R = Hypot(sinDLam, X);
  if (Value(R) == 0.0) return {T{}, T{}};  // the origin
  const T sinAlpha = sinDLam / R;
  const T cosAlpha = X / R;
  const double rootE2m = std::sqrt(1.0 - e2);
  const T H = k.e * k.cosPhi0 * cosAlpha / rootE2m;
  const double G = k.G;
  // sin dlam cos psi / sin alpha = R cos psi, which is also GN 7-2's
  // |cos phi0 sin psi - sin phi0 cos psi| where sin alpha = 0
  const T s = Asin(R * cosPsi);
  // beyond a quarter turn (cos s = sin phi0 sin psi + cos phi0 cos psi
  // cos dlam < 0) the arc sine folds the point back: no result
  if (!(k.sinPhi0 * Value(Sin(psi)) + k.cosPhi0 * Value(cosPsi) * Value(Cos(dLam)) >= 0.0)) {
    return {kNaN * T{}, kNaN * T{}};
  }
  const T s2 = s * s;
  const T H2 = H * H;
  const T c = k.nu0 * s *
              (1.0 - s2 * H2 * (1.0 - H2) / 6.0 + (s2 * s / 8.0) * G * H * (1.0 - 2.0 * H2) +
               (s2 * s2 / 120.0) * (H2 * (4.0 - 7.0 * H2) - 3.0 * G * G * (1.0 - 7.0 * H2)) -
               (s2 * s2 * s / 48.0) * G * H);
  return {c * sinAlpha, c * cosAlpha};
}

// The Guam Projection's forward (GN 7-2), phi and dLam in radians.
template <typename T>
Offsets<T> GuamForward(const Constants& k, T phi, T dLam) {
  const meridian_exact::Series& s = k.meridian;
  const T sinPhi = Sin(phi);
  const T rootW = Sqrt(1.0 - s.e2 * sinPhi * sinPhi);
  const T x = s.a * dLam * Cos(phi) / rootW;
  return {x, (Meridian(s, phi) - k.M0) + x * x * Tan(phi) * rootW / (2.0 * s.a)};
}

template <typename T>
Offsets<T> ForwardOffsets(const Constants& k, T phi, T dLam) {
  return k.variant == Variant::kGuam ? GuamForward(k, phi, dLam) : ModifiedForward(k, phi, dLam);
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.meridian = meridian_exact::Prepare(d.a, d.f);
  k.variant = d.variant;
  k.e = std::sqrt(k.meridian.e2);
  k.lat0Deg = d.lat0Deg;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  const double phi0 = d.lat0Deg * kDegToRad;
  k.sinPhi0 = std::sin(phi0);
  k.cosPhi0 = std::cos(phi0);
  k.nu0 = d.a / std::sqrt(1.0 - k.meridian.e2 * k.sinPhi0 * k.sinPhi0);
  k.G = k.e * k.sinPhi0 / std::sqrt(1.0 - k.meridian.e2);
  k.M0 = meridian_exact::Distance(k.meridian, phi0);
  return k;
}

namespace {

// The forward, and with kFactors the factors from the derivatives.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!(std::fabs(latDeg) <= kPoleDeg) || std::isnan(lonDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double phi = latDeg * kDegToRad;
  const double dLam = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const Offsets<double> o = ForwardOffsets(k, phi, dLam);
  if constexpr (kFactors) {
    const Offsets<Dual> d = ForwardOffsets(k, Dual{phi, 1.0, 0.0}, Dual{dLam, 0.0, 1.0});
    const bool origin = k.variant == Variant::kModified && o.dE == 0.0 && o.dN == 0.0;
    const meridian_exact::Series& s = k.meridian;
    const double rho = meridian_exact::MeridianRadius(s, phi);
    const double nuCosPhi = meridian_exact::PrimeVerticalRadius(s, phi) * std::cos(phi);
    *factors = PointFactors{-std::atan2(d.dE.dPhi, d.dN.dPhi) * kRadToDeg,
                            std::hypot(d.dE.dPhi, d.dN.dPhi) / rho,
                            std::hypot(d.dE.dLam, d.dN.dLam) / nuCosPhi};
    // at the origin the azimuth has no derivative: true to scale there
    if (origin) *factors = PointFactors{0.0, 1.0, 1.0};
    if (!HasFactorsAt(k, latDeg)) *factors = PointFactors{kNaN, kNaN, kNaN};
  }
  return GridPoint{k.x0 + o.dE, k.y0 + o.dN};
}

// The modified method's inverse (GN 7-2): latitude and longitude
// difference, radians.
GeoPoint ModifiedInverse(const Constants& k, double dE, double dN) {
  const double e2 = k.meridian.e2;
  const double cPrime = std::hypot(dE, dN);
  if (cPrime == 0.0) return GeoPoint{k.lat0Deg * kDegToRad, 0.0};  // the origin
  if (!(cPrime <= kMaxDistance * k.nu0)) return GeoPoint{kNaN, kNaN};  // beyond a quarter turn
  // alpha' = atan2(dE, dN) by its sine and cosine
  const double sinAlpha = dE / cPrime;
  const double cosAlpha = dN / cPrime;
  const double A = -e2 * k.cosPhi0 * k.cosPhi0 * cosAlpha * cosAlpha / (1.0 - e2);
  const double B = 3.0 * e2 * (1.0 - A) * k.sinPhi0 * k.cosPhi0 * cosAlpha / (1.0 - e2);
  const double D = cPrime / k.nu0;
  const double D3 = D * D * D;
  const double J = D - A * (1.0 + A) * D3 / 6.0 - B * (1.0 + 3.0 * A) * D3 * D / 24.0;
  const double K = 1.0 - A * J * J / 2.0 - B * J * J * J / 6.0;
  const double psi = std::asin(k.sinPhi0 * std::cos(J) + k.cosPhi0 * std::sin(J) * cosAlpha);
  const double sinPsi = std::sin(psi);
  const double phi = sinPsi == 0.0 ? psi  // on the equator (then also phi0 = 0: K's term is 0)
                                   : std::atan((1.0 - e2 * K * k.sinPhi0 / sinPsi) * std::tan(psi) /
                                               (1.0 - e2));
  const double dLam = std::asin(sinAlpha * std::sin(J) / std::cos(psi));
  return GeoPoint{phi, dLam};
}

// The Guam Projection's inverse: latitude and longitude difference, radians.
GeoPoint GuamInverse(const Constants& k, double dE, double dN) {
  const meridian_exact::Series& s = k.meridian;
  double phi = k.lat0Deg * kDegToRad;
  bool settled = false;
  for (int step = 0; step < kMaxFootpointSteps; ++step) {
    const double sinPhi = std::sin(phi);
    const double M = k.M0 + dN - dE * dE * std::tan(phi) * std::sqrt(1.0 - s.e2 * sinPhi * sinPhi) /
                                     (2.0 * s.a);
    const double next = meridian_exact::Latitude(s, M);
    const double change = next - phi;
    phi = next;
    if (!(std::fabs(change) >= kFootpointTolerance)) {  // settled, or NaN
      settled = !std::isnan(change);
      break;
    }
  }
  if (!settled || !(std::fabs(phi) < 0.5 * std::numbers::pi)) return GeoPoint{kNaN, kNaN};
  const double sinPhi = std::sin(phi);
  return GeoPoint{phi, dE * std::sqrt(1.0 - s.e2 * sinPhi * sinPhi) / (s.a * std::cos(phi))};
}

// The inverse, and with kFactors the forward's factors at the point it
// returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double dE = x - k.x0;
  const double dN = y - k.y0;
  GeoPoint r{kNaN, kNaN};
  if (std::isfinite(dE) && std::isfinite(dN)) {
    r = k.variant == Variant::kGuam ? GuamInverse(k, dE, dN) : ModifiedInverse(k, dE, dN);
  }
  GeoPoint result{kNaN, kNaN};
  if (std::isfinite(r.lat) && std::isfinite(r.lon)) {
    result = GeoPoint{r.lat * kRadToDeg, ReduceDegrees(k.lon0Deg + r.lon * kRadToDeg)};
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
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string*) {
  *out = Definition{c.a,  c.f,  c.lat0Deg, c.lon0Deg,
                    c.x0, c.y0, d.Has("guam") ? Variant::kGuam : Variant::kModified};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string*) {
  using K = CrsParameter::Kind;
  if (v.Has("guam")) {
    SetMethod<9831>(crs);
  } else {
    SetMethod<9832>(crs);
  }
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::aeqd_exact
