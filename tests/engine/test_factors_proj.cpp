// zv_factors against PROJ's proj_factors on the catalogue's own definition
// of each zone: meridian convergence and the two scales, one zone of each
// family, points up to about 2 degrees from the zone's origin.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <string>

#include "zv.h"

namespace {

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

struct Case {
  const char* zone;
  double lat, lon;          // degrees
  double convergenceTolDeg; // degrees
  double scaleTol;          // of h and k
};

// The zones convert with the defined maths: truncated series (Transverse
// Mercator at 6 degrees from its meridian: 2e-9), degree factors that are
// not pi/180 (Mercator's 1/57.29578: 3e-8), the fixed series of the
// Hungarian grid (4e-6 against the closed form).  The tolerances are those
// differences; a surveyor's factor needs 1e-6, the Hungarian grid aside.
constexpr Case kCases[] = {
    {"utm:wgs84:33N", 48.2, 16.4, 1e-7, 1e-8},
    {"utm:wgs84:33N", 60.0, 10.0, 1e-7, 1e-8},
    {"spcs27:0405", 34.05, -118.24, 1e-7, 1e-8},
    {"spcs27:0405", 33.0, -116.0, 1e-7, 1e-8},
    {"spcs83:0405", 34.05, -118.24, 1e-7, 1e-8},
    {"spcs27:0101", 32.0, -86.0, 1e-7, 1e-8},
    {"merc:wgs84", 40.0, 20.0, 1e-7, 5e-8},
    {"soldner-berlin", 52.6, 13.2, 1e-6, 1e-7},
    {"bonne-portugal", 41.0, -7.0, 1e-6, 1e-7},
    {"eov", 47.5, 19.05, 1e-5, 1e-5},
    {"eov", 46.2, 17.0, 1e-5, 1e-5},
};

TEST(FactorsAgainstPeer, OneZoneOfEachFamily) {
  char error[256];
  zv_context* context = zv_context_open(kDataDir.c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  PJ_CONTEXT* peer = proj_context_create();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.lat) + ", " + std::to_string(c.lon));
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.merc_lat_ts = 0.0;  // merc:wgs84 takes both from the call
    options.merc_central_meridian = 0.0;
    zv_zone* zone = zv_zone_open(context, c.zone, &options, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    zv_catalogue_row row;
    ASSERT_EQ(zv_catalogue_row_at(context, static_cast<size_t>(zv_catalogue_find(context, c.zone)), &row), 1);
    PJ* projection = proj_create(peer, row.definition);
    ASSERT_NE(projection, nullptr) << row.definition;

    double gamma, h, k;
    int status;
    ASSERT_EQ(zv_factors(zone, 1, &c.lat, &c.lon, &gamma, &h, &k, &status), 1u);
    EXPECT_EQ(status, ZV_OK);
    const PJ_FACTORS f = proj_factors(projection, proj_coord(proj_torad(c.lon), proj_torad(c.lat), 0, 0));
    EXPECT_NEAR(gamma, proj_todeg(f.meridian_convergence), c.convergenceTolDeg);
    EXPECT_NEAR(h, f.meridional_scale, c.scaleTol);
    EXPECT_NEAR(k, f.parallel_scale, c.scaleTol);
    proj_destroy(projection);
    zv_zone_close(zone);
  }
  proj_context_destroy(peer);
  zv_context_close(context);
}

// The exact method's closed-form factors against the peer on the same
// definitions, at the points above and at 9 degrees from a Transverse
// Mercator meridian, where the legacy series has drifted.  The tolerances
// are those of the peer's numerical derivatives.
TEST(FactorsAgainstPeer, ExactMethodOfEachFamily) {
  struct ExactCase {
    const char* zone;
    double lat, lon;  // degrees
  };
  constexpr ExactCase kExactCases[] = {
      {"utm:wgs84:33N", 48.2, 16.4}, {"utm:wgs84:33N", 60.0, 6.0},  {"spcs27:0405", 34.05, -118.24},
      {"spcs83:0405", 33.0, -116.0}, {"merc:wgs84", 40.0, 20.0},    {"soldner-berlin", 52.6, 13.2},
      {"bonne-portugal", 41.0, -7.0}, {"eov", 47.5, 19.05},         {"eov", 46.2, 17.0},
  };
  constexpr double kConvergenceTolDeg = 1e-8;
  constexpr double kScaleTol = 1e-9;
  char error[256];
  zv_context* context = zv_context_open(kDataDir.c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  PJ_CONTEXT* peer = proj_context_create();
  zv_zone_options exact;
  zv_zone_options_init(&exact);
  exact.method = ZV_METHOD_EXACT;
  exact.merc_lat_ts = 0.0;
  exact.merc_central_meridian = 0.0;
  for (const ExactCase& c : kExactCases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.lat) + ", " + std::to_string(c.lon));
    zv_zone* zone = zv_zone_open(context, c.zone, &exact, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    zv_catalogue_row row;
    ASSERT_EQ(zv_catalogue_row_at(context, static_cast<size_t>(zv_catalogue_find(context, c.zone)), &row), 1);
    PJ* projection = proj_create(peer, row.definition);
    ASSERT_NE(projection, nullptr) << row.definition;
    double gamma, h, k;
    int status;
    ASSERT_EQ(zv_factors(zone, 1, &c.lat, &c.lon, &gamma, &h, &k, &status), 1u);
    const PJ_FACTORS f = proj_factors(projection, proj_coord(proj_torad(c.lon), proj_torad(c.lat), 0, 0));
    EXPECT_NEAR(gamma, proj_todeg(f.meridian_convergence), kConvergenceTolDeg);
    EXPECT_NEAR(h, f.meridional_scale, kScaleTol);
    EXPECT_NEAR(k, f.parallel_scale, kScaleTol);
    proj_destroy(projection);
    zv_zone_close(zone);
  }
  proj_context_destroy(peer);
  zv_context_close(context);
}

// Bad points have the statuses of zv_to_grid, and NULL outputs are allowed.
TEST(Factors, BadPointsAndNullOutputs) {
  char error[256];
  zv_context* context = zv_context_open(kDataDir.c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  zv_zone* zone = zv_zone_open(context, "1633", nullptr, error, sizeof error);
  ASSERT_NE(zone, nullptr) << error;
  const double lat[] = {48.0, NAN, 95.0};
  const double lon[] = {16.0, 16.0, 16.0};
  double k[3];
  int status[3];
  EXPECT_EQ(zv_factors(zone, 3, lat, lon, nullptr, nullptr, k, status), 1u);
  EXPECT_EQ(status[0], ZV_OK);
  EXPECT_EQ(status[1], ZV_BAD_INPUT);
  EXPECT_EQ(status[2], ZV_BAD_INPUT);
  EXPECT_TRUE(std::isnan(k[1]) && std::isnan(k[2]));
  zv_zone_close(zone);
  zv_context_close(context);
}

}  // namespace
