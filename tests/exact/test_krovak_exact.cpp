// The exact Krovak kernel on its own: the S-JTSK grid's points against
// PROJ (EPSG:5514 North Orientated, whose negatives are EPSG:2065's
// southing and westing), GN 7-2's example point among them; the factors
// against PROJ's; round trips over the grid's extent and beyond; the points
// without a result (no hang).  Agreement with PROJ over the EPSG systems is
// tests/epsg/compare_epsg.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/krovak_exact.h"

namespace zonvert {
namespace {

using exact_test::kBessel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// S-JTSK / Krovak East North (EPSG:5514): Bessel 1841, centre 49.5 N,
// origin 24 50' E of Greenwich (42 30' E of Ferro), cone axis co-latitude
// 30 17' 17.30311", pseudo standard parallel 78 30' N with scale 0.9999.
constexpr krovak_exact::Definition kSJtsk{
    kBessel.a, kBessel.f, 49.5, 24.0 + 50.0 / 60.0, 30.0 + 17.0 / 60.0 + 17.30311 / 3600.0,
    78.5,      0.9999,    0.0,  0.0};

// Geographic (degrees, Greenwich) to PROJ's EPSG:5514 (cs2cs EPSG:4156
// EPSG:5514, PROJ 9); EPSG:2065 gives the same numbers negated as
// southing, westing.
TEST(KrovakExact, AgreesWithProjOnSJtsk) {
  struct Case {
    const char* what;
    double lat, lon;
    double x, y;
  };
  const Case cases[] = {
      // GN 7-2's example: 50 12' 32.442" N, 16 50' 59.179" E
      {"GN 7-2 example", 50.209011666666666, 16.849771944444444, -568990.995437, -1050538.630846},
      {"centre meridian", 49.5, 24.833333333333333, 0.0, -1159048.159528},
      {"south-west", 48.8, 12.2, -923723.527995, -1160296.447919},
      {"north-east", 51.0, 18.9, -416447.855084, -976067.779586},
  };
  const auto k = krovak_exact::Prepare(kSJtsk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPoint g = krovak_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, 1e-3);
    EXPECT_NEAR(g.y, c.y, 1e-3);
    const GeoPoint p = krovak_exact::Inverse(k, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, 1e-8);
    EXPECT_NEAR(p.lon, c.lon, 1e-8);
  }
}

// Scale (one in every direction: conformal) and convergence against
// PROJ's factors of EPSG:5514 (pyproj Proj.get_factors, PROJ 9, its
// meridional and parallel scales alike to 1e-10); the inverse gives the
// forward's factors at the point it returns.
TEST(KrovakExact, FactorsAgreeWithProj) {
  struct Case {
    double lat, lon;
    double scale, gammaDeg;
  };
  const Case cases[] = {
      {47.0, 5.0, 1.004374578520, -15.0443699621},
      {49.5, 16.85, 0.999911205436, -5.9850712064},
      {50.2, 24.833333333333332, 1.000514527982, 0.0},
      {51.5, 12.0, 0.999946091608, -9.6957122241},
      {48.0, 30.0, 0.999959452234, 3.8617751129},
  };
  const auto k = krovak_exact::Prepare(kSJtsk);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
    const PointFactors got = krovak_exact::Factors(k, c.lat, c.lon);
    EXPECT_NEAR(got.h, c.scale, 2e-10);
    EXPECT_EQ(got.k, got.h);
    EXPECT_NEAR(got.gammaDeg, c.gammaDeg, 1e-9);
    PointFactors inv{};
    const GridPoint g = krovak_exact::Forward(k, c.lat, c.lon);
    krovak_exact::Inverse(k, g.x, g.y, &inv);
    EXPECT_NEAR(inv.h, got.h, 1e-12);
    EXPECT_NEAR(inv.gammaDeg, got.gammaDeg, 1e-9);
  }
}

// Forward then inverse within 1e-11 degree over central Europe and well
// beyond the grid's area.
TEST(KrovakExact, RoundTrips) {
  const auto k = krovak_exact::Prepare(kSJtsk);
  for (double lat = 30.0; lat <= 75.0; lat += 2.5) {
    for (double lon = -10.0; lon <= 55.0; lon += 2.5) {
      const GridPoint g = krovak_exact::Forward(k, lat, lon);
      const GeoPoint p = krovak_exact::Inverse(k, g.x, g.y);
      ASSERT_NEAR(p.lat, lat, 1e-11) << lat << " " << lon;
      ASSERT_NEAR(p.lon, lon, 1e-11) << lat << " " << lon;
    }
  }
}

// Points without a result: not-a-number, no hang.
TEST(KrovakExact, PointsWithoutResult) {
  const auto k = krovak_exact::Prepare(kSJtsk);
  struct Geo {
    double lat, lon;
  };
  for (const Geo& c : {Geo{91.0, 10.0}, Geo{-90.5, 0.0}, Geo{kNaN, 10.0}, Geo{50.0, kNaN}}) {
    const GridPoint g = krovak_exact::Forward(k, c.lat, c.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << c.lat << " " << c.lon;
  }
  struct Grid {
    double x, y;
  };
  for (const Grid& c : {Grid{kNaN, 0.0}, Grid{0.0, kNaN}, Grid{kInf, -1e6}, Grid{-6e5, -kInf}}) {
    const GeoPoint p = krovak_exact::Inverse(k, c.x, c.y);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << c.x << " " << c.y;
  }
  // Far grid points still give a latitude within +-90 or none.
  for (const Grid& c : {Grid{1e12, 1e12}, Grid{-1e9, 3e9}, Grid{0.0, 0.0}}) {
    const GeoPoint p = krovak_exact::Inverse(k, c.x, c.y);
    EXPECT_TRUE(std::isnan(p.lat) || std::fabs(p.lat) <= 90.0) << c.x << " " << c.y;
  }
}

}  // namespace
}  // namespace zonvert
