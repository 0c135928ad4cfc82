// What every projection kernel shares: the family of a zone and the two
// kinds of point.  A kernel is a prepare step over a zone's record (every
// constant that depends on the record alone, worked out once) and pure
// Forward / Inverse functions of the prepared constants and one point:
// geographic coordinates in decimal degrees, grid coordinates in metres.
// Units other than those are applied by the caller, at the edges.
#pragma once

namespace zonvert {

// The six projection families.  kNone: the zone code selects no routine.
enum class Family {
  kNone,
  kTransverseMercator,
  kLambertConformalConic,
  kMercator,
  kCassiniSoldner,
  kBonne,
  kObliqueConformalDouble,
};

// Easting and northing, metres.
struct GridPoint {
  double x;
  double y;
};

// Latitude and longitude, decimal degrees (north and east positive).
struct GeoPoint {
  double lat;
  double lon;
};

}  // namespace zonvert
