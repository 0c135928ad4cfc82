// Equidistant Cylindrical (EPSG method 1028) and its spherical form (1029):
// EPSG Guidance Note 7-2's worked example, the meridian distance against
// PROJ's (its tmerc with k0 = 1 on the central meridian, cs2cs 9.1 to the
// micrometre), the spherical form against PROJ's eqc (which is that form
// on the semi-major axis, for EPSG:4087 too), the poles and beyond, the
// factors, and the definitions of both methods.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/crs_text.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"
#include "projections/equidistant_cylindrical_exact.h"

namespace zonvert {
namespace {

using exact_test::kWgs84;

constexpr double kPrintedMetres = 2e-6;  // PROJ's values are printed to 1e-6 m
constexpr double kDegToRad = std::numbers::pi / 180.0;

eqc_exact::Constants Make(double lat1, double lon0, double x0, double y0, bool spherical) {
  return eqc_exact::Prepare({kWgs84.a, kWgs84.f, lat1, lon0, x0, y0, spherical});
}

TEST(EquidistantCylindrical, GuidanceNoteExample) {
  // GN 7-2: WGS 84 / World Equidistant Cylindrical (EPSG:4087) at 55 N,
  // 10 E: E = 1 113 194.91 m, N = 6 097 230.31 m.
  const auto k = Make(0.0, 0.0, 0.0, 0.0, false);
  const GridPoint g = eqc_exact::Forward(k, 55.0, 10.0);
  EXPECT_NEAR(g.x, 1113194.91, 0.005);
  EXPECT_NEAR(g.y, 6097230.31, 0.005);
  const GeoPoint p = eqc_exact::Inverse(k, 1113194.91, 6097230.31);
  EXPECT_NEAR(p.lat, 55.0, 1e-7);
  EXPECT_NEAR(p.lon, 10.0, 1e-7);
}

TEST(EquidistantCylindrical, AgreesWithProj) {
  struct Case {
    bool spherical;
    double lat1, lon0, x0, y0;
    double lat, lon, x, y;
  };
  const double ellipsoidX = 1113194.907933;  // 10 degrees of the equator
  const Case cases[] = {
      // ellipsoidal: N the meridian distance (PROJ's tmerc, k0 = 1)
      {false, 0.0, 0.0, 0.0, 0.0, 55.0, 10.0, ellipsoidX, 6097230.313124},
      {false, 0.0, 0.0, 0.0, 0.0, 10.0, 10.0, ellipsoidX, 1105854.833234},
      {false, 0.0, 0.0, 0.0, 0.0, -33.9, 10.0, ellipsoidX, -3752569.293842},
      {false, 0.0, 0.0, 0.0, 0.0, 80.0, 10.0, ellipsoidX, 8885139.871937},
      {false, 0.0, 0.0, 0.0, 0.0, 89.999, 10.0, ellipsoidX, 10001854.035333},
      {false, 0.0, 0.0, 0.0, 0.0, 90.0, 10.0, ellipsoidX, 10001965.729313},
      // spherical on a (PROJ's eqc, EPSG:4087 and a shifted one)
      {true, 0.0, 0.0, 0.0, 0.0, 55.0, 10.0, 1113194.907933, 6122571.993630},
      {true, 0.0, 0.0, 0.0, 0.0, -33.9, 151.2, 16831507.007943, -3773730.737892},
      {true, 0.0, 0.0, 0.0, 0.0, 89.0, -179.0, -19926188.851996, 9907434.680601},
      {true, 0.0, 0.0, 0.0, 0.0, -60.5, 45.25, 5037206.958396, -6734829.192993},
      {true, 30.0, -20.0, 100.0, 200.0, 55.0, 10.0, 2892265.208900, 6122771.993630},
      {true, 30.0, -20.0, 100.0, 200.0, -33.9, 151.2, 16504722.792121, -3773530.737892},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spherical ? "spherical " : "ellipsoidal ") +
                 std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const auto k = Make(c.lat1, c.lon0, c.x0, c.y0, c.spherical);
    const GridPoint g = eqc_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, kPrintedMetres);
    EXPECT_NEAR(g.y, c.y, kPrintedMetres);
    const GeoPoint p = eqc_exact::Inverse(k, g.x, g.y);
    EXPECT_NEAR(p.lat, c.lat, 1e-12);
    if (std::fabs(c.lat) < 90.0) {
      EXPECT_NEAR(p.lon, c.lon, 1e-12);
    }
  }
}

