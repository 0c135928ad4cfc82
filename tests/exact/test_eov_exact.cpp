// The exact kernel of the Hungarian national grid (EOV, EPSG:23700) and
// its per-zone definition: the centre, not-a-number inputs, the factors
// against finite differences, and where the definition's values come from.
// Its GIGS file (5105) is run by test_gigs.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "projections/oblique_conformal_double.h"
#include "projections/oblique_mercator_exact.h"
#include "zones/exact_eov.h"

namespace zonvert {
namespace {

// EPSG:23700 (HD72 / EOV): GRS 67, centre 47d08'39.8174"N 19d02'54.8584"E,
// k0 0.99993, false origin (650000, 200000) m.
constexpr double kLat0Deg = 47.0 + 8.0 / 60.0 + 39.8174 / 3600.0;
constexpr double kLon0Deg = 19.0 + 2.0 / 60.0 + 54.8584 / 3600.0;
constexpr eov_exact::Definition kEov{6378160.0, 1.0 / 298.247167427, kLat0Deg, kLon0Deg,
                                     0.99993,   650000.0,            200000.0};

// The zone's parameter record (zone code 6001 in template/con_dos.asc) and
// catalogue definition (template/zones.csv), as shipped.
constexpr int32_t kEovCode = 6001;
constexpr ZoneParams kEovRecord{{0.0, 0.0, 0.0, 0.0, 0.0, 47.1, 47.14439372222222, 0.0,
                                 19.048571777777777, 47.1, 0.0, 650000.0, 200000.0, 0.0, 0.0,
                                 0.0, 0.0, 0.0, 0.0, 0.0}};
constexpr char kEovCatalogue[] =
    "+proj=somerc +lat_0=47d08'39.8174 +lon_0=19d02'54.8584 +k_0=0.99993 +x_0=650000.0 "
    "+y_0=200000.0 +a=6378160.0 +rf=298.247167427 +units=m";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = std::numbers::pi / 180.0;

// The centre is the false origin both ways; not-a-number in either
// coordinate gives not-a-number out.
TEST(EovExactKernel, CentreAndNotANumber) {
  const eov_exact::Constants k = eov_exact::Prepare(kEov);
  const GridPoint centre = eov_exact::Forward(k, kLat0Deg, kLon0Deg);
  EXPECT_NEAR(centre.x, 650000.0, 1e-9);
  EXPECT_NEAR(centre.y, 200000.0, 1e-9);
  const GeoPoint back = eov_exact::Inverse(k, 650000.0, 200000.0);
  EXPECT_NEAR(back.lat, kLat0Deg, 1e-13);
  EXPECT_NEAR(back.lon, kLon0Deg, 1e-13);
  EXPECT_EQ(eov_exact::CentralMeridianDeg(k), kLon0Deg);

  struct NanCase {
    double a, b;
  };
  for (const NanCase c : {NanCase{kNaN, 19.0}, NanCase{47.0, kNaN}}) {
    const GridPoint g = eov_exact::Forward(k, c.a, c.b);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << c.a << " " << c.b;
    const PointFactors f = eov_exact::Factors(k, c.a, c.b);
    EXPECT_TRUE(std::isnan(f.gammaDeg) && std::isnan(f.k)) << c.a << " " << c.b;
  }
  for (const NanCase c : {NanCase{kNaN, 200000.0}, NanCase{650000.0, kNaN}}) {
    const GeoPoint p = eov_exact::Inverse(k, c.a, c.b);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << c.a << " " << c.b;
  }
}

// The exact grid lies within the legacy series' known distance (under 1 m
// inside Hungary) in the same axis order: a swapped or mis-signed axis in
// either kernel shows as hundreds of kilometres.
TEST(EovExactKernel, CloseToTheLegacySeries) {
  const eov_exact::Constants k = eov_exact::Prepare(kEov);
  const ocd::Constants legacy = ocd::Prepare(kEovRecord);
  struct Point {
    double lat, lon;
  };
  for (const Point p : {Point{47.5, 19.05}, Point{48.4, 21.5}, Point{45.9, 18.2}, Point{46.9, 16.2}}) {
    const GridPoint e = eov_exact::Forward(k, p.lat, p.lon);
    const GridPoint l = ocd::Forward(legacy, p.lat, p.lon);
    EXPECT_LT(std::hypot(e.x - l.x, e.y - l.y), 1.0) << p.lat << " " << p.lon;
  }
}

// Convergence and scale against the grid's own derivatives (central
// differences over 1e-5 degree): the scale along the meridian and along the
// parallel (conformal: both equal k), and grid north's azimuth from the
// grid direction of true north.
TEST(EovExactKernel, FactorsMatchFiniteDifferences) {
  const eov_exact::Constants k = eov_exact::Prepare(kEov);
  const double a = kEov.a;
  const double e2 = kEov.f * (2.0 - kEov.f);
  constexpr double kStepDeg = 1e-5;
  struct Point {
    double lat, lon;
  };
  for (const Point p : {Point{kLat0Deg, kLon0Deg}, Point{47.5, 16.0}, Point{48.6, 22.9},
                        Point{45.7, 21.4}, Point{46.0, 17.0}}) {
    SCOPED_TRACE(std::to_string(p.lat) + ", " + std::to_string(p.lon));
    const GridPoint n1 = eov_exact::Forward(k, p.lat + kStepDeg, p.lon);
    const GridPoint n0 = eov_exact::Forward(k, p.lat - kStepDeg, p.lon);
    const GridPoint e1 = eov_exact::Forward(k, p.lat, p.lon + kStepDeg);
    const GridPoint e0 = eov_exact::Forward(k, p.lat, p.lon - kStepDeg);
    const double sinPhi = std::sin(p.lat * kDegToRad);
    const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double M = a * (1.0 - e2) / (w * w * w);  // meridian radius, metres
    const double N = a / w;                          // prime vertical radius, metres
    const double step = 2.0 * kStepDeg * kDegToRad;  // radians
    const double h = std::hypot(n1.x - n0.x, n1.y - n0.y) / (M * step);
    const double kPar = std::hypot(e1.x - e0.x, e1.y - e0.y) / (N * std::cos(p.lat * kDegToRad) * step);
    // True north points at grid angle atan2(dx, dy) east of grid north, so
    // grid north lies that far west of true north.
    const double gammaDeg = -std::atan2(n1.x - n0.x, n1.y - n0.y) / kDegToRad;

    const PointFactors f = eov_exact::Factors(k, p.lat, p.lon);
    EXPECT_EQ(f.h, f.k);
    EXPECT_NEAR(f.k, h, 1e-9);
    EXPECT_NEAR(f.k, kPar, 1e-9);
    EXPECT_NEAR(f.gammaDeg, gammaDeg, 1e-8);
  }
  // At the centre the scale is k0 and grid north is true north.
  const PointFactors c = eov_exact::Factors(k, kLat0Deg, kLon0Deg);
  EXPECT_NEAR(c.k, kEov.k0, 1e-15);
  EXPECT_NEAR(c.gammaDeg, 0.0, 1e-15);
}

// Where each defining value comes from, and the refusals.
TEST(EovExactDefinitionTest, FromRecordAndCatalogue) {
  eov_exact::Definition d{};
  std::string why;
  ASSERT_TRUE(DefineExact(kEovCode, kEovRecord, ZoneSettings{}, DefinitionText(kEovCatalogue),
                          &d, &why))
      << why;
  EXPECT_EQ(d.lat0Deg, kEovRecord.p[6]);  // the record's value itself
  EXPECT_EQ(d.lon0Deg, kEovRecord.p[8]);
  EXPECT_EQ(d.x0, 650000.0);
  EXPECT_EQ(d.y0, 200000.0);
  EXPECT_EQ(d.a, 6378160.0);
  EXPECT_EQ(d.f, 1.0 / 298.247167427);
  EXPECT_EQ(d.k0, 0.99993);

  // A record slot that is not a number falls back to the catalogue.
  ZoneParams holed = kEovRecord;
  holed.p[6] = kNaN;
  holed.p[12] = kNaN;
  ASSERT_TRUE(DefineExact(kEovCode, holed, ZoneSettings{}, DefinitionText(kEovCatalogue), &d,
                          &why))
      << why;
  EXPECT_NEAR(d.lat0Deg, kLat0Deg, 1e-14);
  EXPECT_EQ(d.y0, 200000.0);
}

TEST(EovExactDefinitionTest, Refusals) {
  ZoneParams shifted = kEovRecord;
  shifted.p[11] = 650010.0;  // false easting 10 m off the catalogue's
  ZoneParams holed = kEovRecord;
  holed.p[8] = kNaN;
  struct Case {
    const char* what;
    int32_t code;
    const ZoneParams* record;
    std::string catalogue;
    const char* reason;  // a part of *why
  };
  const std::string cat = kEovCatalogue;
  const Case cases[] = {
      {"another family", 1633, &kEovRecord, cat, "not of the oblique"},
      {"no catalogue", kEovCode, &kEovRecord, "", "no catalogue definition"},
      {"another projection", kEovCode, &kEovRecord, "+proj=tmerc +a=6378160 +rf=298.25 +k_0=1",
       "+proj=somerc"},
      {"no ellipsoid", kEovCode, &kEovRecord, "+proj=somerc +k_0=0.99993", "ellipsoid"},
      {"no scale", kEovCode, &kEovRecord, "+proj=somerc +a=6378160.0 +rf=298.247167427", "scale"},
      {"record and catalogue differ", kEovCode, &shifted, cat, "x_0"},
      {"neither gives lon_0", kEovCode, &holed,
       "+proj=somerc +k_0=0.99993 +a=6378160.0 +rf=298.247167427", "lon_0"},
      {"malformed angle", kEovCode, &kEovRecord,
       "+proj=somerc +lat_0=47x08 +k_0=0.99993 +a=6378160.0 +rf=298.247167427", "lat_0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    eov_exact::Definition d{1, 2, 3, 4, 5, 6, 7};
    std::string why;
    EXPECT_FALSE(DefineExact(c.code, *c.record, ZoneSettings{}, DefinitionText(c.catalogue),
                             &d, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(d.a, 1.0);  // untouched
  }
}

}  // namespace
}  // namespace zonvert
