// What every projection kernel shares: the family of a zone and the two
// kinds of point.  A kernel is a prepare step over a zone's record (every
// constant that depends on the record alone, worked out once) and pure
// Forward / Inverse functions of the prepared constants and one point:
// geographic coordinates in decimal degrees, grid coordinates in metres.
// Units other than those are applied by the caller, at the edges.
#pragma once

#include <string_view>

#include "projections/families.h"

namespace zonvert {

// The projection families (projections/families.h lists them).  kNone:
// the zone code selects no routine.  The legacy families come first, then
// those with an exact kernel only (for the catalogue's EPSG rows).
#define ZONVERT_FAMILY_ENUMERATOR(id, name, ...) id,
enum class Family {
  kNone,
  ZONVERT_LEGACY_FAMILIES(ZONVERT_FAMILY_ENUMERATOR)
  ZONVERT_EXACT_FAMILIES(ZONVERT_FAMILY_ENUMERATOR)
};
#undef ZONVERT_FAMILY_ENUMERATOR

// The catalogue's name of a family ("tmerc", ... ; "" for kNone) and the
// family of a name (kNone for another text).
constexpr const char* FamilyName(Family family) {
#define ZONVERT_FAMILY_NAME_CASE(id, name, ...) \
  case Family::id:                              \
    return name;
  switch (family) {
    ZONVERT_LEGACY_FAMILIES(ZONVERT_FAMILY_NAME_CASE)
    ZONVERT_EXACT_FAMILIES(ZONVERT_FAMILY_NAME_CASE)
    case Family::kNone: break;
  }
#undef ZONVERT_FAMILY_NAME_CASE
  return "";
}
inline Family FamilyOfName(std::string_view name) {
#define ZONVERT_FAMILY_OF_NAME(id, text, ...) \
  if (name == text) return Family::id;
  ZONVERT_LEGACY_FAMILIES(ZONVERT_FAMILY_OF_NAME)
  ZONVERT_EXACT_FAMILIES(ZONVERT_FAMILY_OF_NAME)
#undef ZONVERT_FAMILY_OF_NAME
  return Family::kNone;
}

// The EPSG method of a code and its family (projections/families.h); a
// null name and kNone for a code not listed.
struct EpsgMethod {
  int code;
  Family family;
  const char* name;
};
constexpr EpsgMethod EpsgMethodOf(int code) {
#define ZONVERT_EPSG_METHOD_CASE(epsg, id, text, definition_template) \
  case epsg:                                                         \
    return {epsg, Family::id, text};
  switch (code) {
    ZONVERT_EPSG_METHODS(ZONVERT_EPSG_METHOD_CASE)
    default: break;
  }
#undef ZONVERT_EPSG_METHOD_CASE
  return {code, Family::kNone, nullptr};
}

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

// The entry points of an exact unit, defined in its namespace over its
// kernels ForwardOf<kFactors>(k, latDeg, lonDeg, factors) and
// InverseOf<kFactors>(k, x, y, factors): without factors, and with them
// where `factors` is not null (the factors computed only then); and
// Factors, the forward's factors at a geographic point.
#define ZONVERT_EXACT_ENTRY_POINTS()                                                           \
  GridPoint Forward(const Constants& k, double latDeg, double lonDeg) {                        \
    return ForwardOf<false>(k, latDeg, lonDeg, nullptr);                                       \
  }                                                                                            \
  GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) { \
    return factors != nullptr ? ForwardOf<true>(k, latDeg, lonDeg, factors)                    \
                              : ForwardOf<false>(k, latDeg, lonDeg, nullptr);                  \
  }                                                                                            \
  GeoPoint Inverse(const Constants& k, double x, double y) {                                   \
    return InverseOf<false>(k, x, y, nullptr);                                                 \
  }                                                                                            \
  GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors) {            \
    return factors != nullptr ? InverseOf<true>(k, x, y, factors)                              \
                              : InverseOf<false>(k, x, y, nullptr);                            \
  }                                                                                            \
  PointFactors Factors(const Constants& k, double latDeg, double lonDeg) {                     \
    PointFactors f{};                                                                          \
    ForwardOf<true>(k, latDeg, lonDeg, &f);                                                    \
    return f;                                                                                  \
  }

}  // namespace zonvert
