// Lambert Conformal Conic kernel: exact values at the apex, on the central
// meridian and near the equator, a published example, the round trip over
// the working range, the cone of negative n, the results that are not
// numbers, and the cap of the latitude iteration.  The unit flags and the
// directions of the legacy routine: test_legacy_routines.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>

#include "projections/lambert_conformal_conic.h"

namespace zonvert {
namespace {

// The kernel's factors, as the tests need them to state exact results.
constexpr double kDegToRad = 0.017453292520882225;  // 1/57.29577951
constexpr double kRadToDeg = 57.29577951;
constexpr double kArcSecondsToDegrees = 0.0002777777777777778;
constexpr double kUsFeetToMetres = 0.30480060991089725;
constexpr double kPi = 3.14159265358979323846;

struct Cone {
  const char* name;
  double a;        // metres
  double e2;       // first eccentricity squared
  double phi1;     // standard parallels, degrees
  double phi2;
  double phi0;     // latitude of origin, degrees
  double lam0;     // central meridian, degrees
  double fe, fn;   // false easting and northing, metres
};

// Clarke 1866: a = 6378206.4 m, e^2 = 0.00676866 (Snyder's worked example).
constexpr double kClarkeA = 6378206.4;
constexpr double kClarkeE2 = 0.00676866;

constexpr Cone kSnyderExample = {"Snyder p. 296", kClarkeA, kClarkeE2, 33.0, 45.0, 23.0, -96.0, 0.0, 0.0};
// A State Plane 1927-like zone: parallels 32d08' and 33d58', origin 31d40'N
// 97d30'W, false easting 2000000 US survey feet.
constexpr Cone kStatePlaneLike = {"State Plane-like", kClarkeA, kClarkeE2, 32.0 + 8.0 / 60.0,
                                  33.0 + 58.0 / 60.0, 31.0 + 40.0 / 60.0, -97.5,
                                  2000000.0 * kUsFeetToMetres, 0.0};

// Snyder (1987): m = cos phi / sqrt(1 - e^2 sin^2 phi), eq. 14-15, and
// t = tan(pi/4 - phi/2) / ((1 - e sin phi)/(1 + e sin phi))^(e/2), eq. 15-9.
double SnyderM(double e2, double phi) {
  const double s = std::sin(phi);
  return std::cos(phi) / std::sqrt(1.0 - e2 * s * s);
}
double SnyderT(double e, double phi) {
  const double es = e * std::sin(phi);
  return std::tan(kPi / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), e / 2.0);
}

// The record of a cone: n (eq. 15-8), F (eq. 15-10) and rho0 (eq. 15-7a)
// from the two standard parallels, in radians of pi/180.
ZoneParams MakeRecord(const Cone& c) {
  const double d = kPi / 180.0;
  const double e = std::sqrt(c.e2);
  const double m1 = SnyderM(c.e2, c.phi1 * d), m2 = SnyderM(c.e2, c.phi2 * d);
  const double t1 = SnyderT(e, c.phi1 * d), t2 = SnyderT(e, c.phi2 * d);
  const double t0 = SnyderT(e, c.phi0 * d);
  const double n = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
  const double F = m1 / (n * std::pow(t1, n));
  ZoneParams r{};
  r.p[0] = c.a;
  r.p[1] = c.e2;
  r.p[2] = e;
  r.p[6] = c.lam0 * 3600.0;  // arc-seconds
  r.p[7] = c.fe;
  r.p[8] = c.fn;
  r.p[9] = n;
  r.p[10] = F;
  r.p[11] = c.a * F * std::pow(t0, n);
  return r;
}

// rho of a latitude (degrees) as the kernel forms it, with its degree factor.
double RhoOf(const ZoneParams& r, double latDeg) {
  const double e = r.p[2];
  const double es = e * std::sin(latDeg * kDegToRad);
  const double t = std::tan((45.0 - 0.5 * latDeg) * kDegToRad) / std::pow((1.0 - es) / (1.0 + es), 0.5 * e);
  return std::pow(t, r.p[9]) * r.p[10] * r.p[0];
}

TEST(LambertKernel, ExactValuesOnTheCentralMeridianAndAtTheApex) {
  const ZoneParams r = MakeRecord(kStatePlaneLike);
  const lcc::Constants k = lcc::Prepare(r);
  const double lam0 = r.p[6] * kArcSecondsToDegrees;

  // On the central meridian theta is 0: x is the false easting exactly.
  for (double lat : {-80.0, 0.0, 31.0 + 40.0 / 60.0, 33.0, 60.0, 89.0}) {
    const GridPoint grid = lcc::Forward(k, lat, lam0);
    EXPECT_EQ(grid.x, r.p[7]) << lat;
    EXPECT_EQ(grid.y, r.p[11] - RhoOf(r, lat) + r.p[8]) << lat;
  }
  // The pole of the apex maps to the apex: t = 0, rho = 0.
  const GridPoint apex = lcc::Forward(k, 90.0, -90.0);
  EXPECT_EQ(apex.x, r.p[7]);
  EXPECT_EQ(apex.y, r.p[11] + r.p[8]);

  // The inverse of x = false easting (q > 0) is the central meridian.
  for (double y0 : {-2.0e6, 0.0, 1.0e6, 5.0e6}) {
    EXPECT_EQ(lcc::Inverse(k, r.p[7], y0).lon, lam0) << y0;
  }
  // The apex itself: latitude exactly 90, longitude atan(0/0), not a number.
  const GeoPoint geo = lcc::Inverse(k, r.p[7], r.p[8] + r.p[11]);
  EXPECT_EQ(geo.lat, 90.0);
  EXPECT_TRUE(std::isnan(geo.lon));
}

TEST(LambertKernel, FirstLatitudeNearTheEquatorIsNotRefined) {
  // With rho0 = F a the false origin has t = 1 exactly; its first latitude,
  // 90 - 2 atan(1) 57.29577951, is about 4.8e-9 degrees, within 1e-7 of the
  // starting previous value 0, so no pass runs.  Guards a loop that always
  // refines once (which would move the value in its 11th digit).
  ZoneParams r = MakeRecord(kStatePlaneLike);
  r.p[11] = r.p[10] * r.p[0];
  const GeoPoint geo = lcc::Inverse(lcc::Prepare(r), r.p[7], r.p[8]);
  const double first = 90.0 - 2.0 * (std::atan(1.0) * kRadToDeg);
  EXPECT_GT(first, 0.0);
  EXPECT_LT(first, 1e-7);
  EXPECT_EQ(geo.lat, first);
}

TEST(LambertKernel, PublishedExample) {
  // Snyder (1987), p. 296: Clarke 1866, standard parallels 33N and 45N,
  // origin 23N 96W; 35N 75W -> x = 1894410.9 m, y = 1564649.5 m.  Half a
  // unit of the last given digit; the degree factor moves x, y by < 1 mm.
  const lcc::Constants k = lcc::Prepare(MakeRecord(kSnyderExample));
  const GridPoint grid = lcc::Forward(k, 35.0, -75.0);
  EXPECT_NEAR(grid.x, 1894410.9, 0.05);
  EXPECT_NEAR(grid.y, 1564649.5, 0.05);
  const GeoPoint geo = lcc::Inverse(k, 1894410.9, 1564649.5);
  EXPECT_NEAR(geo.lat, 35.0, 1e-6);  // 0.05 m is about 5e-7 degrees
  EXPECT_NEAR(geo.lon, -75.0, 1e-6);
}

TEST(LambertKernel, RoundTripWithinANanodegree) {
  // Cones with standard parallels from 1 to 68 degrees north, points from
  // latitude -80 to 89 and up to 10 degrees from the central meridian.
  const Cone cones[] = {
      kSnyderExample,
      kStatePlaneLike,
      {"low", kClarkeA, kClarkeE2, 1.0, 3.0, 0.0, 10.0, 500000.0, 0.0},
      {"high", 6378137.0, 0.0066943799901413165, 60.0, 68.0, 64.0, 25.0, 500000.0, 200000.0},
  };
  double worstLat = 0.0, worstLon = 0.0;
  for (const Cone& c : cones) {
    const lcc::Constants k = lcc::Prepare(MakeRecord(c));
    for (int i = -80; i <= 89; ++i) {
      for (int j = -20; j <= 20; ++j) {
        const double lat = i + 0.37;  // off the whole degrees
        const double lon = c.lam0 + 0.5 * j;
        if (lat > 89.0) continue;
        const GridPoint grid = lcc::Forward(k, lat, lon);
        const GeoPoint back = lcc::Inverse(k, grid.x, grid.y);
        ASSERT_NEAR(back.lat, lat, 1e-9) << c.name << " " << lat << " " << lon;
        ASSERT_NEAR(back.lon, lon, 1e-9) << c.name << " " << lat << " " << lon;
        worstLat = std::fmax(worstLat, std::fabs(back.lat - lat));
        worstLon = std::fmax(worstLon, std::fabs(back.lon - lon));
      }
    }
  }
  std::printf("Lambert round trip: max |dlat| %.3g, max |dlon| %.3g degrees\n", worstLat, worstLon);
}

TEST(LambertKernel, NegativeConeLeavesTheConstantsAlone) {
  // The mirror of the State Plane-like cone: n, F and rho0 are negative.
  Cone south = kStatePlaneLike;
  south.phi1 = -south.phi1;
  south.phi2 = -south.phi2;
  south.phi0 = -south.phi0;
  const ZoneParams r = MakeRecord(south);
  ASSERT_LT(r.p[9], 0.0);
  ASSERT_LT(r.p[10], 0.0);
  ASSERT_LT(r.p[11], 0.0);
  const lcc::Constants k = lcc::Prepare(r);

  const GridPoint grid0 = lcc::Forward(k, -33.5, -99.0);
  const GeoPoint geo1 = lcc::Inverse(k, grid0.x, grid0.y);
  EXPECT_NEAR(geo1.lat, -33.5, 1e-9);
  EXPECT_NEAR(geo1.lon, -99.0, 1e-9);
  // Guards a sign reversal kept in the prepared constants: rho0 keeps the
  // bits of P11, repeated inverses agree, and the forward result does not
  // move.
  for (int pass = 0; pass < 3; ++pass) {
    const GeoPoint geo = lcc::Inverse(k, grid0.x, grid0.y);
    EXPECT_EQ(geo.lat, geo1.lat);
    EXPECT_EQ(geo.lon, geo1.lon);
    EXPECT_EQ(k.rho0, r.p[11]);
  }
  const GridPoint grid1 = lcc::Forward(k, -33.5, -99.0);
  EXPECT_EQ(grid1.x, grid0.x);
  EXPECT_EQ(grid1.y, grid0.y);

  // The apex of this cone is the south pole.  Inverse: rho = 0 gives
  // t = 0^(1/n) = infinity and a latitude 90 - 57.29577951 pi, within 1e-8
  // of -90.  Forward: the half-angle 45 + 45 degrees passes pi/2 with the
  // degree factor, t < 0 and t^n is not a number.
  const GeoPoint apex = lcc::Inverse(k, r.p[7], r.p[8] + r.p[11]);
  EXPECT_NEAR(apex.lat, -90.0, 1e-8);
  EXPECT_TRUE(std::isnan(apex.lon));
  const GridPoint pole = lcc::Forward(k, -90.0, -99.0);
  EXPECT_TRUE(std::isnan(pole.x));
  EXPECT_TRUE(std::isnan(pole.y));
}

TEST(LambertKernel, PrincipalArctangentAndResultsThatAreNotNumbers) {
  const ZoneParams r = MakeRecord(kStatePlaneLike);
  const lcc::Constants k = lcc::Prepare(r);
  const double lam0 = r.p[6] * kArcSecondsToDegrees;
  const double apexY = r.p[8] + r.p[11];

  // q = 0, dx > 0: the quotient is +infinity and the arctangent 90 degrees.
  EXPECT_EQ(lcc::Inverse(k, r.p[7] + 1000.0, apexY).lon,
            std::atan(std::numeric_limits<double>::infinity()) * kRadToDeg / r.p[9] + lam0);

  // Beyond the apex (q < 0) the one-argument arctangent folds the point back:
  // its mirror through the apex gives the same latitude and longitude.
  const GeoPoint beyond = lcc::Inverse(k, r.p[7] + 3000.0, apexY + 4000.0);
  const GeoPoint mirror = lcc::Inverse(k, r.p[7] - 3000.0, apexY - 4000.0);
  EXPECT_EQ(beyond.lon, mirror.lon);
  EXPECT_EQ(beyond.lat, mirror.lat);
  EXPECT_LT(beyond.lon, lam0);  // a two-argument arctangent would put it far east

  // The pole opposite the apex: the half-angle passes 90 degrees, t < 0.
  const GridPoint pole = lcc::Forward(k, -90.0, lam0 + 1.0);
  EXPECT_TRUE(std::isnan(pole.x));
  EXPECT_TRUE(std::isnan(pole.y));

  // F of the sign opposite to n: t is not a number, nor is the latitude.
  ZoneParams wrongF = r;
  wrongF.p[10] = -wrongF.p[10];
  const GeoPoint geo = lcc::Inverse(lcc::Prepare(wrongF), r.p[7] + 1000.0, 1000.0);
  EXPECT_TRUE(std::isnan(geo.lat));
  EXPECT_TRUE(std::isfinite(geo.lon));
}

TEST(LambertKernel, LatitudeIterationStopsAfterItsCap) {
  // e = 1 makes each pass multiply tan(45 - phi/2) by t; with t = 1 - 1e-8
  // the latitude creeps by about 6e-7 degrees a pass and would need some
  // 2e8 passes to settle.  The kernel stops after 100 and returns the
  // latest latitude.  Guards an uncapped loop (a hang in practice).
  ZoneParams r{};
  r.p[0] = 1.0;   // a
  r.p[2] = 1.0;   // e, nonsensical
  r.p[9] = 1.0;   // n
  r.p[10] = 1.0;  // F
  r.p[11] = 1.0;  // rho0
  const lcc::Constants k = lcc::Prepare(r);
  const double y = 1e-8;
  GeoPoint geo{0.0, 0.0};
  // An uncapped loop would not return for minutes: stop the program.
  auto done = std::async(std::launch::async, [&] { geo = lcc::Inverse(k, 0.0, y); });
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "the latitude iteration did not return within 20 s\n");
    std::_Exit(EXIT_FAILURE);
  }

  const double t = 1.0 - y;  // rho / (F a), with n = 1
  double phi = 90.0 - 2.0 * (std::atan(t) * kRadToDeg);
  for (int pass = 0; pass < 100; ++pass) {
    const double es = std::sin(phi * kDegToRad);
    phi = 90.0 - std::atan(t * std::pow((1.0 - es) / (1.0 + es), 0.5)) * 114.59155902;
  }
  EXPECT_EQ(geo.lat, phi);
  EXPECT_GT(geo.lat, 1e-5);
  EXPECT_LT(geo.lat, 1e-4);
  EXPECT_EQ(geo.lon, 0.0);
}

}  // namespace
}  // namespace zonvert
