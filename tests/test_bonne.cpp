// Bonne kernel: the origin and the central meridian, reference values,
// round trips over standard parallels from 35 to 52 degrees north, the
// principal arctangent, and the degenerate points.  The unit flags and the
// directions of the legacy routine: test_legacy_routines.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "projections/bonne.h"
#include "projections/meridian.h"

namespace zonvert {
namespace {

constexpr double kDegToRad = 0.01745329237161969;  // the family's factor, 1/57.29578
constexpr double kRadToDeg = 57.29578;

struct Ellipsoid {
  double a;     // metres
  double invF;  // 1/f
};
constexpr Ellipsoid kClarke1866{6378206.4, 294.9786982};
constexpr Ellipsoid kWgs84{6378137.0, 298.257223563};
constexpr Ellipsoid kInternational1924{6378388.0, 297.0};
constexpr Ellipsoid kBessel1841{6377397.155, 299.1528128};

// A Bonne record: standard parallel and central meridian in degrees, turned
// into radians with the family's factor; P8 = M(P4) with the library's own
// series, so that the origin is the grid origin.
ZoneParams BonneRecord(const Ellipsoid& ellipsoid, double standardParallel, double centralMeridian) {
  ZoneParams record{};
  const double f = 1.0 / ellipsoid.invF;
  record.p[0] = ellipsoid.a;
  record.p[1] = 2.0 * f - f * f;
  record.p[2] = std::sqrt(record.p[1]);
  record.p[4] = standardParallel * kDegToRad;
  record.p[5] = centralMeridian * kDegToRad;
  record.p[8] = MeridianDistance(MeridianTermsOf(record), record.p[4]);
  return record;
}

// Q = a m(phi1) / sin phi1, the radius of the standard parallel.
double ApexDistance(const double* P) {
  const double s = std::sin(P[4]);
  return P[0] * (std::cos(P[4]) / std::sqrt(1.0 - P[1] * (s * s))) / s;
}

// Clarke 1866, standard parallel 40 N, central meridian 75 W, and its
// prepared constants.
class BonneKernel : public ::testing::Test {
 protected:
  const ZoneParams record = BonneRecord(kClarke1866, 40.0, -75.0);
  const double* P = record.p;
  const bonne::Constants k = bonne::Prepare(record);
};

TEST_F(BonneKernel, OriginIsTheGridOriginBothWays) {
  // The origin in degrees goes through 57.29578, not 180/pi.
  const double originLat = P[4] * kRadToDeg;
  const double originLon = P[5] * kRadToDeg;
  const GridPoint grid = bonne::Forward(k, originLat, originLon);
  EXPECT_NEAR(grid.x, 0.0, 1e-9);  // metres
  EXPECT_NEAR(grid.y, 0.0, 1e-9);
  const GeoPoint geo = bonne::Inverse(k, 0.0, 0.0);
  EXPECT_NEAR(geo.lat, originLat, 1e-9);  // degrees
  EXPECT_EQ(geo.lon, originLon);
}

TEST_F(BonneKernel, CentralMeridianIsStraight) {
  const MeridianTerms terms = MeridianTermsOf(record);
  const double centralLon = P[5] * kRadToDeg;
  for (const double lat : {20.0, 39.0, 40.0, 41.5, 60.0}) {
    SCOPED_TRACE(lat);
    // E = 0: x is zero, y the meridian arc from the standard parallel.
    const GridPoint grid = bonne::Forward(k, lat, centralLon);
    EXPECT_EQ(grid.x, 0.0);
    EXPECT_NEAR(grid.y, MeridianDistance(terms, lat * kDegToRad) - P[8], 1e-8);
  }
  for (const double y : {-2000000.0, -1.0, 150000.0, 2200000.0}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(bonne::Inverse(k, 0.0, y).lon, centralLon);
  }
}

// Reference values from PROJ 9.1.1 (cs2cs, +proj=bonne +lat_1=40 +lon_0=-75
// +ellps=clrk66).  The degree factor 1/57.29578 scales every angle by
// 1 - 8.5e-9 against pi/180, which moves a point by about 1e-8 of its
// distance from the origin: the tolerances allow for that.
TEST_F(BonneKernel, MatchesReferenceValues) {
  struct Case {
    double lat, lon;  // degrees
    double x, y;      // metres
    double tol;       // metres
  } const cases[] = {
      {43.0, -73.0, 163072.890716, 335012.889503, 0.005},
      {60.0, -55.0, 1108077.992954, 2339734.120845, 0.03},
      {30.0, -90.0, -1440689.247288, -989567.176077, 0.03},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lat << " " << c.lon);
    const GridPoint grid = bonne::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(grid.x, c.x, c.tol);
    EXPECT_NEAR(grid.y, c.y, c.tol);
  }
}

// Forward then inverse within 1e-8 degrees up to 20 degrees of latitude and
// longitude from the origin; only the footpoint series limits it.
TEST(BonneKernelRecords, RoundTripWithinTheFootpointSeries) {
  struct Record {
    Ellipsoid ellipsoid;
    double standardParallel, centralMeridian;  // degrees
  } const records[] = {
      {kWgs84, 35.0, 10.0},
      {kClarke1866, 40.0, -75.0},
      {kInternational1924, 45.0, 2.337229166666667},
      {kBessel1841, 52.0, 19.0},
  };
  for (const Record& r : records) {
    SCOPED_TRACE(r.standardParallel);
    const bonne::Constants k = bonne::Prepare(BonneRecord(r.ellipsoid, r.standardParallel, r.centralMeridian));
    double worst = 0.0;
    for (double dLat = -20.0; dLat <= 20.0; dLat += 2.5) {
      for (double dLon = -20.0; dLon <= 20.0; dLon += 2.5) {
        const double lat = r.standardParallel + dLat;
        const double lon = r.centralMeridian + dLon;
        const GridPoint grid = bonne::Forward(k, lat, lon);
        const GeoPoint geo = bonne::Inverse(k, grid.x, grid.y);
        worst = std::fmax(worst, std::fmax(std::fabs(geo.lat - lat), std::fabs(geo.lon - lon)));
      }
    }
    EXPECT_LT(worst, 1e-8);
  }
}

// The inverse takes the principal arctangent of x / h: a polar angle beyond
// 90 degrees (h < 0, about 140 degrees of longitude at 40 N) comes back on
// the other side of the central meridian.
TEST_F(BonneKernel, PolarAngleBeyondRightAngleDoesNotComeBack) {
  const double centralLon = P[5] * kRadToDeg;
  {
    const GridPoint grid = bonne::Forward(k, 40.0, centralLon + 139.0);
    EXPECT_GT(ApexDistance(P) - grid.y, 0.0);  // h > 0
    EXPECT_NEAR(bonne::Inverse(k, grid.x, grid.y).lon, centralLon + 139.0, 1e-8);
  }
  {
    const GridPoint grid = bonne::Forward(k, 40.0, centralLon + 150.0);
    EXPECT_LT(ApexDistance(P) - grid.y, 0.0);  // h < 0
    EXPECT_LT(bonne::Inverse(k, grid.x, grid.y).lon, centralLon);
  }
}

// No mends: where a formula has no finite value the result is passed on.
TEST_F(BonneKernel, DegeneratePointsGiveNotANumberWithoutTrapping) {
  {
    SCOPED_TRACE("the apex of the cone: x = 0, h = 0");
    EXPECT_TRUE(std::isnan(bonne::Inverse(k, 0.0, ApexDistance(P)).lon));
  }
  {
    SCOPED_TRACE("standard parallel 0: Q is infinite");
    ZoneParams equatorial = record;
    equatorial.p[4] = 0.0;
    const bonne::Constants e = bonne::Prepare(equatorial);
    const GridPoint grid = bonne::Forward(e, 10.0, -70.0);
    const GeoPoint geo = bonne::Inverse(e, 1000.0, 2000.0);
    EXPECT_TRUE(std::isnan(grid.x));
    EXPECT_TRUE(std::isnan(grid.y));
    EXPECT_TRUE(std::isnan(geo.lat));
    EXPECT_TRUE(std::isnan(geo.lon));
  }
}

// A southern standard parallel keeps the formulas as they are: the forward
// direction still puts the origin on the grid origin, while the inverse,
// taking the positive root for rho, does not lead back to it.
TEST(BonneKernelRecords, SouthernStandardParallelConvertsForwardOnly) {
  const ZoneParams record = BonneRecord(kWgs84, -35.0, 25.0);
  const double* P = record.p;
  const bonne::Constants k = bonne::Prepare(record);
  const GridPoint grid = bonne::Forward(k, P[4] * kRadToDeg, P[5] * kRadToDeg);
  EXPECT_NEAR(grid.x, 0.0, 1e-9);
  EXPECT_NEAR(grid.y, 0.0, 1e-9);
  EXPECT_GT(std::fabs(bonne::Inverse(k, 0.0, 0.0).lat - P[4] * kRadToDeg), 1.0);
}

}  // namespace
}  // namespace zonvert
