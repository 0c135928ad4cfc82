// The Helmert and Molodensky steps in the geographic 3D domain
// (HelmertStep::Forward3 / Inverse3) and an operation carrying the height
// through its steps (Operation::Forward3).
//
// Expected values are PROJ's (9.x): cct over the pipeline
//   unitconvert deg->rad, cart +ellps=S, helmert ..., inv cart +ellps=T,
//   unitconvert rad->deg
// forward and with -I, for the similarities; "+proj=molodensky +ellps=intl
// +da=-251 +df=<f_WGS84 - f_intl> +dx=-87 +dy=-98 +dz=-121 [+abridged]"
// for the Molodensky forms.  The time-dependent case is cs2cs EPSG:7912
// EPSG:6319 at epoch 2020.5 (EPSG:8970, whose pipeline cct gives the same).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <limits>
#include <string>

#include "datum/helmert.h"
#include "datum/offsets.h"
#include "datum/operation.h"

namespace zonvert::datum {
namespace {

constexpr Ellipsoid kWgs84{6378137.0, 1 / 298.257223563};
constexpr Ellipsoid kGrs80{6378137.0, 1 / 298.257222101};
constexpr Ellipsoid kIntl1924{6378388.0, 1 / 297.0};
constexpr Ellipsoid kAiry1830{6377563.396, 1 / 299.3249646};

// Agreement with PROJ's printed values (12 decimals): 1e-10 degree is
// 0.01 mm; both run the same formulas, so a fault (a height left out of a
// denominator, a sign, a wrong ellipsoid) shows far above it.
constexpr double kDegTol = 1e-10;
constexpr double kHeightTol = 1e-5;  // metres

// GDA94 to GDA2020 (1), EPSG:8048, in its geocentric form (1032).
constexpr HelmertParameters kGda{kMethodCoordinateFrameGeocentric, 0.06155, -0.01087, -0.04019,
                                 -0.0394924, -0.0327221, -0.0328979, -0.009994, 0, 0, 0};
// OSGB36 to WGS 84 (EPSG:1314's parameters, GIGS 61314), position vector, geocentric form.
constexpr HelmertParameters kOsgb{kMethodPositionVectorGeocentric, 446.448, -125.157, 542.06,
                                  0.15, 0.247, 0.842, -20.489, 0, 0, 0};
// Geocentric translations, geographic 3D form (1035), International 1924 to WGS 84.
constexpr HelmertParameters kTranslations{kMethodGeocentricTranslationsGeog3D, -87, -98, -121,
                                          0, 0, 0, 0, 0, 0, 0};
constexpr HelmertParameters kMolodensky{kMethodMolodensky, -87, -98, -121, 0, 0, 0, 0, 0, 0, 0};
constexpr HelmertParameters kAbridged{kMethodAbridgedMolodensky, -87, -98, -121,
                                      0, 0, 0, 0, 0, 0, 0};
// ITRF2014 to NAD83(2011) (1), EPSG:8970: coordinate frame, time-dependent (1056).
constexpr HelmertParameters kItrf{kMethodTimeCoordinateFrameGeocentric, 1.0053, -1.9092, -0.5416,
                                  0.0267814, -0.0004203, 0.0109321, 0.00037, 0, 0, 0};
constexpr HelmertRates kItrfRates{0.0008, -0.0006, -0.0014, 6.67e-05, -0.0007574, -5.13e-05,
                                  -7e-05, 2010};

struct Case {
  const char* name;
  HelmertParameters parameters;
  Ellipsoid source, target;
  double epoch;  // 0: a static step
  bool forward;
  double lon, lat, h;           // degrees, metres
  double outLon, outLat, outH;  // PROJ's
};

const Case kCases[] = {
    {"GDA94 to GDA2020 forward", kGda, kGrs80, kGrs80, 0, true, 151, -33, 100,
     151.000005574155, -32.999987291247, 99.904119806364},
    {"GDA94 to GDA2020 reverse", kGda, kGrs80, kGrs80, 0, false, 151, -33, 100,
     150.999994425844, -33.000012708752, 100.095880567096},
    {"OSGB36 to WGS 84 forward", kOsgb, kAiry1830, kWgs84, 0, true, -2, 53, 80,
     -2.001448833105, 53.000308017391, 129.847879004665},
    {"OSGB36 to WGS 84 reverse", kOsgb, kAiry1830, kWgs84, 0, false, -2, 53, 80,
     -1.998550994742, 52.999691922282, 30.153024865314},
    {"translations forward", kTranslations, kIntl1924, kWgs84, 0, true, 10, 50, 300,
     9.998864673339, 49.999198629285, 338.755475488491},
    {"translations reverse", kTranslations, kIntl1924, kWgs84, 0, false, 10, 50, 300,
     10.001135324035, 50.000801340496, 261.246808085591},
    {"ITRF2014 to NAD83(2011) at 2020.5 forward", kItrf, kGrs80, kGrs80, 2020.5, true, -105, 40,
     1600, -104.999985393638, 39.999994958143, 1600.859398704022},
    {"ITRF2014 to NAD83(2011) at 2020.5 reverse", kItrf, kGrs80, kGrs80, 2020.5, false, -105, 40,
     1600, -105.000014606369, 40.000005041858, 1599.140601878054},
    {"Molodensky forward", kMolodensky, kIntl1924, kWgs84, 0, true, 10, 50, 300,
     9.998864701719, 49.999198626231, 338.752402796363},
    {"Molodensky reverse", kMolodensky, kIntl1924, kWgs84, 0, false, 10, 50, 300,
     10.001135298281, 50.000801373769, 261.247597203637},
    {"Molodensky south west, below the ellipsoid", kMolodensky, kIntl1924, kWgs84, 0, true, -70,
     -45, -50, -70.001461907506, -44.999551100128, 285.027712611382},
    {"abridged Molodensky forward", kAbridged, kIntl1924, kWgs84, 0, true, 10, 50, 300,
     9.998864648427, 49.999199057364, 338.677934568717},
    {"abridged Molodensky reverse", kAbridged, kIntl1924, kWgs84, 0, false, 10, 50, 300,
     10.001135351573, 50.000800942636, 261.322065431283},
    {"abridged Molodensky south west", kAbridged, kIntl1924, kWgs84, 0, true, -70, -45, -50,
     -70.001461896065, -44.999551100163, 284.950962762470},
};

HelmertStep StepOf(const Case& c) {
  const HelmertParameters p =
      c.epoch != 0 ? AtEpoch(c.parameters, kItrfRates, c.epoch) : c.parameters;
  return HelmertStep(p, c.source, c.target);
}

// Each case against PROJ, and the same step without a height: its latitude
// and longitude are, bit for bit, those of the 2D step's scalar path (the
// similarity and the Molodensky shifts are shared, not copied).
TEST(Helmert3d, AgreesWithProjAndWithThe2DStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const HelmertStep step = StepOf(c);
    ASSERT_TRUE(step.Valid());
    double lon = 0, lat = 0, h = 0;
    const StepStatus status = c.forward ? step.Forward3(c.lon, c.lat, c.h, &lon, &lat, &h)
                                        : step.Inverse3(c.lon, c.lat, c.h, &lon, &lat, &h);
    ASSERT_EQ(status, StepStatus::kOk);
    EXPECT_NEAR(lon, c.outLon, kDegTol);
    EXPECT_NEAR(lat, c.outLat, kDegTol);
    EXPECT_NEAR(h, c.outH, kHeightTol);

    double lon0 = 0, lat0 = 0, h0 = 0, lon2 = 0, lat2 = 0;
    ASSERT_EQ(c.forward ? step.Forward3(c.lon, c.lat, 0, &lon0, &lat0, &h0)
                        : step.Inverse3(c.lon, c.lat, 0, &lon0, &lat0, &h0),
              StepStatus::kOk);
    ASSERT_EQ(c.forward ? step.ForwardScalar(c.lon, c.lat, &lon2, &lat2)
                        : step.InverseScalar(c.lon, c.lat, &lon2, &lat2),
              StepStatus::kOk);
    EXPECT_EQ(lon0, lon2);
    EXPECT_EQ(lat0, lat2);
  }
}

// The identity (zero parameters between ellipsoids alike) keeps the point,
// height included; bad input and an invalid step give kNoResult with NaN
// outputs, as the 2D step does.
TEST(Helmert3d, IdentityAndRefusals) {
  const HelmertStep identity({kMethodGeocentricTranslationsGeocentric, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                             kGrs80, kWgs84);
  double lon = 0, lat = 0, h = 0;
  ASSERT_EQ(identity.Forward3(12.5, -40.25, 1234.5, &lon, &lat, &h), StepStatus::kOk);
  EXPECT_EQ(lon, 12.5);
  EXPECT_EQ(lat, -40.25);
  EXPECT_EQ(h, 1234.5);
  ASSERT_EQ(identity.Inverse3(12.5, -40.25, -7.0, &lon, &lat, &h), StepStatus::kOk);
  EXPECT_EQ(h, -7.0);

  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const HelmertStep gda(kGda, kGrs80, kGrs80);
  const HelmertStep molodensky(kMolodensky, kIntl1924, kWgs84);
  const HelmertStep abridged(kAbridged, kIntl1924, kWgs84);
  const HelmertStep timeDependent(kItrf, kGrs80, kGrs80);  // no epoch: invalid
  struct Refusal { const char* name; const HelmertStep* step; double lon, lat, h; };
  const Refusal refusals[] = {
      {"NaN height", &gda, 151, -33, nan},
      {"infinite height", &gda, 151, -33, inf},
      {"NaN height, identity", &identity, 151, -33, nan},
      {"NaN height, Molodensky", &molodensky, 10, 50, nan},
      {"latitude beyond 90", &gda, 151, 90.5, 0},
      {"NaN longitude", &gda, nan, -33, 0},
      {"Molodensky at the pole", &molodensky, 10, 90, 0},
      {"abridged Molodensky at the pole", &abridged, 10, -90, 0},
      {"point at the earth's centre", &gda, 0, 0, -6378137},
      {"time-dependent without an epoch", &timeDependent, -105, 40, 0},
  };
  for (const Refusal& r : refusals) {
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (forward ? " forward" : " reverse"));
      lon = lat = h = 0;
      const StepStatus status = forward ? r.step->Forward3(r.lon, r.lat, r.h, &lon, &lat, &h)
                                        : r.step->Inverse3(r.lon, r.lat, r.h, &lon, &lat, &h);
      EXPECT_EQ(status, StepStatus::kNoResult);
      EXPECT_TRUE(std::isnan(lon) && std::isnan(lat) && std::isnan(h));
    }
  }
}

