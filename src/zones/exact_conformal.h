// The defining values of a zone's exact kernel (Transverse Mercator,
// Mercator, Lambert Conformal Conic), from the zone's record after the
// per-zone block set-up and, for what the record cannot give, from the
// catalogue's definition text.
//
// Where each value comes from:
//  - Transverse Mercator: everything from the record.  a = P0; f from
//    e^2 = P1; k0 = P3; the central meridian from P5 (radians formed with
//    1/57.29577951, so degrees = P5 * 57.29577951); the false origin P6, P7;
//    the latitude of origin by solving the record's meridian-distance series
//    (eq. 3-21 at latitude * 1/57.29577951, the function that formed P8)
//    for P8 exactly, by Newton's method.  The catalogue (lat_0, lon_0, k_0,
//    x_0, y_0, the ellipsoid) stands in for a slot that holds no usable
//    value.
//  - Mercator: the ellipsoid from the record (P0, P1); the latitude of true
//    scale and the central meridian from the settings; no false origin.
//  - Lambert Conformal Conic: a = P0, e = P2, the central meridian P6
//    (arc-seconds), the false origin P7, P8 from the record; the latitude of
//    origin, the standard parallels and the scale factor (lat_0, lat_1,
//    lat_2, k_0) from the catalogue, since the record's cone constants n, F,
//    rho0 (P9-P11) are rounded: on the shipped zones they move points by up
//    to 1.3 mm against the cone of the defining latitudes (Belgian
//    Lambert 1972; 0.9 mm on Statistics Canada's Lambert, 0.4 mm on the
//    State Plane zones), beyond the 1 mm the exact method keeps to.
//
// False origins stored in feet: the records of zones defined in US survey
// feet hold the false origin converted to metres with the legacy factor
// 0.30480060991089725 (1/3.28083333), up to 1.3 mm away from the exact
// 1200/3937 m a foot (State Plane 1927 California VII).  When the
// catalogue definition is in US survey feet (+units=us-ft) the record's
// value is taken back to feet with 3.28083333 and converted with 1200/3937;
// without a catalogue definition a value that is a whole number of such
// feet (times 3.28083333 within 1e-6 of a whole number, not 0) is.
#pragma once

#include <cstdint>
#include <string>

#include "projections/lambert_conformal_conic_exact.h"
#include "projections/mercator_exact.h"
#include "projections/transverse_mercator_exact.h"
#include "projections/zone_record.h"
#include "projections/definition_text.h"
#include "zones/zone.h"

namespace zonvert {

// Each fills *out and returns true, or returns false with a one-line
// reason in *why (out is then left alone).  `record` is the zone's record
// after SetUpZoneBlock; `catalogue` may be empty.
bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, tmerc_exact::Definition* out,
                 std::string* why);
bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, merc_exact::Definition* out,
                 std::string* why);
bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, lcc_exact::Definition* out,
                 std::string* why);

// The exact metre value of a false easting or northing read from a record
// (see above).  usSurveyFeet: the catalogue defines the zone in US survey
// feet; otherwise only a whole number of legacy feet is converted, and any
// other value is returned as it is.
double ExactFalseOrigin(double metres, bool usSurveyFeet);

}  // namespace zonvert
