// The defining values of the exact conformal kernels from a zone's record
// and catalogue definition (see exact_conformal.h for the sources).
#include "zones/exact_conformal.h"

#include <cmath>

#include "projections/conformal_latitude.h"
#include "projections/meridian.h"
#include "projections/meridian_series.h"
#include "projections/units.h"

namespace zonvert {
namespace {

// The legacy degree factor of the record's Transverse Mercator angles (P5,
// and the latitude of P8): radians of 1/57.29577951.
constexpr double kLegacyRadToDeg = 57.29577951;  // P5 of Transverse Mercator
constexpr double kArcSecondsPerDegree = 3600.0;  // P6 of Lambert
// A record's metres times 3.28083333 this close to a whole number of feet
// were formed from that number of feet.
constexpr double kWholeFootTolerance = 1e-6;  // feet
// Solving the meridian-distance series for P8: Newton's method stops once a
// step is below kLatitudeStep radians (about 1e-8 mm), after at most
// kMaxLatitudePasses passes (a valid record needs three).
constexpr double kLatitudeStep = 1e-15;  // radians
constexpr int kMaxLatitudePasses = 20;
// Derivative of eq. 3-21: d M / d phi = a (phiFactor - 2 sin2Factor cos 2phi
// + 4 sin4Factor cos 4phi - 6 sin6Factor cos 6phi).
constexpr double kSin2Derivative = 2.0;
constexpr double kSin4Derivative = 4.0;
constexpr double kSin6Derivative = 6.0;

std::string ZoneLabel(int32_t zoneCode) { return "zone " + std::to_string(zoneCode); }

// The catalogue defines the zone in US survey feet.
bool InUsSurveyFeet(const DefinitionText& catalogue) {
  std::string unit;
  return catalogue.Text("units", &unit) && unit == "us-ft";
}

// Flattening of e^2 without cancellation: f = 1 - sqrt(1 - e^2) =
// e^2 / (1 + sqrt(1 - e^2)).
double FlatteningOfE2(double e2) { return e2 / (1.0 + std::sqrt(1.0 - e2)); }

bool ValidEllipsoid(double a, double e2) {
  return std::isfinite(a) && a > 0.0 && e2 >= 0.0 && e2 < 1.0;
}

// The ellipsoid from (a, e^2) of the record, else from the catalogue.
bool Ellipsoid(int32_t zoneCode, double a, double e2, const DefinitionText& catalogue, double* outA,
               double* outF, std::string* why) {
  if (ValidEllipsoid(a, e2)) {
    *outA = a;
    *outF = FlatteningOfE2(e2);
    return true;
  }
  if (catalogue.Ellipsoid(outA, outF)) return true;
  *why = ZoneLabel(zoneCode) + ": the record holds no ellipsoid and the catalogue gives none";
  return false;
}

// A finite record value, else the catalogue's number or angle `name`.
bool ValueOr(double recordValue, bool angle, const char* name, const DefinitionText& catalogue,
             double* out) {
  if (std::isfinite(recordValue)) {
    *out = recordValue;
    return true;
  }
  return angle ? catalogue.AngleDeg(name, out) : catalogue.Number(name, out);
}

// Solves the record's meridian-distance series for M0 = P8 (metres): the
// latitude, in radians of 1/57.29577951, whose series value is M0.
bool LatitudeOfMeridianDistance(const ZoneParams& record, double M0, double* phi) {
  if (M0 == 0.0) {
    *phi = 0.0;
    return true;
  }
  const MeridianTerms t = MeridianTermsOf(record);
  if (!(t.rectifyingDivisor > 0.0)) return false;
  double x = M0 / t.rectifyingDivisor;  // the rectifying latitude as a start
  for (int pass = 0; pass < kMaxLatitudePasses; ++pass) {
    const double slope = t.a * (t.phiFactor - kSin2Derivative * t.sin2Factor * std::cos(2.0 * x) +
                                kSin4Derivative * t.sin4Factor * std::cos(4.0 * x) -
                                kSin6Derivative * t.sin6Factor * std::cos(6.0 * x));
    const double step = (M0 - series::MeridianDistance(t, x)) / slope;
    x += step;
    if (!(std::fabs(step) > kLatitudeStep)) {
      *phi = x;
      return std::isfinite(x);
    }
  }
  return false;
}

}  // namespace

double ExactFalseOrigin(double metres, bool usSurveyFeet) {
  const double feet = metres * units::kMetresToUsFeet;
  if (usSurveyFeet) return feet * units::kExactUsFootMetres;
  const double whole = std::round(feet);
  if (whole != 0.0 && std::fabs(feet - whole) <= kWholeFootTolerance) {
    return whole * units::kExactUsFootMetres;
  }
  return metres;
}

bool DefineExact(int32_t zoneCode, const ZoneParams& record,
                 const ZoneSettings& /*settings*/, const DefinitionText& catalogue,
                 tmerc_exact::Definition* out, std::string* why) {
  const double* P = record.p;
  tmerc_exact::Definition d{};
  if (!Ellipsoid(zoneCode, P[0], P[1], catalogue, &d.a, &d.f, why)) return false;
  const double recordK0 = P[3] > 0.0 ? P[3] : NAN;
  if (!ValueOr(recordK0, false, "k_0", catalogue, &d.k0) && !catalogue.Number("k", &d.k0)) {
    *why = ZoneLabel(zoneCode) + ": no scale factor in the record (P3) or the catalogue (k_0)";
    return false;
  }
  if (!ValueOr(P[5] * kLegacyRadToDeg, true, "lon_0", catalogue, &d.lon0Deg)) {
    *why =
        ZoneLabel(zoneCode) + ": no central meridian in the record (P5) or the catalogue (lon_0)";
    return false;
  }
  const bool feet = InUsSurveyFeet(catalogue);
  if (!ValueOr(ExactFalseOrigin(P[6], feet), false, "x_0", catalogue, &d.x0) ||
      !ValueOr(ExactFalseOrigin(P[7], feet), false, "y_0", catalogue, &d.y0)) {
    *why = ZoneLabel(zoneCode) +
           ": no false origin in the record (P6, P7) or the catalogue (x_0, y_0)";
    return false;
  }
  double phi0;
  if (std::isfinite(P[8]) && LatitudeOfMeridianDistance(record, P[8], &phi0)) {
    d.lat0Deg = phi0 * kLegacyRadToDeg;
  } else if (!catalogue.AngleDeg("lat_0", &d.lat0Deg)) {
    *why = ZoneLabel(zoneCode) +
           ": the record's meridian distance (P8) gives no latitude of origin and the catalogue "
           "has no lat_0";
    return false;
  }
  *out = d;
  return true;
}

bool DefineExact(int32_t zoneCode, const ZoneParams& record, const ZoneSettings& settings,
                 const DefinitionText& catalogue, merc_exact::Definition* out,
                 std::string* why) {
  merc_exact::Definition d{};
  if (!Ellipsoid(zoneCode, record.p[0], record.p[1], catalogue, &d.a, &d.f, why)) return false;
  d.latTsDeg = settings.mercatorTrueScaleLatDeg;
  d.lon0Deg = settings.mercatorCentralMeridianDeg;
  if (!std::isfinite(d.latTsDeg) || !(std::fabs(d.latTsDeg) < conformal::kPoleDeg) ||
      !std::isfinite(d.lon0Deg)) {
    *why = ZoneLabel(zoneCode) +
           ": the latitude of true scale must lie strictly between -90 and 90 degrees and the "
           "central meridian must be finite";
    return false;
  }
  d.x0 = 0.0;
  d.y0 = 0.0;
  *out = d;
  return true;
}

bool DefineExact(int32_t zoneCode, const ZoneParams& record,
                 const ZoneSettings& /*settings*/, const DefinitionText& catalogue,
                 lcc_exact::Definition* out, std::string* why) {
  const double* P = record.p;
  lcc_exact::Definition d{};
  if (!Ellipsoid(zoneCode, P[0], P[2] * P[2], catalogue, &d.a, &d.f, why)) return false;
  if (!ValueOr(P[6] / kArcSecondsPerDegree, true, "lon_0", catalogue, &d.lon0Deg)) {
    *why =
        ZoneLabel(zoneCode) + ": no central meridian in the record (P6) or the catalogue (lon_0)";
    return false;
  }
  const bool feet = InUsSurveyFeet(catalogue);
  if (!ValueOr(ExactFalseOrigin(P[7], feet), false, "x_0", catalogue, &d.x0) ||
      !ValueOr(ExactFalseOrigin(P[8], feet), false, "y_0", catalogue, &d.y0)) {
    *why = ZoneLabel(zoneCode) +
           ": no false origin in the record (P7, P8) or the catalogue (x_0, y_0)";
    return false;
  }
  if (!catalogue.AngleDeg("lat_1", &d.lat1Deg) || !catalogue.AngleDeg("lat_0", &d.lat0Deg)) {
    *why = ZoneLabel(zoneCode) +
           ": the catalogue definition gives no lat_0 and lat_1 (the record's cone constants are "
           "not exact)";
    return false;
  }
  if (!catalogue.AngleDeg("lat_2", &d.lat2Deg)) d.lat2Deg = d.lat1Deg;
  if (!catalogue.Number("k_0", &d.k0) && !catalogue.Number("k", &d.k0)) d.k0 = 1.0;
  if (!(std::fabs(d.lat1Deg) < conformal::kPoleDeg) ||
      !(std::fabs(d.lat2Deg) < conformal::kPoleDeg) ||
      !(std::fabs(d.lat0Deg) <= conformal::kPoleDeg) || d.lat1Deg + d.lat2Deg == 0.0 ||
      !(d.k0 > 0.0)) {
    *why = ZoneLabel(zoneCode) +
           ": the catalogue's lat_0, lat_1, lat_2, k_0 define no cone (parallels within +-90, "
           "not symmetric about the equator, k_0 > 0)";
    return false;
  }
  *out = d;
  return true;
}

}  // namespace zonvert
