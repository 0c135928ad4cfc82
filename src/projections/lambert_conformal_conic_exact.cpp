// Lambert Conformal Conic on the ellipsoid, exact method: Snyder, "Map
// Projections -- A Working Manual", USGS Professional Paper 1395 (1987),
// eqs. 15-7 to 15-11 and 14-1 to 14-11, with pi/180 and the latitude of the
// inverse to full double precision.
//
// Snyder's t of eq. 15-9 is exp(-psi), psi = asinh(tau') the isometric
// latitude (tau' the tangent of the conformal latitude, Karney 2011
// eq. (7)), so t^n = exp(-n psi): the forward direction takes two
// logarithms and one exponential, the inverse one logarithm, one hyperbolic
// sine and Newton's method on tau = tan phi (conformal::Tauf, two passes)
// in place of the fixed-point iteration of eq. 7-9.
//   eq. 15-8   n = (ln m1 - ln m2) / (ln t1 - ln t2), or n = sin phi1 with
//              one standard parallel (EPSG Guidance Note 7-2, 1SP);
//   eq. 15-10  F = m1 / (n t1^n), here multiplied by a and k0 (aF);
//   eq. 15-7   rho = a F t^n, rho0 = a F t0^n (15-7a);
//   eq. 14-4   theta = n (lam - lam0), the difference reduced into +-180 deg;
//   eqs. 14-1, 14-2  x = rho sin theta, y = rho0 - rho cos theta, the
//              northing in a form without the cancellation of rho0 - rho
//              cos theta (rho reaches 1e8 m on a cone near the equator):
//              with q = rho / rho0 - 1 = expm1(-n psi + n psi0),
//              rho0 - rho cos theta = -rho0 q + 2 rho sin^2(theta / 2), the
//              argument -n psi + n psi0 carried with the rounding error of
//              the sum (and n psi0 as two doubles), so that q is as
//              accurate far from the origin as exp(-n psi) is;
//   eqs. 14-10, 14-11 with the signs of x, y, rho0 reversed for n < 0 and a
//              two-argument arctangent, so that points beyond the apex keep
//              their quadrant;
//   eq. 15-11  t = (rho / (a F))^(1/n), here psi = -ln(rho / (a F)) / n,
//              taken as psi0 - log1p((rho - rho0) / rho0) / n with rho -
//              rho0 formed without cancellation.
// The pole toward the apex maps to the apex exactly; the other pole to
// infinity.
//
// Legend: phi latitude, lam longitude (radians); m = cos phi /
// sqrt(1 - e^2 sin^2 phi) (eq. 14-15); psi isometric latitude; theta polar
// angle; rho radius on the cone (sign of n).
#include "projections/lambert_conformal_conic_exact.h"

#include <cmath>
#include <limits>

