// Transverse Mercator Zoned Grid System (EPSG method 9824): the zone of a
// point from its longitude, that zone's Transverse Mercator (the exact
// unit, transverse_mercator_exact), and the zone number carried in the
// easting, as EPSG Guidance Note 7-2 gives them; see the header.
#include "projections/transverse_mercator_zoned_exact.h"

#include <cmath>
#include <limits>
#include <string>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"

namespace zonvert::tmzoned_exact {
namespace {

constexpr double kFullTurnDeg = 360.0;
constexpr double kHalfTurnDeg = 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The zone's Transverse Mercator is the one prepared about meridian 0
// (the series do not depend on the meridian) given the longitude less the
// zone's central meridian: its kernel reduces lon - lon0 = (lon - lam0) -
// 0, the same difference with the same bits as about lam0, and returns the
// longitude from the meridian (within +-180), to which lam0 is added and
// the sum reduced as about lam0.  No per-zone constants are made.

// The zone number of an easting (metres): INT(E / 10^6); 0 when it names
// no zone of the system (or the easting is not a number).
int ZoneOfEasting(const Constants& k, double x) {
  const double z = std::floor(x / kZoneEastingFactor);
  return z >= 1.0 && z <= static_cast<double>(k.zoneCount) ? static_cast<int>(z) : 0;
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!std::isfinite(lonDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const int zone = ZoneOfLongitude(k, lonDeg);
  const GridPoint g = tmerc_exact::Forward(k.tm, latDeg, lonDeg - CentralMeridianOfZone(k, zone),
                                           kFactors ? factors : nullptr);
  // An easting of the zone outside [0, 10^6) would read as another zone's
  // (a zone wider than its false easting allows): no result
  if (!(g.x >= 0.0 && g.x < kZoneEastingFactor)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  // E = Z 10^6 + (FE + x): the zone's easting as its own system gives it,
  // the zone number added last
  return GridPoint{zone * kZoneEastingFactor + g.x, g.y};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const int zone = ZoneOfEasting(k, x);
  if (zone == 0) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GeoPoint{kNaN, kNaN};
  }
  // Exact: x and Z 10^6 lie within a factor of two of each other
  const double xZone = x - zone * kZoneEastingFactor;
  const GeoPoint p = tmerc_exact::Inverse(k.tm, xZone, y, kFactors ? factors : nullptr);
  return GeoPoint{p.lat, angles::ReduceDegrees(CentralMeridianOfZone(k, zone) + p.lon)};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.tm = tmerc_exact::Prepare(tmerc_exact::Definition{d.a, d.f, d.lat0Deg, 0.0, d.k0, d.x0, d.y0});
  k.lonInitialDeg = d.lonInitialDeg;
  k.zoneWidthDeg = d.zoneWidthDeg;
  k.zoneCount = static_cast<int>(std::lround(kFullTurnDeg / d.zoneWidthDeg));
  k.x0 = kZoneEastingFactor + d.x0;
  k.y0 = d.y0;
  return k;
}

int ZoneOfLongitude(const Constants& k, double lonDeg) {
  // Degrees east of zone 1's west edge, in [0, 360)
  double d = lonDeg - k.lonInitialDeg;
  if (!(d >= 0.0 && d < kFullTurnDeg)) {
    d = std::fmod(d, kFullTurnDeg);
    if (d < 0.0) d += kFullTurnDeg;
    if (!(d < kFullTurnDeg)) d = 0.0;  // -0 and a rounding up to the full turn
  }
  // Z - 1 = INT(d / W), settled with exact products (Z W is exact for the
  // zone counts allowed) so that a boundary belongs to the zone east of it
  int z = static_cast<int>(std::floor(d / k.zoneWidthDeg));
  if (z * k.zoneWidthDeg > d) --z;
  if ((z + 1) * k.zoneWidthDeg <= d) ++z;
  if (z < 0) z = 0;
  if (z >= k.zoneCount) z = k.zoneCount - 1;
  return z + 1;
}

double CentralMeridianOfZone(const Constants& k, int zone) {
  return k.lonInitialDeg + (zone - 0.5) * k.zoneWidthDeg;
}

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

double CentralMeridianDeg(const Constants& k) { return k.lonInitialDeg + kHalfTurnDeg; }

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// +lon_0 is the initial longitude, +zone_width the zone width.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out,
                    std::string* why) {
  double width;
  if (!d.AngleDeg("zone_width", &width)) {
    *why = "the definition gives no zone width (+zone_width)";
    return false;
  }
  const double zones = kFullTurnDeg / width;
  if (!(width > 0.0) || !(zones <= kMaxZones) || zones != std::round(zones) ||
      std::round(zones) * width != kFullTurnDeg) {
    *why = "the zone width must divide 360 degrees into at most 360 whole zones";
    return false;
  }
  if (!(c.x0 > 0.0 && c.x0 < kZoneEastingFactor)) {
    *why = "a zoned grid's false easting must lie between 0 and 10^6 m (the zone number is "
           "the easting's millions)";
    return false;
  }
  *out = Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, width, EpsgScaleOr(d, 1.0), c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double width;
  if (!v.text.AngleDeg("zone_width", &width)) {
    *why = "a zoned grid definition without +zone_width";
    return false;
  }
  SetMethod<9824>(crs);
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kInitialLongitude, v.lon0Deg, K::kAngle);
  AddParameter(crs, kZoneWidth, width, K::kAngle);
  AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::tmzoned_exact
