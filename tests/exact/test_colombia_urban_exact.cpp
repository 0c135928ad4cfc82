// The exact Colombia Urban kernel on its own: urban grids of three heights
// against PROJ (EPSG:6247 Bogota, H0 2550 m; EPSG:6250 Cartagena, H0 0;
// EPSG:6268 San Andres, H0 6 m); the factors against PROJ's; round trips to
// rounding (where GN 7-2's reverse formulas, which PROJ runs, miss the
// forward by up to 0.7 mm over Bogota's area); the points without a
// result; the definitions that give no grid.  Agreement with PROJ over
// every EPSG system of the method is tests/epsg/compare_epsg.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/colombia_urban_exact.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"

namespace zonvert {
namespace {

using exact_test::kGrs80;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The EPSG definitions (MAGNA-SIRGAS, GRS 1980).
constexpr col_urban_exact::Definition kBogota{
    kGrs80.a, kGrs80.f, 4.680486111111111, -74.14659166666667, 92334.879, 109320.965, 2550.0};
constexpr col_urban_exact::Definition kCartagena{
    kGrs80.a, kGrs80.f, 10.3970475, -75.51120694444444, 842981.41, 1641887.09, 0.0};
constexpr col_urban_exact::Definition kSanAndres{
    kGrs80.a, kGrs80.f, 12.523794325, -81.72937595, 820439.298, 1877357.828, 6.0};

struct Case {
  const char* what;
  const col_urban_exact::Definition* definition;
  double lat, lon;
  double x, y;                 // PROJ's grid point, metres
  double h, k, gammaDeg;       // PROJ's factors (pyproj Proj.get_factors)
};
// Corners and middles of each grid's area of use (PROJ 9.1, cs2cs and
// get_factors, whose scales are numerical derivatives good to some 1e-10).
const Case kCases[] = {
    {"Bogota SW", &kBogota, 4.45, -74.27, 78632.787870, 83824.372545, 1.000408870815,
     1.000399809766, -0.0095750536},
    {"Bogota NE", &kBogota, 4.85, -73.98, 110821.207616, 128075.830614, 1.000397519615,
     1.000399822448, 0.0140849270},
    {"Bogota SE", &kBogota, 4.45, -73.98, 110831.637984, 83825.362986, 1.000408858133,
     1.000399822480, 0.0129255791},
    {"Bogota middle", &kBogota, 4.65, -74.125, 94731.551502, 105948.439981, 1.000403337336,
     1.000399794778, 0.0017504032},
    {"Cartagena SW", &kCartagena, 10.27, -75.57, 836540.769274, 1627834.905679, 1.000007843099,
     1.000000017111, -0.0104819571},
    {"Cartagena NE", &kCartagena, 10.47, -75.42, 852966.577005, 1649957.832659, 0.999995403546,
     1.000000041196, 0.0165742634},
    {"San Andres SW", &kSanAndres, 12.43, -81.82, 810586.008358, 1866983.370029, 1.000007825033,
     1.000000999376, -0.0195063922},
    {"San Andres NE", &kSanAndres, 12.65, -81.6, 834494.037068, 1891322.973369, 0.999991415406,
     1.000001060274, 0.0283329321},
};

TEST(ColombiaUrbanExact, AgreesWithProj) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto k = col_urban_exact::Prepare(*c.definition);
    const GridPoint g = col_urban_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, 1e-6);
    EXPECT_NEAR(g.y, c.y, 1e-6);
    // The inverse of PROJ's point is the point PROJ projected (its own
    // inverse, GN 7-2's reverse formulas, is off by up to 6e-9 degree).
    const GeoPoint p = col_urban_exact::Inverse(k, c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, 1e-10);
    EXPECT_NEAR(p.lon, c.lon, 1e-10);
  }
}

// h and k differ (the method is not conformal); the inverse gives the
// forward's factors at the point it returns.
TEST(ColombiaUrbanExact, FactorsAgreeWithProj) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto k = col_urban_exact::Prepare(*c.definition);
    const PointFactors f = col_urban_exact::Factors(k, c.lat, c.lon);
    EXPECT_NEAR(f.h, c.h, 1e-9);
    EXPECT_NEAR(f.k, c.k, 1e-9);
    EXPECT_NEAR(f.gammaDeg, c.gammaDeg, 1e-9);
    PointFactors withForward{};
    const GridPoint g = col_urban_exact::Forward(k, c.lat, c.lon, &withForward);
    EXPECT_EQ(g.x, col_urban_exact::Forward(k, c.lat, c.lon).x);
    EXPECT_EQ(withForward.h, f.h);
    PointFactors inv{};
    col_urban_exact::Inverse(k, g.x, g.y, &inv);
    EXPECT_NEAR(inv.h, f.h, 1e-12);
    EXPECT_NEAR(inv.k, f.k, 1e-12);
    EXPECT_NEAR(inv.gammaDeg, f.gammaDeg, 1e-10);
  }
}

