// Mercator kernel and FoldAngle360: exact values on the central meridian
// and at the equator, the scale factor, the single-precision settings as
// the legacy routine widens them, a published example, the latitude offset
// of the round trip, the poles and results that are not numbers, and the
// cap of the iteration.  The unit flags, the directions and the settings of
// the legacy routine: test_legacy_routines.cpp.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <limits>

#include "projections/mercator.h"

namespace zonvert {
namespace {

// The kernel's factors, as the tests need them to state exact results.
constexpr double kDegToRad = 0.01745329237161969;  // 1/57.29578
constexpr double kRadToDeg = 57.29578;

struct Ellipsoid {
  const char* name;
  double a;   // metres
  double e2;  // first eccentricity squared
};
constexpr Ellipsoid kClarke1866 = {"Clarke 1866", 6378206.4, 0.00676866};
constexpr Ellipsoid kWgs84 = {"WGS 84", 6378137.0, 0.0066943799901413165};
constexpr Ellipsoid kInternational = {"International 1924", 6378388.0, 0.00672267002233332};

ZoneParams MakeRecord(const Ellipsoid& e) {
  ZoneParams r{};
  r.p[0] = e.a;
  r.p[1] = e.e2;
  r.p[2] = std::sqrt(e.e2);
  return r;
}

// The constants of `record` with a latitude of true scale and a central
// meridian given in single precision, widened as the legacy settings are.
merc::Constants Prepare(const ZoneParams& record, float phi1, float lam0) {
  return merc::Prepare(record, merc::ScaleFactor(record.p[1], static_cast<double>(phi1)),
                       static_cast<double>(lam0));
}

TEST(MercatorKernel, CentralMeridianAndEquatorAtUnitScale) {
  const ZoneParams r = MakeRecord(kClarke1866);
  const merc::Constants k = Prepare(r, 0.0f, -75.1f);
  const double lam0 = static_cast<double>(-75.1f);  // -75.0999984741211
  ASSERT_NE(lam0, -75.1);

  // True scale at the equator: K = 1, x = a (lon - lam0) in radians.
  EXPECT_EQ(merc::Forward(k, 10.0, -70.0).x, (-70.0 * kDegToRad - lam0 * kDegToRad) * r.p[0]);

  // The widened central meridian maps to x = 0 exactly; -75.1 itself does not.
  EXPECT_EQ(merc::Forward(k, 10.0, lam0).x, 0.0);
  EXPECT_NEAR(merc::Forward(k, 10.0, -75.1).x, -0.17, 0.005);  // guards a central meridian kept as the double -75.1

  // The equator: ln(tan(45 degrees by 1/57.29578)) a, about -0.085 m.
  const double y = merc::Forward(k, 0.0, -75.0).y;
  EXPECT_EQ(y, std::log(std::tan(45.0 * kDegToRad)) * r.p[0]);
  EXPECT_NEAR(y, -0.085, 0.0005);

  // The inverse of x = 0 is the widened central meridian; of y = 0 a
  // latitude of about -7.7e-7 degrees.
  const GeoPoint geo = merc::Inverse(k, 0.0, 0.0);
  EXPECT_EQ(geo.lon, lam0);
  EXPECT_NEAR(geo.lat, -7.7e-7, 0.05e-7);
}

TEST(MercatorKernel, ScaleFactorMultipliesTheRoot) {
  // K = sqrt(1 - e^2 sin^2 phi1) * cos phi1.  Guards the true-scale form
  // cos phi1 / sqrt(...), which differs by the factor 1 - e^2 sin^2 phi1.
  const ZoneParams r = MakeRecord(kWgs84);
  for (const float phi1f : {45.0f, -30.0f, 10.1f, 71.0f}) {
    const merc::Constants k = Prepare(r, phi1f, 3.0f);
    const double phi1 = static_cast<double>(phi1f);
    const double s = std::sin(phi1 * kDegToRad);
    const double K = std::sqrt(1.0 - r.p[1] * (s * s)) * std::cos(phi1 * kDegToRad);
    const GridPoint grid = merc::Forward(k, 0.0, 4.0);
    EXPECT_EQ(grid.x, (4.0 * kDegToRad - 3.0 * kDegToRad) * r.p[0] * K) << phi1f;
    EXPECT_EQ(grid.y, std::log(std::tan(45.0 * kDegToRad)) * r.p[0] * K) << phi1f;
    EXPECT_EQ(merc::Inverse(k, grid.x, 0.0).lon, (grid.x / K / r.p[0]) * kRadToDeg + 3.0) << phi1f;
  }
}

TEST(MercatorKernel, PublishedExample) {
  // Snyder (1987), p. 267: Clarke 1866, lam0 = 180W, 35S 75W ->
  // x = 11688673.7 m, y = -4139145.6 m.  The degree factor 1/57.29578 is
  // 8.5e-9 smaller than pi/180, which lowers x by 0.10 m here and y by
  // 0.12 m (with the latitude offset), hence 0.15 m.
  const GridPoint grid = merc::Forward(Prepare(MakeRecord(kClarke1866), 0.0f, -180.0f), -35.0, -75.0);
  EXPECT_NEAR(grid.x, 11688673.7, 0.15);
  EXPECT_NEAR(grid.y, -4139145.6, 0.15);
  EXPECT_LT(grid.x, 11688673.7);
  EXPECT_LT(grid.y, -4139145.6);
}

TEST(MercatorKernel, RoundTripLowersTheLatitudeByTheDocumentedOffset) {
  // 57.29578 pi exceeds 180 by 1.53e-6: forward then inverse returns the
  // latitude 1.53e-6 to 1.54e-6 degrees low (bounds: half a unit of the
  // last given digit) and the longitude to the last bits.  Guards pi/180 or
  // 180/pi in place of the kernel's factors (the offset would vanish).
  const Ellipsoid ellipsoids[] = {kClarke1866, kWgs84, kInternational};
  const float settings[][2] = {{0.0f, 0.0f}, {33.3f, -75.1f}, {-60.0f, 170.0f}};
  double lowest = 0.0, highest = -1.0, worstLon = 0.0;
  for (const Ellipsoid& e : ellipsoids) {
    for (const auto& s : settings) {
      const merc::Constants k = Prepare(MakeRecord(e), s[0], s[1]);
      for (int i = -8999; i <= 8999; i += 7) {
        const double lat = i * 0.01;
        const double lon = static_cast<double>(s[1]) + (i % 400) * 0.45;  // up to 180 either side
        const GridPoint grid = merc::Forward(k, lat, lon);
        const GeoPoint back = merc::Inverse(k, grid.x, grid.y);
        const double d = back.lat - lat;
        ASSERT_LE(d, -1.525e-6) << e.name << " " << lat;
        ASSERT_GE(d, -1.545e-6) << e.name << " " << lat;
        ASSERT_NEAR(back.lon, lon, 1e-12) << e.name << " " << lon;
        lowest = std::fmin(lowest, d);
        highest = std::fmax(highest, d);
        worstLon = std::fmax(worstLon, std::fabs(back.lon - lon));
      }
    }
  }
  std::printf("Mercator round trip: dlat from %.5g to %.5g, max |dlon| %.3g degrees\n", lowest, highest,
              worstLon);
}

TEST(MercatorKernel, PolesAndResultsThatAreNotNumbers) {
  const ZoneParams r = MakeRecord(kWgs84);
  const merc::Constants k = Prepare(r, 0.0f, 0.0f);
  // +90: 90 degrees by 1/57.29578 falls short of pi/2, a finite northing.
  const double yNorth = merc::Forward(k, 90.0, 1.0).y;
  ASSERT_TRUE(std::isfinite(yNorth));
  EXPECT_NEAR(yNorth / r.p[0], 18.125, 0.01);
  // -90: the tangent's argument is exactly 0.
  EXPECT_EQ(merc::Forward(k, -90.0, 1.0).y, -std::numeric_limits<double>::infinity());

  // A huge northing makes t = 0: latitude 90 exactly, after one pass.
  EXPECT_EQ(merc::Inverse(k, 0.0, 1e12).lat, 90.0);

  // A northing that is not a number skips the refinement; an easting that
  // is not a number gives a longitude that is not a number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const GeoPoint nanNorthing = merc::Inverse(k, 1000.0, nan);
  EXPECT_TRUE(std::isnan(nanNorthing.lat));
  EXPECT_TRUE(std::isfinite(nanNorthing.lon));
  const GeoPoint nanEasting = merc::Inverse(k, nan, 1000.0);
  EXPECT_TRUE(std::isfinite(nanEasting.lat));
  EXPECT_TRUE(std::isnan(nanEasting.lon));

  // Nothing folds longitudes: 360 degrees east adds 360 degrees of x.
  const double x = merc::Forward(k, 10.0, 5.0).x;
  const double xEast = merc::Forward(k, 10.0, 365.0).x;
  EXPECT_NEAR(xEast - x, 360.0 * kDegToRad * r.p[0], 1e-6);
}

TEST(MercatorKernel, LatitudeIterationStopsAfterItsCap) {
  // e = 1 makes each pass multiply tan(45 - phi/2) by t; with
  // t = exp(-1e-8) every pass moves the latitude by about -1.9e-7 degrees,
  // more than the 1e-7 tolerance, for hundreds of millions of passes.  The
  // kernel stops after 100 and returns the latest latitude.  Guards an
  // uncapped loop.
  ZoneParams r{};
  r.p[0] = 1.0;  // a
  r.p[1] = 1.0;  // e^2, nonsensical
  r.p[2] = 1.0;  // e
  const merc::Constants k = Prepare(r, 0.0f, 0.0f);  // K = 1
  const double y = 1e-8;
  GeoPoint geo{0.0, 0.0};
  // An uncapped loop would not return for minutes: stop the program.
  auto done = std::async(std::launch::async, [&] { geo = merc::Inverse(k, 0.0, y); });
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "the latitude iteration did not return within 20 s\n");
    std::_Exit(EXIT_FAILURE);
  }

