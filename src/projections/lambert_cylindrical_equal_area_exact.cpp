// Lambert Cylindrical Equal Area, ellipsoidal and spherical, exact method
// (EPSG Guidance Note 7-2, methods 9835 and 9834):
//   E = FE + a k0 (lam - lam0),  N = FN + a q / (2 k0)             (forward)
//   q = 2 k0 (N - FN) / a,  phi the latitude of q,                 (inverse)
//   lam = lam0 + (E - FE) / (a k0)
// with k0 = cos phi1 / sqrt(1 - e^2 sin^2 phi1); the spherical form is the
// same on the authalic sphere (e = 0, a = R_A: k0 = cos phi1, q = 2 sin
// phi).
//
// Departures from the published form: GN 7-2's inverse takes the latitude
// from the authalic latitude beta = asin(q / qp) by its series in e to e^6;
// here that series only starts Newton's method on q, which ends at the
// latitude whose q is the given one to the last bit.  pi/180 throughout;
// the longitude difference is reduced into [-180, 180] degrees, and so is
// the inverse longitude.
//
// Legend: phi latitude, lam longitude (radians); phi1 the standard
// parallel; q the authalic function (qp at the pole); nu, rho the radii of
// curvature in the prime vertical and the meridian.
#include "projections/lambert_cylindrical_equal_area_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::cea_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;

constexpr double kPoleDeg = 90.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The factors on the geographic system's ellipsoid at latitude phi.
PointFactors FactorsAt(const Constants& k, double sinPhi, double cosPhi) {
  const double w2 = 1.0 - k.e2 * sinPhi * sinPhi;
  const double w = std::sqrt(w2);
  const double rho = k.a * (1.0 - k.e2) / (w2 * w);
  const double nu = k.a / w;
  return PointFactors{0.0, k.yScale * authalic::DqDphi(k.surface, sinPhi, cosPhi) / rho,
                      k.xScale / (nu * cosPhi)};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double lam = angles::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double q = std::fabs(latDeg) <= kPoleDeg ? authalic::Q(k.surface, sinPhi) : kNaN;
  if constexpr (kFactors) *factors = FactorsAt(k, sinPhi, std::cos(phi));
  return GridPoint{k.x0 + k.xScale * lam, k.y0 + k.yScale * q};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double ratio = (y - k.y0) / k.yScale / k.surface.qPole;  // sin beta
  // beyond the pole's northing (more than its rounding): no result
  const double phi = std::fabs(ratio) <= 1.0 + kPoleTolerance
                         ? authalic::LatitudeOfRatio(k.surface, ratio)
                         : kNaN;
  const double lam = (x - k.x0) / k.xScale;
  if constexpr (kFactors) *factors = FactorsAt(k, std::sin(phi), std::cos(phi));
  const double lon = angles::ReduceDegrees(k.lon0Deg + lam * kRadToDeg);
  return GeoPoint{phi * kRadToDeg, std::isnan(phi) ? kNaN : lon};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  const authalic::Series geographic = authalic::Prepare(d.f);
  k.surface = d.spherical ? authalic::Prepare(0.0) : geographic;
  const double radius = d.spherical ? authalic::Radius(geographic, d.a) : d.a;
  const double phi1 = d.lat1Deg * kDegToRad;
  const double cosPhi1 = std::cos(phi1);
  // k0 = cos phi1 / sqrt((1 - e^2) + e^2 cos^2 phi1), no cancellation
  const double e2 = k.surface.e2;
  const double k0 = cosPhi1 / std::sqrt((1.0 - e2) + e2 * (cosPhi1 * cosPhi1));
  k.xScale = radius * k0;
  k.yScale = radius / (2.0 * k0);
  k.a = d.a;
  k.e2 = geographic.e2;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  k.spherical = d.spherical;
  return k;
}

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// +lat_ts the standard parallel (0 when absent), +spherical for 9834.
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
    *why = "the Lambert Cylindrical Equal Area's origin lies on the equator";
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
    *why = "the Lambert Cylindrical Equal Area's origin lies on the equator";
    return false;
  }
  if (v.Has("spherical")) {
    SetMethod<9834>(crs);
  } else {
    SetMethod<9835>(crs);
  }
  AddParameter(crs, kLat1stParallel, lat1, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::cea_exact