// Forward then inverse to rounding over the grids' country and far beyond
// it, with a plane high above the ellipsoid too: the inverse is the
// forward's own, G taken at the latitude it finds.
TEST(ColombiaUrbanExact, RoundTrips) {
  const col_urban_exact::Definition high{kBogota.a, kBogota.f, kBogota.lat0Deg, kBogota.lon0Deg,
                                        kBogota.x0, kBogota.y0, 6000.0};
  for (const col_urban_exact::Definition* d : {&kBogota, &kCartagena, &high}) {
    const auto k = col_urban_exact::Prepare(*d);
    for (double lat = -80.0; lat <= 80.0; lat += 5.0) {
      for (double lon = -250.0; lon <= 100.0; lon += 12.5) {
        const GridPoint g = col_urban_exact::Forward(k, lat, lon);
        const GeoPoint p = col_urban_exact::Inverse(k, g.x, g.y);
        const double dLon = std::remainder(p.lon - lon, 360.0);
        ASSERT_NEAR(p.lat, lat, 1e-11) << d->h0 << " " << lat << " " << lon;
        ASSERT_NEAR(dLon, 0.0, 1e-11) << d->h0 << " " << lat << " " << lon;
      }
    }
  }
}

// Points without a result: not-a-number, no hang.
TEST(ColombiaUrbanExact, PointsWithoutResult) {
  const auto k = col_urban_exact::Prepare(kBogota);
  struct Geo {
    double lat, lon;
  };
  for (const Geo& c : {Geo{90.5, 0.0}, Geo{-91.0, -74.0}, Geo{kNaN, -74.0}, Geo{4.6, kNaN}}) {
    const GridPoint g = col_urban_exact::Forward(k, c.lat, c.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << c.lat << " " << c.lon;
  }
  struct Grid {
    const char* what;
    double x, y;
  };
  const Grid grids[] = {
      {"NaN easting", kNaN, 1e5},
      {"infinite northing", 9e4, kInf},
      {"beyond the north pole", 92334.879, 1.2e7},
      {"beyond the south pole", 92334.879, -1.2e7},
      {"beyond the antimeridian on the equator", 2.5e7, 6e5},
  };
  for (const Grid& c : grids) {
    const GeoPoint p = col_urban_exact::Inverse(k, c.x, c.y);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << c.what;
  }
}

// An EPSG row's definition: +h_0 read (0 where absent); an origin at a
// pole or a plane at or below the ellipsoid's centre defines no grid.
TEST(ColombiaUrbanExact, DefineFromEpsg) {
  struct DefCase {
    const char* text;
    double lat0Deg;
    bool opens;
    double h0;
  };
  const DefCase cases[] = {
      {"+proj=col_urban +h_0=2550", 4.68, true, 2550.0},
      {"+proj=col_urban", 4.68, true, 0.0},
      {"+proj=col_urban +h_0=-100", 4.68, true, -100.0},
      {"+proj=col_urban +h_0=abc", 4.68, false, 0.0},
      {"+proj=col_urban +h_0=-6400000", 4.68, false, 0.0},
      {"+proj=col_urban +h_0=100", 90.0, false, 0.0},
  };
  for (const DefCase& c : cases) {
    SCOPED_TRACE(c.text);
    const EpsgCommon common{kGrs80.a, kGrs80.f, c.lat0Deg, -74.0, 1e5, 1e5};
    col_urban_exact::Definition out{};
    std::string why;
    const bool opened = col_urban_exact::DefineFromEpsg(DefinitionText(c.text), common, &out, &why);
    EXPECT_EQ(opened, c.opens) << why;
    if (opened) {
      EXPECT_EQ(out.h0, c.h0);
    } else {
      EXPECT_NE(why.find("Colombia Urban"), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace zonvert
