// The exact kernels of New Zealand Map Grid, Laborde Oblique Mercator and
// Hyperbolic Cassini-Soldner on their own: points and factors against
// PROJ's (EPSG:27200, 8441 and 3139, PROJ 9.1.1), GN 7-2's Vanua Levu
// example, round trips both ways (the inverses undo the forwards to
// rounding: New Zealand Map Grid's published latitude series alone misses
// by 0.1 mm), and points without a result.  Agreement with PROJ over the
// EPSG systems is tests/epsg/compare_epsg.py.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "exact/kernel_fixture.h"
#include "projections/hyperbolic_cassini_soldner_exact.h"
#include "projections/laborde_oblique_mercator_exact.h"
#include "projections/new_zealand_map_grid_exact.h"

namespace zonvert {
namespace {

using exact_test::Dms;
using exact_test::kInternational;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// NZGD49 / New Zealand Map Grid (EPSG:27200).
const nzmg_exact::Constants kNzmg =
    nzmg_exact::Prepare({kInternational.a, kInternational.f, -41.0, 173.0, 2510000.0, 6023150.0});
// Tananarive / Laborde Grid (EPSG:8441): centre 21 grads S, 46 26' 14.025" E
// of Greenwich, azimuth 21 grads, scale 0.9995.
const labrd_exact::Constants kLaborde = labrd_exact::Prepare(
    {kInternational.a, kInternational.f, -18.9, 46.4372291666667, 18.9, 0.9995, 400000.0, 800000.0});
// Vanua Levu 1915 / Vanua Levu Grid (EPSG:3139), in metres: Clarke 1880
// (international foot), origin 16 15' S 179 20' E, false origin 1251331.8
// and 1662888.5 links (EPSG's link, 0.66 international feet).
constexpr double kLinkMetres = 0.66 * 0.3048;
constexpr double kVanuaLevuA = 6378306.3696;
constexpr double kVanuaLevuB = 6356571.996;
const hcass_exact::Constants kVanuaLevu =
    hcass_exact::Prepare({kVanuaLevuA, (kVanuaLevuA - kVanuaLevuB) / kVanuaLevuA, -16.25,
                          179.0 + 20.0 / 60.0, 1251331.8 * kLinkMetres,
                          1662888.5 * kLinkMetres});

// One kernel of the three.
struct Method {
  const char* name;
  std::function<GridPoint(double, double, PointFactors*)> forward;
  std::function<GeoPoint(double, double)> inverse;
};
template <typename K>
Method MethodOf(const char* name, const K& k) {
  return Method{name,
                [&k](double lat, double lon, PointFactors* f) { return Forward(k, lat, lon, f); },
                [&k](double x, double y) { return Inverse(k, x, y); }};
}
const Method kMethods[] = {MethodOf("nzmg", kNzmg), MethodOf("labrd", kLaborde),
                           MethodOf("hcass", kVanuaLevu)};
// Longitude difference, degrees, across the antimeridian.
double LonDifference(double a, double b) { return std::remainder(a - b, 360.0); }
const Method& MethodNamed(const std::string& name) {
  for (const Method& m : kMethods) {
    if (name == m.name) return m;
  }
  return kMethods[0];
}

// Points, scales along the meridian and the parallel and the convergence
// of PROJ (cs2cs and pyproj's Proj.get_factors, its factors by numerical
// derivatives, good to some 1e-10).  Laborde's points lie within 1.6
// degrees of the centre: PROJ's forward is a series in the longitude on
// the sphere whose terms left out reach 5 mm 3.4 degrees away.
TEST(NzmgLabrdHcassExact, AgreeWithProj) {
  struct Case {
    const char* method;
    double lat, lon;
    double x, y;
    double h, k, gammaDeg;
  };
  const Case cases[] = {
      {"nzmg", -41.0, 173.0, 2510000.000000, 6023150.000000, 0.999975497412, 0.999975497305, 0.0},
      {"nzmg", -36.85, 174.76, 2667368.262927, 6482219.908298, 0.999980360750, 0.999980360570, -1.1715601150},
      {"nzmg", -45.87, 170.5, 2315761.980998, 5479186.078759, 1.000073806448, 1.000073806688, 1.7098323956},
      {"nzmg", -46.6, 168.3, 2149752.834449, 5390750.570053, 0.999939862259, 0.999939862962, 3.2781891792},
      {"nzmg", -34.5, 172.7, 2483497.125888, 6744846.065977, 1.000050549232, 1.000050550505, -0.0119148494},
      {"nzmg", -44.0, 176.5, 2790865.104629, 5684014.935258, 1.001466095191, 1.001466095110, -2.3863505368},
      {"labrd", -18.9, 46.4372291666667, 400000.000000, 800000.000000, 0.999500000042, 0.999499999967, 0.0},
      {"labrd", -18.0, 47.0, 459574.219716, 899476.322602, 0.999507207875, 0.999507207797, -0.1761710343},
      {"labrd", -20.0, 46.0, 354263.747265, 678234.020282, 0.999500172569, 0.999500172498, 0.1459504297},
      {"labrd", -19.5, 47.2, 480037.318999, 733437.379391, 0.999616990877, 0.999616990810, -0.2534108228},
      {"labrd", -18.3, 45.6, 311520.708951, 866177.267266, 0.999636668358, 0.999636668291, 0.2645205505},
      {"hcass", -16.25, 179.333333333333, 251727.915542, 334519.953768, 1.000000000027, 0.999999999949, 0.0},
      {"hcass", -16.5, 178.6, 173431.950633, 306714.022485, 1.000066221246, 1.000000000826, 0.2082746494},
      {"hcass", -16.84, 179.99, 321714.724125, 269117.496713, 1.000007670971, 1.000000000035, -0.1902425931},
      {"hcass", -15.8, -179.6, 366013.810816, 384022.758548, 1.000131181362, 1.000000003329, -0.2904254315},
      {"hcass", -17.0, 180.0, 322720.548811, 251408.427639, 0.999976912979, 0.999999999683, -0.1949270652},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " at " + std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const Method& m = MethodNamed(c.method);
    PointFactors f{};
    const GridPoint g = m.forward(c.lat, c.lon, &f);
    EXPECT_NEAR(g.x, c.x, 1e-4);
    EXPECT_NEAR(g.y, c.y, 1e-4);
    EXPECT_NEAR(f.h, c.h, 1e-9);
    EXPECT_NEAR(f.k, c.k, 1e-9);
    EXPECT_NEAR(f.gammaDeg, c.gammaDeg, 1e-8);
    const GeoPoint p = m.inverse(c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, 2e-9);
    EXPECT_NEAR(LonDifference(p.lon, c.lon), 0.0, 2e-9);
  }
}

// GN 7-2's example of the Hyperbolic Cassini-Soldner (Vanua Levu Grid):
// 16 50' 29.2435" S, 179 59' 39.6115" E is E = 1601528.90, N = 1336966.01
// links.
TEST(NzmgLabrdHcassExact, VanuaLevuExample) {
  const double lat = -Dms(16, 50, 29.2435);
  const double lon = Dms(179, 59, 39.6115);
  const GridPoint g = hcass_exact::Forward(kVanuaLevu, lat, lon);
  EXPECT_NEAR(g.x / kLinkMetres, 1601528.90, 0.005);
  EXPECT_NEAR(g.y / kLinkMetres, 1336966.01, 0.005);
  const GeoPoint p = hcass_exact::Inverse(kVanuaLevu, 1601528.90 * kLinkMetres, 1336966.01 * kLinkMetres);
  EXPECT_NEAR(p.lat, lat, 1e-7);  // the published grid point to 0.01 link
  EXPECT_NEAR(p.lon, lon, 1e-7);
}

// Geographic to grid and back within 1e-11 degree, grid to geographic and
// back within 1e-7 m, over each grid's area and beyond it.
TEST(NzmgLabrdHcassExact, RoundTrips) {
  struct Area {
    const char* method;
    double south, north, west, east;  // degrees
  };
  const Area areas[] = {
      {"nzmg", -48.5, -33.0, 165.0, 179.5},
      {"labrd", -26.5, -11.0, 42.0, 51.5},
      {"hcass", -18.0, -15.0, 177.0, 182.0},
  };
  for (const Area& a : areas) {
    const Method& m = MethodNamed(a.method);
    for (int i = 0; i <= 12; ++i) {
      for (int j = 0; j <= 12; ++j) {
        const double lat = a.south + (a.north - a.south) * i / 12.0;
        const double lonE = a.west + (a.east - a.west) * j / 12.0;
        const double lon = lonE > 180.0 ? lonE - 360.0 : lonE;
        SCOPED_TRACE(std::string(a.method) + " at " + std::to_string(lat) + ", " + std::to_string(lon));
        const GridPoint g = m.forward(lat, lon, nullptr);
        const GeoPoint p = m.inverse(g.x, g.y);
        ASSERT_NEAR(p.lat, lat, 1e-11);
        ASSERT_NEAR(p.lon, lon, 1e-11);
        // A grid point beside g: its inverse projects back onto it.
        const double x = g.x + 1234.5678;
        const double y = g.y - 876.54321;
        const GeoPoint q = m.inverse(x, y);
        const GridPoint h = m.forward(q.lat, q.lon, nullptr);
        ASSERT_NEAR(h.x, x, 1e-7);
        ASSERT_NEAR(h.y, y, 1e-7);
      }
    }
  }
}

// Points without a result: not-a-number, no hang; far grid points give a
// latitude within +-90 or none.
TEST(NzmgLabrdHcassExact, PointsWithoutResult) {
  struct Geo {
    double lat, lon;
  };
  struct Grid {
    double x, y;
  };
  for (const Method& m : kMethods) {
    SCOPED_TRACE(m.name);
    for (const Geo& c : {Geo{90.5, 0.0}, Geo{-91.0, 170.0}, Geo{kNaN, 10.0}, Geo{-20.0, kNaN}}) {
      PointFactors f{};
      const GridPoint g = m.forward(c.lat, c.lon, &f);
      EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << c.lat << " " << c.lon;
      EXPECT_TRUE(std::isnan(f.h) && std::isnan(f.k) && std::isnan(f.gammaDeg));
    }
    for (const Grid& c : {Grid{kNaN, 0.0}, Grid{0.0, kNaN}, Grid{kInf, 1e6}, Grid{5e5, -kInf}}) {
      const GeoPoint p = m.inverse(c.x, c.y);
      EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << c.x << " " << c.y;
    }
    for (const Grid& c : {Grid{1e12, 1e12}, Grid{-3e7, 2e7}, Grid{4e7, 0.0}, Grid{0.0, 0.0}}) {
      const GeoPoint p = m.inverse(c.x, c.y);
      EXPECT_TRUE(std::isnan(p.lat) || std::fabs(p.lat) <= 90.0) << c.x << " " << c.y;
      EXPECT_EQ(std::isnan(p.lat), std::isnan(p.lon)) << c.x << " " << c.y;
    }
  }
}

}  // namespace
}  // namespace zonvert