TEST(EquidistantCylindrical, StandardParallelScalesTheEasting) {
  // E = nu1 cos phi1 (lam - lam0): true scale along the standard parallel
  // (k = 1 there, h = 1 everywhere on the ellipsoidal form).
  const double lat1 = 30.0;
  const auto k = Make(lat1, -20.0, 100.0, 200.0, false);
  const double e2 = kWgs84.f * (2.0 - kWgs84.f);
  const double s = std::sin(lat1 * kDegToRad);
  const double nu1 = kWgs84.a / std::sqrt(1.0 - e2 * s * s);
  const GridPoint g = eqc_exact::Forward(k, 0.0, 10.0);
  EXPECT_NEAR(g.x, 100.0 + nu1 * std::cos(lat1 * kDegToRad) * 30.0 * kDegToRad, 1e-8);
  EXPECT_NEAR(g.y, 200.0, 1e-9);
  for (const double lat : {-30.0, 30.0}) {
    const PointFactors f = eqc_exact::Factors(k, lat, 0.0);
    EXPECT_EQ(f.gammaDeg, 0.0);
    EXPECT_NEAR(f.h, 1.0, 1e-15);
    EXPECT_NEAR(f.k, 1.0, 1e-15);
  }
  EXPECT_NEAR(eqc_exact::Factors(k, 60.0, 0.0).k,
              nu1 * std::cos(lat1 * kDegToRad) /
                  (kWgs84.a / std::sqrt(1.0 - e2 * 0.75) * 0.5),
              1e-14);
  // the spherical form on the ellipsoid: h = a / rho
  const auto sphere = Make(0.0, 0.0, 0.0, 0.0, true);
  EXPECT_NEAR(eqc_exact::Factors(sphere, 0.0, 0.0).h, 1.0 / (1.0 - e2), 1e-15);
  EXPECT_FALSE(eqc_exact::HasFactorsAt(sphere, 90.0));
}

TEST(EquidistantCylindrical, PolesAndBeyond) {
  const auto k = Make(0.0, 0.0, 0.0, 0.0, false);
  const double pole = eqc_exact::Forward(k, 90.0, 0.0).y;
  EXPECT_EQ(eqc_exact::Inverse(k, 0.0, pole).lat, 90.0);
  EXPECT_EQ(eqc_exact::Inverse(k, 0.0, -pole).lat, -90.0);
  EXPECT_TRUE(std::isnan(eqc_exact::Forward(k, 90.001, 0.0).y));
  EXPECT_TRUE(std::isnan(eqc_exact::Forward(k, std::nan(""), 0.0).y));
  const GeoPoint beyond = eqc_exact::Inverse(k, 0.0, pole + 1.0);
  EXPECT_TRUE(std::isnan(beyond.lat) && std::isnan(beyond.lon));
}

TEST(EquidistantCylindrical, DefinitionsOfBothMethods) {
  struct Case {
    const char* text;
    bool opens;
    bool spherical;
    int method;  // of the WKT
  };
  const Case cases[] = {
      {"+proj=eqc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563", true, false,
       1028},
      {"+proj=eqc +lat_ts=30 +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563 +spherical",
       true, true, 1029},
      {"+proj=eqc +lat_ts=90 +lon_0=0 +a=6378137 +rf=298.257223563", false, false, 1028},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DefinitionText d(c.text);
    const EpsgCommon common{kWgs84.a, kWgs84.f, 0.0, 0.0, 0.0, 0.0};
    eqc_exact::Definition out{};
    std::string why;
    ASSERT_EQ(eqc_exact::DefineFromEpsg(d, common, &out, &why), c.opens) << why;
    if (!c.opens) continue;
    EXPECT_EQ(out.spherical, c.spherical);
    CrsNames names;
    names.name = "z";
    names.datum = "none";
    names.ellipsoid = "wgs84";
    names.metresPerUnit = 1.0;
    CrsDescription crs;
    ASSERT_TRUE(DescribeCrs(c.text, {}, names, &crs, &why)) << why;
    EXPECT_EQ(crs.methodCode, c.method);
    ASSERT_EQ(crs.parameters.size(), 4u);
    EXPECT_EQ(crs.parameters[0].code, 8823);
  }
}

}  // namespace
}  // namespace zonvert
