// New Zealand Map Grid: EPSG Guidance Note 7-2 ("New Zealand Map Grid",
// method 9811), with the published coefficients:
//   forward:  dphi = (phi - phi0) in units of 1e5 arc-seconds,
//             dpsi = sum_{i=1..10} A_i dphi^i (the isometric latitude's
//                    difference from the origin's, radians),
//             zeta = dpsi + i dlam (dlam = lam - lam0, radians),
//             z = sum_{n=1..6} B_n zeta^n (complex B_n),
//             northing = y0 + a Re z, easting = x0 + a Im z;
//   inverse:  z = [(N - y0) + i (E - x0)] / a,
//             zeta0 = sum_{n=1..6} C_n z^n (the published inverse series),
//             zeta_{k+1} = [z + sum_{n=2..6} (n - 1) B_n zeta_k^n]
//                          / sum_{n=1..6} n B_n zeta_k^(n-1)
//             (Newton's method on the forward polynomial) until a step
//             falls below kStepTolerance,
//             dpsi = Re zeta, dlam = Im zeta,
//             dphi = sum_{n=1..9} D_n dpsi^n (the published inverse series).
// The latitude series D is not the exact inverse of A: a round trip
// through the two misses by up to 0.1 mm over New Zealand.  Here dphi from
// D starts Newton's method on dpsi = sum A_i dphi^i, run to steps of
// rounding size, so that the inverse undoes the forward to the rounding of
// a double; it departs from the published series' latitude by about 1e-9
// degree at the edges of the grid.
// The factors from the derivatives of the same polynomials: with
// f'(zeta) = sum n B_n zeta^(n-1) and dpsi/dphi = sum i A_i dphi^(i-1) per
// 1e5 arc-seconds, d(N + iE)/dphi = a f' dpsi/dphi (per radian: times the
// arc-seconds' 648000/pi / 1e5) and d(N + iE)/dlam = i a f'; h and k those
// over the meridian radius rho and the parallel's radius nu cos phi, the
// convergence arg of f' taken clockwise, atan2(-Im f', Re f').
//
// Legend: phi latitude, lam longitude (radians); phi0, lam0 the natural
// origin; zeta, z complex; a the semi-major axis.
#include "projections/new_zealand_map_grid_exact.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/domain.h"
#include "projections/epsg_values.h"

namespace zonvert::nzmg_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Units of 1e5 arc-seconds per degree and per radian.
constexpr double kSec5PerDeg = 3600.0 / 1e5;
constexpr double kSec5PerRad = 648000.0 / std::numbers::pi / 1e5;

struct Cx {
  double re, im;
};
Cx Add(Cx u, Cx v) { return Cx{u.re + v.re, u.im + v.im}; }
Cx Sub(Cx u, Cx v) { return Cx{u.re - v.re, u.im - v.im}; }
Cx Mul(Cx u, Cx v) { return Cx{u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re}; }
Cx Scale(double s, Cx u) { return Cx{s * u.re, s * u.im}; }
Cx Div(Cx u, Cx v) {
  const double d = v.re * v.re + v.im * v.im;
  return Cx{(u.re * v.re + u.im * v.im) / d, (u.im * v.re - u.re * v.im) / d};
}

// dpsi = sum A_i dphi^i, dphi in units of 1e5 arc-seconds.
constexpr double kA[] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                         -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
// z = sum B_n zeta^n.
constexpr Cx kB[] = {{0.7557853228, 0.0},         {0.249204646, 0.003371507},
                     {-0.001541739, 0.041058560}, {-0.10162907, 0.01727609},
                     {-0.26623489, -0.36249218},  {-0.6870983, -1.1651967}};
// zeta = sum C_n z^n, the published inverse series.
constexpr Cx kC[] = {{1.3231270439, 0.0},         {-0.577245789, -0.007809598},
                     {0.508307513, -0.112208952}, {-0.15094762, 0.18200602},
                     {1.01418179, 1.64497696},    {1.9660549, 2.5127645}};
