// Equal Earth (EPSG method 1078): PROJ's values (cs2cs 9.1, printed to the
// micrometre) for EPSG:8857, 8858 and 8859 (WGS 84 / Equal Earth
// Greenwich, Americas, Asia-Pacific) and on a sphere, the outline (poles as
// lines, the meridians 180 degrees off), the factors (equal area) and the
// definition.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/crs_text.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"
#include "projections/equal_earth_exact.h"

namespace zonvert {
namespace {

using exact_test::kWgs84;

constexpr double kPrintedMetres = 2e-6;  // PROJ's values are printed to 1e-6 m
constexpr double kDegToRad = std::numbers::pi / 180.0;

eqearth_exact::Constants Wgs84(double lon0) {
  return eqearth_exact::Prepare({kWgs84.a, kWgs84.f, lon0, 0.0, 0.0});
}

TEST(EqualEarth, AgreesWithProj) {
  struct Case {
    double lon0;  // EPSG:8857 0, 8858 -90, 8859 150
    double lat, lon, x, y;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0, 0.0},
      {0.0, 34.5, -70.25, -6161099.520738, 4294320.859231},
      {0.0, -34.0, 150.0, 13189783.240208, -4236144.494448},
      {0.0, 89.999, 179.9, 10210798.978631, 8392927.596548},
      {0.0, -90.0, 0.0, 0.0, -8392927.598466},
      {0.0, 60.0, -179.999, -13005158.797756, 6924035.137553},
      {0.0, 10.0, 10.0, 951098.242456, 1281605.510085},
      {-90.0, 0.0, 0.0, 8621979.531108, 0.0},
      {-90.0, 34.5, -70.25, 1732124.064549, 4294320.859231},
      {-90.0, -34.0, 150.0, -10551826.592166, -4236144.494448},
      {-90.0, -90.0, 0.0, 5108237.396729, -8392927.598466},
      {150.0, 34.5, -70.25, 12256422.178264, 4294320.859231},
      {150.0, 60.0, -179.999, 2167610.759457, 6924035.137553},
      {150.0, 10.0, 10.0, -13315375.394379, 1281605.510085},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon0) + ": " + std::to_string(c.lat) + ", " +
                 std::to_string(c.lon));
    const auto k = Wgs84(c.lon0);
    const GridPoint g = eqearth_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, kPrintedMetres);
    EXPECT_NEAR(g.y, c.y, kPrintedMetres);
    const GeoPoint p = eqearth_exact::Inverse(k, g.x, g.y);
    EXPECT_NEAR(p.lat, c.lat, std::fabs(c.lat) < 89.0 ? 1e-12 : 1e-8);
    if (std::fabs(c.lat) < 90.0) {
      EXPECT_NEAR(p.lon, c.lon, 1e-11);
    }
  }
  // a sphere: beta = phi, R_A = R
  const auto sphere = eqearth_exact::Prepare({6371000.0, 0.0, 0.0, 0.0, 0.0});
  const GridPoint g = eqearth_exact::Forward(sphere, 34.5, -70.25);
  EXPECT_NEAR(g.x, -6157195.818829, kPrintedMetres);
  EXPECT_NEAR(g.y, 4308237.116640, kPrintedMetres);
}

TEST(EqualEarth, OutlineOfTheMap) {
  // the poles are lines (both ends of the pole's line come back to the
  // pole); beyond the pole's northing or the meridian 180 degrees from the
  // central one there is no point
  const auto k = eqearth_exact::Prepare({kWgs84.a, kWgs84.f, 0.0, 500.0, 700.0});
  const GridPoint pole = eqearth_exact::Forward(k, 90.0, 180.0);
  const GeoPoint back = eqearth_exact::Inverse(k, pole.x, pole.y);
  EXPECT_EQ(back.lat, 90.0);
  EXPECT_NEAR(back.lon, 180.0, 1e-9);
  const GridPoint edge = eqearth_exact::Forward(k, 40.0, 180.0);
  struct Case {
    double x, y;
  };
  const Case outside[] = {
      {500.0, pole.y + 1.0},                         // beyond the north pole's line
      {500.0, 700.0 - (pole.y - 700.0) - 1.0},       // beyond the south pole's
      {edge.x + 1.0, edge.y},                        // beyond the meridian of 180 degrees
      {std::nan(""), 700.0},
  };
  for (const Case& c : outside) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    const GeoPoint p = eqearth_exact::Inverse(k, c.x, c.y);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon));
  }
  EXPECT_TRUE(std::isnan(eqearth_exact::Forward(k, 91.0, 0.0).x));
  EXPECT_FALSE(eqearth_exact::HasFactorsAt(k, 90.0));
}

