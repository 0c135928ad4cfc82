// The exact method's meridian distance, Cassini-Soldner and Bonne kernels
// and their zone definitions: round trips, edge cases, factors against
// finite differences.  The Cassini-Soldner GIGS file (5108, GDM2000 / Johor
// Grid) is run by test_gigs.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "projections/bonne_exact.h"
#include "projections/cassini_soldner_exact.h"
#include "projections/meridian_exact.h"
#include "projections/definition_text.h"
#include "zones/exact_cass_bonne.h"

namespace zonvert {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// GDM2000 / Johor Grid, EPSG:3377 (projinfo EPSG:3377): GRS 1980,
// latitude of origin 2d07'18.0471", central meridian 103d25'40.5704".
const cass_exact::Definition kJohor{6378137.0,
                                    1.0 / 298.257222101,
                                    2.0 + 7.0 / 60.0 + 18.0471 / 3600.0,
                                    103.0 + 25.0 / 60.0 + 40.5704 / 3600.0,
                                    -14810.562,
                                    8758.32};

// Portugal Bonne New (catalogue row bonne-portugal): Bessel 1841.
const bonne_exact::Definition kPortugal{
    6377397.155, 1.0 / 299.1528128, 39.0 + 40.0 / 60.0, -(8.0 + 7.0 / 60.0 + 54.862 / 3600.0), 0.0,
    0.0};

// ------------------------------------------------------------ meridian

// Meridian distances of the geodesic from the equator along a meridian
// (PROJ's geodesic, pyproj.Geod.inv), metres.
TEST(MeridianExact, DistanceAgreesWithGeodesics) {
  struct Case {
    double f, latDeg, metres;
  };
  const Case cases[] = {
      {1.0 / 298.257223563, 10.0, 1105854.833234372},
      {1.0 / 298.257223563, 45.0, 4984944.377977744},
      {1.0 / 298.257223563, -60.0, -6654072.819490512},
      {1.0 / 298.257223563, 90.0, 10001965.729312724},
      {1.0 / 150.0, 45.0, 4960802.656553242},
      {1.0 / 150.0, 90.0, 9985386.247125354},
  };
  for (const Case& c : cases) {
    const meridian_exact::Series s = meridian_exact::Prepare(6378137.0, c.f);
    EXPECT_NEAR(meridian_exact::Distance(s, c.latDeg * kDegToRad), c.metres, 1e-8)
        << "f " << c.f << " lat " << c.latDeg;
  }
}

// Latitude -> distance -> latitude to a few units in the last place, from
// pole to pole, on a sphere, a common ellipsoid and a flat one.
TEST(MeridianExact, RoundTripToTheLastBits) {
  for (double f : {0.0, 1.0 / 298.257223563, 1.0 / 150.0}) {
    const meridian_exact::Series s = meridian_exact::Prepare(6378137.0, f);
    double worst = 0.0;
    for (int i = -900; i <= 900; ++i) {
      const double phi = i * 0.1 * kDegToRad + 1e-3;
      const double back = meridian_exact::Latitude(s, meridian_exact::Distance(s, phi));
      worst = std::fmax(worst, std::fabs(back - phi) / std::fmax(std::fabs(phi), 1.0));
    }
    EXPECT_LE(worst, 1e-15) << "f " << f;
  }
  const meridian_exact::Series s = meridian_exact::Prepare(6378137.0, 1.0 / 298.257223563);
  EXPECT_EQ(meridian_exact::Distance(s, 0.0), 0.0);
  EXPECT_TRUE(std::isnan(meridian_exact::Distance(s, kNaN)));
  EXPECT_TRUE(std::isnan(meridian_exact::Latitude(s, kNaN)));
}

// ------------------------------------------------------------ Cassini-Soldner

// Points with known grid values: the origin and the central meridian are
// exact; the others are PROJ's cass on the EPSG:3377 definition
// (pyproj.Proj), to which the forward series agrees to a micrometre.
TEST(CassiniExact, ForwardCases) {
  struct Case {
    const char* what;
    double lat, lon, x, y, tol;
  };
  const Case cases[] = {
      {"origin", kJohor.lat0Deg, kJohor.lon0Deg, kJohor.x0, kJohor.y0, 0.0},
      {"central meridian, 5N", 5.0, kJohor.lon0Deg, kJohor.x0, 327039.492670, 1e-6},
      {"central meridian, 3S", -3.0, kJohor.lon0Deg, kJohor.x0, -557571.828256, 1e-6},
      {"north-east", 2.5, 104.0, 48811.078601, 50605.346742, 1e-6},
      {"south-west", 1.5, 102.5, -118072.786061, -59962.272773, 1e-6},
      {"longitude a turn away", 2.5, 104.0 - 360.0, 48811.078601, 50605.346742, 1e-6},
  };
  const cass_exact::Constants k = cass_exact::Prepare(kJohor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GridPoint g = cass_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.tol);
    EXPECT_NEAR(g.y, c.y, c.tol);
  }
  EXPECT_EQ(cass_exact::CentralMeridianDeg(k), kJohor.lon0Deg);
}