  const double t = std::exp(-((y / 1.0) / 1.0));
  double phi = 90.0 - 2.0 * (std::atan(t) * kRadToDeg);
  for (int pass = 0; pass < 100; ++pass) {
    const double es = std::sin(phi * kDegToRad);
    phi = 90.0 - 2.0 * (std::atan(t * std::pow((1.0 - es) / (es + 1.0), 0.5)) * kRadToDeg);
  }
  EXPECT_EQ(geo.lat, phi);
  EXPECT_GT(std::fabs(geo.lat), 1e-5);  // moved, yet far from settled
  EXPECT_LT(std::fabs(geo.lat), 1e-4);
  EXPECT_EQ(geo.lon, 0.0);
}

// ---------------------------------------------------------------- FoldAngle360

// The definition's steps, one turn at a time, for comparison.
double FoldStepwise(double v) {
  while (v < -360.0) v = v + 360.0;
  while (v > 360.0) v = v - 360.0;
  return v;
}

TEST(FoldAngle360, Table) {
  const struct {
    double in, out;
  } cases[] = {
      {-360.0, -360.0}, {360.0, 360.0}, {0.0, 0.0},       {-0.5, -0.5},    {359.75, 359.75},
      {-725.0, -5.0},   {725.0, 5.0},   {1000.0, 280.0},  {-720.0, -360.0}, {720.0, 360.0},
      {-360.5, -0.5},   {1080.0, 360.0}, {-1080.0, -360.0}, {90.000001, 90.000001},
  };
  for (const auto& c : cases) {
    double v = c.in;
    merc::FoldAngle360(&v);
    EXPECT_EQ(v, c.out) << c.in;
  }
}