TEST(EqualEarth, FactorsAgreeWithTheForwardAndAreEqualArea) {
  // convergence and scales against differences of the forward over the
  // radii of curvature; the area scale h k cos(omega) = 1, omega the
  // departure of meridian and parallel from a right angle (here the
  // convergence: the parallels are the grid's east lines)
  const auto k = Wgs84(0.0);
  const double e2 = kWgs84.f * (2.0 - kWgs84.f);
  struct Point {
    double lat, lon;
  };
  for (const Point& q : {Point{0.0, 0.0}, Point{40.0, 60.0}, Point{-70.0, -150.0},
                         Point{85.0, 170.0}}) {
    SCOPED_TRACE(std::to_string(q.lat) + ", " + std::to_string(q.lon));
    const PointFactors f = eqearth_exact::Factors(k, q.lat, q.lon);
    const double step = 1e-5;
    const GridPoint n = eqearth_exact::Forward(k, q.lat + step, q.lon);
    const GridPoint s = eqearth_exact::Forward(k, q.lat - step, q.lon);
    const GridPoint e = eqearth_exact::Forward(k, q.lat, q.lon + step);
    const GridPoint w = eqearth_exact::Forward(k, q.lat, q.lon - step);
    const double sinPhi = std::sin(q.lat * kDegToRad);
    const double ww = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double rho = kWgs84.a * (1.0 - e2) / (ww * ww * ww);
    const double nu = kWgs84.a / ww;
    const double dPhi = 2.0 * step * kDegToRad;
    EXPECT_NEAR(f.h, std::hypot(n.x - s.x, n.y - s.y) / (rho * dPhi), 1e-8);
    EXPECT_NEAR(f.k, std::hypot(e.x - w.x, e.y - w.y) / (nu * std::cos(q.lat * kDegToRad) * dPhi),
                1e-8);
    EXPECT_NEAR(f.gammaDeg, std::atan2(-(n.x - s.x), n.y - s.y) / kDegToRad, 1e-7);
    EXPECT_NEAR(f.h * f.k * std::cos(f.gammaDeg * kDegToRad), 1.0, 1e-12);
  }
}

TEST(EqualEarth, Definition) {
  const DefinitionText d("+proj=eqearth +lon_0=150 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563");
  const EpsgCommon common{kWgs84.a, kWgs84.f, 0.0, 150.0, 0.0, 0.0};
  eqearth_exact::Definition out{};
  std::string why;
  ASSERT_TRUE(eqearth_exact::DefineFromEpsg(d, common, &out, &why)) << why;
  EXPECT_EQ(out.lon0Deg, 150.0);
  CrsNames names;
  names.name = "z";
  names.datum = "none";
  names.ellipsoid = "wgs84";
  names.metresPerUnit = 1.0;
  CrsDescription crs;
  ASSERT_TRUE(DescribeCrs("+proj=eqearth +lon_0=150 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563",
                          {}, names, &crs, &why))
      << why;
  EXPECT_EQ(crs.methodCode, 1078);
  EXPECT_EQ(crs.methodName, "Equal Earth");
  ASSERT_EQ(crs.parameters.size(), 3u);
  EXPECT_EQ(crs.parameters[0].code, 8802);
  EXPECT_EQ(crs.parameters[0].value, 150.0);
}

}  // namespace
}  // namespace zonvert
