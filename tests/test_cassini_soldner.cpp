// Cassini-Soldner kernel: exact values on the central meridian and at the
// origin, reference values, round trips, and the degenerate records.  The
// family's own foot, the unit flags and the directions of the legacy
// routine: test_legacy_routines.cpp.
#include <gtest/gtest.h>

#include <cmath>

#include "projections/cassini_soldner.h"
#include "projections/meridian.h"

namespace zonvert {
namespace {

constexpr double kDegToRad = 0.01745329237161969;  // the family's factor, 1/57.29578
constexpr double kRadToDeg = 57.29578;

// DHDN / Soldner Berlin: Bessel 1841, origin 52d25'07.1338"N
// 13d37'35.2658"E, false origin 40000 m / 10000 m.
constexpr double kBesselA = 6377397.155;          // metres
constexpr double kBesselInvF = 299.1528128;       // 1/f
constexpr double kLat0 = 52.0 + 25.0 / 60.0 + 7.1338 / 3600.0;   // degrees
constexpr double kLon0 = 13.0 + 37.0 / 60.0 + 35.2658 / 3600.0;  // degrees
constexpr double kFalseEasting = 40000.0;         // metres
constexpr double kFalseNorthing = 10000.0;        // metres

ZoneParams SoldnerBerlin() {
  ZoneParams record{};
  const double f = 1.0 / kBesselInvF;
  record.p[0] = kBesselA;
  record.p[1] = 2.0 * f - f * f;
  record.p[2] = std::sqrt(record.p[1]);
  record.p[5] = kLon0 * kDegToRad;
  record.p[6] = kFalseEasting;
  record.p[7] = kFalseNorthing;
  // M0 with the library's own series and the family's degree factor, so
  // that the origin maps exactly onto the false origin.
  record.p[8] = MeridianDistance(MeridianTermsOf(record), kLat0 * kDegToRad);
  return record;
}

// The Soldner Berlin record and its prepared constants.
class CassiniSoldnerKernel : public ::testing::Test {
 protected:
  const ZoneParams record = SoldnerBerlin();
  const double* P = record.p;
  const cass::Constants k = cass::Prepare(record);
};

TEST_F(CassiniSoldnerKernel, OriginMapsExactlyOntoFalseOrigin) {
  const GridPoint grid = cass::Forward(k, kLat0, kLon0);
  EXPECT_EQ(grid.x, kFalseEasting);
  EXPECT_EQ(grid.y, kFalseNorthing);
}

TEST_F(CassiniSoldnerKernel, CentralMeridianIsExactBothWays) {
  const MeridianTerms terms = MeridianTermsOf(record);
  for (const double lat : {-30.0, 0.0, 47.5, 52.5, 55.0, 89.0}) {
    SCOPED_TRACE(lat);
    // A = 0: x is the false easting, y the meridian arc from the origin.
    const GridPoint grid = cass::Forward(k, lat, kLon0);
    EXPECT_EQ(grid.x, P[6]);
    EXPECT_EQ(grid.y, MeridianDistance(terms, lat * kDegToRad) - P[8] + P[7]);
  }
  for (const double y : {-500000.0, 0.0, 10000.0, 250000.0}) {
    SCOPED_TRACE(y);
    // D = 0: the central meridian and the footpoint latitude.
    const GeoPoint geo = cass::Inverse(k, P[6], y);
    const double mu1 = RectifyingLatitude(terms, (y - P[7]) + P[8]);
    EXPECT_EQ(geo.lat, FootpointLatitude(terms, mu1, FootpointSeries::kToSin8Mu) * kRadToDeg);
    EXPECT_EQ(geo.lon, P[5] * kRadToDeg);
  }
}

// Reference values from PROJ 9.1.1 (cs2cs, +proj=cass +ellps=bessel with the
// same origin and false origin).  The tolerance covers the truncation of the
// A^5 series, which grows with the distance from the central meridian.
TEST_F(CassiniSoldnerKernel, MatchesReferenceValues) {
  struct Case {
    double lat, lon;  // degrees
    double x, y;      // metres
    double tol;       // metres
  } const cases[] = {
      {52.5, 13.4, 24622.770040, 19075.569747, 1e-4},      // Berlin, 15 km west
      {53.0, 17.6, 306603.166454, 82076.206374, 2e-3},     // 4 degrees east
      {51.0, 9.6, -242473.250941, -140101.595293, 2e-3},   // 4 degrees west
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.lat << " " << c.lon);
    const GridPoint grid = cass::Forward(k, c.lat, c.lon);
    EXPECT_NEAR(grid.x, c.x, c.tol);
    EXPECT_NEAR(grid.y, c.y, c.tol);
  }
}

// Forward then inverse: within 1e-6 degrees up to 4 degrees from the
// central meridian, within a millimetre on the grid some 40 km from it.
TEST_F(CassiniSoldnerKernel, RoundTripWithinTheSeriesTruncation) {
  struct Band {
    double maxDeltaLon;  // degrees from the central meridian
    double step;         // degrees
    double tolDegrees;   // latitude and longitude
    double tolMetres;    // grid, forward of the returned point
  } const bands[] = {
      {4.0, 0.5, 1e-6, 0.1},
      {0.6, 0.1, 1e-8, 1e-3},  // 0.6 degrees at 52 N is about 41 km
  };
  for (const Band& band : bands) {
    double worstDeg = 0.0, worstMetres = 0.0;
    for (double lat = 47.0; lat <= 55.0; lat += 1.0) {
      for (double d = -band.maxDeltaLon; d <= band.maxDeltaLon + 1e-9; d += band.step) {
        const double lon = kLon0 + d;
        const GridPoint grid = cass::Forward(k, lat, lon);
        const GeoPoint geo = cass::Inverse(k, grid.x, grid.y);
        const GridPoint again = cass::Forward(k, geo.lat, geo.lon);
        worstDeg = std::fmax(worstDeg, std::fmax(std::fabs(geo.lat - lat), std::fabs(geo.lon - lon)));
        worstMetres = std::fmax(worstMetres, std::hypot(again.x - grid.x, again.y - grid.y));
      }
    }
    SCOPED_TRACE(band.maxDeltaLon);
    EXPECT_LT(worstDeg, band.tolDegrees);
    EXPECT_LT(worstMetres, band.tolMetres);
  }
}

// No mends: where a formula has no finite value the result is passed on.
TEST_F(CassiniSoldnerKernel, DegenerateRecordsGiveNonFiniteResultsWithoutTrapping) {
  {
    SCOPED_TRACE("e^2 = 1: c and R1 divide by 1 - e^2 = 0");
    ZoneParams degenerate = SoldnerBerlin();
    degenerate.p[1] = 1.0;
    const cass::Constants d = cass::Prepare(degenerate);
    const GridPoint grid = cass::Forward(d, 52.5, 13.4);
    EXPECT_FALSE(std::isfinite(grid.x) && std::isfinite(grid.y));
    EXPECT_FALSE(std::isfinite(cass::Inverse(d, 24622.77, 19075.57).lat));
  }
  {
    SCOPED_TRACE("a = 0: the rectifying latitude divides by zero");
    ZoneParams degenerate = SoldnerBerlin();
    degenerate.p[0] = 0.0;
    const GeoPoint geo = cass::Inverse(cass::Prepare(degenerate), 24622.77, 19075.57);
    EXPECT_TRUE(std::isnan(geo.lat));
    EXPECT_TRUE(std::isnan(geo.lon));
  }
}

}  // namespace
}  // namespace zonvert