#include "projections/conformal_latitude.h"
#include "projections/exact_sum.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::lcc_exact {
namespace {

using conformal::kDegToRad;
using conformal::kPoleDeg;
using conformal::kRadToDeg;
using exact_sum::Sum;
using exact_sum::TwoProduct;
using exact_sum::TwoSum;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kHalf = 0.5;  // sinh psi = (e^psi - e^-psi) / 2; theta / 2

// psi of a latitude in degrees (infinite at the poles).
double IsometricOfDeg(double latDeg, const conformal::ConformalSeries& e) {
  if (std::fabs(latDeg) == kPoleDeg) return std::copysign(kInfinity, latDeg);
  const double phi = latDeg * kDegToRad;
  return conformal::IsometricOfTaup(conformal::TaupOfSinCos(std::sin(phi), std::cos(phi), e));
}

// ln m of eq. 14-15: ln(cos phi / sqrt(1 - e^2 sin^2 phi)).
double LogM(double latDeg, const conformal::ConformalSeries& e) {
  const double cosPhi = std::cos(latDeg * kDegToRad);
  return std::log(cosPhi) - 0.5 * std::log(e.e2m + e.e2 * (cosPhi * cosPhi));
}

// psi of a latitude phi in radians, not at a pole: Snyder's eq. 3-7 as
// psi = atanh(sin phi) - e atanh(e sin phi) for |phi|, with the sign of
// phi, atanh |sin phi| = ln(1 + |sin phi|) - ln cos phi (the sum and the
// cosine keep their digits to the poles, where 1 - |sin phi| would not);
// e atanh(e |sin phi|) by conformal::Atanh's series for a summed series.
// The batch kernel takes the same steps.
double IsometricOfLatitude(double phi, const conformal::ConformalSeries& e) {
  const double sinPhi = std::sin(phi);
  const double absSin = std::fabs(sinPhi);
  const double correction =
      e.summed ? e.e * conformal::Atanh(e.e * absSin) : conformal::EAtanhE(absSin, e.e);
  const double absPsi = (std::log(1.0 + absSin) - std::log(std::cos(phi))) - correction;
  return sinPhi < 0.0 ? -absPsi : absPsi;
}

// rho / (a F) = t^n = exp(-n psi), 0 at the pole toward the apex.
double ConeRadiusRatio(double n, double psi) { return std::exp(-n * psi); }

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  const double f = d.f;
  k.conformal = conformal::ConformalSeriesOf(std::sqrt(f * (2.0 - f)));
  k.a = d.a;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  const double psi1 = IsometricOfDeg(d.lat1Deg, k.conformal);
  const double logM1 = LogM(d.lat1Deg, k.conformal);
  if (d.lat1Deg == d.lat2Deg) {
    k.n = std::sin(d.lat1Deg * kDegToRad);
  } else {  // eq. 15-8, ln t = -psi
    k.n = (logM1 - LogM(d.lat2Deg, k.conformal)) / (IsometricOfDeg(d.lat2Deg, k.conformal) - psi1);
  }
  // eq. 15-10: F = m1 / (n t1^n) = exp(ln m1 + n psi1) / n
  k.aF = d.a * d.k0 * std::exp(logM1 + k.n * psi1) / k.n;
  // eq. 15-7a
  k.psi0 = IsometricOfDeg(d.lat0Deg, k.conformal);
  if (std::isfinite(k.psi0)) {
    const Sum nPsi0 = TwoProduct(k.n, k.psi0);
    k.nPsi0 = nPsi0.s;
    k.nPsi0Lo = nPsi0.e;
  }
  k.rho0 = k.aF * ConeRadiusRatio(k.n, k.psi0);
  return k;
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Convergence and scale at a point of the cone (eq. 15-4): gamma = n
// times the longitude difference, k = rho n / (a m), m = cos phi /
// sqrt(1 - e^2 sin^2 phi) (eq. 14-15); rho with the sign of n.
PointFactors ConeFactors(const Constants& k, double gammaRad, double rho, double cosPhi) {
  const double m = cosPhi / std::sqrt(k.conformal.e2m + k.conformal.e2 * (cosPhi * cosPhi));
  const double scale = std::fabs(rho * k.n / (k.a * m));
  return PointFactors{gammaRad * kRadToDeg, scale, scale};
}

// The forward, and with kFactors the factors from its theta and rho.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  // eq. 14-4
  const double theta = k.n * (conformal::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad);
  const bool pole = std::fabs(latDeg) == kPoleDeg;
  if (pole || !std::isfinite(k.psi0)) {
    // a pole (the apex, or infinitely far), or the origin at the apex (rho0
    // = 0, nothing cancels): eqs. 15-7, 14-1 and 14-2 as they stand
    const double ratio =
        pole ? (latDeg * k.n > 0.0 ? 0.0 : kInfinity)
             : ConeRadiusRatio(k.n, IsometricOfLatitude(latDeg * kDegToRad, k.conformal));
    const double rho = k.aF * ratio;
    if constexpr (kFactors) *factors = ConeFactors(k, theta, rho, std::cos(latDeg * kDegToRad));
    return GridPoint{k.x0 + rho * std::sin(theta), k.y0 + k.rho0 - rho * std::cos(theta)};
  }
  const double psi = IsometricOfLatitude(latDeg * kDegToRad, k.conformal);
  // rho / rho0 = t^n / t0^n = exp(-n psi + n psi0), eqs. 15-7 and 15-7a;
  // q = rho / rho0 - 1 = expm1(s + e) = expm1(s) + (1 + expm1(s)) e
  const Sum arg = TwoSum(-k.n * psi, k.nPsi0);
  const double q0 = std::expm1(arg.s);
  const double q = q0 + (1.0 + q0) * (arg.e + k.nPsi0Lo);
  const double rho = k.rho0 + k.rho0 * q;
  if constexpr (kFactors) {
    // rho from a F t^n directly: rho0 (1 + q) loses digits toward the apex
    const double rhoOfT = k.aF * ConeRadiusRatio(k.n, psi);
    *factors = ConeFactors(k, theta, rhoOfT, std::cos(latDeg * kDegToRad));
  }
  // eqs. 14-1, 14-2 with 1 - cos theta = 2 sin^2(theta / 2)
  const double halfSin = std::sin(kHalf * theta);
  return GridPoint{k.x0 + rho * std::sin(theta),
                   k.y0 + ((2.0 * rho) * (halfSin * halfSin) - k.rho0 * q)};
}

