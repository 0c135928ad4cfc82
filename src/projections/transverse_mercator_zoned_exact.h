// Transverse Mercator Zoned Grid System (EPSG method 9824), exact method:
// one grid over every zone of a zoned Transverse Mercator system (the UTM
// grid system, EPSG:32600 and 32700), the zone chosen by each point's
// longitude and carried in the easting, as EPSG Guidance Note 7-2 defines
// it.  The projection of a zone is the catalogue's exact Transverse
// Mercator (projections/transverse_mercator_exact.h), unchanged.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres):
//   lat0Deg        Latitude of natural origin (EPSG 8801)
//   lonInitialDeg  Initial longitude (EPSG 8830), the west edge of zone 1
//   zoneWidthDeg   Zone width (EPSG 8831); 360 / width whole zones
//   k0             Scale factor at natural origin (EPSG 8805)
//   x0, y0         False easting, false northing (EPSG 8806, 8807)
// Its definition tokens: +proj=tmzoned +lat_0 +lon_0 (the initial
// longitude) +zone_width +k_0 +x_0 +y_0.
//
// Forward (GN 7-2): the zone of longitude lam (reduced into [lamI, lamI +
// 360), so that 180 degrees is the west edge of zone 1 when lamI is -180)
//   Z = INT((lam - lamI) / W) + 1,
// a point on a boundary belonging to the zone east of it; the zone's
// central meridian lam0 = lamI + (Z - 1/2) W; then the Transverse Mercator
// of that meridian, x = FE + k0 A eta, y = FN + k0 A (xi - xi0), and the
// zone number in front of the easting:
//   E = Z 10^6 + (FE + x),   N = FN + y.
// Inverse: Z = INT(E / 10^6), the zone's meridian as above, and the
// Transverse Mercator inverse of (E - Z 10^6, N).  An easting whose zone
// number is outside 1..360/W names no zone: no result (not-a-number).
// Convergence and scale are those of the point's zone.
//
// With the UTM values (lamI -180, W 6, k0 0.9996, FE 500000) the
// northing, and the easting less Z 10^6, have the bits of the UTM zone's
// own system (EPSG:326zz / 327zz) at the same point.
#pragma once

#include <string>
#include <string_view>

#include "projections/projection.h"
#include "projections/transverse_mercator_exact.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::tmzoned_exact {

struct Definition {
  double a;              // semi-major axis, metres
  double f;              // flattening
  double lat0Deg;        // latitude of natural origin, degrees
  double lonInitialDeg;  // initial longitude (west edge of zone 1), degrees
  double zoneWidthDeg;   // zone width, degrees
  double k0;             // scale factor on each central meridian
  double x0;             // false easting of a zone, metres
  double y0;             // false northing, metres
};

// The zone number's place in the easting, metres.
inline constexpr double kZoneEastingFactor = 1e6;
// The most zones a system may have: their numbers must fit in front of a
// false easting below 10^6 m within the precision of a double.
inline constexpr int kMaxZones = 360;

struct Constants {
  tmerc_exact::Constants tm;  // the Transverse Mercator about meridian 0 (see the .cpp)
  double lonInitialDeg;       // west edge of zone 1, degrees
  double zoneWidthDeg;        // degrees
  int zoneCount;              // 360 / width
  double x0;                  // an easting of the grid: zone 1's false origin, metres
  double y0;                  // false northing, metres
};

// Zone widths that do not divide the full turn into whole zones, or more
// than kMaxZones of them, are refused by DefineFromEpsg; Prepare takes a
// checked definition.
Constants Prepare(const Definition& definition);

// The zone (1..zoneCount) of a longitude (degrees, any value).
int ZoneOfLongitude(const Constants& k, double lonDeg);
// The central meridian of zone z (degrees).
double CentralMeridianOfZone(const Constants& k, int zone);

bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

inline constexpr std::string_view kDefinitionTokens[] = {"tmzoned"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, the zone number in the easting).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); not-a-number where the easting
// names no zone or the zone's Transverse Mercator has no result.
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

// The middle of the zones' span (lamI + 180): longitudes are reduced about
// it, into the span.
double CentralMeridianDeg(const Constants& k);

// Convergence (degrees) and scale (h == k) of the point's zone.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::tmzoned_exact
