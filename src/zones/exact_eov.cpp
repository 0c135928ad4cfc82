#include "zones/exact_eov.h"

#include <cmath>
#include <string_view>

#include "zones/zone_code.h"

namespace zonvert {
namespace {

// Record slots of the legacy EOV record that the exact method shares.
constexpr int kSlotLat0 = 6;   // latitude of the centre on the ellipsoid, degrees
constexpr int kSlotLon0 = 8;   // central meridian, degrees
constexpr int kSlotX0 = 11;    // false easting, metres
constexpr int kSlotY0 = 12;    // false northing, metres

// Largest difference tolerated between the record and the catalogue.
constexpr double kAngleAgreementDeg = 1e-9;  // about 0.1 mm on the ground
constexpr double kLengthAgreement = 1e-3;    // metres
constexpr double kMaxLatitudeDeg = 90.0;

// One defining value from the record slot `recordValue` when it is usable,
// else from the catalogue's `name`; both present must agree within `tol`.
// `angle` reads the catalogue value as an angle (degrees, or d'").
bool Pick(std::string_view name, double recordValue, bool recordUsable, const DefinitionText& catalogue,
          bool angle, double tol, double* value, std::string* why) {
  double fromCatalogue = 0.0;
  const bool inCatalogue = angle ? catalogue.AngleDeg(name, &fromCatalogue)
                                 : catalogue.Number(name, &fromCatalogue);
  if (catalogue.Has(name) && !inCatalogue) {
    *why = "the catalogue's +" + std::string(name) + " is not a number";
    return false;
  }
  if (recordUsable) {
    if (inCatalogue && !(std::fabs(fromCatalogue - recordValue) <= tol)) {
      *why = "the record gives " + std::string(name) + " = " + std::to_string(recordValue) +
             " but the catalogue " + std::to_string(fromCatalogue);
      return false;
    }
    *value = recordValue;
    return true;
  }
  if (!inCatalogue) {
    *why = "neither the record nor the catalogue gives " + std::string(name);
    return false;
  }
  *value = fromCatalogue;
  return true;
}

}  // namespace

bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, eov_exact::Definition* out,
                 std::string* why) {
  (void)settings;  // no setting changes this zone
  std::string reason;
  if (FamilyOfZone(zoneCode) != Family::kObliqueConformalDouble) {
    *why = "zone " + std::to_string(zoneCode) + " is not of the oblique conformal double family";
    return false;
  }
  if (catalogue.Empty()) {
    *why = "no catalogue definition: the record holds neither the ellipsoid nor the scale factor";
    return false;
  }
  std::string proj;
  if (!catalogue.Text("proj", &proj) || proj != "somerc") {
    *why = "the catalogue definition is not the oblique conformal projection (+proj=somerc)";
    return false;
  }

  eov_exact::Definition d{};
  if (!catalogue.Ellipsoid(&d.a, &d.f)) {
    *why = "the catalogue definition gives no ellipsoid (+a with +rf, +b or +f)";
    return false;
  }
  if (!(catalogue.Number("k_0", &d.k0) || catalogue.Number("k", &d.k0)) || !(d.k0 > 0.0)) {
    *why = "the catalogue definition gives no positive scale factor (+k_0)";
    return false;
  }

  const double* P = record.p;
  const bool latUsable = std::fabs(P[kSlotLat0]) < kMaxLatitudeDeg;  // false for NaN
  if (!Pick("lat_0", P[kSlotLat0], latUsable, catalogue, true, kAngleAgreementDeg, &d.lat0Deg, &reason) ||
      !Pick("lon_0", P[kSlotLon0], std::isfinite(P[kSlotLon0]), catalogue, true, kAngleAgreementDeg,
            &d.lon0Deg, &reason) ||
      !Pick("x_0", P[kSlotX0], std::isfinite(P[kSlotX0]), catalogue, false, kLengthAgreement, &d.x0,
            &reason) ||
      !Pick("y_0", P[kSlotY0], std::isfinite(P[kSlotY0]), catalogue, false, kLengthAgreement, &d.y0,
            &reason)) {
    *why = reason;
    return false;
  }
  if (!(std::fabs(d.lat0Deg) < kMaxLatitudeDeg)) {
    *why = "the latitude of the centre is not inside (-90, 90) degrees";
    return false;
  }
  *out = d;
  return true;
}

}  // namespace zonvert