TEST(FoldAngle360, AgreesWithTheStepsBitForBit) {
  // Fractional angles of several turns: the one-step remainder must give the
  // bits of the turn-by-turn steps.
  for (double v : {-725.3, 725.3, 1e5 + 0.1, -1e5 - 0.1, 3600.000000001, -7200.0000001, 361.0 / 3.0 * 7.0}) {
    double folded = v;
    merc::FoldAngle360(&folded);
    EXPECT_EQ(folded, FoldStepwise(v)) << v;
  }
}

TEST(FoldAngle360, ValuesOutOfReachOfWholeTurnsReturn) {
  // Adding 360 no longer changes 1e300, and never changes an infinity or a
  // not-a-number: the fold must still return.  Guards a literal loop.
  double huge = -1e300;
  merc::FoldAngle360(&huge);
  EXPECT_GE(huge, -360.0);
  EXPECT_LE(huge, 0.0);
  double inf = std::numeric_limits<double>::infinity();
  merc::FoldAngle360(&inf);
  EXPECT_EQ(inf, std::numeric_limits<double>::infinity());
  double nan = std::numeric_limits<double>::quiet_NaN();
  merc::FoldAngle360(&nan);
  EXPECT_TRUE(std::isnan(nan));
}

}  // namespace
}  // namespace zonvert
