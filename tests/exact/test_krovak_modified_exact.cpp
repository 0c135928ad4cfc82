// The exact Krovak Modified kernel on its own (PROJ 9.1 cannot run the
// method): GN 7-2's worked example; the forward's factors against
// numerical derivatives of the forward; round trips both ways over the
// S-JTSK/05 grid and beyond; the correction vanishing against the Krovak
// kernel; the points without a result (no hang).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "exact/kernel_fixture.h"
#include "projections/kernel.h"
#include "projections/krovak_modified_exact.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

using exact_test::Dms;
using exact_test::kBessel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// S-JTSK/05 / Modified Krovak (EPSG:5515, 5516): Bessel 1841, centre
// 49 30' N, origin 24 50' E of Greenwich (42 30' E of Ferro), cone axis
// co-latitude 30 17' 17.30311", pseudo standard parallel 78 30' N with
// scale 0.9999, false easting and northing 5,000,000 m.
constexpr mod_krovak_exact::Definition kSJtsk05{
    kBessel.a, kBessel.f, 49.5,      Dms(24, 50, 0), Dms(30, 17, 17.30311), 78.5, 0.9999,
    5000000.0, 5000000.0, mod_krovak_exact::kSJtsk05Correction};

// GN 7-2's example: 50 12' 32.442" N, 16 50' 59.179" E gives southing
// X = 6 050 538.71 m, westing Y = 5 568 990.91 m; the kernel's North
// Orientated grid is those negated (EPSG:5516's easting and northing).
// Published to the centimetre.
TEST(KrovakModifiedExact, Gn72Example) {
  const auto k = mod_krovak_exact::Prepare(kSJtsk05);
  const double lat = Dms(50, 12, 32.442);
  const double lon = Dms(16, 50, 59.179);
  const GridPoint g = mod_krovak_exact::Forward(k, lat, lon);
  EXPECT_NEAR(-g.y, 6050538.71, 0.006);
  EXPECT_NEAR(-g.x, 5568990.91, 0.006);
  const GeoPoint p = mod_krovak_exact::Inverse(k, -5568990.91, -6050538.71);
  EXPECT_NEAR(p.lat, lat, 2e-7);  // the published centimetre, some 1e-7 degree
  EXPECT_NEAR(p.lon, lon, 2e-7);
}

// The catalogue's rows of both methods (EPSG:5515 southing and westing,
// +axis=swu; EPSG:5516 easting and northing): the false easting and
// northing go on the westing and southing in both, so that the North
// Orientated grid is the other's negative (GN 7-2: easting = -westing),
// the example's point at -5 568 990.91, -6 050 538.71 in the kernel's grid
// and at +5 568 990.91 m westing, +6 050 538.71 m southing once the
// south-orientated axes turn it.
TEST(KrovakModifiedExact, BothMethodsPutTheFalseOriginOnWestingAndSouthing) {
  const std::string definition =
      "+proj=mod_krovak +lat_0=49.5 +lon_0=24.833333333333332 +alpha=30.288139752777777 "
      "+lat_ts=78.5 +k_0=0.9999 +x_0=5000000 +y_0=5000000 +a=6377397.155 +rf=299.1528128 +units=m";
  for (const std::string& text : {definition + " +axis=swu", definition}) {
    SCOPED_TRACE(text);
    Kernel kernel;
    ExactEllipsoid ellipsoid{};
    EpsgFrame frame;
    std::string why;
    ASSERT_TRUE(PrepareEpsgKernel("mod_krovak", text, &kernel, &ellipsoid, &frame, &why)) << why;
    ASSERT_TRUE(std::holds_alternative<mod_krovak_exact::Constants>(kernel));
    const GridPoint g = mod_krovak_exact::Forward(std::get<mod_krovak_exact::Constants>(kernel),
                                                  Dms(50, 12, 32.442), Dms(16, 50, 59.179));
    EXPECT_NEAR(g.x, -5568990.91, 0.006);
    EXPECT_NEAR(g.y, -6050538.71, 0.006);
  }
}

// The correction's share: with every coefficient zero and the false origin
// at zero the method is Krovak's, bit for bit; with the published ones it
// moves the grid by decimetres over the country (under a metre).
TEST(KrovakModifiedExact, CorrectionAgainstKrovak) {
  mod_krovak_exact::Definition bare = kSJtsk05;
  bare.x0 = 0.0;
  bare.y0 = 0.0;
  const auto published = mod_krovak_exact::Prepare(bare);
  bare.correction = mod_krovak_exact::Correction{1089000.0, 654000.0, {}};
  const auto none = mod_krovak_exact::Prepare(bare);
  const auto krovak = krovak_exact::Prepare(krovak_exact::Definition{
      bare.a, bare.f, bare.latCDeg, bare.lonODeg, bare.alphaCDeg, bare.latPDeg, bare.kP, 0.0, 0.0});
  for (double lat = 48.5; lat <= 51.1; lat += 0.5) {
    for (double lon = 12.0; lon <= 19.0; lon += 1.0) {
      SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
      const GridPoint a = krovak_exact::Forward(krovak, lat, lon);
      const GridPoint b = mod_krovak_exact::Forward(none, lat, lon);
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      const GridPoint c = mod_krovak_exact::Forward(published, lat, lon);
      EXPECT_LT(std::hypot(c.x - a.x, c.y - a.y), 1.0);
      EXPECT_GT(std::hypot(c.x - a.x, c.y - a.y), 1e-3);
    }
  }
}

