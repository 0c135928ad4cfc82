// The projection routines of the exports around the kernels: the unit flags
// (arc-seconds and feet, the Cassini-Soldner foot pair) applied at the
// edges, the directions that convert nothing, the Mercator settings of each
// call, and one conversion per family through LLDRV_NEW.  Each test makes
// its record active with SetActiveRecord under a zone code of the family,
// so that the slot's kernel is prepared as the parameter cache prepares it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "legacy/conversion.h"
#include "legacy/zone_params.h"
#include "projections/meridian.h"
#include "projections/mercator.h"
#include "test_support.h"
#include "zonvert.h"

namespace zonvert {
namespace {

using testing::Pair;
using testing::RunForward;
using testing::RunInverse;

constexpr double kMetresToUsFeet = 3.28083333;
constexpr double kUsFeetToMetres = 0.30480060991089725;
constexpr double kCassiniMetresToFeet = 3.280842769;  // the Cassini-Soldner foot

// Zone codes of each family (internal codes, after the alias lookup).
constexpr int32_t kTransverseMercatorZone = 5001;
constexpr int32_t kLambertZone = 1;
constexpr int32_t kMercatorZone = 199;
constexpr int32_t kCassiniZone = 5201;
constexpr int32_t kBonneZone = 5101;
constexpr int32_t kObliqueZone = 6001;

// ---------------------------------------------------------------- records
// One record a family, built as the kernel tests build them.

constexpr double kTmDegToRad = 0.017453292520882225;  // 1/57.29577951, Transverse Mercator
constexpr double kDegToRad = 0.01745329237161969;     // 1/57.29578, Cassini-Soldner and Bonne

double FlatteningToE2(double invF) {
  const double f = 1.0 / invF;
  return f * (2.0 - f);
}

// Transverse Mercator: ellipsoid, k0, central meridian (degrees), false
// origin, and the latitude of origin whose meridian distance goes into P8.
ZoneParams TransverseMercatorRecord(double a, double invF, double k0, double lon0Deg, double fe,
                                    double fn, double lat0Deg) {
  ZoneParams r{};
  r.p[0] = a;
  r.p[1] = FlatteningToE2(invF);
  r.p[2] = std::sqrt(r.p[1]);
  r.p[3] = k0;
  r.p[5] = lon0Deg * kTmDegToRad;
  r.p[6] = fe;
  r.p[7] = fn;
  r.p[8] = MeridianDistance(MeridianTermsOf(r), lat0Deg * kTmDegToRad);
  return r;
}
// Clarke 1866, an Alabama-like zone.
ZoneParams TransverseMercatorClarke() {
  return TransverseMercatorRecord(6378206.4, 294.9786982, 0.9999, -85.8333333333, 152400.3048, 0.0, 30.5);
}

// Lambert: a State Plane 1927-like cone on Clarke 1866 (parallels 32d08'
// and 33d58', origin 31d40'N 97d30'W, false easting 2000000 US survey
// feet), n, F and rho0 from the standard parallels in radians of pi/180.
ZoneParams LambertStatePlaneLike() {
  constexpr double kPi = 3.14159265358979323846;
  const double a = 6378206.4, e2 = 0.00676866, e = std::sqrt(e2);
  const double d = kPi / 180.0;
  const auto m = [&](double phi) { return std::cos(phi) / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi)); };
  const auto t = [&](double phi) {
    const double es = e * std::sin(phi);
    return std::tan(kPi / 4.0 - phi / 2.0) / std::pow((1.0 - es) / (1.0 + es), e / 2.0);
  };
  const double phi1 = (32.0 + 8.0 / 60.0) * d, phi2 = (33.0 + 58.0 / 60.0) * d;
  const double phi0 = (31.0 + 40.0 / 60.0) * d;
  const double n = (std::log(m(phi1)) - std::log(m(phi2))) / (std::log(t(phi1)) - std::log(t(phi2)));
  const double F = m(phi1) / (n * std::pow(t(phi1), n));
  ZoneParams r{};
  r.p[0] = a;
  r.p[1] = e2;
  r.p[2] = e;
  r.p[6] = -97.5 * 3600.0;  // arc-seconds
  r.p[7] = 2000000.0 * kUsFeetToMetres;
  r.p[9] = n;
  r.p[10] = F;
  r.p[11] = a * F * std::pow(t(phi0), n);
  return r;
}

