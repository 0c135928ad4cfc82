// Oblique conformal double projection kernel (Hungarian national grid): the
// reference point both ways, reference values, the round trip's latitude
// offset, and the axis order of the inverse.  The unit flags (feet before
// the axis order) and the directions of the legacy routine:
// test_legacy_routines.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "projections/oblique_conformal_double.h"

namespace zonvert {
namespace {

constexpr double kRadToDeg = 57.295780490442965;  // the family's factor, 180/3.1415926
constexpr double kSphereToEllipsoidLat = 1.00155641;  // first-power term of the inverse series

// The EOV record: reference point 47d06'00" on the sphere and
// 47d08'39.8174" on the ellipsoid, central meridian 19d02'54.8584",
// false origin 650000 m / 200000 m.
ZoneParams EovRecord() {
  ZoneParams record{};
  record.p[5] = 47.1;             // sphere latitude of the reference point, degrees
  record.p[6] = 47.14439372222;   // ellipsoid latitude of the reference point, degrees
  record.p[8] = 19.04857177777;   // central meridian, degrees
  record.p[9] = 47.1;             // rotation latitude, degrees
  record.p[11] = 650000.0;        // false easting, metres
  record.p[12] = 200000.0;        // false northing, metres
  return record;
}

bool SameBits(const GeoPoint& p, const GeoPoint& q) { return p.lat == q.lat && p.lon == q.lon; }

// The EOV record and its prepared constants.
class ObliqueConformalDoubleKernel : public ::testing::Test {
 protected:
  const ZoneParams record = EovRecord();
  const double* P = record.p;
  const ocd::Constants k = ocd::Prepare(record);
};

TEST_F(ObliqueConformalDoubleKernel, ReferencePointMapsExactlyOntoFalseOrigin) {
  const GridPoint grid = ocd::Forward(k, P[6], P[8]);
  EXPECT_EQ(grid.x, P[11]);
  EXPECT_EQ(grid.y, P[12]);
}

// The inverse of the false origin gives the central meridian exactly and a
// latitude about 0.0055" north of the reference point: atan(1) times
// 57.295780490442965 exceeds 45 by about 7.7e-7 degrees, doubled.
TEST_F(ObliqueConformalDoubleKernel, FalseOriginComesBackSlightlyNorth) {
  const GeoPoint geo = ocd::Inverse(k, P[11], P[12]);
  EXPECT_EQ(geo.lon, P[8]);
  const double obliqueLat = (std::atan(1.0) * kRadToDeg - 45.0) * 2.0;  // degrees
  EXPECT_NEAR(geo.lat - P[6], obliqueLat * kSphereToEllipsoidLat, 1e-12);
  EXPECT_NEAR((geo.lat - P[6]) * 3600.0, 0.0055, 1e-4);  // arc-seconds
}

// Reference values from PROJ 9.1.1 (cs2cs, +proj=somerc +ellps=GRS67
// +k_0=0.99993 with the same reference point and false origin).  The fixed
// series of this projection differ from the closed form by up to 0.65 m in
// the northing across Hungary (about 4e-6 of the distance from the
// reference parallel) and 2 cm in the easting.
TEST_F(ObliqueConformalDoubleKernel, MatchesReferenceValuesAcrossHungary) {
  struct Case {
    double lat, lon;  // degrees
    double x, y;      // metres
  } const cases[] = {
      {47.50, 19.05, 650107.6023, 239532.9105},  // Budapest
      {47.68, 16.58, 464680.3899, 262471.7597},  // Sopron
      {47.53, 21.63, 844339.5759, 246077.6322},  // Debrecen
      {46.25, 20.15, 734937.0177, 101175.9122},  // Szeged
      {48.50, 22.50, 905038.5515, 356362.5443},  // north-east corner
      {46.30, 16.20, 430575.8680, 110134.5035},  // south-west corner
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lat << " " << c.lon);
    const GridPoint grid = ocd::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(grid.x, c.x, 0.03);
    EXPECT_NEAR(grid.y, c.y, 0.7);
  }
}

// The two directions are not exact inverses: the latitude comes back
// 0.0054" to 0.0060" north across the country, the longitude within 2e-7
// degrees.
TEST_F(ObliqueConformalDoubleKernel, RoundTripLatitudeOffset) {
  double lowest = 1.0, highest = 0.0, worstLon = 0.0;
  for (double lat = 45.75; lat <= 48.6; lat += 0.25) {
    for (double lon = 16.0; lon <= 22.9; lon += 0.5) {
      const GridPoint grid = ocd::Forward(k, lat, lon);
      const GeoPoint geo = ocd::Inverse(k, grid.x, grid.y);
      const double offset = (geo.lat - lat) * 3600.0;  // arc-seconds
      lowest = std::fmin(lowest, offset);
      highest = std::fmax(highest, offset);
      worstLon = std::fmax(worstLon, std::fabs(geo.lon - lon));
    }
  }
  EXPECT_GT(lowest, 0.0054);
  EXPECT_LT(highest, 0.0060);
  EXPECT_LT(worstLon, 2e-7);
}

// A first value above 400000 m is the easting; at most 400000 m (exactly
// 400000 included) it is the northing and the pair is exchanged.
TEST_F(ObliqueConformalDoubleKernel, InverseAxisOrder) {
  struct Case {
    const char* what;
    double x1, y1;  // one order
    double x2, y2;  // the other
    bool same;
  } const cases[] = {
      {"easting first or northing first", 650107.6, 239533.1, 239533.1, 650107.6, true},
      {"at most 400000 m the first value is always the northing", 380000.0, 200000.0, 200000.0, 380000.0, false},
      {"exactly 400000 first counts as the northing", 400000.0, 650000.0, 650000.0, 400000.0, true},
      {"just above 400000 first is an easting", 400000.0001, 650000.0, 650000.0, 400000.0001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SameBits(ocd::Inverse(k, c.x1, c.y1), ocd::Inverse(k, c.x2, c.y2)), c.same);
  }
}

}  // namespace
}  // namespace zonvert