// Forward then inverse within 1e-11 degree, and inverse then forward within
// 1e-6 m, over the grid's area and well beyond it.
TEST(KrovakModifiedExact, RoundTrips) {
  const auto k = mod_krovak_exact::Prepare(kSJtsk05);
  for (double lat = 40.0; lat <= 60.0; lat += 1.25) {
    for (double lon = 2.0; lon <= 32.0; lon += 1.5) {
      const GridPoint g = mod_krovak_exact::Forward(k, lat, lon);
      const GeoPoint p = mod_krovak_exact::Inverse(k, g.x, g.y);
      ASSERT_NEAR(p.lat, lat, 1e-11) << lat << " " << lon;
      ASSERT_NEAR(p.lon, lon, 1e-11) << lat << " " << lon;
    }
  }
  for (double e = -5.95e6; e <= -5.35e6; e += 5e4) {
    for (double n = -6.25e6; n <= -5.9e6; n += 5e4) {
      const GeoPoint p = mod_krovak_exact::Inverse(k, e, n);
      const GridPoint g = mod_krovak_exact::Forward(k, p.lat, p.lon);
      ASSERT_NEAR(g.x, e, 1e-6) << e << " " << n;
      ASSERT_NEAR(g.y, n, 1e-6) << e << " " << n;
    }
  }
}

// The factors against numerical derivatives of the forward: h the metres
// of the grid per metre of meridian, k per metre of parallel, the
// convergence the meridian's direction on the grid; the inverse gives the
// forward's factors at the point it returns.
TEST(KrovakModifiedExact, FactorsAgreeWithDerivatives) {
  const auto k = mod_krovak_exact::Prepare(kSJtsk05);
  const double e2 = kBessel.f * (2.0 - kBessel.f);
  constexpr double kStepDeg = 1e-4;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  struct Point {
    double lat, lon;
  };
  for (const Point& c : {Point{49.5, 24.8333}, Point{50.2, 16.85}, Point{48.6, 12.2},
                         Point{51.05, 18.8}, Point{47.0, 22.0}, Point{53.0, 9.0}}) {
    SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
    const PointFactors f = mod_krovak_exact::Factors(k, c.lat, c.lon);
    const GridPoint n1 = mod_krovak_exact::Forward(k, c.lat + kStepDeg, c.lon);
    const GridPoint s1 = mod_krovak_exact::Forward(k, c.lat - kStepDeg, c.lon);
    const GridPoint e1 = mod_krovak_exact::Forward(k, c.lat, c.lon + kStepDeg);
    const GridPoint w1 = mod_krovak_exact::Forward(k, c.lat, c.lon - kStepDeg);
    const double sinPhi = std::sin(c.lat * kRad);
    const double w = 1.0 - e2 * sinPhi * sinPhi;
    const double rho = kBessel.a * (1.0 - e2) / (w * std::sqrt(w));
    const double nu = kBessel.a / std::sqrt(w);
    const double dEdPhi = (n1.x - s1.x) / (2.0 * kStepDeg * kRad);
    const double dNdPhi = (n1.y - s1.y) / (2.0 * kStepDeg * kRad);
    const double dEdLam = (e1.x - w1.x) / (2.0 * kStepDeg * kRad);
    const double dNdLam = (e1.y - w1.y) / (2.0 * kStepDeg * kRad);
    EXPECT_NEAR(f.h, std::hypot(dEdPhi, dNdPhi) / rho, 1e-9);
    EXPECT_NEAR(f.k, std::hypot(dEdLam, dNdLam) / (nu * std::cos(c.lat * kRad)), 1e-9);
    EXPECT_NEAR(f.gammaDeg, -std::atan2(dEdPhi, dNdPhi) / kRad, 1e-8);
    PointFactors inv{};
    const GridPoint g = mod_krovak_exact::Forward(k, c.lat, c.lon);
    mod_krovak_exact::Inverse(k, g.x, g.y, &inv);
    EXPECT_NEAR(inv.h, f.h, 1e-12);
    EXPECT_NEAR(inv.k, f.k, 1e-12);
    EXPECT_NEAR(inv.gammaDeg, f.gammaDeg, 1e-9);
  }
}

// Points without a result: not-a-number, no hang (grid points so far out
// that the correction's steps do not settle among them).
TEST(KrovakModifiedExact, PointsWithoutResult) {
  const auto k = mod_krovak_exact::Prepare(kSJtsk05);
  struct Geo {
    double lat, lon;
  };
  for (const Geo& c : {Geo{91.0, 10.0}, Geo{kNaN, 10.0}, Geo{50.0, kNaN}}) {
    const GridPoint g = mod_krovak_exact::Forward(k, c.lat, c.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << c.lat << " " << c.lon;
  }
  struct Grid {
    double x, y;
  };
  for (const Grid& c : {Grid{kNaN, 0.0}, Grid{0.0, kNaN}, Grid{kInf, -6e6}, Grid{-5.5e6, -kInf},
                        Grid{1e12, 1e12}, Grid{-3e9, 1e9}}) {
    PointFactors f{};
    const GeoPoint p = mod_krovak_exact::Inverse(k, c.x, c.y, &f);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << c.x << " " << c.y;
    EXPECT_TRUE(std::isnan(f.h)) << c.x << " " << c.y;
  }
}

}  // namespace
}  // namespace zonvert
