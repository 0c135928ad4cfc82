// The exact Oblique and Polar Stereographic kernels on their own: the
// worked examples of EPSG Guidance Note 7-2, the natural origin (the pole),
// the factors against the grid's own derivatives, round trips far from the
// origin, and the points without a result.  Agreement with PROJ over the EPSG systems is
// tests/epsg/compare_epsg.py; the GIGS 5104 file runs in test_gigs.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "exact/kernel_fixture.h"
#include "projections/oblique_stereographic_exact.h"
#include "projections/polar_stereographic_exact.h"

namespace zonvert {
namespace {

using exact_test::Dms;
using exact_test::kBessel;
using exact_test::kInternational;
using exact_test::kWgs84;
using stere_exact::Variant;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Amersfoort / RD New, EPSG:28992: the example of GN 7-2.
constexpr sterea_exact::Definition kRdNew{kBessel.a, kBessel.f, Dms(52, 9, 22.178),
                                          Dms(5, 23, 15.5), 0.9999079, 155000.0, 463000.0};
// A southern origin far from the equator, on another ellipsoid.
constexpr sterea_exact::Definition kSouth{6378137.0, 1.0 / 298.257223563, -41.0, 173.0, 0.9996,
                                          1000000.0, 2000000.0};
// An origin on the equator (sin chi0 = 0), and the same on a sphere, whose
// antipode lies 180 degrees of longitude away.
constexpr sterea_exact::Definition kEquator{6378137.0, 1.0 / 298.257223563, 0.0, -60.0, 1.0, 0.0,
                                            0.0};
constexpr sterea_exact::Definition kSphere{6371000.0, 0.0, 0.0, -60.0, 1.0, 0.0, 0.0};

// WGS 84 / UPS North (N,E), EPSG:32661 (variant A), the example of GN 7-2.
constexpr stere_exact::Definition kUpsNorth{kWgs84.a, kWgs84.f, 90.0,      0.0,      0.994,
                                            0.0,      2000000.0, 2000000.0, Variant::kA};
// WGS 84 / Australian Antarctic Polar Stereographic, EPSG:3032 (variant B),
// the example of GN 7-2.
constexpr stere_exact::Definition kAustralianAntarctic{
    kWgs84.a, kWgs84.f, -90.0, -71.0, 1.0, 70.0, 6000000.0, 6000000.0, Variant::kB};
// Petrels 1972 / Terre Adelie Polar Stereographic, EPSG:2985 (variant C),
// the example of GN 7-2.
constexpr stere_exact::Definition kTerreAdelie{
    kInternational.a, kInternational.f, -90.0, -67.0, 1.0, 140.0, 300000.0, 200000.0,
    Variant::kC};
// WGS 84 / NSIDC Sea Ice Polar Stereographic North, EPSG:3413 (variant B,
// north).
constexpr stere_exact::Definition kNsidcNorth{kWgs84.a, kWgs84.f, 90.0, 70.0, 1.0,
                                              -45.0,    0.0,      0.0,  Variant::kB};

// A kernel with its factors, in metres and degrees.
struct Kernel {
  std::function<GridPoint(double, double)> forward;
  std::function<GeoPoint(double, double)> inverse;
  std::function<PointFactors(double, double)> factors;
  double a, f;
  double lat0, lon0, x0, y0;  // the natural origin and the false origin
};
Kernel Sterea(const sterea_exact::Definition& d) {
  const auto k = sterea_exact::Prepare(d);
  return {[k](double lat, double lon) { return sterea_exact::Forward(k, lat, lon); },
          [k](double x, double y) { return sterea_exact::Inverse(k, x, y); },
          [k](double lat, double lon) { return sterea_exact::Factors(k, lat, lon); },
          d.a, d.f, d.lat0Deg, d.lon0Deg, d.x0, d.y0};
}

// The natural origin of a polar kernel: the pole, whose grid point is the
// false origin (variants A and B) or lies rhoF from it (C).
Kernel Stere(const stere_exact::Definition& d) {
  const auto k = stere_exact::Prepare(d);
  return {[k](double lat, double lon) { return stere_exact::Forward(k, lat, lon); },
          [k](double x, double y) { return stere_exact::Inverse(k, x, y); },
          [k](double lat, double lon) { return stere_exact::Factors(k, lat, lon); },
          d.a, d.f, d.poleDeg, d.lon0Deg, k.x0, k.y0};
}

// Published worked examples, forward and inverse, within half a unit of
// the last digit given.
TEST(StereographicExact, PublishedExamples) {
  struct Case {
    const char* what;
    Kernel kernel;
    double lat, lon, x, y;
    double gridTolerance;  // metres: half the last digit
  };
  const Case cases[] = {
      {"GN 7-2 Oblique Stereographic (RD New)", Sterea(kRdNew), 53.0, 6.0, 196105.283,
       557057.739, 0.0005},
      {"GN 7-2 Polar Stereographic variant A (UPS North)", Stere(kUpsNorth), 73.0, 44.0,
       3320416.75, 632668.43, 0.005},
      {"GN 7-2 Polar Stereographic variant B (Australian Antarctic)", Stere(kAustralianAntarctic),
       -75.0, 120.0, 7255380.79, 7053389.56, 0.005},
      {"GN 7-2 Polar Stereographic variant C (Terre Adelie)", Stere(kTerreAdelie),
       -Dms(66, 36, 18.820), Dms(140, 4, 17.040), 303169.52, 244055.72, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPoint g = c.kernel.forward(c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.gridTolerance);
    EXPECT_NEAR(g.y, c.y, c.gridTolerance);
    // the inverse of the rounded grid values: the rounding is at most
    // gridTolerance, about gridTolerance / 1e5 degrees of latitude and that
    // over cos phi of longitude
    const GeoPoint p = c.kernel.inverse(c.x, c.y);
    EXPECT_NEAR(p.lat, c.lat, c.gridTolerance / 1e5);
    EXPECT_NEAR(p.lon, c.lon, c.gridTolerance / (1e5 * std::cos(c.lat * kDegToRad)));
  }
}

// Every kernel: the natural origin at the false origin with the scale k0
// there, the scales and convergence against the derivatives of the grid
// (central differences along the meridian and the parallel), and round
// trips over the hemisphere about the origin.
TEST(StereographicExact, OriginFactorsAndRoundTrips) {
  struct Case {
    const char* what;
    Kernel kernel;
    double k0;  // the scale at the origin; not a number: 1 on the standard parallel
    double latTs;
  };
  const Case cases[] = {
      {"RD New", Sterea(kRdNew), kRdNew.k0, 0.0},
      {"southern origin", Sterea(kSouth), kSouth.k0, 0.0},
      {"origin on the equator", Sterea(kEquator), kEquator.k0, 0.0},
      {"UPS North (variant A)", Stere(kUpsNorth), kUpsNorth.k0, 0.0},
      {"Australian Antarctic (variant B)", Stere(kAustralianAntarctic), kNaN, -71.0},
      {"Terre Adelie (variant C)", Stere(kTerreAdelie), kNaN, -67.0},
      {"NSIDC north (variant B)", Stere(kNsidcNorth), kNaN, 70.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Kernel& k = c.kernel;
    const GridPoint origin = k.forward(k.lat0, k.lon0);
    EXPECT_NEAR(origin.x, k.x0, 1e-8);
    EXPECT_NEAR(origin.y, k.y0, 1e-8);
    const GeoPoint back = k.inverse(k.x0, k.y0);
    EXPECT_NEAR(back.lat, k.lat0, 1e-12);
    EXPECT_NEAR(back.lon, k.lon0, 1e-12);
    if (std::isnan(c.k0)) {
      EXPECT_NEAR(k.factors(c.latTs, k.lon0 + 10.0).k, 1.0, 1e-14);
      // the scale at the pole is the limit of its neighbourhood
      EXPECT_NEAR(k.factors(k.lat0, k.lon0).k,
                  k.factors(k.lat0 - std::copysign(1e-6, k.lat0), k.lon0 + 30.0).k, 1e-12);
    } else {
      EXPECT_NEAR(k.factors(k.lat0, k.lon0).k, c.k0, 1e-14);
    }

    const double e2 = k.f * (2.0 - k.f);
    // the oblique origins: 60 degrees about them; the poles: the rest of
    // their hemisphere and 30 degrees beyond the equator, every longitude
    const bool polar = std::fabs(k.lat0) == 90.0;
    for (double dLat = -60.0; dLat <= 60.0; dLat += 15.0) {
      for (double dLon = -75.0; dLon <= (polar ? 180.0 : 75.0); dLon += 25.0) {
        const double lat = polar ? std::copysign(1.0, k.lat0) * (20.0 - dLat) : k.lat0 + dLat;
        const double lon = k.lon0 + dLon;
        if (std::fabs(lat) >= 89.0) continue;
        SCOPED_TRACE(std::to_string(lat) + ", " + std::to_string(lon));
        const GridPoint g = k.forward(lat, lon);
        const GeoPoint p = k.inverse(g.x, g.y);
        EXPECT_NEAR(p.lat, lat, 1e-11);
        EXPECT_NEAR(std::remainder(p.lon - lon, 360.0), 0.0, 1e-11);

        // metres per radian along the meridian (M) and the parallel (nu cos phi)
        const double phi = lat * kDegToRad;
        const double w = 1.0 - e2 * std::sin(phi) * std::sin(phi);
        const double meridian = k.a * (1.0 - e2) / (w * std::sqrt(w));
        const double parallel = k.a * std::cos(phi) / std::sqrt(w);
        constexpr double kStepDeg = 1e-5;
        const GridPoint north = k.forward(lat + kStepDeg, lon);
        const GridPoint south = k.forward(lat - kStepDeg, lon);
        const GridPoint east = k.forward(lat, lon + kStepDeg);
        const GridPoint west = k.forward(lat, lon - kStepDeg);
        const double dxN = (north.x - south.x) / (2.0 * kStepDeg * kDegToRad);
        const double dyN = (north.y - south.y) / (2.0 * kStepDeg * kDegToRad);
        const double dxE = (east.x - west.x) / (2.0 * kStepDeg * kDegToRad);
        const double dyE = (east.y - west.y) / (2.0 * kStepDeg * kDegToRad);
        const PointFactors f = k.factors(lat, lon);
        const double tolerance = 1e-7 * f.k;
        EXPECT_NEAR(f.h, std::hypot(dxN, dyN) / meridian, tolerance);
        EXPECT_NEAR(f.k, std::hypot(dxE, dyE) / parallel, tolerance);
        // grid north clockwise from true north: true north is the
        // meridian's direction, -gamma from grid north
        EXPECT_NEAR(f.gammaDeg, std::atan2(-dxN, dyN) / kDegToRad, 1e-6);
      }
    }
  }
}

// Points without a result: not-a-number in, latitudes beyond the poles,
// the antipode of the origin on the conformal sphere (at infinity), and a
// definition with its origin at a pole.
TEST(StereographicExact, PointsWithoutAResult) {
  const auto rd = sterea_exact::Prepare(kRdNew);
  const auto sphere = sterea_exact::Prepare(kSphere);
  struct Case {
    const char* what;
    const sterea_exact::Constants* k;
    double lat, lon;
  };
  const Case cases[] = {
      {"latitude not a number", &rd, kNaN, 5.0},
      {"longitude not a number", &rd, 52.0, kNaN},
      {"beyond the north pole", &rd, 90.5, 5.0},
      {"beyond the south pole", &rd, -91.0, 5.0},
      {"antipode of the origin", &sphere, 0.0, 120.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPoint g = sterea_exact::Forward(*c.k, c.lat, c.lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y));
    PointFactors f{};
    sterea_exact::Forward(*c.k, c.lat, c.lon, &f);
    EXPECT_TRUE(std::isnan(f.k));
  }
  const GeoPoint p = sterea_exact::Inverse(rd, kNaN, 463000.0);
  EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon));
  // the poles themselves project, and come back
  for (double pole : {90.0, -90.0}) {
    const GridPoint g = sterea_exact::Forward(rd, pole, 5.0);
    ASSERT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << pole;
    EXPECT_NEAR(sterea_exact::Inverse(rd, g.x, g.y).lat, pole, 1e-9);
  }
  // polar: beyond the poles and not-a-number give none; the opposite pole
  // is outside the domain, the pole itself is the origin
  const auto ups = stere_exact::Prepare(kUpsNorth);
  for (const auto& [lat, lon] : {std::pair{kNaN, 0.0}, std::pair{45.0, kNaN},
                                 std::pair{90.5, 0.0}, std::pair{-91.0, 0.0}}) {
    const GridPoint g = stere_exact::Forward(ups, lat, lon);
    EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << lat << ", " << lon;
  }
  const GeoPoint q = stere_exact::Inverse(ups, 2000000.0, kNaN);
  EXPECT_TRUE(std::isnan(q.lat) && std::isnan(q.lon));
  EXPECT_FALSE(ProjectsAt(ups, -90.0, 0.0));
  EXPECT_TRUE(ProjectsAt(ups, -89.0, 0.0));
  EXPECT_TRUE(ProjectsAt(ups, 90.0, 0.0));
  const auto south = stere_exact::Prepare(kAustralianAntarctic);
  EXPECT_FALSE(ProjectsAt(south, 90.0, 0.0));
  EXPECT_TRUE(ProjectsAt(south, -90.0, 0.0));
  stere_exact::Definition notAPole = kUpsNorth;
  notAPole.poleDeg = 45.0;
  const GridPoint none = stere_exact::Forward(stere_exact::Prepare(notAPole), 60.0, 0.0);
  EXPECT_TRUE(std::isnan(none.x) && std::isnan(none.y));

  sterea_exact::Definition polar = kRdNew;
  polar.lat0Deg = 90.0;
  const GridPoint g = sterea_exact::Forward(sterea_exact::Prepare(polar), 80.0, 5.0);
  EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y));
}

}  // namespace
}  // namespace zonvert