// The inverse of the false origin is the origin; of a point with x = x0,
// the central meridian itself.
TEST(CassiniExact, InverseOnTheCentralMeridian) {
  const cass_exact::Constants k = cass_exact::Prepare(kJohor);
  const GeoPoint origin = cass_exact::Inverse(k, kJohor.x0, kJohor.y0);
  EXPECT_NEAR(origin.lat, kJohor.lat0Deg, 1e-13);
  EXPECT_EQ(origin.lon, kJohor.lon0Deg);
  const GeoPoint north = cass_exact::Inverse(k, kJohor.x0, 327039.492670);
  EXPECT_NEAR(north.lat, 5.0, 1e-11);
  EXPECT_EQ(north.lon, kJohor.lon0Deg);
}

// Forward then inverse returns the point to the rounding of a double, up
// to 10 degrees from the central meridian and at high latitudes, where
// the published inverse series alone is off by metres.
TEST(CassiniExact, RoundTripFarFromTheMeridian) {
  const cass_exact::Constants k = cass_exact::Prepare(kJohor);
  double worst = 0.0;
  for (double lat = -80.0; lat <= 80.0; lat += 5.0) {
    for (double dlon = -10.0; dlon <= 10.0; dlon += 0.5) {
      const GridPoint g = cass_exact::Forward(k, lat, kJohor.lon0Deg + dlon);
      const GeoPoint p = cass_exact::Inverse(k, g.x, g.y);
      worst = std::fmax(
          worst, std::fmax(std::fabs(p.lat - lat), std::fabs(p.lon - (kJohor.lon0Deg + dlon))));
    }
  }
  EXPECT_LE(worst, 1e-12);
}

TEST(CassiniExact, NotANumberInGivesNotANumberOut) {
  const cass_exact::Constants k = cass_exact::Prepare(kJohor);
  for (const auto& [a, b] : {std::pair{kNaN, 103.0}, std::pair{2.0, kNaN}}) {
    const GridPoint g = cass_exact::Forward(k, a, b);
    EXPECT_TRUE(std::isnan(g.x) || std::isnan(g.y));
    const GeoPoint p = cass_exact::Inverse(k, a, b);
    EXPECT_TRUE(std::isnan(p.lat));
    EXPECT_TRUE(std::isnan(p.lon));
  }
}

// ------------------------------------------------------------ Bonne

