// What every projection kernel shares: the family of a zone and the two
// kinds of point.  A kernel is a prepare step over a zone's record (every
// constant that depends on the record alone, worked out once) and pure
// Forward / Inverse functions of the prepared constants and one point:
// geographic coordinates in decimal degrees, grid coordinates in metres.
// Units other than those are applied by the caller, at the edges.
#pragma once

namespace zonvert {

// The projection families.  kNone: the zone code selects no routine.  The
// first six have legacy routines and zone codes; the last two (Hotine
// Oblique Mercator, Albers Equal Area) exist with the exact method only,
// for the catalogue's EPSG rows.
enum class Family {
  kNone,
  kTransverseMercator,
  kLambertConformalConic,
  kMercator,
  kCassiniSoldner,
  kBonne,
  kObliqueConformalDouble,
  kObliqueMercator,
  kAlbersEqualArea,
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

// The method of a zone's kernel.  kLegacy: the defined formulas, constants
// and order of operations (bit for bit those of the exports).  kExact: the
// published projection of each family with pi/180 and exact series or
// iterations, to the precision of a double.
enum class Method { kLegacy, kExact };

// Surveyor's factors at one point: the meridian convergence (degrees, the
// angle from grid north to true north, positive east of the central
// meridian in the northern hemisphere), the scale along the meridian (h)
// and along the parallel (k).  Conformal projections have h == k.
struct PointFactors {
  double gammaDeg;
  double h;
  double k;
};

}  // namespace zonvert
