// The exact azimuthal kernels on their own.  Lambert Azimuthal Equal Area:
// published worked examples, the factors against the grid's own
// derivatives (and equal area), round trips over the whole ellipsoid in
// every aspect, and the domain edges (the antipode, the poles, grid points
// beyond the antipode's circle, not-a-number).  Modified Azimuthal
// Equidistant and the Guam Projection: GN 7-2's examples, the factors, round
// trips over the islands' extent, points without a result.  The GIGS 5110 file runs in
// test_gigs.cpp; agreement with PROJ over the EPSG systems is
// tests/epsg/compare_epsg.py.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "exact/kernel_fixture.h"
#include "projections/azimuthal_equidistant_exact.h"
#include "projections/lambert_azimuthal_equal_area_exact.h"

namespace zonvert {
namespace {

using exact_test::kClarke1866;
using exact_test::kGrs80;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = std::numbers::pi / 180.0;

// ETRS89-extended / LAEA Europe, EPSG:3035 (GN 7-2's example).
constexpr laea_exact::Definition kEurope{kGrs80.a, kGrs80.f, 52.0, 10.0, 4321000.0, 3210000.0,
                                         false};
// Snyder's oblique example (USGS PP 1395, p. 187): Clarke 1866, origin 40N 100W.
constexpr laea_exact::Definition kSnyderOblique{kClarke1866.a, kClarke1866.f, 40.0, -100.0, 0.0,
                                                0.0, false};
// Equatorial, the polar aspects (WGS 84 / North Pole LAEA Europe, EPSG:3575,
// and a south polar origin) and the spherical method (EPSG:9311's origin on
// Clarke 1866's sphere of equal area).
constexpr laea_exact::Definition kEquatorial{kGrs80.a, kGrs80.f, 0.0, 20.0, 0.0, 0.0, false};
constexpr laea_exact::Definition kNorthPolar{kGrs80.a, kGrs80.f, 90.0, 10.0, 0.0, 0.0, false};
constexpr laea_exact::Definition kSouthPolar{kGrs80.a, kGrs80.f, -90.0, 0.0, 100.0, 200.0, false};
constexpr laea_exact::Definition kSphere{kClarke1866.a, kClarke1866.f, 45.0, -100.0, 0.0, 0.0,
                                         true};

// Published worked examples, forward and inverse, within half a unit of the
// last digit given.
TEST(LaeaExact, PublishedExamples) {
  struct Case {
    const char* what;
    laea_exact::Definition d;
    double lat, lon, x, y;
    double gridTolerance;  // metres
  };
  const Case cases[] = {
      {"GN 7-2 (ETRS89-extended / LAEA Europe)", kEurope, 50.0, 5.0, 3962799.45, 2999718.85,
       0.005},
      {"Snyder oblique (Clarke 1866)", kSnyderOblique, 30.0, -110.0, -965932.1, -1056814.9, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto k = laea_exact::Prepare(c.d);
    const GridPoint g = laea_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.gridTolerance);
    EXPECT_NEAR(g.y, c.y, c.gridTolerance);
    const GeoPoint p = laea_exact::Inverse(k, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, c.gridTolerance / 1e5);
    EXPECT_NEAR(p.lon, c.lon, c.gridTolerance / 1e5);
  }
}

// Scale along the meridian and the parallel, the convergence, and the
// area scale, from central differences of the forward over 1e-5 degree.
struct Differences {
  PointFactors factors;
  double areaScale;  // |Jacobian| / (M N cos phi)
};
Differences FiniteDifferences(const laea_exact::Constants& k, double a, double f, double lat,
                              double lon) {
  constexpr double kStepDeg = 1e-5;
  const double e2 = f * (2.0 - f);
  const GridPoint n1 = laea_exact::Forward(k, lat + kStepDeg, lon);
  const GridPoint n0 = laea_exact::Forward(k, lat - kStepDeg, lon);
  const GridPoint e1 = laea_exact::Forward(k, lat, lon + kStepDeg);
  const GridPoint e0 = laea_exact::Forward(k, lat, lon - kStepDeg);
  const double sinPhi = std::sin(lat * kDegToRad);
  const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  const double M = a * (1.0 - e2) / (w * w * w);  // meridian radius, metres
  const double N = a / w;                         // prime vertical radius, metres
  const double step = 2.0 * kStepDeg * kDegToRad;
  const double meridian = M * step;
  const double parallel = N * std::cos(lat * kDegToRad) * step;
  const double cross = (n1.x - n0.x) * (e1.y - e0.y) - (n1.y - n0.y) * (e1.x - e0.x);
  return {PointFactors{-std::atan2(n1.x - n0.x, n1.y - n0.y) / kDegToRad,
                       std::hypot(n1.x - n0.x, n1.y - n0.y) / meridian,
                       std::hypot(e1.x - e0.x, e1.y - e0.y) / parallel},
          std::fabs(cross) / (meridian * parallel)};
}

TEST(LaeaExact, FactorsMatchFiniteDifferencesAndKeepArea) {
  struct Case {
    const char* what;
    laea_exact::Definition d;
  };
  const Case cases[] = {{"Europe", kEurope},         {"Snyder", kSnyderOblique},
                        {"equatorial", kEquatorial}, {"north polar", kNorthPolar},
                        {"south polar", kSouthPolar}, {"sphere", kSphere}};
  for (const Case& c : cases) {
    const auto k = laea_exact::Prepare(c.d);
    // the sphere's differences on its own radius
    const double a = c.d.spherical ? k.a : c.d.a;
    const double f = c.d.spherical ? 0.0 : c.d.f;
    const double lat0 = std::fabs(c.d.lat0Deg) == 90.0 ? std::copysign(70.0, c.d.lat0Deg)
                                                        : c.d.lat0Deg;
    for (const double dLat : {-15.0, 0.0, 12.0}) {
      for (const double dLon : {-40.0, 0.0, 25.0, 120.0}) {
        const double lat = lat0 + dLat, lon = c.d.lon0Deg + dLon;
        SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(lat) + " " +
                     std::to_string(lon));
        const Differences want = FiniteDifferences(k, a, f, lat, lon);
        const PointFactors got = laea_exact::Factors(k, lat, lon);
        // the differences' noise: grid values of millions of metres over steps of 2 m
        EXPECT_NEAR(got.h, want.factors.h, 5e-9);
        EXPECT_NEAR(got.k, want.factors.k, 5e-9);
        EXPECT_NEAR(got.gammaDeg, want.factors.gammaDeg, 1e-7);
        EXPECT_NEAR(want.areaScale, 1.0, 5e-9);
      }
    }
    // scale 1 at the origin, both directions
    const PointFactors origin = laea_exact::Factors(k, c.d.lat0Deg, c.d.lon0Deg);
    EXPECT_NEAR(origin.h, 1.0, 1e-15) << c.what;
    EXPECT_NEAR(origin.k, 1.0, 1e-15) << c.what;
  }
}

// Forward then inverse returns the point, from pole to pole in every
// aspect: within 1e-11 degree (a micrometre), looser only where the inverse
// is ill-conditioned (near the antipode, where the grid compresses a
// degree into millimetres).
TEST(LaeaExact, RoundTripsOverTheEllipsoid) {
  for (const laea_exact::Definition& d :
       {kEurope, kSnyderOblique, kEquatorial, kNorthPolar, kSouthPolar, kSphere}) {
    const auto k = laea_exact::Prepare(d);
    for (double lat = -89.5; lat <= 89.5; lat += 2.5) {
      for (double dLon = -170.0; dLon <= 170.0; dLon += 17.0) {
        const double lon = std::remainder(d.lon0Deg + dLon, 360.0);
        const GridPoint g = laea_exact::Forward(k, lat, lon);
        const GeoPoint p = laea_exact::Inverse(k, g.x, g.y);
        // angular distance from the antipode of the origin (degrees, on the sphere)
        const double cosDist =
            -(std::sin(lat * kDegToRad) * std::sin(d.lat0Deg * kDegToRad) +
              std::cos(lat * kDegToRad) * std::cos(d.lat0Deg * kDegToRad) * std::cos(dLon * kDegToRad));
        const double fromAntipode = std::acos(std::fmin(1.0, cosDist)) / kDegToRad;
        const double tolerance = fromAntipode > 30.0 ? 1e-11 : 1e-9;
        EXPECT_NEAR(p.lat, lat, tolerance) << d.lat0Deg << " " << lat << " " << lon;
        EXPECT_NEAR(std::remainder(p.lon - lon, 360.0), 0.0, tolerance / std::cos(lat * kDegToRad))
            << d.lat0Deg << " " << lat << " " << lon;
      }
    }
  }
}

TEST(LaeaExact, DomainEdges) {
  const auto europe = laea_exact::Prepare(kEurope);
  // The poles of the ellipsoid map to points and back.
  for (const double pole : {90.0, -90.0}) {
    const GridPoint g = laea_exact::Forward(europe, pole, 0.0);
    ASSERT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << pole;
    EXPECT_NEAR(laea_exact::Inverse(europe, g.x, g.y).lat, pole, 1e-9) << pole;
  }
  // No result: beyond the poles, not-a-number, and the origin's antipode.
  struct Geo {
    double lat, lon;
  };
  for (const Geo p : {Geo{90.5, 0.0}, Geo{-91.0, 0.0}, Geo{kNaN, 10.0}, Geo{50.0, kNaN},
                      Geo{-52.0, -170.0}}) {
    const GridPoint g = laea_exact::Forward(europe, p.lat, p.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << p.lat << " " << p.lon;
    EXPECT_TRUE(std::isnan(laea_exact::Factors(europe, p.lat, p.lon).k)) << p.lat << " " << p.lon;
  }
  // The grid: the circle of the antipode (radius 2 Rq, scaled by D on the
  // axes) is the last place with a result.
  const double edgeX = 2.0 * europe.Rq * europe.D;
  const GeoPoint onEdge = laea_exact::Inverse(europe, kEurope.x0 + edgeX, kEurope.y0);
  EXPECT_NEAR(onEdge.lat, -52.0, 1e-6);
  EXPECT_NEAR(std::fabs(onEdge.lon), 170.0, 1e-6);
  for (const GridPoint g : {GridPoint{kEurope.x0 + edgeX * (1.0 + 1e-9), kEurope.y0},
                            GridPoint{kEurope.x0, kEurope.y0 - 1.01 * edgeX},
                            GridPoint{kNaN, 0.0}, GridPoint{0.0, kNaN}}) {
    const GeoPoint p = laea_exact::Inverse(europe, g.x, g.y);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << g.x << " " << g.y;
  }
  // The polar aspects: the origin's pole at the false origin, the other pole
  // on the circle of radius a sqrt(2 qP); beyond it, no result.
  const auto south = laea_exact::Prepare(kSouthPolar);
  const GeoPoint centre = laea_exact::Inverse(south, kSouthPolar.x0, kSouthPolar.y0);
  EXPECT_EQ(centre.lat, -90.0);
  const GridPoint north = laea_exact::Forward(south, 90.0, 45.0);
  EXPECT_NEAR(std::hypot(north.x - kSouthPolar.x0, north.y - kSouthPolar.y0),
              south.a * std::sqrt(2.0 * south.qPole), 1e-6);
  EXPECT_EQ(laea_exact::Inverse(south, north.x, north.y).lat, 90.0);
  const GeoPoint beyond = laea_exact::Inverse(south, north.x * 1.001, north.y * 1.001);
  EXPECT_TRUE(std::isnan(beyond.lat));
  EXPECT_FALSE(laea_exact::HasFactorsAt(south, 90.0));
  EXPECT_TRUE(laea_exact::HasFactorsAt(south, -90.0));
  EXPECT_FALSE(laea_exact::HasFactorsAt(europe, 90.0));
}

// Guam 1963 / Yap Islands, EPSG:3295 (Modified Azimuthal Equidistant), and
// Guam 1963 / Guam SPCS, EPSG:3993 (Guam Projection): the examples of GN 7-2.
constexpr aeqd_exact::Definition kYap{kClarke1866.a, kClarke1866.f, exact_test::Dms(9, 32, 48.15),
                                      exact_test::Dms(138, 10, 7.48), 40000.0, 60000.0,
                                      aeqd_exact::Variant::kModified};
constexpr aeqd_exact::Definition kGuam{
    kClarke1866.a,   kClarke1866.f, exact_test::Dms(13, 28, 20.87887),
    exact_test::Dms(144, 44, 55.50254), 50000.0, 50000.0, aeqd_exact::Variant::kGuam};

TEST(AeqdExact, PublishedExamples) {
  struct Case {
    const char* what;
    aeqd_exact::Definition d;
    double lat, lon, x, y;
  };
  const Case cases[] = {
      {"GN 7-2 Modified Azimuthal Equidistant (Yap)", kYap, exact_test::Dms(9, 35, 47.493),
       exact_test::Dms(138, 11, 34.908), 42665.90, 65509.82},
      {"GN 7-2 Guam Projection", kGuam, exact_test::Dms(13, 20, 20.53846),
       exact_test::Dms(144, 38, 7.19265), 37712.48, 35242.00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto k = aeqd_exact::Prepare(c.d);
    const GridPoint g = aeqd_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, 0.005);
    EXPECT_NEAR(g.y, c.y, 0.005);
    // the inverse of the rounded grid values: 5 mm is 5e-8 degree
    const GeoPoint p = aeqd_exact::Inverse(k, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, 5e-8);
    EXPECT_NEAR(p.lon, c.lon, 5e-8);
  }
}

// Factors against central differences of the forward, and round trips
// within 60 km of the origin (the islands' extent and more): the Guam
// Projection's inverse iterates to its forward's point (1e-11 degree), the
// modified method's is EPSG's series (to a micrometre at these distances).
TEST(AeqdExact, FactorsAndRoundTrips) {
  for (const aeqd_exact::Definition& d : {kYap, kGuam}) {
    const auto k = aeqd_exact::Prepare(d);
    const double e2 = d.f * (2.0 - d.f);
    for (const double dLat : {-0.5, -0.1, 0.0, 0.2, 0.5}) {
      for (const double dLon : {-0.5, 0.0, 0.05, 0.5}) {
        const double lat = d.lat0Deg + dLat, lon = d.lon0Deg + dLon;
        SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
        constexpr double kStepDeg = 1e-5;
        const GridPoint n1 = aeqd_exact::Forward(k, lat + kStepDeg, lon);
        const GridPoint n0 = aeqd_exact::Forward(k, lat - kStepDeg, lon);
        const GridPoint e1 = aeqd_exact::Forward(k, lat, lon + kStepDeg);
        const GridPoint e0 = aeqd_exact::Forward(k, lat, lon - kStepDeg);
        const double sinPhi = std::sin(lat * kDegToRad);
        const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
        const double M = d.a * (1.0 - e2) / (w * w * w);
        const double N = d.a / w;
        const double step = 2.0 * kStepDeg * kDegToRad;
        const PointFactors got = aeqd_exact::Factors(k, lat, lon);
        EXPECT_NEAR(got.h, std::hypot(n1.x - n0.x, n1.y - n0.y) / (M * step), 1e-9);
        EXPECT_NEAR(got.k, std::hypot(e1.x - e0.x, e1.y - e0.y) / (N * std::cos(lat * kDegToRad) * step),
                    1e-9);
        EXPECT_NEAR(got.gammaDeg, -std::atan2(n1.x - n0.x, n1.y - n0.y) / kDegToRad, 1e-7);
        // close to the origin both methods are nearly true to scale
        EXPECT_NEAR(got.h, 1.0, 1e-3);
        EXPECT_NEAR(got.k, 1.0, 1e-3);

        const GridPoint g = aeqd_exact::Forward(k, lat, lon);
        const GeoPoint p = aeqd_exact::Inverse(k, g.x, g.y);
        const double tolerance = d.variant == aeqd_exact::Variant::kGuam ? 1e-11 : 1e-10;
        EXPECT_NEAR(p.lat, lat, tolerance);
        EXPECT_NEAR(p.lon, lon, tolerance);
      }
    }
    // the origin
    const GridPoint origin = aeqd_exact::Forward(k, d.lat0Deg, d.lon0Deg);
    EXPECT_NEAR(origin.x, d.x0, 1e-9);
    EXPECT_NEAR(origin.y, d.y0, 1e-9);
    const GeoPoint back = aeqd_exact::Inverse(k, d.x0, d.y0);
    EXPECT_NEAR(back.lat, d.lat0Deg, 1e-12);
    EXPECT_NEAR(back.lon, d.lon0Deg, 1e-12);
  }
}

// No result: beyond the poles, not-a-number, and grid points the inverse
// cannot reach (the arc sines' range, a footpoint iteration that does not
// settle: it stops).
TEST(AeqdExact, PointsWithoutResult) {
  for (const aeqd_exact::Definition& d : {kYap, kGuam}) {
    const auto k = aeqd_exact::Prepare(d);
    for (const auto& [lat, lon] : {std::pair{90.5, 0.0}, std::pair{-91.0, 0.0},
                                   std::pair{kNaN, 140.0}, std::pair{10.0, kNaN}}) {
      const GridPoint g = aeqd_exact::Forward(k, lat, lon);
      EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << lat << " " << lon;
    }
    for (const GridPoint g : {GridPoint{kNaN, 0.0}, GridPoint{0.0, kNaN}, GridPoint{1e300, 0.0},
                              GridPoint{3e7, 3e7}}) {
      const GeoPoint p = aeqd_exact::Inverse(k, g.x, g.y);
      EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << g.x << " " << g.y;
    }
    EXPECT_FALSE(aeqd_exact::HasFactorsAt(k, 90.0));
  }
  // the modified method beyond a quarter turn from the origin: the arc sine
  // would fold the point back
  const auto yap = aeqd_exact::Prepare(kYap);
  EXPECT_TRUE(std::isnan(aeqd_exact::Forward(yap, -20.0, kYap.lon0Deg + 170.0).x));
  EXPECT_TRUE(std::isfinite(aeqd_exact::Forward(yap, 30.0, kYap.lon0Deg + 40.0).x));
}

}  // namespace
}  // namespace zonvert