// Mercator: WGS 84; the latitude of true scale and the central meridian
// are settings of the call.
ZoneParams MercatorWgs84() {
  ZoneParams r{};
  r.p[0] = 6378137.0;
  r.p[1] = 0.0066943799901413165;
  r.p[2] = std::sqrt(r.p[1]);
  return r;
}

// Cassini-Soldner: DHDN / Soldner Berlin (Bessel 1841, origin
// 52d25'07.1338"N 13d37'35.2658"E, false origin 40000 m / 10000 m).
ZoneParams SoldnerBerlin() {
  ZoneParams r{};
  r.p[0] = 6377397.155;
  r.p[1] = FlatteningToE2(299.1528128);
  r.p[2] = std::sqrt(r.p[1]);
  r.p[5] = (13.0 + 37.0 / 60.0 + 35.2658 / 3600.0) * kDegToRad;
  r.p[6] = 40000.0;
  r.p[7] = 10000.0;
  r.p[8] = MeridianDistance(MeridianTermsOf(r), (52.0 + 25.0 / 60.0 + 7.1338 / 3600.0) * kDegToRad);
  return r;
}

// Bonne: Clarke 1866, standard parallel 40 N, central meridian 75 W.
ZoneParams BonneClarke40() {
  ZoneParams r{};
  r.p[0] = 6378206.4;
  r.p[1] = FlatteningToE2(294.9786982);
  r.p[2] = std::sqrt(r.p[1]);
  r.p[4] = 40.0 * kDegToRad;
  r.p[5] = -75.0 * kDegToRad;
  r.p[8] = MeridianDistance(MeridianTermsOf(r), r.p[4]);
  return r;
}

// Oblique conformal double: the EOV record.
ZoneParams EovRecord() {
  ZoneParams r{};
  r.p[5] = 47.1;             // sphere latitude of the reference point, degrees
  r.p[6] = 47.14439372222;   // ellipsoid latitude of the reference point, degrees
  r.p[8] = 19.04857177777;   // central meridian, degrees
  r.p[9] = 47.1;             // rotation latitude, degrees
  r.p[11] = 650000.0;        // false easting, metres
  r.p[12] = 200000.0;        // false northing, metres
  return r;
}

bool SameBits(const Pair& p, const Pair& q) { return p.a == q.a && p.b == q.b; }

// Every test starts from the state at load and leaves it so.
class LegacyRoutines : public ::testing::Test {
 protected:
  void SetUp() override { testing::ResetLibraryState(); }
  void TearDown() override { testing::ResetLibraryState(); }

  // Mercator's settings, single precision as the call passes them.
  static void UseMercator(float trueScaleLat, float centralMeridian) {
    SetActiveRecord(kMercatorZone, MercatorWgs84());
    gConversionState.mercatorTrueScaleLat = trueScaleLat;
    gConversionState.mercatorCentralMeridian = centralMeridian;
  }
};

// ---------------------------------------------------------------- unit flags

TEST_F(LegacyRoutines, TransverseMercatorUnitFlags) {
  SetActiveRecord(kTransverseMercatorZone, TransverseMercatorClarke());
  const Pair metres = RunForward(32.25, -86.5);

  // Arc-seconds in, feet out: the same point, the metres times 3.28083333.
  const Pair feet = RunForward(32.25 * 3600.0, -86.5 * 3600.0, 0, 0);
  EXPECT_EQ(feet.a, metres.a * kMetresToUsFeet);
  EXPECT_EQ(feet.b, metres.b * kMetresToUsFeet);

  // Feet in, arc-seconds out.
  const Pair arcSeconds = RunInverse(feet.a, feet.b, 0, 0);
  const Pair degrees = RunInverse(feet.a * kUsFeetToMetres, feet.b * kUsFeetToMetres, 1, 1);
  EXPECT_EQ(arcSeconds.a, degrees.a * 3600.0);
  EXPECT_EQ(arcSeconds.b, degrees.b * 3600.0);
  EXPECT_NEAR(degrees.a, 32.25, 1e-8);
  EXPECT_NEAR(degrees.b, -86.5, 1e-8);
}

