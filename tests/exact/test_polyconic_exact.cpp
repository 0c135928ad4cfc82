// The exact American Polyconic kernel on its own: Snyder's worked example,
// the factors against the grid's own derivatives (every parallel true to
// scale), round trips over a national grid's extent and beyond, the
// equator, and the points without a result (the inverse's iteration and
// arc sine bounded, no hang).  Agreement with PROJ over the EPSG systems is
// tests/epsg/compare_epsg.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/american_polyconic_exact.h"

namespace zonvert {
namespace {

using exact_test::kClarke1866;
using exact_test::kGrs80;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Snyder's example (USGS PP 1395, p. 296): Clarke 1866, origin 30N 96W.
constexpr poly_exact::Definition kSnyder{kClarke1866.a, kClarke1866.f, 30.0, -96.0, 0.0, 0.0};
// SIRGAS 2000 / Brazil Polyconic, EPSG:5880.
constexpr poly_exact::Definition kBrazil{kGrs80.a, kGrs80.f, 0.0, -54.0, 5000000.0, 10000000.0};

TEST(PolyconicExact, SnyderExample) {
  const auto k = poly_exact::Prepare(kSnyder);
  const GridPoint g = poly_exact::Forward(k, 40.0, -75.0);
  EXPECT_NEAR(g.x, 1776774.5, 0.05);
  EXPECT_NEAR(g.y, 1319657.8, 0.05);
  const GeoPoint p = poly_exact::Inverse(k, 1776774.5, 1319657.8);
  EXPECT_NEAR(p.lat, 40.0, 5e-7);
  EXPECT_NEAR(p.lon, -75.0, 5e-7);
}

// Scale along the meridian and the parallel and the convergence from
// central differences of the forward over 1e-5 degree; the parallel's
// scale is 1 everywhere, the central meridian's too.
TEST(PolyconicExact, FactorsMatchFiniteDifferences) {
  for (const poly_exact::Definition& d : {kSnyder, kBrazil}) {
    const auto k = poly_exact::Prepare(d);
    const double e2 = d.f * (2.0 - d.f);
    for (const double lat : {-33.0, -5.0, -1e-4, 0.0, 2e-3, 30.0, 61.0}) {
      for (const double dLon : {-25.0, -3.0, 0.0, 0.5, 18.0}) {
        const double lon = d.lon0Deg + dLon;
        SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
        constexpr double kStepDeg = 1e-5;
        const GridPoint n1 = poly_exact::Forward(k, lat + kStepDeg, lon);
        const GridPoint n0 = poly_exact::Forward(k, lat - kStepDeg, lon);
        const GridPoint e1 = poly_exact::Forward(k, lat, lon + kStepDeg);
        const GridPoint e0 = poly_exact::Forward(k, lat, lon - kStepDeg);
        const double sinPhi = std::sin(lat * kDegToRad);
        const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
        const double M = d.a * (1.0 - e2) / (w * w * w);
        const double N = d.a / w;
        const double step = 2.0 * kStepDeg * kDegToRad;
        const PointFactors got = poly_exact::Factors(k, lat, lon);
        EXPECT_NEAR(got.h, std::hypot(n1.x - n0.x, n1.y - n0.y) / (M * step), 5e-9);
        EXPECT_NEAR(got.k, std::hypot(e1.x - e0.x, e1.y - e0.y) / (N * std::cos(lat * kDegToRad) * step),
                    5e-9);
        EXPECT_EQ(got.k, 1.0);
        EXPECT_NEAR(got.gammaDeg, -std::atan2(n1.x - n0.x, n1.y - n0.y) / kDegToRad, 1e-7);
        if (dLon == 0.0) {
          EXPECT_NEAR(got.h, 1.0, 1e-15);
          EXPECT_EQ(got.gammaDeg, 0.0);
        }
      }
    }
  }
}

// Forward then inverse: the point within 1e-11 degree, over Brazil's grid
// (the equator among the rows) and 60 degrees on either side of Snyder's
// meridian up to 80 N; the equator's points invert exactly to it.
TEST(PolyconicExact, RoundTrips) {
  struct Case {
    poly_exact::Definition d;
    double latLo, latHi, lonSpan;
  };
  for (const Case& c : {Case{kBrazil, -35.0, 7.0, 20.0}, Case{kSnyder, -60.0, 80.0, 60.0}}) {
    const auto k = poly_exact::Prepare(c.d);
    for (double lat = c.latLo; lat <= c.latHi; lat += 1.0) {
      for (double dLon = -c.lonSpan; dLon <= c.lonSpan; dLon += c.lonSpan / 8.0) {
        const double lon = c.d.lon0Deg + dLon;
        const GridPoint g = poly_exact::Forward(k, lat, lon);
        const GeoPoint p = poly_exact::Inverse(k, g.x, g.y);
        EXPECT_NEAR(p.lat, lat, 1e-11) << lat << " " << lon;
        EXPECT_NEAR(p.lon, lon, 1e-11) << lat << " " << lon;
      }
    }
  }
  const auto brazil = poly_exact::Prepare(kBrazil);
  const GridPoint onEquator = poly_exact::Forward(brazil, 0.0, -40.0);
  EXPECT_EQ(onEquator.y, kBrazil.y0);
  const GeoPoint back = poly_exact::Inverse(brazil, onEquator.x, onEquator.y);
  EXPECT_EQ(back.lat, 0.0);
  EXPECT_NEAR(back.lon, -40.0, 1e-12);
}

// No result: beyond the poles, not-a-number, and grid points beyond the
// quarter turn of their parallel's arc or far off the map (the iteration
// stops: no hang).
TEST(PolyconicExact, PointsWithoutResult) {
  const auto k = poly_exact::Prepare(kSnyder);
  for (const auto& [lat, lon] : {std::pair{90.5, 0.0}, std::pair{-91.0, 0.0},
                                 std::pair{kNaN, -96.0}, std::pair{40.0, kNaN}}) {
    const GridPoint g = poly_exact::Forward(k, lat, lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << lat << " " << lon;
  }
  // the poles map to the central meridian
  const GridPoint pole = poly_exact::Forward(k, 90.0, 10.0);
  EXPECT_NEAR(pole.x, 0.0, 1e-9);
  for (const GridPoint g : {GridPoint{kNaN, 0.0}, GridPoint{0.0, kNaN}, GridPoint{2e7, 3e6},
                            GridPoint{-1e9, 1e9}, GridPoint{1e300, 1e300},
                            GridPoint{0.0, 3e7}}) {
    const GeoPoint p = poly_exact::Inverse(k, g.x, g.y);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << g.x << " " << g.y;
    PointFactors f{};
    poly_exact::Inverse(k, g.x, g.y, &f);
    EXPECT_TRUE(std::isnan(f.h)) << g.x << " " << g.y;
  }
}

}  // namespace
}  // namespace zonvert
