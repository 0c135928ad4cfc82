// The exact Lambert Conic Near-Conformal kernel on its own (PROJ 9.1
// cannot run the method): GN 7-2's worked example (Deir ez Zor / Levant
// Zone, EPSG:22700); the factors against numerical derivatives of the
// forward; round trips both ways over the zone and beyond; the points
// without a result (no hang), the cone's apex and beyond the pole among
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/lambert_conic_near_conformal_exact.h"

namespace zonvert {
namespace {

using exact_test::Dms;
using exact_test::kClarke1880Ign;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Levant Zone: Clarke 1880 (IGN), origin 34 39' N 37 21' E, scale
// 0.9996256, false easting and northing 300 km.
constexpr lcnc_exact::Definition kLevant{kClarke1880Ign.a, kClarke1880Ign.f, 34.65, 37.35,
                                         0.9996256,       300000.0,         300000.0};
// Its mirror south of the equator (the cone's signs).
constexpr lcnc_exact::Definition kSouth{kClarke1880Ign.a, kClarke1880Ign.f, -34.65, 37.35,
                                        0.9996256,       300000.0,         300000.0};

// GN 7-2's example: 37 31' 17.625" N, 34 08' 11.291" E gives
// E = 15 707.96 m, N = 623 165.96 m (published to the centimetre); the
// inverse of the published grid point returns the point within that
// centimetre.
TEST(LambertConicNearConformalExact, Gn72Example) {
  const auto k = lcnc_exact::Prepare(kLevant);
  const double lat = Dms(37, 31, 17.625);
  const double lon = Dms(34, 8, 11.291);
  const GridPoint g = lcnc_exact::Forward(k, lat, lon);
  EXPECT_NEAR(g.x, 15707.96, 0.006);
  EXPECT_NEAR(g.y, 623165.96, 0.006);
  const GeoPoint p = lcnc_exact::Inverse(k, 15707.96, 623165.96);
  EXPECT_NEAR(p.lat, lat, 1e-7);
  EXPECT_NEAR(p.lon, lon, 1e-7);
  // The origin is the false origin, with the scale k0 both ways.
  const GridPoint o = lcnc_exact::Forward(k, 34.65, 37.35);
  EXPECT_NEAR(o.x, 300000.0, 1e-9);
  EXPECT_NEAR(o.y, 300000.0, 1e-9);
  const PointFactors f = lcnc_exact::Factors(k, 34.65, 37.35);
  EXPECT_NEAR(f.h, 0.9996256, 1e-12);
  EXPECT_NEAR(f.k, 0.9996256, 1e-12);
  EXPECT_EQ(f.gammaDeg, 0.0);
}

// Forward then inverse within 1e-11 degree, inverse then forward within
// 1e-6 m, north and south of the equator.
TEST(LambertConicNearConformalExact, RoundTrips) {
  for (const auto& d : {kLevant, kSouth}) {
    const auto k = lcnc_exact::Prepare(d);
    const double sign = d.lat0Deg < 0.0 ? -1.0 : 1.0;
    for (double lat = 5.0; lat <= 80.0; lat += 2.5) {
      for (double lon = 10.0; lon <= 65.0; lon += 2.5) {
        const GridPoint g = lcnc_exact::Forward(k, sign * lat, lon);
        const GeoPoint p = lcnc_exact::Inverse(k, g.x, g.y);
        ASSERT_NEAR(p.lat, sign * lat, 1e-11) << lat << " " << lon;
        ASSERT_NEAR(p.lon, lon, 1e-11) << lat << " " << lon;
      }
    }
    for (double e = -5e5; e <= 1.1e6; e += 1e5) {
      for (double n = -6e5; n <= 1.2e6; n += 1e5) {
        const GeoPoint p = lcnc_exact::Inverse(k, e, sign * (n - 3e5) + 3e5);
        const GridPoint g = lcnc_exact::Forward(k, p.lat, p.lon);
        ASSERT_NEAR(g.x, e, 1e-6) << e << " " << n;
        ASSERT_NEAR(g.y, sign * (n - 3e5) + 3e5, 1e-6) << e << " " << n;
      }
    }
  }
}

// The factors against numerical derivatives of the forward: h the metres
// of the grid per metre of meridian, k per metre of parallel, the
// convergence the meridian's direction on the grid; the inverse gives the
// forward's factors at the point it returns.
TEST(LambertConicNearConformalExact, FactorsAgreeWithDerivatives) {
  const double e2 = kClarke1880Ign.f * (2.0 - kClarke1880Ign.f);
  constexpr double kStepDeg = 1e-4;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  struct Case {
    lcnc_exact::Definition d;
    double lat, lon;
  };
  for (const Case& c : {Case{kLevant, 34.65, 37.35}, Case{kLevant, 37.52, 34.14},
                        Case{kLevant, 32.3, 42.4}, Case{kLevant, 60.0, 10.0},
                        Case{kSouth, -30.0, 45.0}, Case{kSouth, -50.0, 20.0}}) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
    const auto k = lcnc_exact::Prepare(c.d);
    const PointFactors f = lcnc_exact::Factors(k, c.lat, c.lon);
    const GridPoint n1 = lcnc_exact::Forward(k, c.lat + kStepDeg, c.lon);
    const GridPoint s1 = lcnc_exact::Forward(k, c.lat - kStepDeg, c.lon);
    const GridPoint e1 = lcnc_exact::Forward(k, c.lat, c.lon + kStepDeg);
    const GridPoint w1 = lcnc_exact::Forward(k, c.lat, c.lon - kStepDeg);
    const double sinPhi = std::sin(c.lat * kRad);
    const double w = 1.0 - e2 * sinPhi * sinPhi;
    const double rho = kClarke1880Ign.a * (1.0 - e2) / (w * std::sqrt(w));
    const double nu = kClarke1880Ign.a / std::sqrt(w);
    const double dEdPhi = (n1.x - s1.x) / (2.0 * kStepDeg * kRad);
    const double dNdPhi = (n1.y - s1.y) / (2.0 * kStepDeg * kRad);
    const double dEdLam = (e1.x - w1.x) / (2.0 * kStepDeg * kRad);
    const double dNdLam = (e1.y - w1.y) / (2.0 * kStepDeg * kRad);
    EXPECT_NEAR(f.h, std::hypot(dEdPhi, dNdPhi) / rho, 1e-9);
    EXPECT_NEAR(f.k, std::hypot(dEdLam, dNdLam) / (nu * std::cos(c.lat * kRad)), 1e-9);
    EXPECT_NEAR(f.gammaDeg, -std::atan2(dEdPhi, dNdPhi) / kRad, 1e-8);
    PointFactors inv{};
    const GridPoint g = lcnc_exact::Forward(k, c.lat, c.lon);
    lcnc_exact::Inverse(k, g.x, g.y, &inv);
    EXPECT_NEAR(inv.h, f.h, 1e-12);
    EXPECT_NEAR(inv.k, f.k, 1e-12);
    EXPECT_NEAR(inv.gammaDeg, f.gammaDeg, 1e-9);
  }
}

// Points without a result: not-a-number, no hang.  The cone's apex (the
// radius zero, some 9,200 km north of the origin) lies past the pole of
// the series' meridian arc, the grid beyond it in the cone's gap (more than
// a half turn of longitude from the central meridian).
TEST(LambertConicNearConformalExact, PointsWithoutResult) {
  const auto k = lcnc_exact::Prepare(kLevant);
  struct Geo {
    double lat, lon;
  };
  for (const Geo& c : {Geo{90.5, 10.0}, Geo{-91.0, 0.0}, Geo{kNaN, 10.0}, Geo{30.0, kNaN}}) {
    const GridPoint g = lcnc_exact::Forward(k, c.lat, c.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << c.lat << " " << c.lon;
  }
  struct Grid {
    double x, y;
  };
  for (const Grid& c : {Grid{kNaN, 0.0}, Grid{0.0, kNaN}, Grid{kInf, 3e5}, Grid{3e5, -kInf},
                        Grid{3e5, 3e5 + k.r0}, Grid{3e5, 3e5 + 1.5 * k.r0}, Grid{1e15, -1e15},
                        Grid{-1e300, 1e300}}) {
    PointFactors f{};
    const GeoPoint p = lcnc_exact::Inverse(k, c.x, c.y, &f);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << c.x << " " << c.y;
    EXPECT_TRUE(std::isnan(f.h)) << c.x << " " << c.y;
  }
}

}  // namespace
}  // namespace zonvert