TEST_F(LegacyRoutines, LambertUnitFlagsBothWays) {
  SetActiveRecord(kLambertZone, LambertStatePlaneLike());
  const Pair metres = RunForward(45.0, -96.25);

  // Arc-seconds in, feet out: the same point, the metres times 3.28083333.
  const Pair feet = RunForward(45.0 * 3600.0, -96.25 * 3600.0, 0, 0);
  EXPECT_EQ(feet.a, metres.a * kMetresToUsFeet);
  EXPECT_EQ(feet.b, metres.b * kMetresToUsFeet);

  // Feet in, arc-seconds out: the degrees, for the feet made metres, times 3600.
  const Pair arcSeconds = RunInverse(feet.a, feet.b, 0, 0);
  const Pair degrees = RunInverse(feet.a * kUsFeetToMetres, feet.b * kUsFeetToMetres, 1, 1);
  EXPECT_EQ(arcSeconds.a, degrees.a * 3600.0);
  EXPECT_EQ(arcSeconds.b, degrees.b * 3600.0);
  EXPECT_NEAR(degrees.a, 45.0, 1e-9);
  EXPECT_NEAR(degrees.b, -96.25, 1e-9);

  // Mixed flags: metres and degrees in, arc-seconds out; arc-seconds in, metres out.
  const Pair mixedInverse = RunInverse(metres.a, metres.b, 1, 0);
  const Pair reference = RunInverse(metres.a, metres.b, 1, 1);
  EXPECT_EQ(mixedInverse.a, reference.a * 3600.0);
  EXPECT_EQ(mixedInverse.b, reference.b * 3600.0);
  const Pair mixedForward = RunForward(45.0 * 3600.0, -96.25 * 3600.0, 0, 1);
  EXPECT_EQ(mixedForward.a, metres.a);
  EXPECT_EQ(mixedForward.b, metres.b);
}

TEST_F(LegacyRoutines, MercatorUnitFlagsBothWays) {
  UseMercator(20.0f, -60.0f);
  const Pair metres = RunForward(40.0, -58.5);

  // 144000 arc-seconds is 40 degrees; feet are the metres times 3.28083333.
  const Pair feet = RunForward(144000.0, -58.5 * 3600.0, 0, 0);
  EXPECT_EQ(feet.a, metres.a * kMetresToUsFeet);
  EXPECT_EQ(feet.b, metres.b * kMetresToUsFeet);

  // Feet in, arc-seconds out: the degrees, for the feet made metres, times 3600.
  const Pair arcSeconds = RunInverse(feet.a, feet.b, 0, 0);
  const Pair degrees = RunInverse(feet.a * kUsFeetToMetres, feet.b * kUsFeetToMetres, 1, 1);
  EXPECT_EQ(arcSeconds.a, degrees.a * 3600.0);
  EXPECT_EQ(arcSeconds.b, degrees.b * 3600.0);
  EXPECT_NEAR(degrees.a, 40.0 - 1.535e-6, 0.01e-6);
  EXPECT_NEAR(degrees.b, -58.5, 1e-12);
}

