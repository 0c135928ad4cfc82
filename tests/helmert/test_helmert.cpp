// Geocentric conversion, Helmert and offset steps: the worked examples of
// IOGP Guidance Note 7-2, round trips over the whole ellipsoid, and the
// refusals.  Outputs of the Guidance Note are compared at its rounding:
// geocentric to 1 cm where its inputs are themselves rounded to the cm,
// angles to half a unit of the last arc-second digit given.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "datum/geocentric.h"
#include "datum/helmert.h"
#include "datum/offsets.h"

namespace zonvert::datum {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr Ellipsoid kWgs84{6378137.0, 1 / 298.257223563};
constexpr Ellipsoid kWgs72{6378135.0, 1 / 298.26};
constexpr Ellipsoid kIntl1924{6378388.0, 1 / 297.0};
constexpr Ellipsoid kClarke1866{6378206.4, 1 / 294.978698213898};
constexpr Ellipsoid kSphere{6371000.0, 0.0};

double Dms(double d, double m, double s) { return d + m / 60 + s / 3600; }
double NaN() { return std::nan(""); }

// GN 7-2, geographic/geocentric conversions: WGS 84 53d48'33.820"N
// 2d07'46.380"E h = 73.000 m <-> X = 3771793.968, Y = 140253.342,
// Z = 5124304.349 m (published to the mm).
TEST(Geocentric, GuidanceNoteExample) {
  const Geocentric g(kWgs84);
  const double phi = Dms(53, 48, 33.820) * kDeg;
  const double lam = Dms(2, 7, 46.380) * kDeg;
  double X = 0, Y = 0, Z = 0;
  g.Forward(phi, lam, 73.0, &X, &Y, &Z);
  EXPECT_NEAR(X, 3771793.968, 0.0005);
  EXPECT_NEAR(Y, 140253.342, 0.0005);
  EXPECT_NEAR(Z, 5124304.349, 0.0005);
  double phi2 = 0, lam2 = 0, h2 = 0;
  ASSERT_TRUE(g.Inverse(3771793.968, 140253.342, 5124304.349, &phi2, &lam2, &h2));
  EXPECT_NEAR(phi2 / kDeg * 3600, Dms(53, 48, 33.820) * 3600, 0.0005);
  EXPECT_NEAR(lam2 / kDeg * 3600, Dms(2, 7, 46.380) * 3600, 0.0005);
  EXPECT_NEAR(h2, 73.0, 0.0005);
}

// Geographic -> geocentric -> geographic over the poles, the equator, the
// antimeridian, heights from the deep sea to beyond geostationary orbit,
// on flattened ellipsoids and a sphere: the closed-form inverse returns the
// point to 10 nm (angles as arcs on the ellipsoid).
TEST(Geocentric, RoundTrips) {
  struct Case { const char* name; Ellipsoid e; double latDeg, lonDeg, h; };
  const Case cases[] = {
      {"north pole", kWgs84, 90, 0, 0},
      {"south pole high", kWgs84, -90, 0, 20200e3},
      {"near pole", kWgs84, 89.999999, 45, 100},
      {"equator", kWgs84, 0, 0, 0},
      {"equator deep", kWgs84, 0, -90, -11000},
      {"antimeridian east", kWgs84, 12.5, 180, 10},
      {"antimeridian west", kWgs84, -12.5, -180, 10},
      {"antimeridian near", kWgs84, 60, 179.9999999, 0},
      {"mid latitude", kIntl1924, 53.8, 2.13, 73},
      {"geostationary", kWgs84, 0.5, -75, 35786e3},
      {"low orbit", kClarke1866, -45, 135, 400e3},
      {"sphere", kSphere, 33.3, -117.7, 1000},
      {"sphere pole", kSphere, -90, 0, 0},
      {"below surface 1000 km", kWgs84, 30, 30, -1000e3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Geocentric g(c.e);
    ASSERT_TRUE(g.Valid());
    double X = 0, Y = 0, Z = 0;
    g.Forward(c.latDeg * kDeg, c.lonDeg * kDeg, c.h, &X, &Y, &Z);
    double phi = 0, lam = 0, h = 0;
    ASSERT_TRUE(g.Inverse(X, Y, Z, &phi, &lam, &h));
    const double arc = c.e.a + std::fabs(c.h);
    EXPECT_NEAR(phi, c.latDeg * kDeg, 1e-8 / arc);
    EXPECT_NEAR(h, c.h, 1e-8);
    if (std::fabs(c.latDeg) < 90) {
      const double dLam = std::remainder(lam - c.lonDeg * kDeg, 2 * kPi);
      EXPECT_NEAR(dLam * std::cos(phi), 0, 1e-8 / arc);
      EXPECT_LE(std::fabs(lam), kPi);
    }
  }
}

// The closed form does not hold about the centre: no result rather than a
// wrong one; NaN input gives no result.
TEST(Geocentric, NoResultAboutTheCentreOrForNaN) {
  struct Case { const char* name; double X, Y, Z; };
  const Case cases[] = {
      {"centre", 0, 0, 0},
      {"10 km from the centre", 10e3, 0, 0},
      {"NaN", NaN(), 0, 6e6},
      {"infinite", INFINITY, 0, 0},
  };
  const Geocentric g(kWgs84);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double phi = 0, lam = 0, h = 0;
    EXPECT_FALSE(g.Inverse(c.X, c.Y, c.Z, &phi, &lam, &h));
    EXPECT_TRUE(std::isnan(phi) && std::isnan(lam) && std::isnan(h));
  }
  EXPECT_FALSE(Geocentric(Ellipsoid{0, 0}).Valid());
  EXPECT_FALSE(Geocentric(Ellipsoid{6378137, 1}).Valid());
  EXPECT_FALSE(Geocentric(Ellipsoid{NaN(), 0}).Valid());
}

HelmertParameters Params(int method, double tx, double ty, double tz, double rx = 0, double ry = 0,
                         double rz = 0, double ds = 0, double px = 0, double py = 0, double pz = 0) {
  return HelmertParameters{method, tx, ty, tz, rx, ry, rz, ds, px, py, pz};
}

// GN 7-2's geocentric examples of the similarity: WGS 72 -> WGS 84 as
// position vector (rz = +0.554") and as coordinate frame (rz = -0.554"),
// and La Canoa -> REGVEN by Molodensky-Badekas (coordinate frame).  A
// rotation applied with the other convention's sign moves X by 1.4 m, a
// scale in ppb instead of ppm by 0.8 m.
TEST(Helmert, GuidanceNoteGeocentricExamples) {
  struct Case {
    const char* name;
    HelmertParameters p;
    double in[3];
    double out[3];  // published, metres
  };
  const Case cases[] = {
      {"position vector WGS 72 -> WGS 84", Params(9606, 0, 0, 4.5, 0, 0, 0.554, 0.219),
       {3657660.66, 255768.55, 5201382.11}, {3657660.78, 255778.43, 5201387.75}},
      {"coordinate frame WGS 72 -> WGS 84", Params(9607, 0, 0, 4.5, 0, 0, -0.554, 0.219),
       {3657660.66, 255768.55, 5201382.11}, {3657660.78, 255778.43, 5201387.75}},
      {"Molodensky-Badekas La Canoa -> REGVEN",
       Params(9636, -270.933, 115.599, -360.226, -5.266, -1.238, 2.381, -5.109, 2464351.59,
              -5783466.61, 974809.81),
       {2550408.96, -5749912.26, 1054891.11}, {2550138.46, -5749799.87, 1054530.82}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelmertStep step(c.p, kWgs72, kWgs84);
    ASSERT_TRUE(step.Valid());
    double out[3];
    step.ForwardGeocentric(c.in, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.out[i], 0.01) << "axis " << i;
    double back[3];
    step.InverseGeocentric(out, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], c.in[i], 1e-4) << "axis " << i;
  }
}

// GN 7-2's geographic examples through the whole 2D step (height 0 in):
// WGS 72 55N 4E -> WGS 84 55d00'00.090"N 4d00'00.554"E by position vector
// and by coordinate frame; WGS 84 -> ED50 (International 1924) by
// geocentric translations, 53d48'33.820"N 2d07'46.380"E ->
// 53d48'36.565"N 2d07'51.477"E (published for h = 73 m; the height moves
// the result by 0.00003" here).  The inverse returns the published input.
TEST(Helmert, GuidanceNoteGeographicExamples) {
  struct Case {
    const char* name;
    HelmertParameters p;
    Ellipsoid source, target;
    double lon, lat;        // degrees
    double outLon, outLat;  // degrees, published
    double tolSec;          // arc-seconds
  };
  const Case cases[] = {
      {"position vector", Params(9606, 0, 0, 4.5, 0, 0, 0.554, 0.219), kWgs72, kWgs84, 4, 55,
       Dms(4, 0, 0.554), Dms(55, 0, 0.090), 0.0005},
      {"coordinate frame", Params(9607, 0, 0, 4.5, 0, 0, -0.554, 0.219), kWgs72, kWgs84, 4, 55,
       Dms(4, 0, 0.554), Dms(55, 0, 0.090), 0.0005},
      {"geocentric translations", Params(9603, 84.87, 96.49, 116.95), kWgs84, kIntl1924,
       Dms(2, 7, 46.380), Dms(53, 48, 33.820), Dms(2, 7, 51.477), Dms(53, 48, 36.565), 0.0005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelmertStep step(c.p, c.source, c.target);
    double lon = 0, lat = 0;
    ASSERT_EQ(step.Forward(c.lon, c.lat, &lon, &lat), StepStatus::kOk);
    EXPECT_NEAR(lon * 3600, c.outLon * 3600, c.tolSec);
    EXPECT_NEAR(lat * 3600, c.outLat * 3600, c.tolSec);
    double lon0 = 0, lat0 = 0;
    ASSERT_EQ(step.Inverse(c.outLon, c.outLat, &lon0, &lat0), StepStatus::kOk);
    EXPECT_NEAR(lon0 * 3600, c.lon * 3600, c.tolSec);
    EXPECT_NEAR(lat0 * 3600, c.lat * 3600, c.tolSec);
  }
}

// Forward then inverse returns the point, to millimetres: the height the
// forward finds on the target ellipsoid is dropped (2D domain), and with
// rotations the inverse's R^T leaves rot^2 * |X - P|; a wrong sign of any
// parameter in the reversal shows as metres.  Points at the poles and
// across the antimeridian; the longitude comes back in [-180, 180].
TEST(Helmert, ForwardInverseRoundTrips) {
  struct Case {
    const char* name;
    HelmertParameters p;
    Ellipsoid source, target;
    double tolM;  // metres
  };
  const Case cases[] = {
      {"translations", Params(9603, -8, 160, 176), kClarke1866, kWgs84, 1e-2},
      {"position vector", Params(9606, -87.987, -108.639, -121.593, -0.5, 0.25, -1.1, 4.2), kIntl1924,
       kWgs84, 1e-2},
      {"coordinate frame", Params(9607, 446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489),
       kWgs84, kWgs84, 5e-2},
      {"MB coordinate frame", Params(9636, -270.933, 115.599, -360.226, -5.266, -1.238, 2.381, -5.109,
                                     2464351.59, -5783466.61, 974809.81), kIntl1924, kWgs84, 5e-2},
      {"MB position vector", Params(1063, -270.933, 115.599, -360.226, 5.266, 1.238, -2.381, -5.109,
                                    2464351.59, -5783466.61, 974809.81), kIntl1924, kWgs84, 5e-2},
      {"Molodensky", Params(9604, 84.87, 96.49, 116.95), kWgs84, kIntl1924, 1e-2},
      {"abridged Molodensky", Params(9605, 84.87, 96.49, 116.95), kWgs84, kIntl1924, 1e-2},
  };
  const double points[][2] = {{0, 0},      {-66.08, 9.58}, {179.9999, -33}, {-179.9999, 33},
                              {12, 89.99}, {-120, -89.99}, {45, 90},        {45, -90}};
  for (const Case& c : cases) {
    const HelmertStep step(c.p, c.source, c.target);
    ASSERT_TRUE(step.Valid()) << c.name;
    const bool molodensky = c.p.method == 9604 || c.p.method == 9605;
    for (const auto& pt : points) {
      // Molodensky: no result at a pole (below); its reversal, the shift
      // subtracted at the shifted point, is metres off next to a pole,
      // where the longitude shift changes fast (PROJ's is the same).
      if (molodensky && std::fabs(pt[1]) > 89) continue;
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(pt[0]) + ", " + std::to_string(pt[1]));
      double lon = 0, lat = 0, lon0 = 0, lat0 = 0;
      ASSERT_EQ(step.Forward(pt[0], pt[1], &lon, &lat), StepStatus::kOk);
      if (!molodensky) {
        EXPECT_LE(std::fabs(lon), 180.0);
      }
      ASSERT_EQ(step.Inverse(lon, lat, &lon0, &lat0), StepStatus::kOk);
      const double metrePerDeg = 6378137.0 * kDeg;
      EXPECT_NEAR(lat0, pt[1], c.tolM / metrePerDeg);
      if (std::fabs(pt[1]) < 90) {
        const double dLon = std::remainder(lon0 - pt[0], 360.0);
        EXPECT_NEAR(dLon * std::cos(pt[1] * kDeg), 0, c.tolM / metrePerDeg);
      }
    }
  }
}

// The two conventions are one transformation with the rotations negated,
// and both Molodensky-Badekas forms too; geocentric translations ignore
// rotations and scale.
TEST(Helmert, ConventionsAgree) {
  struct Pair { const char* name; HelmertParameters a, b; };
  const Pair pairs[] = {
      {"PV and CF", Params(9606, 1, 2, 3, 0.3, -0.7, 1.9, 2.5), Params(9607, 1, 2, 3, -0.3, 0.7, -1.9, 2.5)},
      {"MB PV and MB CF", Params(1063, 1, 2, 3, 0.3, -0.7, 1.9, 2.5, 4e6, 1e6, 4.8e6),
       Params(9636, 1, 2, 3, -0.3, 0.7, -1.9, 2.5, 4e6, 1e6, 4.8e6)},
      {"translations ignore the rest", Params(9603, 1, 2, 3), Params(9603, 1, 2, 3, NaN(), 9, 9, 9, NaN())},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    const HelmertStep a(p.a, kIntl1924, kWgs84);
    const HelmertStep b(p.b, kIntl1924, kWgs84);
    double lonA = 0, latA = 0, lonB = 0, latB = 0;
    ASSERT_EQ(a.Forward(14, 48, &lonA, &latA), StepStatus::kOk);
    ASSERT_EQ(b.Forward(14, 48, &lonB, &latB), StepStatus::kOk);
    EXPECT_EQ(lonA, lonB);
    EXPECT_EQ(latA, latB);
  }
}

// A zero transformation between GRS 1980 and WGS 84 returns the point as
// given (no 0.1 mm ellipsoid change, as PROJ runs it); between
// ellipsoids that differ it still changes the ellipsoid (metres).
TEST(Helmert, ZeroTransformation) {
  constexpr Ellipsoid kGrs80{6378137.0, 1 / 298.257222101};
  struct Case { const char* name; HelmertParameters p; Ellipsoid source; bool identity; };
  const Case cases[] = {
      {"translations GRS 80", Params(9603, 0, 0, 0), kGrs80, true},
      {"coordinate frame GRS 80", Params(9607, 0, 0, 0, 0, 0, 0, 0), kGrs80, true},
      {"translations Clarke 1866", Params(9603, 0, 0, 0), kClarke1866, false},
      {"tiny translation GRS 80", Params(9603, 0, 0, 1e-3), kGrs80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelmertStep step(c.p, c.source, kWgs84);
    double lon = 0, lat = 0;
    ASSERT_EQ(step.Forward(190, 45, &lon, &lat), StepStatus::kOk);
    EXPECT_EQ(lon == 190 && lat == 45, c.identity);
    ASSERT_EQ(step.Inverse(190, 45, &lon, &lat), StepStatus::kOk);
    EXPECT_EQ(lon == 190 && lat == 45, c.identity);
  }
}

// Steps that cannot be prepared and points that cannot be transformed
// give kNoResult and NaN, never a stale or partial value.
TEST(Helmert, Refusals) {
  struct Case { const char* name; HelmertParameters p; Ellipsoid source; double lon, lat; };
  const Case cases[] = {
      {"unknown method", Params(9602, 1, 2, 3), kIntl1924, 10, 50},
      {"NaN translation", Params(9606, NaN(), 2, 3), kIntl1924, 10, 50},
      {"infinite rotation", Params(9607, 1, 2, 3, INFINITY), kIntl1924, 10, 50},
      {"zero scale", Params(9606, 1, 2, 3, 0, 0, 0, -1e6), kIntl1924, 10, 50},
      {"NaN evaluation point", Params(9636, 1, 2, 3, 0, 0, 0, 0, NaN()), kIntl1924, 10, 50},
      {"flat source ellipsoid", Params(9603, 1, 2, 3), Ellipsoid{6378137, 1}, 10, 50},
      {"latitude above 90", Params(9603, 1, 2, 3), kIntl1924, 10, 90.0000001},
      {"NaN latitude", Params(9603, 1, 2, 3), kIntl1924, 10, NaN()},
      {"infinite longitude", Params(9603, 1, 2, 3), kIntl1924, INFINITY, 50},
      {"Molodensky at a pole", Params(9604, 1, 2, 3), kIntl1924, 10, 90},
      {"abridged Molodensky at a pole", Params(9605, 1, 2, 3), kIntl1924, 10, -90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HelmertStep step(c.p, c.source, kWgs84);
    double lon = 0, lat = 0;
    EXPECT_EQ(step.Forward(c.lon, c.lat, &lon, &lat), StepStatus::kNoResult);
    EXPECT_TRUE(std::isnan(lon) && std::isnan(lat));
    lon = lat = 0;
    EXPECT_EQ(step.Inverse(c.lon, c.lat, &lon, &lat), StepStatus::kNoResult);
    EXPECT_TRUE(std::isnan(lon) && std::isnan(lat));
  }
}

// Geographic 2D offsets: added forward, subtracted in reverse; a latitude
// pushed past a pole, bad input or bad offsets give no result.
TEST(Offsets, ForwardInverseAndRefusals) {
  const OffsetStep step(-5.86, 0.28);  // arc-seconds
  double lon = 0, lat = 0;
  ASSERT_EQ(step.Forward(12.5, 41.9, &lon, &lat), StepStatus::kOk);
  EXPECT_DOUBLE_EQ(lat, 41.9 - 5.86 / 3600);
  EXPECT_DOUBLE_EQ(lon, 12.5 + 0.28 / 3600);
  ASSERT_EQ(step.Inverse(lon, lat, &lon, &lat), StepStatus::kOk);
  EXPECT_NEAR(lat, 41.9, 1e-12);
  EXPECT_NEAR(lon, 12.5, 1e-12);
  struct Case { const char* name; OffsetStep s; double lon, lat; bool forward; };
  const Case cases[] = {
      {"past the south pole", OffsetStep(-5.86, 0), 0, -89.9999, true},
      {"past the north pole in reverse", OffsetStep(-5.86, 0), 0, 89.9999, false},
      {"NaN latitude", OffsetStep(1, 1), 0, NaN(), true},
      {"NaN offset", OffsetStep(NaN(), 1), 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StepStatus status = c.forward ? c.s.Forward(c.lon, c.lat, &lon, &lat)
                                        : c.s.Inverse(c.lon, c.lat, &lon, &lat);
    EXPECT_EQ(status, StepStatus::kNoResult);
    EXPECT_TRUE(std::isnan(lon) && std::isnan(lat));
  }
}

}  // namespace
}  // namespace zonvert::datum
