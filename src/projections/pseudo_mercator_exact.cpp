// Popular Visualisation Pseudo Mercator, exact method (EPSG Guidance Note
// 7-2, section 3.5.1.1):
//   E = FE + a (lam - lam0)                         (forward)
//   N = FN + a ln tan(pi/4 + phi/2) = FN + a psi
//   D = -(N - FN) / a,  phi = pi/2 - 2 atan(e^D)    (inverse)
//   lam = (E - FE) / a + lam0
// psi = atanh(sin phi) is written ln(1 + |sin phi|) - ln cos phi with the
// sign of phi (both terms keep their digits up to the poles), the rounding
// of the difference carried into the product a psi so that N is rounded
// about once; the inverse takes phi = atan(sinh psi), the same angle as
// GN 7-2's (tan phi = sinh psi) without the cancellation of pi/2 - 2 atan
// near the equator.
//
// Departures from the published form: none in the mathematics; pi/180
// throughout; the longitude difference is reduced into [-180, 180]
// degrees, and so is the inverse longitude.
//
// Legend: phi latitude, lam longitude (radians); psi isometric latitude of
// the sphere; a semi-major axis; e^2 the ellipsoid's (for the factors).
#include "projections/pseudo_mercator_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"
#include "projections/exact_sum.h"

namespace zonvert::webmerc_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using exact_sum::Sum;
using exact_sum::TwoProduct;
using exact_sum::TwoSum;

constexpr double kPoleDeg = 90.0;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The factors on the ellipsoid at a latitude of cosine cosPhi: convergence
// 0, h = W^3 / ((1 - e^2) cos phi), k = W / cos phi, W^2 = (1 - e^2) + e^2
// cos^2 phi (no cancellation).
PointFactors FactorsAt(const Constants& k, double cosPhi) {
  const double w = std::sqrt((1.0 - k.e2) + k.e2 * (cosPhi * cosPhi));
  return PointFactors{0.0, w * w * w / ((1.0 - k.e2) * cosPhi), w / cosPhi};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double lam = angles::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double x = k.x0 + k.a * lam;
  if (!(std::fabs(latDeg) < kPoleDeg)) {
    // the poles at -/+ infinity; beyond them (or not a number) no result
    const double y = std::fabs(latDeg) == kPoleDeg
                         ? k.y0 + std::copysign(kInfinity, latDeg)
                         : std::numeric_limits<double>::quiet_NaN();
    if constexpr (kFactors) *factors = FactorsAt(k, std::cos(latDeg * kDegToRad));
    return GridPoint{x, y};
  }
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const Sum absPsi = TwoSum(std::log(1.0 + std::fabs(sinPhi)), -std::log(cosPhi));
  const double sign = sinPhi < 0.0 ? -1.0 : 1.0;
  const Sum p = TwoProduct(k.a, sign * absPsi.s);
  const Sum y = TwoSum(k.y0, p.s);
  if constexpr (kFactors) *factors = FactorsAt(k, cosPhi);
  return GridPoint{x, y.s + (y.e + (p.e + k.a * (sign * absPsi.e)))};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double psi = (y - k.y0) / k.a;
  const double phi = std::atan(std::sinh(psi));  // tan phi = sinh psi; +-pi/2 beyond its range
  const double lam = (x - k.x0) / k.a;
  if constexpr (kFactors) *factors = FactorsAt(k, std::cos(phi));
  return GeoPoint{phi * kRadToDeg, angles::ReduceDegrees(k.lon0Deg + lam * kRadToDeg)};
}

}  // namespace

Constants Prepare(const Definition& d) {
  return Constants{d.a, d.f * (2.0 - d.f), d.lon0Deg, d.x0, d.y0};
}

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// the common values alone (the template requires the origin's latitude
// to be the equator).
bool DefineFromEpsg(const DefinitionText&, const EpsgCommon& c, Definition* out, std::string* why) {
  if (c.lat0Deg != 0.0) {
    *why = "the Pseudo Mercator's latitude of natural origin must be the equator";
    return false;
  }
  *out = Definition{c.a, c.f, c.lon0Deg, c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  if (v.lat0Deg != 0.0) {
    *why = "the Pseudo Mercator's latitude of natural origin must be the equator";
    return false;
  }
  SetMethod<1024>(crs);
  AddParameter(crs, kLatNaturalOrigin, 0.0, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::webmerc_exact