TEST_F(LegacyRoutines, CassiniUnitFlagsUseArcSecondsAndTheFamilyFoot) {
  SetActiveRecord(kCassiniZone, SoldnerBerlin());
  const Pair metres = RunForward(52.5, 13.4);
  // 189000" and 48240" are exactly 52.5 and 13.4 degrees after the factor.
  const Pair fromArcSeconds = RunForward(189000.0, 48240.0, 0, 1);
  EXPECT_EQ(fromArcSeconds.a, metres.a);
  EXPECT_EQ(fromArcSeconds.b, metres.b);
  // Feet out: the metre values times 3.280842769, not the US survey foot.
  const Pair feet = RunForward(52.5, 13.4, 1, 0);
  EXPECT_EQ(feet.a, metres.a * kCassiniMetresToFeet);
  EXPECT_EQ(feet.b, metres.b * kCassiniMetresToFeet);

  // Feet in: 1 000 000 ft is 304 799.7329981161 m, not 304 800.6099 m.
  const Pair fromFeet = RunInverse(1000000.0, 1000000.0, 0, 1);
  const Pair fromMetres = RunInverse(304799.7329981161, 304799.7329981161);
  EXPECT_EQ(fromFeet.a, fromMetres.a);
  EXPECT_EQ(fromFeet.b, fromMetres.b);
  // Arc-seconds out: the degree values times 3600.
  const Pair arcSeconds = RunInverse(24622.77, 19075.57, 1, 0);
  const Pair degrees = RunInverse(24622.77, 19075.57);
  EXPECT_EQ(arcSeconds.a, degrees.a * 3600.0);
  EXPECT_EQ(arcSeconds.b, degrees.b * 3600.0);
}

// The foot pair is reciprocal: feet through the inverse and the forward come
// back in the same foot.  Mixing in the US survey foot on either side moves
// 1 000 000 ft by about 2.9 ft.
TEST_F(LegacyRoutines, CassiniFootPairRoundTripsInFeet) {
  SetActiveRecord(kCassiniZone, SoldnerBerlin());
  struct Case {
    double xFeet, yFeet;
  } const cases[] = {
      {131233.7, 62582.0},    // 40 km east, 19 km north of the false origin
      {131233.7, 1000000.0},  // 300 km north
      {-65616.9, -1000000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xFeet << " " << c.yFeet);
    const Pair geo = RunInverse(c.xFeet, c.yFeet, 0, 1);
    const Pair feet = RunForward(geo.a, geo.b, 1, 0);
    EXPECT_NEAR(feet.a, c.xFeet, 0.01);
    EXPECT_NEAR(feet.b, c.yFeet, 0.01);
  }
}

TEST_F(LegacyRoutines, BonneUnitFlagsUseArcSecondsAndUsSurveyFeet) {
  SetActiveRecord(kBonneZone, BonneClarke40());
  const Pair metres = RunForward(40.0, -73.0);
  // 144000" and -262800" are exactly 40 and -73 degrees after the factor.
  const Pair fromArcSeconds = RunForward(144000.0, -262800.0, 0, 1);
  EXPECT_EQ(fromArcSeconds.a, metres.a);
  EXPECT_EQ(fromArcSeconds.b, metres.b);
  const Pair feet = RunForward(40.0, -73.0, 1, 0);
  EXPECT_EQ(feet.a, metres.a * kMetresToUsFeet);
  EXPECT_EQ(feet.b, metres.b * kMetresToUsFeet);

  const double xFeet = 560000.0, yFeet = 1100000.0;
  const Pair fromFeet = RunInverse(xFeet, yFeet, 0, 1);
  const Pair fromMetres = RunInverse(xFeet * kUsFeetToMetres, yFeet * kUsFeetToMetres);
  EXPECT_EQ(fromFeet.a, fromMetres.a);
  EXPECT_EQ(fromFeet.b, fromMetres.b);
  const Pair arcSeconds = RunInverse(170000.0, 335000.0, 1, 0);
  const Pair degrees = RunInverse(170000.0, 335000.0);
  EXPECT_EQ(arcSeconds.a, degrees.a * 3600.0);
  EXPECT_EQ(arcSeconds.b, degrees.b * 3600.0);
}

