// Equidistant Cylindrical, ellipsoidal and spherical, exact method (EPSG
// Guidance Note 7-2, methods 1028 and 1029):
//   E = FE + nu1 cos phi1 (lam - lam0),  N = FN + M(phi)          (forward)
//   phi = M^-1(N - FN),  lam = lam0 + (E - FE) / (nu1 cos phi1)   (inverse)
// M the meridian distance and its inverse by the rectifying latitude's
// series in n to n^6 (meridian_exact), exact to a double; the spherical
// form (1029) is the same with f = 0 (M = R phi, nu1 = R, R = a).
//
// Departures from the published form: GN 7-2 sums the meridian distance
// and its inverse by series in e to e^8 (or an iteration); the series in n
// here agree with those to far below a micrometre and hold to the last bit.
// pi/180 throughout; the longitude difference is reduced into [-180, 180]
// degrees, and so is the inverse longitude.
//
// Legend: phi latitude, lam longitude (radians); phi1 the standard
// parallel; nu, rho the radii of curvature in the prime vertical and the
// meridian; M the meridian distance.
#include "projections/equidistant_cylindrical_exact.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::eqc_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;

constexpr double kPoleDeg = 90.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kQuarterTurn = 0.5 * std::numbers::pi;  // radians

// The factors on the geographic system's ellipsoid at latitude phi
// (radians): h = (dN/dphi) / rho, k = xScale / (nu cos phi).
PointFactors FactorsAt(const Constants& k, double phi) {
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double w2 = 1.0 - k.e2 * sinPhi * sinPhi;
  const double w = std::sqrt(w2);
  const double a = k.meridian.a;  // the geographic ellipsoid's a for both forms
  const double rho = a * (1.0 - k.e2) / (w2 * w);
  const double nu = a / w;
  const double h = meridian_exact::MeridianRadius(k.meridian, phi) / rho;
  return PointFactors{0.0, h, k.xScale / (nu * cosPhi)};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double lam = angles::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double phi = latDeg * kDegToRad;
  const double m = std::fabs(latDeg) <= kPoleDeg ? meridian_exact::Distance(k.meridian, phi) : kNaN;
  if constexpr (kFactors) *factors = FactorsAt(k, phi);
  return GridPoint{k.x0 + k.xScale * lam, k.y0 + m};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double m = y - k.y0;
  // beyond a quarter meridian the series would continue past the pole
  double phi = std::fabs(m) <= k.meridian.A * kQuarterTurn ? meridian_exact::Latitude(k.meridian, m)
                                                           : kNaN;
  if (std::fabs(phi) > kQuarterTurn) phi = std::copysign(kQuarterTurn, phi);  // the pole's rounding
  const double lam = (x - k.x0) / k.xScale;
  if constexpr (kFactors) *factors = FactorsAt(k, phi);
  const double lon = angles::ReduceDegrees(k.lon0Deg + lam * kRadToDeg);
  return GeoPoint{phi * kRadToDeg, std::isnan(phi) ? kNaN : lon};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.meridian = meridian_exact::Prepare(d.a, d.spherical ? 0.0 : d.f);
  k.e2 = d.f * (2.0 - d.f);
  const double phi1 = d.lat1Deg * kDegToRad;
  const double cosPhi1 = std::cos(phi1);
  // nu1 cos phi1 = a cos phi1 / sqrt((1 - e^2) + e^2 cos^2 phi1), no cancellation
  const double e2 = k.meridian.e2;
  k.xScale = d.a * cosPhi1 / std::sqrt((1.0 - e2) + e2 * (cosPhi1 * cosPhi1));
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  k.spherical = d.spherical;
  return k;
}

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// +lat_ts the standard parallel (0 when absent), +spherical for 1029.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out,
                    std::string* why) {
  double lat1 = 0.0;
  if (d.Has("lat_ts") && !d.AngleDeg("lat_ts", &lat1)) {
    *why = "a malformed lat_ts";
    return false;
  }
  if (!(std::fabs(lat1) < kEpsgPoleDeg)) {
    *why = "the standard parallel lies at or beyond a pole";
    return false;
  }
  if (c.lat0Deg != 0.0) {
    *why = "the Equidistant Cylindrical's origin lies on the equator";
    return false;
  }
  *out = Definition{c.a, c.f, lat1, c.lon0Deg, c.x0, c.y0, d.Has("spherical")};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double lat1 = 0.0;
  if (!v.Angle("lat_ts", 0.0, &lat1)) {
    *why = "a malformed lat_ts";
    return false;
  }
  if (v.lat0Deg != 0.0) {
    *why = "the Equidistant Cylindrical's origin lies on the equator";
    return false;
  }
  if (v.Has("spherical")) {
    SetMethod<1029>(crs);
  } else {
    SetMethod<1028>(crs);
  }
  AddParameter(crs, kLat1stParallel, lat1, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::eqc_exact
