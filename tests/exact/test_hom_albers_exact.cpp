// The exact Hotine Oblique Mercator (variants A and B) and Albers Equal
// Area kernels on their own: published worked examples, the projection
// centre, the factors against the grid's own derivatives, the domain edges
// (poles, definitions without a result) and
// not-a-number.  Agreement with PROJ over real EPSG definitions is
// tests/exact_proj/test_hom_albers_proj.cpp; the GIGS 5105 file runs in
// test_gigs.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "exact/kernel_fixture.h"
#include "projections/albers_equal_area_exact.h"
#include "projections/hotine_oblique_mercator_exact.h"
#include "projections/oblique_mercator_exact.h"

namespace zonvert {
namespace {

using exact_test::Dms;
using hom_exact::Variant;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Everest 1830 (1967 Definition), EPSG:7016.
constexpr exact_test::Ellipsoid kEverest1967{6377298.556, 1.0 / 300.8017};

// Timbalai 1948 / RSO Borneo (m), EPSG:29873 (variant B), the example of
// EPSG Guidance Note 7-2; variant A is the same with x0 = y0 = 0.
constexpr hom_exact::Definition kBorneoB{
    kEverest1967.a, kEverest1967.f, 4.0, 115.0, Dms(53, 18, 56.9537), Dms(53, 7, 48.3685),
    0.99984,        590476.87,      442857.65, Variant::kB};
constexpr hom_exact::Definition kBorneoA{
    kEverest1967.a, kEverest1967.f, 4.0, 115.0, Dms(53, 18, 56.9537), Dms(53, 7, 48.3685),
    0.99984,        0.0,            0.0,       Variant::kA};
// NAD83 / Alaska zone 1, EPSG:26931 (variant A, no skew).
constexpr hom_exact::Definition kAlaska1{
    exact_test::kGrs80.a, exact_test::kGrs80.f, 57.0, -Dms(133, 40, 0), Dms(323, 7, 48.3685),
    Dms(323, 7, 48.3685), 0.9999, 5000000.0, -5000000.0, Variant::kA};
// A southern centre with skew (PROJ-string case of the cross-check).
constexpr hom_exact::Definition kSouthB{
    exact_test::kInternational.a, exact_test::kInternational.f, -18.9, 46.4372291, 18.9, 20.0,
    0.9995, 400000.0, 800000.0, Variant::kB};
// HD72 / EOV, EPSG:23700: variant B at azimuth 90.
constexpr double kEovLat0Deg = Dms(47, 8, 39.8174);
constexpr double kEovLon0Deg = Dms(19, 2, 54.8584);
constexpr hom_exact::Definition kEovHom{
    exact_test::kGrs67.a, exact_test::kGrs67.f, kEovLat0Deg, kEovLon0Deg, 90.0, 90.0, 0.99993,
    650000.0, 200000.0, Variant::kB};

// Snyder's example (USGS PP 1395, p. 292): Clarke 1866, standard parallels
// 29.5 and 45.5, origin 23N 96W.
constexpr aea_exact::Definition kSnyderAlbers{
    exact_test::kClarke1866.a, exact_test::kClarke1866.f, 23.0, -96.0, 29.5, 45.5, 0.0, 0.0};
// GDA94 / Australian Albers, EPSG:3577 (n < 0).
constexpr aea_exact::Definition kAustralia{
    exact_test::kGrs80.a, exact_test::kGrs80.f, 0.0, 132.0, -18.0, -36.0, 0.0, 0.0};

// Published worked examples, forward and inverse, within half a unit of the
// last digit given.
TEST(HomAlbersExact, PublishedExamples) {
  struct Case {
    const char* what;
    std::function<GridPoint(double, double)> forward;
    std::function<GeoPoint(double, double)> inverse;
    double lat, lon, x, y;
    double gridTolerance;  // metres
  };
  const auto hom = [](const hom_exact::Definition& d) {
    const auto k = hom_exact::Prepare(d);
    return std::make_pair(
        std::function<GridPoint(double, double)>(
            [k](double lat, double lon) { return hom_exact::Forward(k, lat, lon); }),
        std::function<GeoPoint(double, double)>(
            [k](double x, double y) { return hom_exact::Inverse(k, x, y); }));
  };
  const auto aea = aea_exact::Prepare(kSnyderAlbers);
  const auto borneoB = hom(kBorneoB);
  const auto borneoA = hom(kBorneoA);
  const Case cases[] = {
      {"GN 7-2 Hotine variant B (RSO Borneo)", borneoB.first, borneoB.second,
       Dms(5, 23, 14.1129), Dms(115, 48, 19.8196), 679245.73, 596562.78, 0.005},
      {"GN 7-2 Hotine variant A (RSO Borneo, no false origin)", borneoA.first, borneoA.second,
       Dms(5, 23, 14.1129), Dms(115, 48, 19.8196), 679245.73, 596562.78, 0.005},
      {"Snyder Albers (Clarke 1866)",
       [aea](double lat, double lon) { return aea_exact::Forward(aea, lat, lon); },
       [aea](double x, double y) { return aea_exact::Inverse(aea, x, y); }, 35.0, -75.0,
       1885472.7, 1535925.0, 0.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPoint g = c.forward(c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.gridTolerance);
    EXPECT_NEAR(g.y, c.y, c.gridTolerance);
    // the inverse of the rounded grid values: the rounding is at most
    // gridTolerance, about gridTolerance / 111 km in degrees
    const GeoPoint p = c.inverse(c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, c.gridTolerance / 1e5);
    EXPECT_NEAR(p.lon, c.lon, c.gridTolerance / 1e5);
  }
}

// The centre: variant B puts it at (x0, y0); variant A at uC along the
// initial line, uC sin gammaC east and uC cos gammaC north of (x0, y0), and
// both variants differ by that translation only.
TEST(HomExact, CentreAndVariants) {
  const auto b = hom_exact::Prepare(kBorneoB);
  const GridPoint centre = hom_exact::Forward(b, kBorneoB.latCDeg, kBorneoB.lonCDeg);
  EXPECT_NEAR(centre.x, kBorneoB.x0, 1e-9);
  EXPECT_NEAR(centre.y, kBorneoB.y0, 1e-9);
  const GeoPoint back = hom_exact::Inverse(b, kBorneoB.x0, kBorneoB.y0);
  EXPECT_NEAR(back.lat, kBorneoB.latCDeg, 1e-13);
  EXPECT_NEAR(back.lon, kBorneoB.lonCDeg, 1e-13);

  const auto a = hom_exact::Prepare(kBorneoA);
  const double gammaC = kBorneoA.gammaCDeg * kDegToRad;
  const GridPoint centreA = hom_exact::Forward(a, kBorneoA.latCDeg, kBorneoA.lonCDeg);
  EXPECT_NEAR(centreA.x, a.uOffset * std::sin(gammaC), 1e-9);
  EXPECT_NEAR(centreA.y, a.uOffset * std::cos(gammaC), 1e-9);
  // EPSG's centre offsets of RSO Borneo are the natural origin's, to 1 cm
  EXPECT_NEAR(centreA.x, kBorneoB.x0, 0.01);
  EXPECT_NEAR(centreA.y, kBorneoB.y0, 0.01);
  for (const double lat : {1.0, 4.0, 6.5}) {
    const GridPoint pa = hom_exact::Forward(a, lat, 116.0);
    const GridPoint pb = hom_exact::Forward(b, lat, 116.0);
    EXPECT_NEAR(pa.x - pb.x, centreA.x - kBorneoB.x0, 1e-8) << lat;
    EXPECT_NEAR(pa.y - pb.y, centreA.y - kBorneoB.y0, 1e-8) << lat;
  }
}

// The EOV kernel (the Gauss-sphere double projection) is this kernel's
// variant B at azimuth 90: both agree to rounding over Hungary (a few units
// in the last place of the sphere's radius, 6.4e6 m, times the angles: the
// two compute the isometric latitude by different routes).
TEST(HomExact, AzimuthNinetyIsTheEovKernel) {
  const auto hom = hom_exact::Prepare(kEovHom);
  const auto eov = eov_exact::Prepare({kEovHom.a, kEovHom.f, kEovLat0Deg, kEovLon0Deg, 0.99993,
                                       650000.0, 200000.0});
  double worst = 0.0;
  for (double lat = 45.5; lat <= 48.75; lat += 0.25) {
    for (double lon = 16.0; lon <= 23.0; lon += 0.5) {
      const GridPoint h = hom_exact::Forward(hom, lat, lon);
      const GridPoint e = eov_exact::Forward(eov, lat, lon);
      worst = std::max(worst, std::hypot(h.x - e.x, h.y - e.y));
      const GeoPoint hp = hom_exact::Inverse(hom, e.x, e.y);
      EXPECT_NEAR(hp.lat, lat, 1e-12);
      EXPECT_NEAR(hp.lon, lon, 1e-12);
    }
  }
  EXPECT_LE(worst, 5e-9);
  const PointFactors fh = hom_exact::Factors(hom, 48.0, 22.0);
  const PointFactors fe = eov_exact::Factors(eov, 48.0, 22.0);
  EXPECT_NEAR(fh.gammaDeg, fe.gammaDeg, 1e-12);
  EXPECT_NEAR(fh.k, fe.k, 1e-15);
}

// A forward function in degrees and metres.
using Forward = std::function<GridPoint(double latDeg, double lonDeg)>;

// Scale along the meridian and the parallel and the convergence (the
// azimuth of grid north from true north) from central differences of the
// forward function over 1e-5 degree, on an ellipsoid (a, f).
PointFactors FiniteDifferenceFactors(const Forward& forward, double a, double f, double lat,
                                     double lon) {
  constexpr double kStepDeg = 1e-5;
  const double e2 = f * (2.0 - f);
  const GridPoint n1 = forward(lat + kStepDeg, lon);
  const GridPoint n0 = forward(lat - kStepDeg, lon);
  const GridPoint e1 = forward(lat, lon + kStepDeg);
  const GridPoint e0 = forward(lat, lon - kStepDeg);
  const double sinPhi = std::sin(lat * kDegToRad);
  const double w = std::sqrt(1.0 - e2 * sinPhi * sinPhi);
  const double M = a * (1.0 - e2) / (w * w * w);   // meridian radius, metres
  const double N = a / w;                          // prime vertical radius, metres
  const double step = 2.0 * kStepDeg * kDegToRad;  // radians
  return PointFactors{-std::atan2(n1.x - n0.x, n1.y - n0.y) / kDegToRad,
                      std::hypot(n1.x - n0.x, n1.y - n0.y) / (M * step),
                      std::hypot(e1.x - e0.x, e1.y - e0.y) / (N * std::cos(lat * kDegToRad) * step)};
}

TEST(HomAlbersExact, FactorsMatchFiniteDifferences) {
  struct Case {
    const char* what;
    Forward forward;
    std::function<PointFactors(double, double)> factors;
    double a, f;
    double lat, lon;
  };
  std::vector<Case> cases;
  for (const auto& [name, d] : {std::pair<const char*, hom_exact::Definition>{"Borneo B", kBorneoB},
                                {"Borneo A", kBorneoA},
                                {"Alaska 1", kAlaska1},
                                {"south B", kSouthB},
                                {"EOV", kEovHom}}) {
    const auto k = hom_exact::Prepare(d);
    const Forward fwd = [k](double lat, double lon) { return hom_exact::Forward(k, lat, lon); };
    const auto fac = [k](double lat, double lon) { return hom_exact::Factors(k, lat, lon); };
    for (const double dLat : {-2.0, 0.0, 3.0}) {
      for (const double dLon : {-4.0, 0.0, 2.5}) {
        cases.push_back({name, fwd, fac, d.a, d.f, d.latCDeg + dLat, d.lonCDeg + dLon});
      }
    }
  }
  for (const auto& [name, d] : {std::pair<const char*, aea_exact::Definition>{"Snyder", kSnyderAlbers},
                                {"Australia", kAustralia}}) {
    const auto k = aea_exact::Prepare(d);
    const Forward fwd = [k](double lat, double lon) { return aea_exact::Forward(k, lat, lon); };
    const auto fac = [k](double lat, double lon) { return aea_exact::Factors(k, lat, lon); };
    for (const double lat : {d.lat1Deg, d.lat2Deg, d.lat0Deg + 1.0, 0.5 * (d.lat1Deg + d.lat2Deg)}) {
      for (const double dLon : {-20.0, 0.0, 15.0}) {
        cases.push_back({name, fwd, fac, d.a, d.f, lat, d.lon0Deg + dLon});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.lat) + " " + std::to_string(c.lon));
    const PointFactors want = FiniteDifferenceFactors(c.forward, c.a, c.f, c.lat, c.lon);
    const PointFactors got = c.factors(c.lat, c.lon);
    // the differences' noise: rounding of grid values of millions of metres
    // (1e-9 m) over steps of 2 m
    EXPECT_NEAR(got.h, want.h, 5e-9);
    EXPECT_NEAR(got.k, want.k, 5e-9);
    EXPECT_NEAR(got.gammaDeg, want.gammaDeg, 1e-7);
  }
  // Albers keeps areas; on its standard parallels the scale is 1.
  const auto k = aea_exact::Prepare(kSnyderAlbers);
  for (const double lat : {10.0, 29.5, 45.5, 70.0}) {
    const PointFactors p = aea_exact::Factors(k, lat, -80.0);
    EXPECT_NEAR(p.h * p.k, 1.0, 1e-15) << lat;
    if (lat == 29.5 || lat == 45.5) {
      EXPECT_NEAR(p.k, 1.0, 1e-15) << lat;
    }
  }
  // Hotine at its centre: scale kC, convergence alphaC - gammaC (the skew).
  const auto b = hom_exact::Prepare(kBorneoB);
  const PointFactors centre = hom_exact::Factors(b, kBorneoB.latCDeg, kBorneoB.lonCDeg);
  EXPECT_NEAR(centre.k, kBorneoB.kC, 1e-15);
  EXPECT_NEAR(centre.gammaDeg, kBorneoB.alphaCDeg - kBorneoB.gammaCDeg, 1e-12);
}

// Domain edges: the poles of the ellipsoid, latitudes beyond 90, grid points beyond the circle of a pole,
// definitions without a result, not-a-number.
TEST(HomAlbersExact, DomainEdges) {
  const auto hom = hom_exact::Prepare(kAlaska1);
  // The ellipsoid's poles map to finite points and back.
  for (const double pole : {90.0, -90.0}) {
    const GridPoint g = hom_exact::Forward(hom, pole, -120.0);
    ASSERT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << pole;
    EXPECT_NEAR(hom_exact::Inverse(hom, g.x, g.y).lat, pole, 1e-9) << pole;
  }
  // Points beyond the poles have no result.
  struct Geo {
    double lat, lon;
  };
  for (const Geo p : {Geo{90.5, 0.0}, Geo{-91.0, 0.0}, Geo{kNaN, -133.0}, Geo{57.0, kNaN}}) {
    const GridPoint g = hom_exact::Forward(hom, p.lat, p.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << p.lat << " " << p.lon;
  }
  const GeoPoint nanBack = hom_exact::Inverse(hom, kNaN, 0.0);
  EXPECT_TRUE(std::isnan(nanBack.lat) && std::isnan(nanBack.lon));
  // A centre at a pole defines no initial line.
  hom_exact::Definition polar = kAlaska1;
  polar.latCDeg = 90.0;
  const auto none = hom_exact::Prepare(polar);
  EXPECT_TRUE(std::isnan(hom_exact::Forward(none, 60.0, -130.0).x));
  EXPECT_TRUE(std::isnan(hom_exact::Inverse(none, 0.0, 0.0).lat));

  const auto aea = aea_exact::Prepare(kSnyderAlbers);
  // Both poles are arcs of circles about the apex; each maps back to its pole.
  for (const double pole : {90.0, -90.0}) {
    for (const double lon : {-96.0, 0.0, 120.0}) {
      const GridPoint g = aea_exact::Forward(aea, pole, lon);
      ASSERT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << pole << " " << lon;
      EXPECT_EQ(aea_exact::Inverse(aea, g.x, g.y).lat, pole) << pole << " " << lon;
    }
  }
  for (const Geo p : {Geo{90.5, 0.0}, Geo{-91.0, 0.0}, Geo{kNaN, -96.0}, Geo{40.0, kNaN}}) {
    const GridPoint g = aea_exact::Forward(aea, p.lat, p.lon);
    EXPECT_TRUE(std::isnan(g.x) || std::isnan(g.y)) << p.lat << " " << p.lon;
  }
  // Beyond the south pole's circle, or inside the north pole's (toward the
  // apex): no result.
  const GridPoint south = aea_exact::Forward(aea, -90.0, -96.0);
  const GridPoint north = aea_exact::Forward(aea, 90.0, -96.0);
  for (const GridPoint g : {GridPoint{south.x, south.y - 1000.0}, GridPoint{north.x, north.y + 1000.0}}) {
    const GeoPoint beyond = aea_exact::Inverse(aea, g.x, g.y);
    EXPECT_TRUE(std::isnan(beyond.lat) && std::isnan(beyond.lon)) << g.x << " " << g.y;
  }
  const GeoPoint inside = aea_exact::Inverse(aea, south.x, south.y + 1000.0);
  EXPECT_TRUE(inside.lat > -90.0 && inside.lat < -88.0) << inside.lat;
  EXPECT_TRUE(std::isnan(aea_exact::Inverse(aea, kNaN, 0.0).lat));
  // Standard parallels symmetric about the equator: a cylinder, no cone.
  const auto flat = aea_exact::Prepare({kSnyderAlbers.a, kSnyderAlbers.f, 0.0, 0.0, 30.0, -30.0,
                                        0.0, 0.0});
  EXPECT_TRUE(std::isnan(aea_exact::Forward(flat, 10.0, 10.0).x));
  EXPECT_TRUE(std::isnan(aea_exact::Inverse(flat, 0.0, 0.0).lat));
}

// The inverse latitude is the root of q, from the equator to the poles, on
// both sides (n > 0 and n < 0): within 1e-11 degree (a micrometre); near
// the poles q depends on sin phi, whose rounding is cos phi d phi, so the
// last bits of the latitude are not kept there.
TEST(HomAlbersExact, AlbersRoundTripToThePoles) {
  for (const aea_exact::Definition& d : {kSnyderAlbers, kAustralia}) {
    const auto k = aea_exact::Prepare(d);
    for (double lat = -89.0; lat <= 89.0; lat += 0.5) {
      const GridPoint g = aea_exact::Forward(k, lat, d.lon0Deg + 30.0);
      const GeoPoint p = aea_exact::Inverse(k, g.x, g.y);
      EXPECT_NEAR(p.lat, lat, 1e-11) << lat;
      EXPECT_NEAR(p.lon, d.lon0Deg + 30.0, 1e-13) << lat;
    }
  }
}

}  // namespace
}  // namespace zonvert