// An operation's Helmert steps carry the height (in the direction each
// step runs); its offset, grid and null steps leave it.  A time-dependent
// step runs once the operation has an epoch.
TEST(Helmert3d, OperationCarriesTheHeightThroughItsHelmertSteps) {
  const auto helmert = [](const HelmertParameters& p, const Ellipsoid& s, const Ellipsoid& t,
                          bool inverse) {
    RunStep step;
    step.kind = RunStep::Kind::kHelmert;
    step.inverse = inverse;
    step.helmert = std::make_shared<const HelmertStep>(p, s, t);
    return step;
  };
  RunStep offsets;
  offsets.kind = RunStep::Kind::kOffsets;
  offsets.offsets = std::make_shared<const OffsetStep>(3.6, -7.2);  // +0.001 lat, -0.002 lon
  RunStep null;

  // International 1924 -> WGS 84 (translations), 2D offsets, WGS 84 ->
  // Airy 1830 (the OSGB36 step reversed), a null step.
  Operation op;
  op.steps = {helmert(kTranslations, kIntl1924, kWgs84, false), offsets,
              helmert(kOsgb, kAiry1830, kWgs84, true), null};
  double lon = 0, lat = 0, h = 0;
  ASSERT_EQ(op.Forward3(-2, 53, 80, &lon, &lat, &h), StepStatus::kOk);
  // The same steps one by one.
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(op.steps[0].helmert->Forward3(-2, 53, 80, &x, &y, &z), StepStatus::kOk);
  double ox = 0, oy = 0;
  ASSERT_EQ(offsets.offsets->Forward(x, y, &ox, &oy), StepStatus::kOk);
  double ex = 0, ey = 0, ez = 0;
  ASSERT_EQ(op.steps[2].helmert->Inverse3(ox, oy, z, &ex, &ey, &ez), StepStatus::kOk);
  EXPECT_EQ(lon, ex);
  EXPECT_EQ(lat, ey);
  EXPECT_EQ(h, ez);

  // Offsets and null steps alone: the height as given.
  Operation flat;
  flat.steps = {offsets, null};
  ASSERT_EQ(flat.Forward3(10, 20, -33.25, &lon, &lat, &h), StepStatus::kOk);
  EXPECT_EQ(h, -33.25);
  EXPECT_NEAR(lat, 20.001, 1e-12);
  EXPECT_NEAR(lon, 9.998, 1e-12);

  // A NaN height, and a failing step, give its status.
  EXPECT_EQ(op.Forward3(-2, 53, std::nan(""), &lon, &lat, &h), StepStatus::kNoResult);
  EXPECT_EQ(op.Forward3(-2, 95, 0, &lon, &lat, &h), StepStatus::kNoResult);

  // Time-dependent: no result before an epoch is set, the step at the epoch after.
  Operation timed;
  RunStep t;
  t.kind = RunStep::Kind::kHelmert;
  t.timed = std::make_shared<const TimedHelmert>(TimedHelmert{kItrf, kItrfRates, kGrs80, kGrs80});
  timed.steps = {t};
  EXPECT_EQ(timed.Forward3(-105, 40, 1600, &lon, &lat, &h), StepStatus::kNoResult);
  timed.SetEpoch(2020.5);
  ASSERT_EQ(timed.Forward3(-105, 40, 1600, &lon, &lat, &h), StepStatus::kOk);
  EXPECT_NEAR(lon, -104.999985393638, kDegTol);
  EXPECT_NEAR(lat, 39.999994958143, kDegTol);
  EXPECT_NEAR(h, 1600.859398704022, kHeightTol);
}

}  // namespace
}  // namespace zonvert::datum