TEST_F(LegacyRoutines, ObliqueUnitFlagsUseArcSecondsAndUsSurveyFeet) {
  SetActiveRecord(kObliqueZone, EovRecord());
  const Pair metres = RunForward(47.5, 19.25);
  // 171000" and 69300" are exactly 47.5 and 19.25 degrees after the factor.
  EXPECT_TRUE(SameBits(RunForward(171000.0, 69300.0, 0, 1), metres));
  const Pair feet = RunForward(47.5, 19.25, 1, 0);
  EXPECT_EQ(feet.a, metres.a * kMetresToUsFeet);
  EXPECT_EQ(feet.b, metres.b * kMetresToUsFeet);

  const Pair degrees = RunInverse(665000.0, 240000.0);
  const Pair arcSeconds = RunInverse(665000.0, 240000.0, 1, 0);
  EXPECT_EQ(arcSeconds.a, degrees.a * 3600.0);
  EXPECT_EQ(arcSeconds.b, degrees.b * 3600.0);
}

// The kernel reads the easting and northing in either order, choosing by
// the first value in metres: in feet the threshold applies after the
// conversion, so a northing of 656167 ft (200000 m) exceeds 400000 as a
// number, yet is a northing.
TEST_F(LegacyRoutines, ObliqueFeetAreConvertedBeforeTheAxisOrderTest) {
  SetActiveRecord(kObliqueZone, EovRecord());
  const double northingFeet = 656166.67, eastingFeet = 2132541.67;
  const Pair fromFeet = RunInverse(northingFeet, eastingFeet, 0, 1);
  const Pair fromMetres = RunInverse(northingFeet * kUsFeetToMetres, eastingFeet * kUsFeetToMetres);
  EXPECT_TRUE(SameBits(fromFeet, fromMetres));
  EXPECT_NEAR(fromFeet.a, 47.14, 0.01);  // near the reference point
  EXPECT_NEAR(fromFeet.b, 19.05, 0.01);
}

// ---------------------------------------------------------------- Mercator settings

// The scale factor is remembered for the e^2 and latitude of true scale seen
// last: a change of either between calls must give the kernel's result for
// the new settings.  Guards a remembered factor that is not renewed.
TEST_F(LegacyRoutines, MercatorTakesTheSettingsOfEachCall) {
  ZoneParams clarke{};
  clarke.p[0] = 6378206.4;
  clarke.p[1] = 0.00676866;
  clarke.p[2] = std::sqrt(clarke.p[1]);
  const struct {
    ZoneParams record;
    float trueScaleLat, centralMeridian;
  } calls[] = {
      {MercatorWgs84(), 45.0f, 3.0f}, {MercatorWgs84(), -30.0f, 3.0f}, {MercatorWgs84(), 10.1f, -75.1f},
      {clarke, 10.1f, -75.1f},        {MercatorWgs84(), 71.0f, 3.0f},  {MercatorWgs84(), 45.0f, 3.0f},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(::testing::Message() << c.record.p[0] << " " << c.trueScaleLat << " " << c.centralMeridian);
    SetActiveRecord(kMercatorZone, c.record);
    gConversionState.mercatorTrueScaleLat = c.trueScaleLat;
    gConversionState.mercatorCentralMeridian = c.centralMeridian;
    const merc::Constants k =
        merc::Prepare(c.record, merc::ScaleFactor(c.record.p[1], static_cast<double>(c.trueScaleLat)),
                      static_cast<double>(c.centralMeridian));
    const GridPoint expected = merc::Forward(k, 40.0, -58.5);
    const Pair grid = RunForward(40.0, -58.5);
    EXPECT_EQ(grid.a, expected.x);
    EXPECT_EQ(grid.b, expected.y);
  }
}

// ---------------------------------------------------------------- directions

