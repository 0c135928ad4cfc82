// Popular Visualisation Pseudo Mercator (EPSG method 1024): EPSG Guidance
// Note 7-2's worked example, PROJ's values for EPSG:3857 (cs2cs 9.1,
// EPSG:4326 to EPSG:3857, printed to the micrometre), the poles and beyond,
// and the factors on the ellipsoid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "projections/crs_conversion.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"
#include "projections/pseudo_mercator_exact.h"
#include "exact/kernel_fixture.h"

namespace zonvert {
namespace {

using exact_test::Dms;
using exact_test::kWgs84;

constexpr double kPrintedMetres = 2e-6;  // PROJ's values are printed to 1e-6 m
constexpr double kRoundTripDeg = 1e-12;

webmerc_exact::Constants Epsg3857() {
  return webmerc_exact::Prepare({kWgs84.a, kWgs84.f, 0.0, 0.0, 0.0});
}

TEST(PseudoMercator, GuidanceNoteExample) {
  // GN 7-2, 3.5.1.1: WGS 84 / Pseudo-Mercator at 24°22'54.433"N,
  // 100°20'00.000"W: E = -11 169 055.58 m, N = 2 800 000.00 m.
  const auto k = Epsg3857();
  const double lat = Dms(24, 22, 54.433);
  const double lon = -Dms(100, 20, 0.0);
  const GridPoint g = webmerc_exact::Forward(k, lat, lon);
  EXPECT_NEAR(g.x, -11169055.58, 0.005);
  EXPECT_NEAR(g.y, 2800000.00, 0.005);
  const GeoPoint p = webmerc_exact::Inverse(k, -11169055.58, 2800000.00);
  EXPECT_NEAR(p.lat, lat, 0.0005 / 3600.0);  // the example's 0.001"
  EXPECT_NEAR(p.lon, lon, 0.0005 / 3600.0);
}

TEST(PseudoMercator, AgreesWithProjOnEpsg3857) {
  struct Case {
    double lat, lon, x, y;
  };
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0},
      {24.381786944444444, -100.33333333333333, -11169055.576258, 2800000.003136},
      {85.0511287798066, 179.5, 19981848.597393, 20037508.342789},  // the square's corner
      {-60.0, 45.0, 5009377.085697, -8399737.889818},
      {-33.9, 151.2, 16831507.007943, -4015382.360073},
      {51.5, -0.12, -13358.338895, 6710219.083221},
      {89.9, 10.0, 1113194.907933, 44927335.427097},
      {-0.000001, 0.000001, 0.111319, -0.111319},
  };
  const auto k = Epsg3857();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const GridPoint g = webmerc_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, kPrintedMetres);
    EXPECT_NEAR(g.y, c.y, kPrintedMetres);
    const GeoPoint p = webmerc_exact::Inverse(k, g.x, g.y);
    EXPECT_NEAR(p.lat, c.lat, kRoundTripDeg);
    EXPECT_NEAR(p.lon, c.lon, kRoundTripDeg);
  }
}

TEST(PseudoMercator, FalseOriginAndCentralMeridian) {
  // A shifted origin moves the grid by (FE, FN) and the longitudes by lam0,
  // with the longitude difference taken across the antimeridian.
  const auto base = Epsg3857();
  const auto k = webmerc_exact::Prepare({kWgs84.a, kWgs84.f, 170.0, 500000.0, -200000.0});
  const GridPoint g = webmerc_exact::Forward(k, 40.0, -175.0);  // 15 degrees east of 170
  const GridPoint want = webmerc_exact::Forward(base, 40.0, 15.0);
  EXPECT_NEAR(g.x, want.x + 500000.0, 1e-8);
  EXPECT_NEAR(g.y, want.y - 200000.0, 1e-8);
  const GeoPoint p = webmerc_exact::Inverse(k, g.x, g.y);
  EXPECT_NEAR(p.lon, -175.0, 1e-12);
}

TEST(PseudoMercator, PolesAndBeyond) {
  const auto k = Epsg3857();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(webmerc_exact::Forward(k, 90.0, 0.0).y, kInf);
  EXPECT_EQ(webmerc_exact::Forward(k, -90.0, 0.0).y, -kInf);
  EXPECT_TRUE(std::isnan(webmerc_exact::Forward(k, 90.5, 0.0).y));
  EXPECT_TRUE(std::isnan(webmerc_exact::Forward(k, std::nan(""), 0.0).y));
  EXPECT_EQ(webmerc_exact::Inverse(k, 0.0, kInf).lat, 90.0);
  EXPECT_EQ(webmerc_exact::Inverse(k, 0.0, -1e300).lat, -90.0);
  EXPECT_FALSE(webmerc_exact::ProjectsAt(k, 90.0, 0.0));
  EXPECT_TRUE(webmerc_exact::ProjectsAt(k, 89.999, 0.0));
}

TEST(PseudoMercator, FactorsAreThoseOfTheEllipsoid) {
  // On the ellipsoid the projection is not conformal: k = W / cos phi,
  // h = W^3 / ((1 - e^2) cos phi); on the equator k = 1, h = 1 / (1 - e^2).
  const auto k = Epsg3857();
  const double e2 = kWgs84.f * (2.0 - kWgs84.f);
  const PointFactors equator = webmerc_exact::Factors(k, 0.0, 30.0);
  EXPECT_EQ(equator.gammaDeg, 0.0);
  EXPECT_NEAR(equator.k, 1.0, 1e-15);
  EXPECT_NEAR(equator.h, 1.0 / (1.0 - e2), 1e-15);
  // h, k by differences of the forward over the meridian and parallel radii
  const double lat = 52.0, phi = lat * std::numbers::pi / 180.0, step = 1e-5;
  const double w = std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
  const double nu = kWgs84.a / w, rho = kWgs84.a * (1.0 - e2) / (w * w * w);
  const double dy = webmerc_exact::Forward(k, lat + step, 0.0).y -
                    webmerc_exact::Forward(k, lat - step, 0.0).y;
  const double dx =
      webmerc_exact::Forward(k, lat, step).x - webmerc_exact::Forward(k, lat, -step).x;
  const PointFactors f = webmerc_exact::Factors(k, lat, 0.0);
  EXPECT_NEAR(f.h, dy / (rho * 2.0 * step * std::numbers::pi / 180.0), 1e-9);
  EXPECT_NEAR(f.k, dx / (nu * std::cos(phi) * 2.0 * step * std::numbers::pi / 180.0), 1e-9);
}

TEST(PseudoMercator, EpsgDefinitionAndConversion) {
  // The catalogue's definition opens with the ellipsoid kept for the datum;
  // a latitude of origin other than the equator is refused, here and in
  // the WKT of a definition.
  struct Case {
    const char* text;
    bool opens;
  };
  const Case cases[] = {
      {"+proj=webmerc +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563", true},
      {"+proj=webmerc +lat_0=10 +lon_0=0 +a=6378137 +rf=298.257223563", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DefinitionText d(c.text);
    EpsgCommon common{6378137.0, 1.0 / 298.257223563, 0.0, 0.0, 0.0, 0.0};
    d.AngleDeg("lat_0", &common.lat0Deg);
    webmerc_exact::Definition out{};
    std::string why;
    EXPECT_EQ(webmerc_exact::DefineFromEpsg(d, common, &out, &why), c.opens) << why;
    if (c.opens) {
      EXPECT_EQ(out.f, 1.0 / 298.257223563);
    }
  }
}

}  // namespace
}  // namespace zonvert