// The origin is the false origin; a point on the central meridian has
// x = x0 and comes back on the meridian; a standard parallel of 0 is the
// Sinusoidal, and one a nanodegree from it agrees with it (the forms that
// avoid the cancellation of the huge cone radius).  Expected values of
// the Sinusoidal and the southern cone: PROJ's sinu and bonne (pyproj).
TEST(BonneExact, ForwardCases) {
  struct Case {
    const char* what;
    bonne_exact::Definition def;
    double lat, lon, x, y, tol;
  };
  const double bessel = 1.0 / 299.1528128;
  const bonne_exact::Definition shifted{6377397.155, bessel, 39.5, -8.0, 500000.0, 300000.0};
  const bonne_exact::Definition sinusoidal{6377397.155, bessel, 0.0, -8.0, 0.0, 0.0};
  const bonne_exact::Definition nearSinusoidal{6377397.155, bessel, 1e-9, -8.0, 0.0, 0.0};
  const bonne_exact::Definition south{6378137.0, 1.0 / 298.257223563, -30.0, 20.0, 0.0, 0.0};
  const Case cases[] = {
      {"origin", kPortugal, kPortugal.lat1Deg, kPortugal.lon0Deg, 0.0, 0.0, 1e-9},
      {"false origin", shifted, 39.5, -8.0, 500000.0, 300000.0, 1e-9},
      {"Sinusoidal limit", sinusoidal, 39.0, -7.0, 86616.011424, 4318071.738453, 1e-6},
      {"Sinusoidal limit, south-west", sinusoidal, -20.0, -30.0, -2301966.150329, -2212151.550283,
       1e-6},
      // northing less M1 = 0.11 mm, the meridian distance of the standard parallel
      {"near the Sinusoidal", nearSinusoidal, 39.0, -7.0, 86616.011424, 4318071.738453, 2e-4},
      {"southern cone", south, -25.0, 30.0, 1008229.458196, 510200.485866, 1e-6},
      {"southern cone, south-west", south, -40.0, 10.0, -852890.051709, -1146047.591130, 1e-6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bonne_exact::Constants k = bonne_exact::Prepare(c.def);
    const GridPoint g = bonne_exact::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(g.x, c.x, c.tol);
    EXPECT_NEAR(g.y, c.y, c.tol);
  }
  const bonne_exact::Constants k = bonne_exact::Prepare(kPortugal);
  EXPECT_EQ(bonne_exact::Forward(k, 45.0, kPortugal.lon0Deg).x, 0.0);
  EXPECT_EQ(bonne_exact::Inverse(k, 0.0, 123456.0).lon, kPortugal.lon0Deg);
  EXPECT_EQ(bonne_exact::CentralMeridianDeg(k), kPortugal.lon0Deg);
}

// Forward then inverse, over the whole ellipsoid but the polar caps and
// longitudes up to 179 degrees from the central meridian (polar angles
// beyond 90 degrees included), for northern, southern, small and zero
// standard parallels.
TEST(BonneExact, RoundTripEverywhere) {
  for (double lat1 : {39.0 + 40.0 / 60.0, 75.0, -30.0, 0.5, 1e-9, 0.0}) {
    const bonne_exact::Constants k =
        bonne_exact::Prepare({6377397.155, 1.0 / 299.1528128, lat1, -8.0, 1000.0, -2000.0});
    double worst = 0.0;
    for (double lat = -85.0; lat <= 85.0; lat += 5.0) {
      for (double dlon = -179.0; dlon <= 179.0; dlon += 7.0) {
        const GridPoint g = bonne_exact::Forward(k, lat, -8.0 + dlon);
        const GeoPoint p = bonne_exact::Inverse(k, g.x, g.y);
        const double dLon = std::remainder(p.lon - (-8.0 + dlon), 360.0);
        worst = std::fmax(
            worst, std::fmax(std::fabs(p.lat - lat), std::fabs(dLon) * std::cos(lat * kDegToRad)));
      }
    }
    EXPECT_LE(worst, 1e-11) << "standard parallel " << lat1;
  }
}

TEST(BonneExact, NotANumberInGivesNotANumberOut) {
  const bonne_exact::Constants k = bonne_exact::Prepare(kPortugal);
  for (const auto& [a, b] : {std::pair{kNaN, -8.0}, std::pair{40.0, kNaN}}) {
    const GridPoint g = bonne_exact::Forward(k, a, b);
    EXPECT_TRUE(std::isnan(g.x) || std::isnan(g.y));
    const GeoPoint p = bonne_exact::Inverse(k, a, b);
    EXPECT_TRUE(std::isnan(p.lat));
    EXPECT_TRUE(std::isnan(p.lon));
  }
}

// ------------------------------------------------------------ factors

// Convergence and scales of Factors against central differences of the
// forward (1e-5 degree steps).
TEST(ExactFactors, AgreeWithFiniteDifferences) {
  using ForwardFn = std::function<GridPoint(double, double)>;
  using FactorsFn = std::function<PointFactors(double, double)>;
  const cass_exact::Constants c = cass_exact::Prepare(kJohor);
  const bonne_exact::Constants b = bonne_exact::Prepare(kPortugal);
  const bonne_exact::Constants s =
      bonne_exact::Prepare({6377397.155, 1.0 / 299.1528128, 0.0, -8.0, 0.0, 0.0});
  struct Kernel {
    const char* what;
    ForwardFn forward;
    FactorsFn factors;
    double lon0;
  };
  const Kernel kernels[] = {
      {"cass", [&](double la, double lo) { return cass_exact::Forward(c, la, lo); },
       [&](double la, double lo) { return cass_exact::Factors(c, la, lo); }, kJohor.lon0Deg},
      {"bonne", [&](double la, double lo) { return bonne_exact::Forward(b, la, lo); },
       [&](double la, double lo) { return bonne_exact::Factors(b, la, lo); }, kPortugal.lon0Deg},
      {"bonne, Sinusoidal limit",
       [&](double la, double lo) { return bonne_exact::Forward(s, la, lo); },
       [&](double la, double lo) { return bonne_exact::Factors(s, la, lo); }, -8.0},
  };
  const meridian_exact::Series grs80 = meridian_exact::Prepare(6378137.0, 1.0 / 298.257222101);
  const meridian_exact::Series bessel = meridian_exact::Prepare(6377397.155, 1.0 / 299.1528128);
  const double step = 1e-5;
  for (const Kernel& kn : kernels) {
    const meridian_exact::Series& e = kn.what[0] == 'c' ? grs80 : bessel;
    for (double lat : {-40.0, 2.0, 38.0, 60.0}) {
      for (double dlon : {-6.0, 0.0, 1.5, 6.0}) {
        SCOPED_TRACE(std::string(kn.what) + " " + std::to_string(lat) + " " + std::to_string(dlon));
        const double lon = kn.lon0 + dlon;
        const GridPoint n = kn.forward(lat + step, lon), so = kn.forward(lat - step, lon);
        const GridPoint ea = kn.forward(lat, lon + step), we = kn.forward(lat, lon - step);
        const double span = 2.0 * step * kDegToRad;
        const double xPhi = (n.x - so.x) / span, yPhi = (n.y - so.y) / span;
        const double xLam = (ea.x - we.x) / span, yLam = (ea.y - we.y) / span;
        const double phi = lat * kDegToRad;
        const PointFactors f = kn.factors(lat, lon);
        EXPECT_NEAR(f.gammaDeg, std::atan2(-xPhi, yPhi) / kDegToRad, 1e-8);
        EXPECT_NEAR(f.h, std::hypot(xPhi, yPhi) / meridian_exact::MeridianRadius(e, phi), 1e-8);
        EXPECT_NEAR(
            f.k,
            std::hypot(xLam, yLam) / (meridian_exact::PrimeVerticalRadius(e, phi) * std::cos(phi)),
            1e-8);
        if (kn.what[0] == 'b') {
          EXPECT_NEAR(f.k, 1.0, 1e-14);  // parallels true to scale
        }
      }
    }
  }
}

// ------------------------------------------------------------ definitions

// Records as the parameter file holds them: zone 5202 (Johor) and 5101
// (Portugal Bonne).  Angles are radians formed with 1/57.29578; P8 is the
// meridian distance of the origin by the record's own series.
ZoneParams JohorRecord() {
  ZoneParams r{};
  r.p[0] = 6378137.0;
  r.p[1] = 0.006694380022900788;
  r.p[2] = 0.08181919104281579;
  r.p[5] = 1.805158010279679;
  r.p[6] = -14810.562;
  r.p[7] = 8758.32;
  r.p[8] = 234604.27637649802;
  return r;
}

ZoneParams PortugalRecord() {
  ZoneParams r{};
  r.p[0] = 6377397.155;
  r.p[1] = 0.006674372231802145;
  r.p[2] = 0.08169683122252751;
  r.p[4] = 0.6923139307409143;
  r.p[5] = -0.14192853489578308;
  r.p[8] = 4392078.2798632905;
  return r;
}

const char kJohorText[] =
    "+proj=cass +lat_0=2d07'18.0471 +lon_0=103d25'40.5704 +x_0=-14810.562 +y_0=8758.32 "
    "+a=6378137.0 +rf=298.257222101 +units=m";

// What comes from the record, what from the catalogue, and the failures.
TEST(CassExactDefinitionOf, RecordThenCatalogue) {
  struct Case {
    const char* what;
    int32_t code;
    std::function<void(ZoneParams*)> spoil;
    const char* catalogue;
    bool ok;
    const char* whyPart;  // of the reason when !ok
  };
  const Case cases[] = {
      {"record alone", 5202, [](ZoneParams*) {}, "", true, ""},
      {"P8 lost: latitude from +lat_0", 5202, [](ZoneParams* r) { r->p[8] = kNaN; }, kJohorText,
       true, ""},
      {"P8 beyond the pole: latitude from +lat_0", 5202, [](ZoneParams* r) { r->p[8] = 2e7; },
       kJohorText, true, ""},
      {"ellipsoid lost: from +a +rf", 5202,
       [](ZoneParams* r) {
         r->p[0] = kNaN;
         r->p[8] = kNaN;
       },
       kJohorText, true, ""},
      {"P5, P6, P7 lost: from the catalogue", 5202,
       [](ZoneParams* r) {
         r->p[5] = kNaN;
         r->p[6] = kNaN;
         r->p[7] = kNaN;
       },
       kJohorText, true, ""},
      {"P8 lost, no catalogue", 5202, [](ZoneParams* r) { r->p[8] = kNaN; }, "", false,
       "latitude of origin"},
      {"ellipsoid lost, no catalogue", 5202, [](ZoneParams* r) { r->p[1] = 1.5; }, "", false,
       "ellipsoid"},
      {"P6 lost, no catalogue", 5202, [](ZoneParams* r) { r->p[6] = kNaN; }, "", false,
       "false easting"},
      {"a Bonne code", 5101, [](ZoneParams*) {}, kJohorText, false, "not a Cassini-Soldner zone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZoneParams record = JohorRecord();
    c.spoil(&record);
    cass_exact::Definition d{};
    std::string why;
    const bool ok =
        DefineExact(c.code, record, ZoneSettings{}, DefinitionText(c.catalogue), &d, &why);
    ASSERT_EQ(ok, c.ok) << why;
    if (!ok) {
      EXPECT_NE(why.find(c.whyPart), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(d.a, kJohor.a);
    EXPECT_NEAR(d.f, kJohor.f, 1e-16);
    EXPECT_NEAR(d.lat0Deg, kJohor.lat0Deg, 1e-12);
    EXPECT_NEAR(d.lon0Deg, kJohor.lon0Deg, 1e-12);
    EXPECT_EQ(d.x0, kJohor.x0);
    EXPECT_EQ(d.y0, kJohor.y0);
  }
}

TEST(BonneExactDefinitionOf, RecordThenCatalogue) {
  const char text[] = "+proj=bonne +lat_1=39d40 +lon_0=-8d07'54.862 +a=6377397.155 +rf=299.1528128";
  const char shifted[] = "+proj=bonne +lat_1=39d40 +lon_0=-8d07'54.862 +x_0=1000 +y_0=-20";
  struct Case {
    const char* what;
    int32_t code;
    std::function<void(ZoneParams*)> spoil;
    const char* catalogue;
    bool ok;
    double x0, y0;
    const char* whyPart;
  };
  const Case cases[] = {
      {"record alone", 5101, [](ZoneParams*) {}, "", true, 0.0, 0.0, ""},
      {"false origin from the catalogue", 5101, [](ZoneParams*) {}, shifted, true, 1000.0, -20.0,
       ""},
      {"P4 and P5 lost: from +lat_1 and +lon_0", 5101,
       [](ZoneParams* r) {
         r->p[4] = kNaN;
         r->p[5] = kNaN;
       },
       text, true, 0.0, 0.0, ""},
      {"P4 lost, no catalogue", 5101, [](ZoneParams* r) { r->p[4] = kNaN; }, "", false, 0, 0,
       "standard parallel"},
      {"malformed +x_0", 5101, [](ZoneParams*) {}, "+proj=bonne +x_0=east", false, 0, 0, "+x_0"},
      {"a Cassini-Soldner code", 5202, [](ZoneParams*) {}, text, false, 0, 0, "not a Bonne zone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZoneParams record = PortugalRecord();
    c.spoil(&record);
    bonne_exact::Definition d{};
    std::string why;
    const bool ok =
        DefineExact(c.code, record, ZoneSettings{}, DefinitionText(c.catalogue), &d, &why);
    ASSERT_EQ(ok, c.ok) << why;
    if (!ok) {
      EXPECT_NE(why.find(c.whyPart), std::string::npos) << why;
      continue;
    }
    EXPECT_EQ(d.a, kPortugal.a);
    EXPECT_NEAR(d.f, kPortugal.f, 1e-16);
    EXPECT_NEAR(d.lat1Deg, kPortugal.lat1Deg, 1e-12);
    EXPECT_NEAR(d.lon0Deg, kPortugal.lon0Deg, 1e-12);
    EXPECT_EQ(d.x0, c.x0);
    EXPECT_EQ(d.y0, c.y0);
  }
}

}  // namespace
}  // namespace zonvert