// dphi = sum D_n dpsi^n, the published inverse series.
constexpr double kD[] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                         0.007317,     0.01220,      0.00394,     -0.0013};

// sum c_i x^i (i from 1), by Horner's rule.
template <std::size_t N>
double Series(const double (&c)[N], double x) {
  double s = c[N - 1];
  for (std::size_t i = N - 1; i > 0; --i) s = c[i - 1] + x * s;
  return s * x;
}
// Its derivative, sum i c_i x^(i-1).
template <std::size_t N>
double SeriesSlope(const double (&c)[N], double x) {
  double s = static_cast<double>(N) * c[N - 1];
  for (std::size_t i = N - 1; i > 0; --i) s = static_cast<double>(i) * c[i - 1] + x * s;
  return s;
}
// The complex ones.
template <std::size_t N>
Cx Series(const Cx (&c)[N], Cx x) {
  Cx s = c[N - 1];
  for (std::size_t i = N - 1; i > 0; --i) s = Add(c[i - 1], Mul(x, s));
  return Mul(s, x);
}
template <std::size_t N>
Cx SeriesSlope(const Cx (&c)[N], Cx x) {
  Cx s = Scale(static_cast<double>(N), c[N - 1]);
  for (std::size_t i = N - 1; i > 0; --i) s = Add(Scale(static_cast<double>(i), c[i - 1]), Mul(x, s));
  return s;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.lat0Deg = d.lat0Deg;
  k.lon0Deg = d.lon0Deg;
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
  const double dPhi = (latDeg - k.lat0Deg) * kSec5PerDeg;
  const Cx zeta{Series(kA, dPhi), ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad};
  const Cx z = Series(kB, zeta);
  const GridPoint result{k.x0 + k.a * z.im, k.y0 + k.a * z.re};
  if constexpr (kFactors) {
    const Cx slope = SeriesSlope(kB, zeta);
    const double dPsi = SeriesSlope(kA, dPhi) * kSec5PerRad;  // per radian of latitude
    const double phi = latDeg * kDegToRad;
    const double sinPhi = std::sin(phi);
    const double w = 1.0 - k.e2 * sinPhi * sinPhi;
    const double nu = k.a / std::sqrt(w);
    const double rho = nu * (1.0 - k.e2) / w;
    const double m = k.a * std::hypot(slope.re, slope.im);
    *factors = PointFactors{std::atan2(-slope.im, slope.re) * kRadToDeg, m * dPsi / rho,
                            m / (nu * std::cos(phi))};
  }
  return result;
}

// The inverse, and with kFactors the forward's factors at the point it
// returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  const Cx z{(y - k.y0) / k.a, (x - k.x0) / k.a};
  if (!std::isfinite(z.re) || !std::isfinite(z.im)) return GeoPoint{kNaN, kNaN};
  Cx zeta = Series(kC, z);
  bool settled = false;
  for (int step = 0; step < kMaxNewtonSteps && !settled; ++step) {
    const Cx change = Div(Sub(Series(kB, zeta), z), SeriesSlope(kB, zeta));
    zeta = Sub(zeta, change);
    settled = std::fabs(change.re) + std::fabs(change.im) <= kStepTolerance;  // false on NaN
  }
  if (!settled) return GeoPoint{kNaN, kNaN};
  double dPhi = Series(kD, zeta.re);
  settled = false;
  for (int step = 0; step < kMaxNewtonSteps && !settled; ++step) {
    const double change = (Series(kA, dPhi) - zeta.re) / SeriesSlope(kA, dPhi);
    dPhi -= change;
    settled = std::fabs(change) <= kStepTolerance;
  }
  const double latDeg = k.lat0Deg + dPhi / kSec5PerDeg;
  if (!settled || !(std::fabs(latDeg) <= kDomainPoleDeg)) return GeoPoint{kNaN, kNaN};
  const GeoPoint result{latDeg, ReduceDegrees(k.lon0Deg + zeta.im * kRadToDeg)};
  if constexpr (kFactors) ForwardOf<true>(k, result.lat, result.lon, factors);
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
  SetMethod<9811>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::nzmg_exact
