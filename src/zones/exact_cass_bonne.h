// The defining values of a Cassini-Soldner or Bonne zone for the exact
// method, from the zone's record and, for what the record cannot give,
// from the catalogue's definition text.
//
// Both families read from the record: the ellipsoid (P0 a in metres, P1
// e^2; the flattening is 1 - (1 - e^2)^(1/2)) and the central meridian (P5,
// radians as the record stores them, turned into degrees with the record's
// own factor 57.29578).  Then
//  - Cassini-Soldner: the false easting and northing (P6, P7, metres) and
//    the latitude of origin, recovered from P8, the meridian distance of
//    the origin in the sense of the record's series (Snyder eq. 3-21): the
//    latitude whose series value is P8, by Newton steps from the exact
//    inverse of the meridian distance, in degrees with the factor 57.29578
//    (the exact inverse alone misses the series' latitude by the series'
//    truncation: 0.5 mm on the ground for Soldner Berlin);
//  - Bonne: the standard parallel (P4, radians, in degrees with 57.29578).
//    The record holds no false origin (its grid origin is the projection's
//    origin): the false easting and northing are the catalogue's +x_0 and
//    +y_0, 0 when absent or when there is no catalogue text.
// A slot that is not finite or out of range is replaced by the catalogue's
// value (+a with +b, +rf or +f; +lat_0, +lat_1, +lon_0, +x_0, +y_0, the
// angles defaulting to 0 and the false origin to 0 as in the notation).
// ZoneSettings play no part for these families (no block set-up).
#pragma once

#include <cstdint>
#include <string>

#include "projections/bonne_exact.h"
#include "projections/cassini_soldner_exact.h"
#include "projections/zone_record.h"
#include "projections/definition_text.h"
#include "zones/zone.h"

namespace zonvert {

// False with a one-line reason in *why when the code is not of the family
// or a value can come neither from the record nor from the catalogue.
bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, cass_exact::Definition* out,
                 std::string* why);

bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, bonne_exact::Definition* out,
                 std::string* why);

}  // namespace zonvert
