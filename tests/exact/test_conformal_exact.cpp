// The exact method's conformal kernels (Transverse Mercator, Mercator,
// Lambert Conformal Conic): kernel edge cases, the point factors and the
// conformal latitude.  Their GIGS files are run by test_gigs.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "exact/kernel_fixture.h"
#include "projections/conformal_latitude.h"
#include "projections/lambert_conformal_conic_exact.h"
#include "projections/mercator_exact.h"
#include "projections/transverse_mercator_exact.h"

namespace {

using zonvert::GeoPoint;
using zonvert::GridPoint;
using zonvert::PointFactors;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

using namespace zonvert::exact_test;

// ---------------------------------------------------------------- edges

// Expected values from PROJ 9.1 (cct -d 9 on the definition in the comment).
struct EdgeCase {
  const char* what;
  Kernel kernel;
  double lat, lon;   // degrees
  double x, y;       // metres; an x of NaN is not checked
  double tolerance;  // metres
};

// +proj=tmerc +ellps=WGS84 +lon_0=15 +k_0=0.9996 +x_0=500000
Kernel Utm33() { return Tmerc({kWgs84.a, kWgs84.f, 0.0, 15.0, 0.9996, 500000.0, 0.0}); }
// +proj=merc +ellps=WGS84 +lat_ts=30 +lon_0=10
Kernel MercTs30() {
  const auto k = zonvert::merc_exact::Prepare({kWgs84.a, kWgs84.f, 30.0, 10.0, 0.0, 0.0});
  return {[k](double lat, double lon) { return zonvert::merc_exact::Forward(k, lat, lon); },
          [k](double x, double y) { return zonvert::merc_exact::Inverse(k, x, y); }};
}
// +proj=lcc +a=6378206.4 +b=6356583.8 +lat_0=33d30 +lat_1=35d28 +lat_2=34d02
// +lon_0=-118 +x_0=609601.2192024384 (State Plane 1927 California V, metres)
Kernel Spcs0405() {
  return Lcc({kClarke1866.a, kClarke1866.f, Dms(33, 30, 0), Dms(35, 28, 0), Dms(34, 2, 0), -118.0,
              1.0, 609601.2192024384, 0.0});
}
// +proj=lcc +ellps=GRS80 +lat_0=-40 +lat_1=-35 +lat_2=-50 +lon_0=-65
// +x_0=1000000 +y_0=2000000 (a cone whose apex is toward the south pole)
Kernel SouthCone() {
  return Lcc({kGrs80.a, kGrs80.f, -40.0, -35.0, -50.0, -65.0, 1.0, 1000000.0, 2000000.0});
}

TEST(ExactKernelEdges, ForwardAgainstPeerAndInverseBack) {
  const EdgeCase cases[] = {
      {"TM north pole", Utm33(), 90.0, 15.0, 500000.0, 9997964.943020998, 1e-6},
      {"TM north pole, any longitude", Utm33(), 90.0, 40.0, 500000.0, 9997964.943020998, 1e-6},
      {"TM central meridian", Utm33(), 45.0, 15.0, 500000.0, 4982950.400226552, 1e-6},
      {"TM equator", Utm33(), 0.0, 18.0, kNaN, 0.0, 0.0},
      {"TM 9.5 deg east", Utm33(), 40.0, 24.5, 1311558.029849408, 4471222.562471898, 1e-6},
      {"TM 9.5 deg west, south", Utm33(), -40.0, 5.5, -311558.029849407, -4471222.562471898, 1e-6},
      {"TM longitude one turn on", Utm33(), 40.0, 24.5 + 360.0, 1311558.029849408,
       4471222.562471898, 1e-6},
      // beyond 90 degrees from the meridian, inside the series' domain (cs2cs)
      {"TM 105 deg east", Utm33(), 45.0, 120.0, 5828430.333, 11613193.554, 1e-3},
      {"Mercator", MercTs30(), 60.0, -75.0, -8201333.821326204, 7248377.351122094, 1e-6},
      {"Mercator, south, across the antimeridian", MercTs30(), -30.0, 100.0, 8683765.222580686,
       -3018190.880923888, 1e-6},
      {"Mercator equator", MercTs30(), 0.0, 10.0, 0.0, 0.0, 0.0},
      {"LCC central meridian", Spcs0405(), 34.0, -118.0, 609601.2192024384, 55461.554508586, 1e-6},
      {"LCC 10 deg east", Spcs0405(), 40.0, -108.0, 1465742.645622313, 764712.867260172, 1e-6},
      {"LCC pole at the apex", Spcs0405(), 90.0, -100.0, 609601.2192024384, 9341963.570264947,
       1e-6},
      {"LCC southern cone", SouthCone(), -45.0, -70.0, 609028.614478915, 1437588.686512374, 1e-6},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPoint g = c.kernel.forward(c.lat, c.lon);
    if (!std::isnan(c.x)) {
      EXPECT_NEAR(g.x, c.x, c.tolerance);
    }
    EXPECT_NEAR(g.y, c.y, c.tolerance);
    const GeoPoint p = c.kernel.inverse(g.x, g.y);
    EXPECT_NEAR(p.lat, c.lat, 1e-12);
    if (std::fabs(c.lat) != 90.0) {
      EXPECT_NEAR(p.lon, zonvert::conformal::ReduceDegrees(c.lon), 1e-12);
    }
  }
}

// On the equator 91 degrees from the meridian the series diverge: no
// result (the peer refuses the point too), and no grid point beyond the
// domain's easting converts back.
TEST(ExactKernelEdges, TransverseMercatorOutsideItsDomainHasNoResult) {
  const Kernel k = Utm33();
  const GridPoint g = k.forward(0.0, 106.0);
  EXPECT_TRUE(std::isnan(g.x) && std::isnan(g.y)) << g.x << " " << g.y;
  const GeoPoint p = k.inverse(500000.0 + 2e7, 0.0);
  EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon)) << p.lat << " " << p.lon;
}

