// Conversion entry and zone dispatch of the exports: the settings of a
// conversion, the projection routines that read them, and the choice of
// routine by zone code.
#pragma once

#include <cstdint>

#include "zones/zone_code.h"

namespace zonvert {

// Direction codes of a conversion.
enum Direction : int32_t {
  kLoadOnly = 1,           // make the zone's record active, convert nothing
  kGridToGeographic = 2,   // reads x, y; writes lat, lon
  kGeographicToGrid = 3,   // reads lat, lon; writes x, y
};

// The settings of the current call.  Every call of LLDRV_NEW overwrites all
// fields before it does anything else; projection routines read them.
struct ConversionState {
  int32_t zoneCode;              // after the alias lookup
  int32_t direction;             // Direction, or any other value (converts nothing)
  int32_t inputUnits;            // 0: feet and arc-seconds; nonzero: metres and degrees
  int32_t outputUnits;           // the same choice for the values written
  int32_t hemisphere;            // 1 or 3: false northing 0; else 10000000 m
  float userCentralMeridian;     // degrees, zone suffix 61
  float mercatorTrueScaleLat;    // degrees, Mercator latitude of true scale
  float mercatorCentralMeridian; // degrees, Mercator central meridian
};

// Module-wide; all zero when the library is loaded.
extern ConversionState gConversionState;

// A projection routine: four pointers in the order x, y, lat, lon.  It
// reads gConversionState and the prepared constants of the active record,
// applies the unit flags at the edges around the family's kernel, and
// writes through the pointers only:
//
//   direction 3  reads *lat, *lon; writes *x, *y
//   direction 2  reads *x, *y;     writes *lat, *lon
//   otherwise    reads and writes nothing
using ProjectionRoutine = void (*)(double* x, double* y, double* lat, double* lon);

void TransverseMercator(double* x, double* y, double* lat, double* lon);
void LambertConformalConic(double* x, double* y, double* lat, double* lon);
void Mercator(double* x, double* y, double* lat, double* lon);
void CassiniSoldner(double* x, double* y, double* lat, double* lon);
void Bonne(double* x, double* y, double* lat, double* lon);
void ObliqueConformalDouble(double* x, double* y, double* lat, double* lon);

// The routine of a family, or nullptr for Family::kNone.
ProjectionRoutine RoutineOf(Family family);

// The routine that the zone code's range selects, or nullptr.
inline ProjectionRoutine SelectProjection(int32_t zoneCode) { return RoutineOf(FamilyOfZone(zoneCode)); }

// The internal zone code for `zone` (ApplyZoneAlias), remembering the
// negative code looked up last: a host keeps to one zone for many points.
int32_t ApplyZoneAliasRemembered(int32_t zone);

// Returns every module-wide record of the conversion interface to its state
// at load (conversion settings, parameter cache, root text, remembered
// lookups, the text of lldrv_str).  For tests.
void ResetConversionModule();

}  // namespace zonvert
