// Mercator on the ellipsoid, normal aspect, exact method: Snyder, "Map
// Projections -- A Working Manual", USGS Professional Paper 1395 (1987),
// eqs. 7-6 and 7-7 (forward), 7-12 and the latitude of eq. 7-9 (inverse),
// with the scale factor of a latitude of true scale phi1 (EPSG Guidance
// Note 7-2, Mercator variant B: k0 = cos phi1 / sqrt(1 - e^2 sin^2 phi1)).
// The northing is a k0 psi, psi = asinh(tau') the isometric latitude
// (Karney 2011, eq. (7)); the inverse takes tau' = sinh psi and solves for
// tau = tan phi by Newton's method (conformal::Tauf), to full precision.
//
// Departures from the published form: none in the mathematics; pi/180
// throughout; the longitude difference is reduced into [-180, 180] degrees,
// and so is the inverse longitude.  Latitude +-90 maps to a northing of
// +-infinity, and back.
//
// Legend: phi latitude, lam longitude from the central meridian (radians);
// tau = tan phi, tau' = tan chi (chi the conformal latitude), psi the
// isometric latitude; phi1 the latitude of true scale.
#include "projections/mercator_exact.h"

#include <cmath>
#include <limits>

#include "projections/conformal_latitude.h"
#include "projections/exact_sum.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::merc_exact {
namespace {

using conformal::kDegToRad;
using conformal::kPoleDeg;
using conformal::kRadToDeg;
using exact_sum::Sum;
using exact_sum::TwoProduct;
using exact_sum::TwoSum;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

Constants Prepare(const Definition& d) {
  const double f = d.f;
  const double e2 = f * (2.0 - f);
  const double e2m = (1.0 - f) * (1.0 - f);
  const double phi1 = d.latTsDeg * kDegToRad;
  const double cosPhi1 = std::cos(phi1);
  // 1 - e^2 sin^2 phi1 = (1 - e^2) + e^2 cos^2 phi1, without cancellation
  const double k0 = std::fabs(cosPhi1) / std::sqrt(e2m + e2 * (cosPhi1 * cosPhi1));
  return Constants{
      conformal::ConformalSeriesOf(std::sqrt(e2)), k0, d.a * k0, d.lon0Deg, d.x0, d.y0};
}

namespace {

// eq. 7-8: convergence 0, scale k = k0 sqrt(1 - e^2 sin^2 phi) / cos phi.
PointFactors CylinderFactors(const Constants& k, double cosPhi) {
  const double scale =
      k.k0 * std::sqrt(k.conformal.e2m + k.conformal.e2 * (cosPhi * cosPhi)) / cosPhi;
  return PointFactors{0.0, scale, scale};
}

// The forward, and with kFactors the factors from its cos phi.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const double lam = conformal::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  double psi;
  if (std::fabs(latDeg) == kPoleDeg) {
    psi = std::copysign(kInfinity, latDeg);
  } else {
    // psi = atanh(sin phi) - e atanh(e sin phi) (eq. 3-7 in psi) for |phi|,
    // with the sign of phi: atanh |sin phi| = ln(1 + |sin phi|) - ln cos
    // phi (the sum and the cosine keep their digits to the poles), e
    // atanh(e |sin phi|) by conformal::Atanh's series for a summed series;
    // the roundings of the two differences carried into eq. 7-7 with that
    // of the product a k0 psi (2e7 m at 84 degrees), so that y is rounded
    // about once.  The batch kernel takes the same steps.
    const double phi = latDeg * kDegToRad;
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double absSin = std::fabs(sinPhi);
    const double e = k.conformal.e;
    const double correction =
        k.conformal.summed ? e * conformal::Atanh(e * absSin) : conformal::EAtanhE(absSin, e);
    const Sum atanhSin = TwoSum(std::log(1.0 + absSin), -std::log(cosPhi));
    const Sum absPsi = TwoSum(atanhSin.s, -correction);
    const double sign = sinPhi < 0.0 ? -1.0 : 1.0;
    const Sum p = TwoProduct(k.ak0, sign * absPsi.s);
    const Sum y = TwoSum(k.y0, p.s);
    if constexpr (kFactors) *factors = CylinderFactors(k, cosPhi);
    return GridPoint{k.x0 + k.ak0 * lam,  // eq. 7-6
                     y.s + (y.e + (p.e + k.ak0 * (sign * (atanhSin.e + absPsi.e))))};
  }
  // eqs. 7-6, 7-7: the poles
  if constexpr (kFactors) *factors = CylinderFactors(k, std::cos(latDeg * kDegToRad));
  return GridPoint{k.x0 + k.ak0 * lam, k.y0 + k.ak0 * psi};
}

// The inverse, and with kFactors the factors at the latitude it returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  // eq. 7-10 as psi; eq. 7-9 solved exactly through tau'
  const double psi = (y - k.y0) / k.ak0;
  const double phi = conformal::LatitudeOfTaup(std::sinh(psi), k.conformal);
  const double lam = (x - k.x0) / k.ak0;  // eq. 7-12
  if constexpr (kFactors) *factors = CylinderFactors(k, std::cos(phi));
  return GeoPoint{phi * kRadToDeg, conformal::ReduceDegrees(k.lon0Deg + lam * kRadToDeg)};
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }


// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  Definition m{c.a, c.f, 0.0, c.lon0Deg, c.x0, c.y0};
  if (!d.AngleDeg("lat_ts", &m.latTsDeg)) {
    // Variant A: the scale k0 on the equator is that of the parallel
    // phi1 with k0 = cos phi1 / sqrt(1 - e^2 sin^2 phi1), i.e.
    // sin^2 phi1 = (1 - k0^2) / (1 - e^2 k0^2).
    const double k0 = EpsgScaleOr(d, 1.0);
    const double e2 = c.f * (2.0 - c.f);
    const double s2 = (1.0 - k0 * k0) / (1.0 - e2 * k0 * k0);
    if (!(k0 <= 1.0) || !(s2 >= 0.0 && s2 < 1.0)) {
      *why = "Mercator's scale factor on the equator must lie in (0, 1]";
      return false;
    }
    m.latTsDeg = std::asin(std::sqrt(s2)) / angles::kDegToRad;
  }
  if (!(std::fabs(m.latTsDeg) < kEpsgPoleDeg)) {
    *why = "the latitude of true scale lies at or beyond a pole";
    return false;
  }
  if (c.lat0Deg != 0.0) {
    // Variant C (EPSG 1044): the northing FN is that of the false origin's
    // parallel phiF, N = FN - a k0 psi(phiF) + a k0 psi(phi) (GN 7-2), so
    // the false northing of the equator is FN less the forward's northing
    // of phiF on a grid without false origin.
    if (!(std::fabs(c.lat0Deg) < kEpsgPoleDeg)) {
      *why = "Mercator's latitude of false origin lies at or beyond a pole";
      return false;
    }
    Definition atEquator = m;
    atEquator.y0 = 0.0;
    m.y0 = c.y0 - Forward(Prepare(atEquator), c.lat0Deg, c.lon0Deg).y;
  }
  *out = m;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double latTs = 0.0;
  const bool variantB = v.settings.hasTrueScaleLatitude || v.Has("lat_ts");
  if (v.settings.hasTrueScaleLatitude) latTs = v.settings.trueScaleLatitudeDeg;
  else if (!v.Angle("lat_ts", 0.0, &latTs)) {
    *why = "a malformed lat_ts";
    return false;
  }
  if (v.lat0Deg != 0.0) {
    // Variant C: the latitude of true scale and that of the false origin
    if (!variantB) {
      *why = "Mercator with a latitude of false origin needs a latitude of true scale (lat_ts)";
      return false;
    }
    SetMethod<1044>(crs);
    AddParameter(crs, kLat1stParallel, latTs, K::kAngle);
    AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
    AddParameter(crs, kLatFalseOrigin, v.lat0Deg, K::kAngle);
    AddParameter(crs, kEastingFalseOrigin, v.x0, K::kLength);
    AddParameter(crs, kNorthingFalseOrigin, v.y0, K::kLength);
    return true;
  }
  if (variantB) {
    SetMethod<9805>(crs);
    AddParameter(crs, kLat1stParallel, latTs, K::kAngle);
  } else {
    SetMethod<9804>(crs);
    AddParameter(crs, kLatNaturalOrigin, 0.0, K::kAngle);
  }
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  if (!variantB) AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::merc_exact
