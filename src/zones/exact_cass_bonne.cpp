// Cassini-Soldner and Bonne definitions of the exact method from a zone's
// record, the catalogue text filling in what the record cannot give.
#include "zones/exact_cass_bonne.h"

#include <cmath>

#include "projections/meridian.h"
#include "projections/meridian_exact.h"
#include "zones/zone_code.h"

namespace zonvert {
namespace {

// The record stores angles in radians formed with 1/57.29578; this factor
// gives back the degrees they were made from.
constexpr double kRecordRadToDeg = 57.29578;
constexpr double kQuarterTurnDeg = 90.0;
constexpr double kHalfTurnDeg = 180.0;

// Newton steps on the record's meridian series: each gains some eight
// digits (the series and the exact meridian radius differ by 1e-9), three
// reach the resolution of a double.
constexpr int kSeriesNewtonSteps = 6;

bool Finite(double v) { return std::isfinite(v); }

// a (metres) and flattening from P0 and P1.
bool RecordEllipsoid(const ZoneParams& record, double* a, double* f) {
  const double P0 = record.p[0];
  const double e2 = record.p[1];
  if (!Finite(P0) || !Finite(e2) || P0 <= 0.0 || e2 < 0.0 || e2 >= 1.0) return false;
  *a = P0;
  *f = e2 / (1.0 + std::sqrt(1.0 - e2));  // 1 - (1 - e^2)^(1/2), without cancellation
  return true;
}

bool CatalogueEllipsoid(const DefinitionText& catalogue, double* a, double* f) {
  double ca = 0.0, cf = 0.0;
  if (catalogue.Empty() || !catalogue.Ellipsoid(&ca, &cf)) return false;
  if (!Finite(ca) || !Finite(cf) || ca <= 0.0 || cf < 0.0 || cf >= 1.0) return false;
  *a = ca;
  *f = cf;
  return true;
}

bool Ellipsoid(const ZoneParams& record, const DefinitionText& catalogue, double* a, double* f,
               std::string* why) {
  if (RecordEllipsoid(record, a, f) || CatalogueEllipsoid(catalogue, a, f)) return true;
  *why = "no ellipsoid: P0 and P1 of the record are unusable and the catalogue gives none";
  return false;
}

// An angle of the record in degrees, when the slot is finite and within
// +-limit degrees.
bool RecordAngleDeg(double slot, double limitDeg, double* degrees) {
  if (!Finite(slot)) return false;
  const double d = slot * kRecordRadToDeg;
  if (std::fabs(d) > limitDeg) return false;
  *degrees = d;
  return true;
}

// +name of the catalogue text in degrees (0 when absent, as in the
// notation); false when there is no text, or the value is malformed or
// beyond +-limit degrees.
bool CatalogueAngleDeg(const DefinitionText& catalogue, const char* name, double limitDeg,
                       double* degrees) {
  if (catalogue.Empty()) return false;
  double d = 0.0;
  if (catalogue.Has(name) && !catalogue.AngleDeg(name, &d)) return false;
  if (std::fabs(d) > limitDeg) return false;
  *degrees = d;
  return true;
}

// +name of the catalogue text in metres (0 when absent); false when there
// is no text or the value is malformed.
bool CatalogueLength(const DefinitionText& catalogue, const char* name, double* metres) {
  if (catalogue.Empty()) return false;
  double v = 0.0;
  if (catalogue.Has(name) && !catalogue.Number(name, &v)) return false;
  *metres = v;
  return true;
}

// The latitude (degrees) whose meridian distance by the record's series
// (eq. 3-21 with the record's P0, P1, P2) is P8; false when the record's
// ellipsoid or P8 is unusable or the latitude lies beyond a pole.
bool LatitudeOfRecordDistance(const ZoneParams& record, double* degrees) {
  double a = 0.0, f = 0.0;
  const double P8 = record.p[8];
  if (!RecordEllipsoid(record, &a, &f) || !Finite(P8) || !Finite(record.p[2])) return false;
  const meridian_exact::Series exact = meridian_exact::Prepare(a, f);
  const MeridianTerms terms = MeridianTermsOf(record);
  double phi = meridian_exact::Latitude(exact, P8);
  for (int step = 0; step < kSeriesNewtonSteps; ++step) {
    const double d =
        (P8 - MeridianDistance(terms, phi)) / meridian_exact::MeridianRadius(exact, phi);
    if (!Finite(d)) return false;
    phi += d;
    if (d == 0.0) break;
  }
  return RecordAngleDeg(phi, kQuarterTurnDeg, degrees);
}

std::string CodeText(int32_t zoneCode) { return "zone code " + std::to_string(zoneCode); }

}  // namespace

bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, cass_exact::Definition* out,
                 std::string* why) {
  (void)settings;  // no block set-up for this family
  if (FamilyOfZone(zoneCode) != Family::kCassiniSoldner) {
    *why = CodeText(zoneCode) + " is not a Cassini-Soldner zone";
    return false;
  }
  cass_exact::Definition d{};
  if (!Ellipsoid(record, catalogue, &d.a, &d.f, why)) {
    *why = CodeText(zoneCode) + ": " + *why;
    return false;
  }
  if (!LatitudeOfRecordDistance(record, &d.lat0Deg) &&
      !CatalogueAngleDeg(catalogue, "lat_0", kQuarterTurnDeg, &d.lat0Deg)) {
    *why =
        CodeText(zoneCode) +
        ": no latitude of origin: P8 of the record is unusable and the catalogue gives no +lat_0";
    return false;
  }
  if (!RecordAngleDeg(record.p[5], kHalfTurnDeg, &d.lon0Deg) &&
      !CatalogueAngleDeg(catalogue, "lon_0", kHalfTurnDeg, &d.lon0Deg)) {
    *why = CodeText(zoneCode) +
           ": no central meridian: P5 of the record is unusable and the catalogue gives no +lon_0";
    return false;
  }
  if (Finite(record.p[6])) {
    d.x0 = record.p[6];
  } else if (!CatalogueLength(catalogue, "x_0", &d.x0)) {
    *why = CodeText(zoneCode) +
           ": no false easting: P6 of the record is not finite and the catalogue gives no +x_0";
    return false;
  }
  if (Finite(record.p[7])) {
    d.y0 = record.p[7];
  } else if (!CatalogueLength(catalogue, "y_0", &d.y0)) {
    *why = CodeText(zoneCode) +
           ": no false northing: P7 of the record is not finite and the catalogue gives no +y_0";
    return false;
  }
  *out = d;
  return true;
}

bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, bonne_exact::Definition* out,
                 std::string* why) {
  (void)settings;  // no block set-up for this family
  if (FamilyOfZone(zoneCode) != Family::kBonne) {
    *why = CodeText(zoneCode) + " is not a Bonne zone";
    return false;
  }
  bonne_exact::Definition d{};
  if (!Ellipsoid(record, catalogue, &d.a, &d.f, why)) {
    *why = CodeText(zoneCode) + ": " + *why;
    return false;
  }
  if (!RecordAngleDeg(record.p[4], kQuarterTurnDeg, &d.lat1Deg) &&
      !CatalogueAngleDeg(catalogue, "lat_1", kQuarterTurnDeg, &d.lat1Deg)) {
    *why = CodeText(zoneCode) +
           ": no standard parallel: P4 of the record is unusable and the catalogue gives no +lat_1";
    return false;
  }
  if (!RecordAngleDeg(record.p[5], kHalfTurnDeg, &d.lon0Deg) &&
      !CatalogueAngleDeg(catalogue, "lon_0", kHalfTurnDeg, &d.lon0Deg)) {
    *why = CodeText(zoneCode) +
           ": no central meridian: P5 of the record is unusable and the catalogue gives no +lon_0";
    return false;
  }
  // The record's grid origin is the projection's origin: a false origin
  // can only come from the catalogue.
  if (!catalogue.Empty() &&
      (!CatalogueLength(catalogue, "x_0", &d.x0) || !CatalogueLength(catalogue, "y_0", &d.y0))) {
    *why = CodeText(zoneCode) + ": the catalogue's +x_0 or +y_0 is not a number";
    return false;
  }
  *out = d;
  return true;
}

}  // namespace zonvert
