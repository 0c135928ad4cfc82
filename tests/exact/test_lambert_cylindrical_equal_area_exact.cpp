// Lambert Cylindrical Equal Area (EPSG method 9835) and its spherical form
// (9834): PROJ's values (cs2cs 9.1, printed to the micrometre) for
// EPSG:6933 (WGS 84 / NSIDC EASE-Grid 2.0 Global) and for the spherical
// form on a sphere (the EASE-Grid's International 1924 Authalic Sphere,
// R = 6 371 228 m), the poles and beyond, the factors (equal area: h k = 1)
// and the definitions of both methods.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/crs_text.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"
#include "projections/lambert_cylindrical_equal_area_exact.h"

namespace zonvert {
namespace {

using exact_test::kWgs84;

constexpr double kPrintedMetres = 2e-6;  // PROJ's values are printed to 1e-6 m
constexpr double kAuthalicSphere = 6371228.0;  // EPSG ellipsoid 7057, metres

TEST(LambertCylindricalEqualArea, AgreesWithProj) {
  struct Case {
    double a, f;
    bool spherical;
    double lat, lon, x, y;
  };
  const double wa = kWgs84.a, wf = kWgs84.f, r = kAuthalicSphere;
  const Case cases[] = {
      // EPSG:6933: standard parallel 30 N
      {wa, wf, false, 5.0, 78.0, 7525929.859570, 637078.744038},
      {wa, wf, false, 0.0, 0.0, 0.0, 0.0},
      {wa, wf, false, 30.0, -100.0, -9648628.025090, 3658789.324855},
      {wa, wf, false, -45.5, 170.25, 16426789.212715, -5225313.707236},
      {wa, wf, false, 86.0, 10.0, 964862.802509, 7324184.563624},
      {wa, wf, false, 90.0, 0.0, 0.0, 7342230.136499},
      {wa, wf, false, -89.99, -179.0, -17271044.164910, -7342230.023664},
      // the spherical form on a sphere, standard parallel 30 N
      {r, 0.0, true, 5.0, 78.0, 7511484.042264, 641192.632604},
      {r, 0.0, true, -45.5, 170.25, 16395258.438404, -5247283.985903},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spherical ? "spherical " : "ellipsoidal ") +
                 std::to_string(c.lat) + ", " + std::to_string(c.lon));
    const auto k = cea_exact::Prepare({c.a, c.f, 30.0, 0.0, 0.0, 0.0, c.spherical});
    const GridPoint g = cea_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, kPrintedMetres);
    EXPECT_NEAR(g.y, c.y, kPrintedMetres);
    const GeoPoint p = cea_exact::Inverse(k, g.x, g.y);
    // the latitude's conditioning: dq/dphi ~ cos phi, so near a pole a unit
    // of the northing's last place is a larger angle
    EXPECT_NEAR(p.lat, c.lat, std::fabs(c.lat) < 89.0 ? 1e-12 : 1e-8);
    if (std::fabs(c.lat) < 90.0) {
      EXPECT_NEAR(p.lon, c.lon, 1e-12);
    }
  }
}

TEST(LambertCylindricalEqualArea, SphericalFormOnAnEllipsoidTakesTheAuthalicSphere) {
  // 9834 on WGS 84: R = a sqrt(qp / 2) (6 371 007.18 m); the false origin
  // and central meridian shift the grid.
  const auto k = cea_exact::Prepare({kWgs84.a, kWgs84.f, 0.0, 10.0, 1000.0, -2000.0, true});
  const GridPoint g = cea_exact::Forward(k, 30.0, 11.0);
  const double radius = 6371007.180918;
  EXPECT_NEAR(g.x, 1000.0 + radius * std::numbers::pi / 180.0, 1e-5);
  EXPECT_NEAR(g.y, -2000.0 + radius * 0.5, 1e-5);
}

TEST(LambertCylindricalEqualArea, FactorsAreEqualArea) {
  for (const bool spherical : {false, true}) {
    const auto k = cea_exact::Prepare({kWgs84.a, kWgs84.f, 30.0, 0.0, 0.0, 0.0, spherical});
    for (const double lat : {0.0, 30.0, -30.0, 60.0, -85.0}) {
      SCOPED_TRACE(std::to_string(lat) + (spherical ? " spherical" : ""));
      const PointFactors f = cea_exact::Factors(k, lat, 20.0);
      EXPECT_EQ(f.gammaDeg, 0.0);
      if (!spherical) {
        EXPECT_NEAR(f.h * f.k, 1.0, 1e-14);
      }
      if (!spherical && std::fabs(lat) == 30.0) {
        EXPECT_NEAR(f.k, 1.0, 1e-14);  // true scale on the standard parallels
      }
    }
  }
  const auto k = cea_exact::Prepare({kWgs84.a, kWgs84.f, 30.0, 0.0, 0.0, 0.0, false});
  EXPECT_FALSE(cea_exact::HasFactorsAt(k, -90.0));
}

TEST(LambertCylindricalEqualArea, PolesAndBeyond) {
  const auto k = cea_exact::Prepare({kWgs84.a, kWgs84.f, 30.0, 0.0, 0.0, 0.0, false});
  const double pole = cea_exact::Forward(k, 90.0, 0.0).y;
  EXPECT_EQ(cea_exact::Inverse(k, 0.0, pole).lat, 90.0);
  EXPECT_EQ(cea_exact::Inverse(k, 0.0, -pole).lat, -90.0);
  EXPECT_TRUE(std::isnan(cea_exact::Forward(k, -90.5, 0.0).y));
  const GeoPoint beyond = cea_exact::Inverse(k, 0.0, pole * 1.001);
  EXPECT_TRUE(std::isnan(beyond.lat) && std::isnan(beyond.lon));
  const GeoPoint nan = cea_exact::Inverse(k, 0.0, std::nan(""));
  EXPECT_TRUE(std::isnan(nan.lat) && std::isnan(nan.lon));
}

TEST(LambertCylindricalEqualArea, DefinitionsOfBothMethods) {
  struct Case {
    const char* text;
    bool opens;
    bool spherical;
    int method;  // of the WKT
  };
  const Case cases[] = {
      {"+proj=cea +lat_ts=30 +lon_0=0 +x_0=0 +y_0=0 +a=6378137 +rf=298.257223563", true, false,
       9835},
      {"+proj=cea +lat_ts=30 +lon_0=0 +x_0=0 +y_0=0 +a=6371228 +b=6371228 +spherical", true,
       true, 9834},
      {"+proj=cea +lat_ts=-90 +lon_0=0 +a=6378137 +rf=298.257223563", false, false, 9835},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const DefinitionText d(c.text);
    const EpsgCommon common{kWgs84.a, kWgs84.f, 0.0, 0.0, 0.0, 0.0};
    cea_exact::Definition out{};
    std::string why;
    ASSERT_EQ(cea_exact::DefineFromEpsg(d, common, &out, &why), c.opens) << why;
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
    EXPECT_EQ(crs.parameters[0].value, 30.0);
  }
}

}  // namespace
}  // namespace zonvert
