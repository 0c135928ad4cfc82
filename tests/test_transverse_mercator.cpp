// Transverse Mercator kernel: exact values on the central meridian, a
// published example, and the round-trip accuracy of the series.  The unit
// flags and the directions of the legacy routine: test_legacy_routines.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "projections/meridian.h"
#include "projections/transverse_mercator.h"

namespace zonvert {
namespace {

constexpr double kDegToRad = 0.017453292520882225;  // the kernel's factor
constexpr double kRadToDeg = 57.29577951;

struct Ellipsoid {
  const char* name;
  double a;     // metres
  double invF;  // inverse flattening
};

constexpr Ellipsoid kEllipsoids[] = {
    {"WGS 84", 6378137.0, 298.257223563},  {"GRS 80", 6378137.0, 298.257222101},
    {"Clarke 1866", 6378206.4, 294.9786982}, {"International 1924", 6378388.0, 297.0},
    {"Bessel 1841", 6377397.155, 299.1528128}, {"Airy 1830", 6377563.396, 299.3249646},
    {"Krassovsky 1940", 6378245.0, 298.3},
};

// A record: ellipsoid, k0, central meridian (degrees), false origin, and
// the latitude of origin (degrees) whose meridian distance goes into P8.
ZoneParams MakeRecord(const Ellipsoid& e, double k0, double lon0Deg, double fe, double fn,
                      double lat0Deg = 0.0) {
  ZoneParams r{};
  const double f = 1.0 / e.invF;
  r.p[0] = e.a;
  r.p[1] = f * (2.0 - f);
  r.p[2] = std::sqrt(r.p[1]);
  r.p[3] = k0;
  r.p[5] = lon0Deg * kDegToRad;
  r.p[6] = fe;
  r.p[7] = fn;
  r.p[8] = MeridianDistance(MeridianTermsOf(r), lat0Deg * kDegToRad);
  return r;
}

TEST(TransverseMercatorKernel, CentralMeridianIsExact) {
  const ZoneParams r = MakeRecord(kEllipsoids[0], 0.9996, 15.0, 500000.0, 0.0, 0.0);
  const double lonOnMeridian = r.p[5] / kDegToRad;
  ASSERT_EQ(lonOnMeridian * kDegToRad, r.p[5]);
  const tmerc::Constants k = tmerc::Prepare(r);
  for (double lat : {-80.0, -45.0, 0.0, 12.5, 45.0, 84.0}) {
    const GridPoint grid = tmerc::Forward(k, lat, lonOnMeridian);
    EXPECT_EQ(grid.x, 500000.0) << lat;
    const double M = MeridianDistance(MeridianTermsOf(r), lat * kDegToRad);
    EXPECT_EQ(grid.y, r.p[3] * (M - r.p[8]) + r.p[7]) << lat;
  }
  // The equator on the central meridian of a record with an origin at 49N.
  const ZoneParams shifted = MakeRecord(kEllipsoids[5], 0.9996012717, 15.0, 400000.0, -100000.0, 49.0);
  const GridPoint grid = tmerc::Forward(tmerc::Prepare(shifted), 0.0, lonOnMeridian);
  EXPECT_EQ(grid.x, 400000.0);
  EXPECT_EQ(grid.y, -100000.0 - shifted.p[3] * shifted.p[8]);
}

TEST(TransverseMercatorKernel, InverseOnTheCentralMeridianGivesTheFootpoint) {
  const ZoneParams r = MakeRecord(kEllipsoids[0], 0.9996, -93.0, 500000.0, 0.0);
  const GeoPoint geo = tmerc::Inverse(tmerc::Prepare(r), 500000.0, 5000000.0);
  EXPECT_EQ(geo.lon, r.p[5] * kRadToDeg);
  const MeridianTerms terms = MeridianTermsOf(r);
  const double mu = RectifyingLatitude(terms, 5000000.0 / 0.9996);
  EXPECT_EQ(geo.lat, FootpointLatitude(terms, mu, FootpointSeries::kToSin6Mu) * kRadToDeg);
}

TEST(TransverseMercatorKernel, PublishedExampleBritishNationalGrid) {
  // Published worked example for the British National Grid (Airy 1830,
  // origin 49N 2W, k0 0.9996012717, false origin 400000 / -100000 m):
  // 50d30'N 0d30'E -> E 577274.99, N 69740.50.
  const tmerc::Constants k =
      tmerc::Prepare(MakeRecord(kEllipsoids[5], 0.9996012717, -2.0, 400000.0, -100000.0, 49.0));
  const GridPoint grid = tmerc::Forward(k, 50.5, 0.5);
  EXPECT_NEAR(grid.x, 577274.99, 0.01);
  EXPECT_NEAR(grid.y, 69740.50, 0.01);
  const GeoPoint geo = tmerc::Inverse(k, 577274.99, 69740.50);
  EXPECT_NEAR(geo.lat, 50.5, 1e-7);
  EXPECT_NEAR(geo.lon, 0.5, 1e-7);
}

TEST(TransverseMercatorKernel, RoundTripWithinTwoHundredthsOfAMicrodegree) {
  // Up to 3 degrees from the central meridian and latitude +-84 on common
  // ellipsoids, UTM scale factor.  Measured maximum: 1.08e-8 degrees.
  double worst = 0.0;
  for (const Ellipsoid& e : kEllipsoids) {
    const tmerc::Constants k = tmerc::Prepare(MakeRecord(e, 0.9996, 9.0, 500000.0, 0.0));
    for (double lat = -84.0; lat <= 84.0; lat += 3.0) {
      for (double dLon = -3.0; dLon <= 3.0; dLon += 0.25) {
        const GridPoint grid = tmerc::Forward(k, lat, 9.0 + dLon);
        const GeoPoint back = tmerc::Inverse(k, grid.x, grid.y);
        worst = std::max({worst, std::fabs(back.lat - lat), std::fabs(back.lon - (9.0 + dLon))});
      }
    }
  }
  std::printf("Transverse Mercator round trip, |dlon| <= 3 deg: max %.3g degrees\n", worst);
  EXPECT_LT(worst, 2e-8);
}

TEST(TransverseMercatorKernel, SeriesTruncationSixDegreesOut) {
  const tmerc::Constants k = tmerc::Prepare(MakeRecord(kEllipsoids[0], 0.9996, 0.0, 500000.0, 0.0));
  double worst = 0.0;
  for (double lat = 0.0; lat <= 60.0; lat += 5.0) {
    const GridPoint grid = tmerc::Forward(k, lat, 6.0);
    const GeoPoint back = tmerc::Inverse(k, grid.x, grid.y);
    worst = std::max({worst, std::fabs(back.lat - lat), std::fabs(back.lon - 6.0)});
  }
  EXPECT_GT(worst, 1e-7);
  EXPECT_LT(worst, 1e-5);
}

TEST(TransverseMercatorKernel, LongitudeIsNotReduced) {
  const tmerc::Constants k = tmerc::Prepare(MakeRecord(kEllipsoids[0], 0.9996, -93.0, 500000.0, 0.0));
  const GridPoint near = tmerc::Forward(k, 45.0, -93.0 + 1.0);
  const GridPoint far = tmerc::Forward(k, 45.0, 267.0 + 1.0);  // the same meridian, one turn east
  EXPECT_GT(std::fabs(far.x - near.x), 1e6);
}

}  // namespace
}  // namespace zonvert