// The inverse, and with kFactors the factors at the point it returns from
// its rho (|rho|) and the latitude.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  // eqs. 14-10, 14-11: for n < 0 the signs of x, y and rho0 are reversed
  const double s = k.n < 0.0 ? -1.0 : 1.0;
  const double dx = s * (x - k.x0);
  const double u = -s * (y - k.y0);  // dy - |rho0|
  const double rho0 = s * k.rho0;    // |rho0|
  const double dy = rho0 + u;
  const double rho = std::sqrt(dx * dx + dy * dy);  // |rho|
  const double theta = std::atan2(dx, dy);
  // eq. 15-11: t^n = rho / (a F), psi = -ln t; from the origin's psi0 as
  // psi = psi0 - ln(rho / rho0) / n, rho / rho0 = 1 + (rho - rho0) / rho0
  // and rho - rho0 = (dx^2 + (dy - rho0)(dy + rho0)) / (rho + rho0)
  // without cancellation (rho reaches 1e8 m on a cone near the equator,
  // where n is small)
  double psi;
  if (std::isfinite(k.psi0)) {
    const double dRho = (dx * dx + u * (dy + rho0)) / (rho + rho0);
    psi = k.psi0 - std::log1p(dRho / rho0) / k.n;
  } else {  // the origin at the apex: rho0 = 0
    psi = -std::log(rho / (s * k.aF)) / k.n;
  }
  // tau' = sinh psi from one exponential (the cancellation near the equator
  // costs digits of tau' relative to itself, not of the latitude)
  const double expPsi = std::exp(psi);
  const double taup = kHalf * (expPsi - 1.0 / expPsi);
  const double phi = conformal::LatitudeOfTaup(taup, k.conformal);
  const GeoPoint result{phi * kRadToDeg,
                        conformal::ReduceDegrees(k.lon0Deg + theta / k.n * kRadToDeg)};  // eq. 14-9
  if constexpr (kFactors) {
    // the convergence of the longitude returned, reduced as the forward's
    const double gammaRad = k.n * (conformal::ReduceDegrees(result.lon - k.lon0Deg) * kDegToRad);
    *factors = std::isnan(result.lat) ? PointFactors{kNaN, kNaN, kNaN}
                                      : ConeFactors(k, gammaRad, rho, std::cos(phi));
  }
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }


// The rotation a of the 2SP Belgium method, 29.2985 arc-seconds, in degrees.
constexpr double kBelgiumRotationDeg = 29.2985 / 3600.0;

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp);
// +belgium is the 2SP Belgium method (the longitude of false origin as
// EPSG gives it).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  Definition l{};
  l.a = c.a;
  l.f = c.f;
  l.lat0Deg = c.lat0Deg;
  l.lon0Deg = c.lon0Deg;
  l.x0 = c.x0;
  l.y0 = c.y0;
  l.k0 = EpsgScaleOr(d, 1.0);
  if (!d.AngleDeg("lat_1", &l.lat1Deg)) l.lat1Deg = c.lat0Deg;
  if (!d.AngleDeg("lat_2", &l.lat2Deg)) l.lat2Deg = l.lat1Deg;
  if (!(std::fabs(l.lat1Deg) < kEpsgPoleDeg) || !(std::fabs(l.lat2Deg) < kEpsgPoleDeg) ||
      l.lat1Deg + l.lat2Deg == 0.0) {
    *why = "the standard parallels define no cone";
    return false;
  }
  if (d.Has("belgium")) {
    // 2SP Belgium (EPSG 9803, GN 7-2): theta' = n (lam - lamF) - a, a =
    // 29.2985", which is the 2SP cone about the meridian lamF + a / n; the
    // kernel's convergence n (lam - lam0) is then theta' too.
    l.lon0Deg = c.lon0Deg + kBelgiumRotationDeg / Prepare(l).n;
  }
  *out = l;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double lat1, lat2;
  if (!v.text.AngleDeg("lat_1", &lat1) || !v.Angle("lat_2", lat1, &lat2)) {
    *why = "a Lambert definition without lat_1, or a malformed lat_2";
    return false;
  }
  if (lat2 == lat1 && v.lat0Deg == lat1) {
    // A westing axis with a northing: West Orientated (9826), W = FE - rho
    // sin theta, the false easting as the catalogue and the EPSG kernel
    // read +x_0 on such axes (zones/epsg_kernel.cpp).
    std::string axis;
    const bool westOrientated = v.text.Text("axis", &axis) &&
                                axis.find('w') != std::string::npos &&
                                axis.find('s') == std::string::npos;
    if (westOrientated) SetMethod<9826>(crs);
    else SetMethod<9801>(crs);
    AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
    AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
    AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
    AddParameter(crs, kFalseEasting, v.x0, K::kLength);
    AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
    return true;
  }
  // Michigan's ellipsoid scaling multiplies the map by K: a scale factor
  // on a cone of two parallels is that method (as +k_0 writes it too).
  double scaling = 1.0;
  if (!v.Number("k_ellps", 1.0, &scaling)) {
    *why = "a malformed k_ellps";
    return false;
  }
  scaling *= v.k0;
  const bool michigan = scaling != 1.0;
  const bool belgium = v.Has("belgium");
  if (belgium && michigan) {
    *why = "a Belgian Lambert definition with an ellipsoid scaling";
    return false;
  }
  if (michigan) SetMethod<1051>(crs);
  else if (belgium) SetMethod<9803>(crs);
  else SetMethod<9802>(crs);
  AddParameter(crs, kLatFalseOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonFalseOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kLat1stParallel, lat1, K::kAngle);
  AddParameter(crs, kLat2ndParallel, lat2, K::kAngle);
  AddParameter(crs, kEastingFalseOrigin, v.x0, K::kLength);
  AddParameter(crs, kNorthingFalseOrigin, v.y0, K::kLength);
  if (michigan) AddParameter(crs, kEllipsoidScaling, scaling, K::kScale);
  return true;
}

}  // namespace zonvert::lcc_exact
