// The defining parameters of the Hungarian national grid (EOV) for the
// exact kernel (projections/oblique_mercator_exact.h), from the zone's
// parameter record and its catalogue definition.
#pragma once

#include <cstdint>
#include <string>

#include "projections/oblique_mercator_exact.h"
#include "projections/zone_record.h"
#include "projections/definition_text.h"
#include "zones/zone.h"

namespace zonvert {

// Fills *out for zone `zoneCode` (a code of the oblique conformal double
// family).  The record gives what it holds: the centre on the ellipsoid
// (P6 latitude, P8 longitude, degrees) and the false origin (P11 easting,
// P12 northing, metres).  The record's other slots belong to the legacy
// series (sphere latitudes) and are not used.  The ellipsoid (+a with +rf,
// +b or +f) and the scale factor (+k_0, or +k) come from the catalogue
// definition, which must be the oblique conformal projection +proj=somerc;
// where a record slot is not a usable number the catalogue's +lat_0,
// +lon_0, +x_0 or +y_0 stands in for it, and where both give a value they
// must agree (1e-9 degree, 1 mm).  No setting of `settings` applies to this
// zone.  False, with the reason in *why and *out untouched, when the code
// is of another family or a value is missing, malformed or in conflict.
bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, eov_exact::Definition* out,
                 std::string* why);

}  // namespace zonvert