// Directions other than 2 and 3 read and write nothing.
TEST_F(LegacyRoutines, OtherDirectionsWriteNothing) {
  const struct Case {
    const char* family;
    int32_t zone;
    ZoneParams record;
    std::vector<int32_t> directions;
    double x, y, lat, lon;
  } cases[] = {
      {"Transverse Mercator", kTransverseMercatorZone,
       TransverseMercatorRecord(6378137.0, 298.257223563, 0.9996, 0.0, 500000.0, 0.0, 0.0), {0, 1, 4, -3},
       1, 2, 3, 4},
      {"Lambert", kLambertZone, LambertStatePlaneLike(), {kLoadOnly, 0, 4, -3}, 11.0, 22.0, 33.0, -44.0},
      {"Mercator", kMercatorZone, MercatorWgs84(), {kLoadOnly, 0, 4, -2}, 11.0, 22.0, 33.0, -44.0},
      {"Cassini-Soldner", kCassiniZone, SoldnerBerlin(), {-1, 0, 1, 4, 7}, 1.5, 2.5, 52.5, 13.4},
      {"Bonne", kBonneZone, BonneClarke40(), {-1, 0, 1, 4, 7}, 1.5, 2.5, 43.0, -73.0},
      {"oblique conformal double", kObliqueZone, EovRecord(), {-1, 0, 1, 4, 7}, 650000.5, 200000.5, 47.5, 19.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    SetActiveRecord(c.zone, c.record);
    gConversionState.inputUnits = 1;
    gConversionState.outputUnits = 1;
    testing::ExpectNothingWritten(testing::ActiveRoutine(), c.directions, c.x, c.y, c.lat, c.lon);
  }
}

// A routine whose family's constants are not in the active slot converts
// nothing, in either direction: the slot at load holds none, and a
// Mercator slot holds none of the other families'.
TEST_F(LegacyRoutines, RoutineWithoutItsConstantsWritesNothing) {
  const ProjectionRoutine routines[] = {&TransverseMercator, &LambertConformalConic, &CassiniSoldner,
                                        &Bonne, &ObliqueConformalDouble};
  for (const bool atLoad : {true, false}) {
    SCOPED_TRACE(atLoad ? "slot at load" : "Mercator slot");
    if (!atLoad) SetActiveRecord(kMercatorZone, MercatorWgs84());
    for (ProjectionRoutine routine : routines) {
      testing::ExpectNothingWritten(routine, {kGridToGeographic, kGeographicToGrid}, 1.5, 2.5, 43.0, -73.0);
    }
  }
}

// ---------------------------------------------------------------- through LLDRV_NEW

TEST_F(LegacyRoutines, LambertStatePlaneZoneFromTheParameterFile) {
  // State Plane zone 5010 is internal zone 4, a Lambert record of the file;
  // its central meridian P6 is read in arc-seconds.
  testing::TempDir dir;
  const ZoneParams r = LambertStatePlaneLike();
  dir.Write("template/con_dos.asc", testing::RecordLine(4, r));
  SetPath(dir.path().c_str());

  double lat = 33.0, lon = -97.0, x = 0.0, y = 0.0;
  LLDRV_NEW(&lat, &lon, &x, &y, -5010, kGeographicToGrid, 1, 0, 1, 0.0f, 0.0f, 0.0f);
  SetActiveRecord(4, r);
  gConversionState.direction = kGeographicToGrid;
  gConversionState.inputUnits = 1;
  gConversionState.outputUnits = 0;
  double xRef = 0, yRef = 0, latRef = 33.0, lonRef = -97.0;
  LambertConformalConic(&xRef, &yRef, &latRef, &lonRef);
  EXPECT_EQ(x, xRef);
  EXPECT_EQ(y, yRef);
  EXPECT_EQ(lat, 33.0);
  EXPECT_EQ(lon, -97.0);

  LLDRV_NEW(&lat, &lon, &x, &y, -5010, kGridToGeographic, 0, 1, 1, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(lat, 33.0, 1e-9);
  EXPECT_NEAR(lon, -97.0, 1e-9);
}

TEST_F(LegacyRoutines, MercatorSettingsComeFromTheCall) {
  // Zone 1999 reads the record of file key 1900; true scale and central
  // meridian are the call's single-precision arguments.
  testing::TempDir dir;
  const ZoneParams r = MercatorWgs84();
  dir.Write("template/con_dos.asc", testing::RecordLine(1900, r));
  SetPath(dir.path().c_str());

  double lat = 40.0, lon = -74.0, x = 0.0, y = 0.0;
  LLDRV_NEW(&lat, &lon, &x, &y, 1999, kGeographicToGrid, 1, 1, 1, 0.0f, 33.3f, -75.1f);
  SetActiveRecord(1999, r);
  gConversionState.mercatorTrueScaleLat = 33.3f;
  gConversionState.mercatorCentralMeridian = -75.1f;
  gConversionState.direction = kGeographicToGrid;
  double xRef = 0, yRef = 0, latRef = 40.0, lonRef = -74.0;
  Mercator(&xRef, &yRef, &latRef, &lonRef);
  EXPECT_EQ(x, xRef);
  EXPECT_EQ(y, yRef);
  EXPECT_EQ(lat, 40.0);
  EXPECT_EQ(lon, -74.0);

  LLDRV_NEW(&lat, &lon, &x, &y, 1999, kGridToGeographic, 1, 1, 1, 0.0f, 33.3f, -75.1f);
  EXPECT_NEAR(lat, 40.0 - 1.535e-6, 0.01e-6);
  EXPECT_NEAR(lon, -74.0, 1e-12);
}

// Zone codes 5201 to 5299 reach the Cassini-Soldner routine with their own
// record.
TEST_F(LegacyRoutines, CassiniZoneRecordFromTheParameterFileConverts) {
  testing::TempDir dir;
  dir.Write("template/con_dos.asc", testing::RecordLine(5201, SoldnerBerlin()));
  SetPath(dir.path().c_str());

  double lat = 52.5, lon = 13.4, x = 0.0, y = 0.0;
  LLDRV_NEW(&lat, &lon, &x, &y, 5201, kGeographicToGrid, 1, 1, 1, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(x, 24622.770040, 1e-4);
  EXPECT_NEAR(y, 19075.569747, 1e-4);
  EXPECT_EQ(lat, 52.5);
  EXPECT_EQ(lon, 13.4);
}

// Zone codes 5101 to 5199 reach the Bonne routine with their own record.
TEST_F(LegacyRoutines, BonneZoneRecordFromTheParameterFileConverts) {
  testing::TempDir dir;
  dir.Write("template/con_dos.asc", testing::RecordLine(5101, BonneClarke40()));
  SetPath(dir.path().c_str());

  double lat = 0.0, lon = 0.0, x = 163072.890716, y = 335012.889503;
  LLDRV_NEW(&lat, &lon, &x, &y, 5101, kGridToGeographic, 1, 1, 1, 0.0f, 0.0f, 0.0f);
  EXPECT_NEAR(lat, 43.0, 1e-6);
  EXPECT_NEAR(lon, -73.0, 1e-6);
  EXPECT_EQ(x, 163072.890716);
  EXPECT_EQ(y, 335012.889503);
}

// Zone code 6001 reaches the oblique routine with its own record, in feet
// and arc-seconds.
TEST_F(LegacyRoutines, ObliqueZoneRecordFromTheParameterFileConverts) {
  const ZoneParams record = EovRecord();
  SetActiveRecord(kObliqueZone, record);
  const Pair expected = RunForward(171000.0, 69300.0, 0, 0);
  testing::ResetLibraryState();

  testing::TempDir dir;
  dir.Write("template/con_dos.asc", testing::RecordLine(6001, record));
  SetPath(dir.path().c_str());

  double lat = 171000.0, lon = 69300.0, x = 0.0, y = 0.0;
  LLDRV_NEW(&lat, &lon, &x, &y, 6001, kGeographicToGrid, 0, 0, 1, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(x, expected.a);
  EXPECT_EQ(y, expected.b);
}

}  // namespace
}  // namespace zonvert