TEST(ExactKernelEdges, MercatorPolesAreInfinite) {
  const Kernel k = MercTs30();
  EXPECT_EQ(k.forward(90.0, 0.0).y, std::numeric_limits<double>::infinity());
  EXPECT_EQ(k.forward(-90.0, 0.0).y, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(k.inverse(0.0, std::numeric_limits<double>::infinity()).lat, 90.0);
  EXPECT_EQ(k.inverse(0.0, -std::numeric_limits<double>::infinity()).lat, -90.0);
}

TEST(ExactKernelEdges, NotANumberInGivesNotANumberOut) {
  for (const Kernel& k : {Utm33(), MercTs30(), Spcs0405(), SouthCone()}) {
    for (const auto& [lat, lon] : {std::pair{kNaN, 10.0}, std::pair{10.0, kNaN}}) {
      const GridPoint g = k.forward(lat, lon);
      EXPECT_TRUE(std::isnan(g.x) || std::isnan(g.y)) << lat << " " << lon;
    }
    for (const auto& [x, y] : {std::pair{kNaN, 10.0}, std::pair{10.0, kNaN}}) {
      const GeoPoint p = k.inverse(x, y);
      EXPECT_TRUE(std::isnan(p.lat) || std::isnan(p.lon)) << x << " " << y;
    }
  }
}

// ---------------------------------------------------------------- factors

// Convergence and scale against finite differences of the forward
// direction: k along the parallel from dx/dlam, dy/dlam over N cos phi;
// the convergence (grid north to true north, positive east of the central
// meridian in the northern hemisphere) as atan2(-dx/dphi, dy/dphi).
template <typename Constants>
void ExpectFactorsMatchDifferences(const char* what, const Constants& k,
                                   PointFactors (*factors)(const Constants&, double, double),
                                   GridPoint (*forward)(const Constants&, double, double), double a,
                                   double f, double lat, double lon) {
  SCOPED_TRACE(std::string(what) + " at " + std::to_string(lat) + ", " + std::to_string(lon));
  constexpr double kStepDeg = 1e-5;
  const double e2 = f * (2.0 - f);
  const double phi = lat * kPi / 180.0;
  const double N = a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
  const GridPoint east = forward(k, lat, lon + kStepDeg), west = forward(k, lat, lon - kStepDeg);
  const GridPoint north = forward(k, lat + kStepDeg, lon), south = forward(k, lat - kStepDeg, lon);
  const double step = 2.0 * kStepDeg * kPi / 180.0;
  const double kParallel =
      std::hypot(east.x - west.x, east.y - west.y) / step / (N * std::cos(phi));
  const double gammaDeg = std::atan2(-(north.x - south.x), north.y - south.y) * 180.0 / kPi;
  const PointFactors got = factors(k, lat, lon);
  EXPECT_NEAR(got.k, kParallel, 1e-8);
  EXPECT_EQ(got.h, got.k);
  EXPECT_NEAR(got.gammaDeg, gammaDeg, 1e-6);
}

TEST(ExactKernelFactors, MatchFiniteDifferences) {
  namespace tm = zonvert::tmerc_exact;
  namespace mc = zonvert::merc_exact;
  namespace lc = zonvert::lcc_exact;
  const auto t = tm::Prepare({kWgs84.a, kWgs84.f, 0.0, 15.0, 0.9996, 500000.0, 0.0});
  const auto m = mc::Prepare({kWgs84.a, kWgs84.f, 30.0, 10.0, 0.0, 0.0});
  const auto l = lc::Prepare({kClarke1866.a, kClarke1866.f, Dms(33, 30, 0), Dms(35, 28, 0),
                              Dms(34, 2, 0), -118.0, 1.0, 609601.2192024384, 0.0});
  const auto s = lc::Prepare({kGrs80.a, kGrs80.f, -40.0, -35.0, -50.0, -65.0, 1.0, 0.0, 0.0});
  const std::pair<double, double> tmPoints[] = {
      {45.0, 15.0}, {40.0, 24.5}, {-60.0, 5.0}, {1.0, 18.0}};
  for (const auto& [lat, lon] : tmPoints) {
    ExpectFactorsMatchDifferences("TM", t, tm::Factors, tm::Forward, kWgs84.a, kWgs84.f, lat, lon);
  }
  ExpectFactorsMatchDifferences("Mercator", m, mc::Factors, mc::Forward, kWgs84.a, kWgs84.f, 60.0,
                                -75.0);
  ExpectFactorsMatchDifferences("Mercator", m, mc::Factors, mc::Forward, kWgs84.a, kWgs84.f, -10.0,
                                3.0);
  ExpectFactorsMatchDifferences("LCC", l, lc::Factors, lc::Forward, kClarke1866.a, kClarke1866.f,
                                40.0, -108.0);
  ExpectFactorsMatchDifferences("LCC", l, lc::Factors, lc::Forward, kClarke1866.a, kClarke1866.f,
                                30.0, -125.0);
  ExpectFactorsMatchDifferences("LCC south", s, lc::Factors, lc::Forward, kGrs80.a, kGrs80.f, -45.0,
                                -70.0);
  // On the central meridian of a Transverse Mercator zone: no convergence, scale k0.
  const PointFactors onMeridian = tm::Factors(t, 52.0, 15.0);
  EXPECT_EQ(onMeridian.gammaDeg, 0.0);
  EXPECT_NEAR(onMeridian.k, 0.9996, 1e-15);
  // Along a Lambert zone's standard parallel the scale is 1.
  EXPECT_NEAR(lc::Factors(l, Dms(35, 28, 0), -110.0).k, 1.0, 1e-14);
  // Along the Mercator latitude of true scale the scale is 1.
  EXPECT_NEAR(mc::Factors(m, -30.0, 50.0).k, 1.0, 1e-15);
}

// ---------------------------------------------------------------- tau'

// Tauf inverts Taupf to a few units in the last place, on the summed series (WGS 84, the
// largest reference eccentricity of Clarke 1880, the sphere) and on the
// library path (e = 0.3); tau' of the sphere is tau itself.
TEST(ConformalLatitude, TaufInvertsTaupf) {
  const double eccentricities[] = {0.0, std::sqrt(kWgs84.f * (2.0 - kWgs84.f)),
                                   std::sqrt(kClarke1880Ign.f * (2.0 - kClarke1880Ign.f)), 0.3};
  for (const double e : eccentricities) {
    const auto series = zonvert::conformal::ConformalSeriesOf(e);
    for (double lat = -89.999; lat < 90.0; lat += 0.731) {
      const double tau = std::tan(lat * kPi / 180.0);
      const double taup = zonvert::conformal::Taupf(tau, series);
      if (e == 0.0) {
        EXPECT_EQ(taup, tau);
      }
      const double back = zonvert::conformal::Tauf(taup, series);
      EXPECT_NEAR(back, tau, 1e-15 * std::max(1.0, std::fabs(tau))) << "e " << e << " lat " << lat;
      EXPECT_NEAR(zonvert::conformal::LatitudeOfTaup(taup, series) * 180.0 / kPi, lat, 6e-14)
          << "e " << e << " lat " << lat;
    }
  }
}

// The summed series G against the closed form of eq. (7) with the library's
// atanh, sinh and cosh, at the largest eccentricity it serves.
TEST(ConformalLatitude, SeriesMatchesClosedForm) {
  const double e = zonvert::conformal::kSeriesEccentricityMax;
  const auto series = zonvert::conformal::ConformalSeriesOf(e);
  ASSERT_TRUE(series.summed);
  for (double lat = -89.5; lat < 90.0; lat += 1.7) {
    const double tau = std::tan(lat * kPi / 180.0);
    const double x = tau / std::hypot(1.0, tau);
    const double sigma = std::sinh(e * std::atanh(e * x));
    const double closed = tau * std::hypot(1.0, sigma) - sigma * std::hypot(1.0, tau);
    EXPECT_NEAR(zonvert::conformal::Taupf(tau, series), closed, 4e-16 * std::fabs(closed)) << lat;
  }
}

// Longitude differences are reduced into [-180, 180].
TEST(ConformalLatitude, ReduceDegrees) {
  const std::pair<double, double> cases[] = {{0.0, 0.0},      {180.0, 180.0},  {-180.0, -180.0},
                                             {190.0, -170.0}, {-190.0, 170.0}, {725.0, 5.0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(zonvert::conformal::ReduceDegrees(in), out) << in;
  EXPECT_TRUE(std::isnan(zonvert::conformal::ReduceDegrees(kNaN)));
}

}  // namespace
