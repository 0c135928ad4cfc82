// The engine's exact method: every catalogue zone opens with it and its
// round trips hold; the option is checked; zones opened with it report it;
// threads sharing an exact zone get the serial bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zv.h"

namespace {

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

class ExactMethodTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    zv_context_close(context_);
    context_ = nullptr;
  }
  static zv_zone_options Exact() {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.method = ZV_METHOD_EXACT;
    options.central_meridian = 0.0;  // the zones that take values from the call
    options.merc_lat_ts = 0.0;
    options.merc_central_meridian = 0.0;
    return options;
  }
  static zv_context* context_;
};
zv_context* ExactMethodTest::context_ = nullptr;

// For every catalogue zone: it opens with the exact method, says so, and
// points within 3 degrees of its central meridian come back from the grid
// to within 1e-9 degrees (0.1 mm).
TEST_F(ExactMethodTest, EveryCatalogueZoneOpensAndRoundTrips) {
  constexpr size_t kPoints = 200;
  constexpr double kRoundTripTolDeg = 1e-9;
  const zv_zone_options options = Exact();
  std::mt19937_64 random(18);
  for (size_t r = 0; r < zv_catalogue_count(context_); ++r) {
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, r, &entry), 1);
    if (!entry.has_code) continue;
    SCOPED_TRACE(entry.key);
    char error[256];
    zv_zone* zone = zv_zone_open(context_, entry.key, &options, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    zv_zone_info info;
    zv_zone_describe(zone, &info);
    EXPECT_EQ(info.method, ZV_METHOD_EXACT);
    EXPECT_GT(info.semi_major_axis, 6.3e6);

    // Latitudes where every family is defined: the Mercator and conic
    // zones away from the poles, the others anywhere the series hold.
    std::uniform_real_distribution<double> latitude(-70.0, 70.0);
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    std::vector<double> lat(kPoints), lon(kPoints), x(kPoints), y(kPoints), lat2(kPoints),
        lon2(kPoints);
    std::vector<int> status(kPoints), status2(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      lat[i] = latitude(random);
      lon[i] = info.central_meridian + offset(random);
    }
    zv_to_grid(zone, kPoints, lat.data(), lon.data(), x.data(), y.data(), status.data());
    zv_to_geo(zone, kPoints, x.data(), y.data(), lat2.data(), lon2.data(), status2.data());
    for (size_t i = 0; i < kPoints; ++i) {
      if (status[i] != ZV_OK) continue;  // e.g. a cone's far side
      ASSERT_EQ(status2[i], ZV_OK) << lat[i] << ", " << lon[i];
      EXPECT_NEAR(lat2[i], lat[i], kRoundTripTolDeg) << lat[i] << ", " << lon[i];
      EXPECT_NEAR(lon2[i], lon[i], kRoundTripTolDeg) << lat[i] << ", " << lon[i];
    }
    zv_zone_close(zone);
  }
}

TEST_F(ExactMethodTest, MethodOptionIsCheckedAndReported) {
  char error[256];
  zv_zone_options options;
  zv_zone_options_init(&options);
  EXPECT_EQ(options.method, ZV_METHOD_LEGACY);
  options.method = 7;
  EXPECT_EQ(zv_zone_open(context_, "utm:wgs84:33N", &options, error, sizeof error), nullptr);
  EXPECT_NE(std::strstr(error, "method"), nullptr) << error;

  zv_zone* legacy = zv_zone_open(context_, "utm:wgs84:33N", nullptr, error, sizeof error);
  ASSERT_NE(legacy, nullptr) << error;
  zv_zone_info info;
  zv_zone_describe(legacy, &info);
  EXPECT_EQ(info.method, ZV_METHOD_LEGACY);
  zv_zone_close(legacy);
}

// Known values where the legacy maths drift: 9 degrees from a Transverse
// Mercator meridian (69 N 24 E in UTM zone 33, the far corner of the
// Swedish grid), where the legacy series is decimetres off, and Mercator
// with a latitude of true scale of 42 degrees.  Expected values from the
// peer (cs2cs on WGS 84, exact Transverse Mercator).
TEST_F(ExactMethodTest, ExactWhereTheLegacySeriesDrifts) {
  struct Case {
    const char* zone;
    double latTs;
    double lat, lon;
    double x, y;  // metres
  };
  const Case kCases[] = {
      {"utm:wgs84:33N", 0.0, 69.0, 24.0, 858846.0432, 7680742.0870},
      {"merc:wgs84", 42.0, 40.0, 20.0, 1657015.2317, 3601085.8241},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.zone);
    zv_zone_options options = Exact();
    options.merc_lat_ts = c.latTs;
    char error[256];
    zv_zone* zone = zv_zone_open(context_, c.zone, &options, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    double x, y;
    ASSERT_EQ(zv_to_grid(zone, 1, &c.lat, &c.lon, &x, &y, nullptr), 1u);
    EXPECT_NEAR(x, c.x, 1e-3);
    EXPECT_NEAR(y, c.y, 1e-3);
    zv_zone_close(zone);
  }
}

// Eight threads share one exact zone and one exact transformer.
TEST_F(ExactMethodTest, EightThreadsGiveTheSerialBits) {
  constexpr size_t kPoints = 20000;
  const zv_zone_options options = Exact();
  char error[256];
  zv_zone* zone = zv_zone_open(context_, "spcs27:0405", &options, error, sizeof error);
  ASSERT_NE(zone, nullptr) << error;
  std::vector<double> x(kPoints), y(kPoints);
  std::mt19937_64 random(8);
  std::uniform_real_distribution<double> east(1.7e6, 2.1e6), north(0.3e6, 0.6e6);
  for (size_t i = 0; i < kPoints; ++i) {
    x[i] = east(random) / 3.28;
    y[i] = north(random) / 3.28;
  }
  std::vector<double> lat(kPoints), lon(kPoints);
  zv_to_geo(zone, kPoints, x.data(), y.data(), lat.data(), lon.data(), nullptr);
  std::vector<std::vector<double>> results(8, std::vector<double>(2 * kPoints));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      zv_to_geo(zone, kPoints, x.data(), y.data(), results[t].data(), results[t].data() + kPoints,
                nullptr);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<double>& r : results) {
    EXPECT_EQ(std::memcmp(r.data(), lat.data(), kPoints * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(r.data() + kPoints, lon.data(), kPoints * sizeof(double)), 0);
  }
  zv_zone_close(zone);
}

}  // namespace
