// The zoned Transverse Mercator kernel (EPSG 9824): every point against
// its UTM zone's own Transverse Mercator (EPSG:326zz / 327zz: the same
// exact unit about the zone's meridian), zone boundaries and 180 degrees
// among them; eastings whose zone number names no zone; definitions
// refused.  PROJ cannot run the method; compare_epsg.py skips EPSG:32600
// and 32700.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <variant>

#include "exact/kernel_fixture.h"
#include "projections/batch_kernels.h"
#include "projections/transverse_mercator_zoned_exact.h"
#include "zones/epsg_kernel.h"

namespace zonvert {
namespace {

using exact_test::kWgs84;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// EPSG:32600 and 32700: initial longitude -180, zones of 6 degrees, k0
// 0.9996, false easting 500 km, false northing 0 or 10 000 km.
constexpr tmzoned_exact::Definition kUtmGridNorth{kWgs84.a, kWgs84.f, 0.0, -180.0,
                                                  6.0,      0.9996,   500000.0, 0.0};
constexpr tmzoned_exact::Definition kUtmGridSouth{kWgs84.a, kWgs84.f, 0.0, -180.0,
                                                  6.0,      0.9996,   500000.0, 1e7};

// UTM zone z as its own system defines it (central meridian 6z - 183).
tmerc_exact::Constants UtmZone(int zone, double y0) {
  return tmerc_exact::Prepare(tmerc_exact::Definition{kWgs84.a, kWgs84.f, 0.0, 6.0 * zone - 183.0,
                                                      0.9996, 500000.0, y0});
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double LonDifference(double a, double b) { return std::remainder(a - b, 360.0); }

TEST(TransverseMercatorZonedExact, EachPointIsItsUtmZonesPoint) {
  struct Case {
    const char* what;
    double lat, lon;
    int zone;
    bool south;
  };
  const Case cases[] = {
      {"inside zone 31", 52.0, 4.5, 31, false},
      {"central meridian of zone 33", 60.0, 15.0, 33, false},
      {"6 E: the west edge of zone 32", 56.0, 6.0, 32, false},
      {"just west of 6 E: zone 31", 56.0, 6.0 - 1e-12, 31, false},
      {"Greenwich: the west edge of zone 31", 51.5, 0.0, 31, false},
      {"-180: the west edge of zone 1", 10.0, -180.0, 1, false},
      {"180: zone 1 (the same meridian as -180)", 10.0, 180.0, 1, false},
      {"just west of 180: zone 60", -30.0, 180.0 - 1e-9, 60, true},
      {"-174: the west edge of zone 2", -45.0, -174.0, 2, true},
      {"Sydney, zone 56 south", -33.86, 151.21, 56, true},
      {"equator at -6: the west edge of zone 30", 0.0, -6.0, 30, false},
      {"84 N in zone 34", 84.0, 23.0, 34, false},
      {"80 S in zone 11", -80.0, -117.5, 11, true},
  };
  const auto north = tmzoned_exact::Prepare(kUtmGridNorth);
  const auto south = tmzoned_exact::Prepare(kUtmGridSouth);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto& k = c.south ? south : north;
    ASSERT_EQ(tmzoned_exact::ZoneOfLongitude(k, c.lon), c.zone);
    EXPECT_EQ(tmzoned_exact::CentralMeridianOfZone(k, c.zone), 6.0 * c.zone - 183.0);
    const auto utm = UtmZone(c.zone, c.south ? 1e7 : 0.0);
    PointFactors fz, fu;
    const GridPoint g = tmzoned_exact::Forward(k, c.lat, c.lon, &fz);
    const GridPoint u = tmerc_exact::Forward(utm, c.lat, c.lon, &fu);
    // The northing has the zone's bits; the easting is the zone's with
    // Z 10^6 added (one rounding, under 4e-9 m at these magnitudes).
    EXPECT_TRUE(SameBits(g.y, u.y)) << g.y << " " << u.y;
    EXPECT_TRUE(SameBits(g.x, c.zone * 1e6 + u.x)) << g.x << " " << u.x;
    EXPECT_NEAR(g.x - c.zone * 1e6, u.x, 4e-9);
    EXPECT_TRUE(SameBits(fz.gammaDeg, fu.gammaDeg) && SameBits(fz.k, fu.k) && SameBits(fz.h, fu.h));
    // The plain call has the bits of the one with factors.
    const GridPoint plain = tmzoned_exact::Forward(k, c.lat, c.lon);
    EXPECT_TRUE(SameBits(plain.x, g.x) && SameBits(plain.y, g.y));

    // The inverse reads the zone from the easting and is the zone's own
    // inverse of the easting less Z 10^6 (an exact difference).
    PointFactors iz, iu;
    const GeoPoint p = tmzoned_exact::Inverse(k, g.x, g.y, &iz);
    const GeoPoint q = tmerc_exact::Inverse(utm, g.x - c.zone * 1e6, g.y, &iu);
    EXPECT_TRUE(SameBits(p.lat, q.lat) && SameBits(p.lon, q.lon));
    EXPECT_TRUE(SameBits(iz.gammaDeg, iu.gammaDeg) && SameBits(iz.k, iu.k));
    EXPECT_NEAR(p.lat, c.lat, 1e-9);
    EXPECT_NEAR(LonDifference(p.lon, c.lon), 0.0, 1e-9);
  }
}

// The batch kernel, lanes of different zones and a partial vector: each
// point has the bits of its UTM zone's batch kernel (northing, the
// easting less Z 10^6 as above, the inverse); eastings naming no zone
// have no result.
TEST(TransverseMercatorZonedExact, BatchIsEachZonesBatch) {
  const double lat[] = {52.0, 56.0, 10.0, 10.0, -30.0, 84.0, -80.0, 0.0, 45.0, 60.0, 33.0};
  const double lon[] = {4.5, 6.0, 180.0, -180.0, 179.9, 23.0, -117.5, -6.0, 8.9, -3.0, 141.0};
  constexpr size_t kN = sizeof lat / sizeof lat[0];
  const auto grid = tmzoned_exact::Prepare(kUtmGridNorth);
  double x[kN], y[kN], backLat[kN], backLon[kN];
  tmzoned_exact::ForwardN(grid, kN, lat, lon, x, y);
  tmzoned_exact::InverseN(grid, kN, x, y, backLat, backLon);
  for (size_t i = 0; i < kN; ++i) {
    SCOPED_TRACE(std::to_string(lat[i]) + ", " + std::to_string(lon[i]));
    const int zone = tmzoned_exact::ZoneOfLongitude(grid, lon[i]);
    const auto utm = UtmZone(zone, 0.0);
    double ux, uy, uLat, uLon;
    tmerc_exact::ForwardN(utm, 1, &lat[i], &lon[i], &ux, &uy);
    EXPECT_TRUE(SameBits(y[i], uy));
    EXPECT_TRUE(SameBits(x[i], zone * 1e6 + ux));
    const double xZone = x[i] - zone * 1e6;
    tmerc_exact::InverseN(utm, 1, &xZone, &y[i], &uLat, &uLon);
    EXPECT_TRUE(SameBits(backLat[i], uLat) && SameBits(backLon[i], uLon));
  }
  const double badX[] = {500000.0, 61500000.0, kNaN, 31500000.0};
  const double badY[] = {5e6, 5e6, 5e6, 5e6};
  double badLat[4], badLon[4];
  tmzoned_exact::InverseN(grid, 4, badX, badY, badLat, badLon);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(badLat[i]) && std::isnan(badLon[i]));
  EXPECT_FALSE(std::isnan(badLat[3]));
}

TEST(TransverseMercatorZonedExact, EastingsThatNameNoZoneHaveNoResult) {
  const auto k = tmzoned_exact::Prepare(kUtmGridNorth);
  const double eastings[] = {
      999999.999,  // zone 0
      500000.0,    // a UTM easting without its zone number
      -31500000.0, 0.0, 61e6, 61500000.0, 1e300, kInf, -kInf, kNaN,
  };
  for (const double e : eastings) {
    SCOPED_TRACE(e);
    PointFactors f;
    const GeoPoint p = tmzoned_exact::Inverse(k, e, 5e6, &f);
    EXPECT_TRUE(std::isnan(p.lat) && std::isnan(p.lon));
    EXPECT_TRUE(std::isnan(f.gammaDeg) && std::isnan(f.k));
  }
  // The first and last eastings of zones 1 and 60 are read.
  EXPECT_FALSE(std::isnan(tmzoned_exact::Inverse(k, 1e6 + 200000.0, 5e6).lat));
  EXPECT_FALSE(std::isnan(tmzoned_exact::Inverse(k, 60999999.0 - 200000.0, 5e6).lat));
  // A longitude that is not a number has no zone and no point.
  EXPECT_TRUE(std::isnan(tmzoned_exact::Forward(k, 10.0, kNaN).x));
}

// Zones other than UTM's: 3-degree zones from 0 degrees (zone 2 about
// 4.5 E); 60-degree zones, whose points 30 degrees from the meridian
// would spill past the next million of the easting and have no result.
TEST(TransverseMercatorZonedExact, OtherZoneWidths) {
  const auto narrow = tmzoned_exact::Prepare(
      tmzoned_exact::Definition{kWgs84.a, kWgs84.f, 0.0, 0.0, 3.0, 1.0, 500000.0, 0.0});
  EXPECT_EQ(narrow.zoneCount, 120);
  EXPECT_EQ(tmzoned_exact::ZoneOfLongitude(narrow, 4.5), 2);
  EXPECT_EQ(tmzoned_exact::ZoneOfLongitude(narrow, -0.5), 120);
  EXPECT_EQ(tmzoned_exact::ZoneOfLongitude(narrow, 360.0), 1);
  const GridPoint g = tmzoned_exact::Forward(narrow, 40.0, 4.5);
  EXPECT_EQ(g.x, 2e6 + 500000.0);  // on the zone's meridian

  const auto wide = tmzoned_exact::Prepare(
      tmzoned_exact::Definition{kWgs84.a, kWgs84.f, 0.0, -180.0, 60.0, 1.0, 500000.0, 0.0});
  EXPECT_TRUE(std::isnan(tmzoned_exact::Forward(wide, 0.0, -125.0).x));
  EXPECT_FALSE(std::isnan(tmzoned_exact::Forward(wide, 0.0, -148.0).x));
}

TEST(TransverseMercatorZonedExact, DefinitionsFromTheCatalogue) {
  const std::string ellipsoid = " +a=6378137 +rf=298.257223563 +units=m";
  struct Case {
    const char* tokens;
    const char* why;  // nullptr: opens
  };
  const Case cases[] = {
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=6 +k_0=0.9996 +x_0=500000 +y_0=0", nullptr},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +k_0=0.9996 +x_0=500000 +y_0=0", "zone width"},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=7 +k_0=0.9996 +x_0=500000", "divide 360"},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=0 +k_0=0.9996 +x_0=500000", "divide 360"},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=-6 +k_0=0.9996 +x_0=500000", "divide 360"},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=0.5 +k_0=0.9996 +x_0=500000", "divide 360"},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=6 +k_0=0.9996 +x_0=0", "false easting"},
      {"+proj=tmzoned +lat_0=0 +lon_0=-180 +zone_width=6 +k_0=0.9996 +x_0=1000000", "false easting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokens);
    Kernel kernel;
    ExactEllipsoid e;
    EpsgFrame frame;
    std::string why;
    const bool opened =
        PrepareEpsgKernel("tmzoned", std::string(c.tokens) + ellipsoid, &kernel, &e, &frame, &why);
    if (c.why == nullptr) {
      ASSERT_TRUE(opened) << why;
      const auto* k = std::get_if<tmzoned_exact::Constants>(&kernel);
      ASSERT_NE(k, nullptr);
      EXPECT_EQ(k->zoneCount, 60);
      EXPECT_EQ(tmzoned_exact::CentralMeridianDeg(*k), 0.0);
    } else {
      EXPECT_FALSE(opened);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace zonvert
