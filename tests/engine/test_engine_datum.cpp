// Datum steps from the EPSG registry through the engine (zv.h): NAD 27 to
// NAD 83 bit for bit as zv_shift inside the CONUS, NAD 27 and NAD 83 to
// WGS 84 with their accuracy, pinned operations, grids that are missing,
// geographic sides in grads from Paris, the operation list, and the grid
// cache under many threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "zv.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class DatumTest : public ::testing::Test {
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
  // Opens from -> to with `operation` pinned (nullptr: chosen); the error
  // code and message in *code and *message.
  static zv_transformer* Open(const char* from, const char* to, const char* operation = nullptr,
                              int* code = nullptr, std::string* message = nullptr,
                              const zv_context* context = nullptr) {
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.operation = operation;
    char error[2048] = "";
    int ignored = 0;
    zv_transformer* t = zv_transformer_open_ex(context != nullptr ? context : context_, from, to,
                                               &options, code != nullptr ? code : &ignored, error,
                                               sizeof error);
    if (message != nullptr) *message = error;
    return t;
  }
  static zv_context* context_;
};
zv_context* DatumTest::context_ = nullptr;

// Inside the CONUS, NAD 27 <-> NAD 83 with ZV_DATUM_AUTO is EPSG:1241 over
// conus.las, run forward and reversed: the same bits as zv_shift's NADCON
// (forward and its inverse iteration) at every point of a lattice.
TEST_F(DatumTest, Nad27Nad83InTheConusIsZvShiftBitForBit) {
  std::vector<double> lat, lon;
  for (double phi = 24.5; phi <= 49.0; phi += 1.5) {
    for (double lam = -124.5; lam <= -67.0; lam += 2.25) {
      lat.push_back(phi);
      lon.push_back(lam);
    }
  }
  const size_t n = lat.size();
  struct Case {
    const char* from;
    const char* to;
    int direction;
    bool reversed;
  };
  const Case cases[] = {{"nad27", "nad83", ZV_NAD27_TO_NAD83, false},
                        {"nad83", "nad27", ZV_NAD83_TO_NAD27, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    zv_transformer* t = Open(c.from, c.to);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(zv_transformer_datum_step(t), ZV_DATUM_OPERATION);
    zv_operation_info info;
    ASSERT_EQ(zv_transformer_describe(t, 0, &info), 1);
    EXPECT_STREQ(info.code, "EPSG:1241");
    EXPECT_EQ(info.accuracy, 0.15);
    EXPECT_EQ(info.reversed, c.reversed ? 1 : 0);
    EXPECT_STREQ(info.grids, "conus.las");
    std::vector<double> sa(n), so(n), ta(n), to(n);
    std::vector<int> ss(n), ts(n);
    zv_shift(context_, c.direction, n, lat.data(), lon.data(), sa.data(), so.data(), ss.data());
    zv_transform(t, n, lat.data(), lon.data(), ta.data(), to.data(), ts.data());
    for (size_t i = 0; i < n; ++i) {
      ASSERT_EQ(ss[i], ZV_OK) << lat[i] << " " << lon[i];
      ASSERT_EQ(ts[i], ZV_OK) << lat[i] << " " << lon[i];
      ASSERT_TRUE(SameBits(ta[i], sa[i]) && SameBits(to[i], so[i])) << lat[i] << " " << lon[i];
    }
    zv_transformer_close(t);
  }
}

// Where EPSG has no NAD 27 <-> NAD 83 operation but NADCON has an area
// (Hawaii, Puerto Rico), ZV_DATUM_AUTO keeps zv_shift's seven-area shift,
// the transformer's last candidate, bit for bit; a point in no area of
// either stays unconverted.
TEST_F(DatumTest, NadconAreasBeyondEpsgKeepTheirShift) {
  struct Case {
    double lat;
    double lon;
    bool shifted;
  };
  // Cuba lies in conus.las but in no area of use and no island area of
  // NADCON: no operation.
  const Case points[] = {{21.3, -157.9, true}, {19.7, -155.1, true}, {18.2, -66.5, true},
                         {18.3, -64.9, true},  {0.0, 0.0, false},    {22.0, -80.0, false},
                         {20.3, -76.0, false}};
  for (const int direction : {ZV_NAD27_TO_NAD83, ZV_NAD83_TO_NAD27}) {
    const bool forward = direction == ZV_NAD27_TO_NAD83;
    zv_transformer* t = Open(forward ? "nad27" : "nad83", forward ? "nad83" : "nad27");
    ASSERT_NE(t, nullptr);
    const size_t last = zv_transformer_operation_count(t) - 1;
    zv_operation_info info;
    ASSERT_EQ(zv_transformer_describe(t, last, &info), 1);
    EXPECT_STREQ(info.code, "");
    EXPECT_NE(std::string(info.name).find("NADCON"), std::string::npos) << info.name;
    for (const Case& c : points) {
      SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon));
      double sa = 0, so = 0, ta = 0, to = 0;
      int ss = -1, ts = -1, used = -2;
      zv_shift(context_, direction, 1, &c.lat, &c.lon, &sa, &so, &ss);
      zv_transform_operations(t, 1, &c.lat, &c.lon, &ta, &to, &ts, &used);
      if (c.shifted) {
        ASSERT_EQ(ss, ZV_OK);
        ASSERT_EQ(ts, ZV_OK);
        EXPECT_EQ(used, static_cast<int>(last));
        EXPECT_TRUE(SameBits(ta, sa) && SameBits(to, so));
      } else {
        EXPECT_EQ(ts, ZV_NO_OPERATION);
        EXPECT_EQ(used, -1);
      }
    }
    zv_transformer_close(t);
  }
}

// Every step is held to its area of use: a point outside every
// candidate's area (NAD 27 in Cuba, inside conus.las; DHDN at 55.29 N,
// inside BETA2007.gsb) or outside a pinned operation's (EPSG:1776, West
// Germany, at 40 S 100 W) gets ZV_NO_OPERATION; area_fallback converts it
// as before (a grid with data there, the pinned operation anywhere).
TEST_F(DatumTest, StepsHeldToTheirAreaUnlessAsked) {
  struct Case {
    const char* from;
    const char* to;
    const char* operation;
    double lat, lon;
    const char* forced;  // the operation area_fallback gives it
  };
  const Case cases[] = {
      {"nad27", "nad83", nullptr, 22.0, -80.0, "EPSG:1241"},
      {"nad27", "nad83", nullptr, 21.5, -78.0, "EPSG:1241"},
      {"nad83", "nad27", nullptr, 22.0, -80.0, "EPSG:1241"},
      {"epsg:4314", "epsg:4258", nullptr, 55.29, 8.5, "EPSG:15948"},
      {"epsg:4314", "epsg:4258", "EPSG:1776", -40.0, -100.0, "EPSG:1776"},
      {"epsg:4258", "epsg:4314", "EPSG:1776", -40.0, -100.0, "EPSG:1776"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " at " + std::to_string(c.lat) + " " +
                 std::to_string(c.lon));
    for (const int fallback : {0, 1}) {
      zv_transformer_options options;
      zv_transformer_options_init(&options);
      options.operation = c.operation;
      options.area_fallback = fallback;
      char error[512];
      zv_transformer* t = zv_transformer_open(context_, c.from, c.to, &options, error, sizeof error);
      ASSERT_NE(t, nullptr) << error;
      double lat = kNaN, lon = kNaN;
      int status = -1, used = -2;
      EXPECT_EQ(zv_transform_operations(t, 1, &c.lat, &c.lon, &lat, &lon, &status, &used),
                fallback ? 1u : 0u);
      if (fallback == 0) {
        EXPECT_EQ(status, ZV_NO_OPERATION);
        EXPECT_EQ(used, -1);
        EXPECT_TRUE(std::isnan(lat) && std::isnan(lon));
      } else {
        ASSERT_EQ(status, ZV_OK);
        zv_operation_info info;
        ASSERT_EQ(zv_transformer_describe(t, static_cast<size_t>(used), &info), 1);
        EXPECT_STREQ(info.code, c.forced);
        EXPECT_GT(std::hypot(lat - c.lat, lon - c.lon), 1e-6);  // shifted
        EXPECT_LT(std::hypot(lat - c.lat, lon - c.lon), 1e-2);
      }
      zv_transformer_close(t);
    }
  }
}

// No direct operation can run (OSGB 1936 to ETRS89: the OSTN grids are not
// installed): chains through another datum join the candidates, the one a
// point takes is the two operations run one after the other, and the
// notice says what was lost.
TEST_F(DatumTest, ChainsWhereNoDirectOperationCanRun) {
  zv_transformer* t = Open("epsg:4277", "epsg:4258");
  ASSERT_NE(t, nullptr);
  zv_operation_info info;
  ASSERT_EQ(zv_transformer_describe(t, 0, &info), 1);
  if (std::strchr(info.code, '+') == nullptr) {
    zv_transformer_close(t);
    GTEST_SKIP() << info.code << " runs: the OSTN grids are installed";
  }
  const double lat = 52.0, lon = -1.0;
  double outLat = kNaN, outLon = kNaN;
  int status = -1, used = -1;
  ASSERT_EQ(zv_transform_operations(t, 1, &lat, &lon, &outLat, &outLon, &status, &used), 1u);
  ASSERT_EQ(zv_transformer_describe(t, static_cast<size_t>(used), &info), 1);
  EXPECT_STREQ(info.code, "EPSG:1314 + EPSG:1149");
  EXPECT_EQ(info.accuracy, 3.0);  // 2 m + 1 m
  const std::string notice = zv_transformer_notice(t);
  EXPECT_NE(notice.find("OSTN15_NTv2_OSGBtoETRS.gsb is not installed; EPSG:7709 (0.03 m) cannot run: "
                        "EPSG:1314 + EPSG:1149 (3 m, through another datum) runs instead"),
            std::string::npos)
      << notice;
  // The two operations pinned one after the other: the same bits.
  zv_transformer* first = Open("epsg:4277", "epsg:4326", "EPSG:1314");
  zv_transformer* second = Open("epsg:4326", "epsg:4258", "EPSG:1149");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  double midLat = kNaN, midLon = kNaN, endLat = kNaN, endLon = kNaN;
  ASSERT_EQ(zv_transform(first, 1, &lat, &lon, &midLat, &midLon, &status), 1u);
  ASSERT_EQ(zv_transform(second, 1, &midLat, &midLon, &endLat, &endLon, &status), 1u);
  EXPECT_TRUE(SameBits(outLat, endLat) && SameBits(outLon, endLon));
  zv_transformer_close(first);
  zv_transformer_close(second);
  zv_transformer_close(t);
  // Where a direct operation runs, no chain is offered (Amersfoort to WGS 84).
  t = Open("epsg:4289", "wgs84");
  ASSERT_NE(t, nullptr);
  for (size_t i = 0; i < zv_transformer_operation_count(t); ++i) {
    ASSERT_EQ(zv_transformer_describe(t, i, &info), 1);
    EXPECT_EQ(std::strchr(info.code, '+'), nullptr) << info.code;
  }
  EXPECT_STREQ(zv_transformer_notice(t), "");
  zv_transformer_close(t);
}

// NAD 27 and NAD 83 to WGS 84 convert with EPSG's operations, the one a
// point takes stated with its accuracy; NAD 27 State Plane to WGS 84 UTM
// works in the CONUS (EPSG:15851 over conus.las) and the Michigan zones
// with it.
TEST_F(DatumTest, ToWgs84WithTheAccuracyStated) {
  struct Case {
    const char* from;
    const char* to;
    double a, b;          // a point of the source (lat/lon or easting/northing)
    const char* code;     // the operation the point takes: the first candidate holding it
    double accuracy;      // metres
    double lat, lon;      // the expected WGS 84 position (geographic targets), or NaN
    double tolerance;     // degrees
  };
  // WGS 84 positions: NADCON's conus.las shift (the same as NAD 83 there);
  // the null transformation of EPSG:1188 leaves NAD 83 as it is.
  const Case cases[] = {
      {"nad27", "wgs84", 39.0, -98.0, "EPSG:15851", 5.0, kNaN, kNaN, 0.0},
      {"nad83", "wgs84", 39.0, -98.0, "EPSG:1188", 4.0, 39.0, -98.0, 0.0},
      {"spcs27:0405", "utm:wgs84:11", 1926178.671 * 1200 / 3937, 201045.680 * 1200 / 3937,
       "EPSG:15851", 5.0, kNaN, kNaN, 0.0},
      {"spcs27:2111", "utm:wgs84:16", 609600.0, 152400.0, "EPSG:15851", 5.0, kNaN, kNaN, 0.0},
      {"spcs27:2112", "utm:wgs84:16", 609600.0, 152400.0, "EPSG:15851", 5.0, kNaN, kNaN, 0.0},
      {"spcs27:2113", "utm:wgs84:16", 609600.0, 152400.0, "EPSG:15851", 5.0, kNaN, kNaN, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    std::string message;
    zv_transformer* t = Open(c.from, c.to, nullptr, nullptr, &message);
    ASSERT_NE(t, nullptr) << message;
    EXPECT_EQ(zv_transformer_datum_step(t), ZV_DATUM_OPERATION);
    // The first candidate that holds the point (in its area) is the one it takes.
    double lat = c.a, lon = c.b;
    const zv_zone* source = zv_transformer_zone(t, ZV_SOURCE);
    if (source != nullptr) {
      ASSERT_EQ(zv_to_geo(source, 1, &c.a, &c.b, &lat, &lon, nullptr), 1u);
    }
    bool found = false;
    for (size_t i = 0; i < zv_transformer_operation_count(t) && !found; ++i) {
      zv_operation_info info;
      ASSERT_EQ(zv_transformer_describe(t, i, &info), 1);
      EXPECT_EQ(info.available, 1);
      const bool holds = lat >= info.south && lat <= info.north && lon >= info.west && lon <= info.east;
      if (!holds) continue;
      found = true;
      EXPECT_STREQ(info.code, c.code);
      EXPECT_EQ(info.accuracy, c.accuracy);
    }
    EXPECT_TRUE(found);
    double x = kNaN, y = kNaN;
    int status = -1;
    EXPECT_EQ(zv_transform(t, 1, &c.a, &c.b, &x, &y, &status), 1u);
    EXPECT_EQ(status, ZV_OK);
    if (!std::isnan(c.lat)) {
      EXPECT_NEAR(x, c.lat, c.tolerance);
      EXPECT_NEAR(y, c.lon, c.tolerance);
    }
    zv_transformer_close(t);
  }
  // EPSG:15851 is conus.las run to WGS 84: NAD 27 -> WGS 84 equals the
  // NADCON shift to NAD 83 bit for bit.
  zv_transformer* t = Open("nad27", "wgs84");
  ASSERT_NE(t, nullptr);
  const double la = 39.0, lo = -98.0;
  double sa, so, ta, to;
  zv_shift(context_, ZV_NAD27_TO_NAD83, 1, &la, &lo, &sa, &so, nullptr);
  ASSERT_EQ(zv_transform(t, 1, &la, &lo, &ta, &to, nullptr), 1u);
  EXPECT_TRUE(SameBits(ta, sa) && SameBits(to, so));
  // A point in no candidate's area nor grid gets ZV_NO_OPERATION.
  const double farLat = -45.0, farLon = 100.0;
  int status = -1;
  EXPECT_EQ(zv_transform(t, 1, &farLat, &farLon, &ta, &to, &status), 0u);
  EXPECT_EQ(status, ZV_NO_OPERATION);
  EXPECT_TRUE(std::isnan(ta) && std::isnan(to));
  zv_transformer_close(t);
}

// zv_transform_operations names the candidate each point took: the
// CONUS grid in Kansas, Cuba's Helmert in Cuba, none far away; a
// transformer without a registry operation its one entry.
TEST_F(DatumTest, EachPointNamesTheOperationItTook) {
  zv_transformer* t = Open("nad27", "wgs84");
  ASSERT_NE(t, nullptr);
  const double lat[] = {39.0, 22.0, -45.0, kNaN};
  const double lon[] = {-98.0, -80.0, 100.0, -98.0};
  const char* expected[] = {"EPSG:15851", "EPSG:15978", nullptr, nullptr};
  double x[4], y[4];
  int status[4], used[4];
  EXPECT_EQ(zv_transform_operations(t, 4, lat, lon, x, y, status, used), 2u);
  for (int i = 0; i < 4; ++i) {
    if (expected[i] == nullptr) {
      EXPECT_EQ(used[i], -1) << i;
      continue;
    }
    zv_operation_info info;
    ASSERT_EQ(zv_transformer_describe(t, static_cast<size_t>(used[i]), &info), 1) << i;
    EXPECT_STREQ(info.code, expected[i]);
  }
  zv_transformer_close(t);
  t = Open("nad83", "spcs83:0405");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(zv_transform_operations(t, 1, lat, lon, x, y, status, used), 1u);
  EXPECT_EQ(used[0], 0);
  zv_transformer_close(t);
}

// A pinned operation runs in the direction the sides need, wherever its
// data reach; codes that name nothing or another pair of datums are
// refused with ZV_ERR_ARGUMENT.
TEST_F(DatumTest, PinnedOperations) {
  // EPSG:1173, NAD27 to WGS 84 (4): geocentric translations -8, 160, 176 m.
  struct Case {
    const char* from;
    const char* to;
    const char* operation;
    int code;            // ZV_ERR_NONE: opens
    const char* reason;  // part of the message of a refusal
    int reversed;
  };
  const Case cases[] = {
      {"nad27", "wgs84", "EPSG:1173", ZV_ERR_NONE, nullptr, 0},
      {"wgs84", "nad27", "epsg:1173", ZV_ERR_NONE, nullptr, 1},
      {"spcs27:0405", "utm:wgs84:11", "EPSG::1173", ZV_ERR_NONE, nullptr, 0},
      {"nad27", "wgs84", "EPSG:1241", ZV_ERR_ARGUMENT, "transforms NAD27 to NAD83, not", 0},
      {"nad27", "wgs84", "EPSG:99999", ZV_ERR_ARGUMENT, "no operation of the registry", 0},
      {"nad27", "wgs84", "1173x", ZV_ERR_ARGUMENT, "not an EPSG code", 0},
      {"nad27", "nad83", "EPSG:1313", ZV_ERR_GRID_MISSING, "NTv2_0.gsb (or ca_nrc_ntv2_0.tif", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to + " " + c.operation);
    int code = -1;
    std::string message;
    zv_transformer* t = Open(c.from, c.to, c.operation, &code, &message);
    EXPECT_EQ(code, c.code) << message;
    if (c.code != ZV_ERR_NONE) {
      EXPECT_EQ(t, nullptr);
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      continue;
    }
    ASSERT_NE(t, nullptr) << message;
    ASSERT_EQ(zv_transformer_operation_count(t), 1u);
    zv_operation_info info;
    ASSERT_EQ(zv_transformer_describe(t, 0, &info), 1);
    EXPECT_STREQ(info.code, "EPSG:1173");
    EXPECT_EQ(info.accuracy, 10.0);
    EXPECT_EQ(info.reversed, c.reversed);
    EXPECT_EQ(zv_transformer_describe(t, 1, &info), 0);
    zv_transformer_close(t);
  }
  // Forward then reversed returns the point (to a millimetre: the 2D
  // domain drops the height the forward step leaves), and the shift is the
  // translations' tens of metres.  A point outside the operation's area
  // (EPSG:1173 is the CONUS; 60 N 150 W is Alaska) gets ZV_NO_OPERATION,
  // unless area_fallback asks for the operation wherever it runs.
  const double lats[] = {39.0, 60.0};
  const double lons[] = {-98.0, -150.0};
  double wLat[2], wLon[2], nLat[2], nLon[2];
  int st[2];
  zv_transformer* strict = Open("nad27", "wgs84", "EPSG:1173");
  ASSERT_NE(strict, nullptr);
  EXPECT_EQ(zv_transform(strict, 2, lats, lons, wLat, wLon, st), 1u);
  EXPECT_EQ(st[0], ZV_OK);
  EXPECT_EQ(st[1], ZV_NO_OPERATION);
  EXPECT_TRUE(std::isnan(wLat[1]) && std::isnan(wLon[1]));
  zv_transformer_close(strict);
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  EXPECT_EQ(options.area_fallback, 0);
  options.operation = "EPSG:1173";
  options.area_fallback = 1;
  char error[256];
  zv_transformer* there = zv_transformer_open(context_, "nad27", "wgs84", &options, error, sizeof error);
  zv_transformer* back = zv_transformer_open(context_, "wgs84", "nad27", &options, error, sizeof error);
  ASSERT_NE(there, nullptr);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(zv_transform(there, 2, lats, lons, wLat, wLon, st), 2u);
  ASSERT_EQ(zv_transform(back, 2, wLat, wLon, nLat, nLon, st), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(nLat[i], lats[i], 1e-8);
    EXPECT_NEAR(nLon[i], lons[i], 1e-8);
    const double moved = std::hypot(wLat[i] - lats[i], wLon[i] - lons[i]);
    EXPECT_GT(moved, 1e-5);
    EXPECT_LT(moved, 1e-2);
  }
  zv_transformer_close(there);
  zv_transformer_close(back);
}

// EPSG's supersession: at the centre of the shared area, a superseded
// operation ranked first (same accuracy, same area, lower code) gives way
// to its replacement; where the replacement cannot run (its grid is not
// installed) the superseded one is the fallback and is marked so.
TEST_F(DatumTest, SupersededOperationsGiveWayToTheirReplacement) {
  struct Case {
    const char* from;
    const char* to;
    double lat, lon;
    const char* expected;      // the operation the point takes
    const char* supersededBy;  // its superseded_by ("" for a current one)
    const char* passedOver;    // a superseded candidate ranked before it
  };
  const Case cases[] = {
      // 1112 is superseded by 1672, itself by 15934; 4833 and 15934 are current.
      {"epsg:4289", "wgs84", 52.0, 5.0, "EPSG:4833", "", "EPSG:1112"},
      {"epsg:4289", "epsg:4326", 52.225, 5.21, "EPSG:4833", "", "EPSG:1672"},
      {"epsg:4181", "epsg:4326", 49.815, 6.13, "EPSG:5484", "", "EPSG:1079"},
      {"epsg:4181", "epsg:4258", 49.815, 6.13, "EPSG:9937", "", "EPSG:5483"},
      {"epsg:4149", "epsg:4326", 46.815, 8.225, "EPSG:7788", "", "EPSG:1753"},
      // S-JTSK to ETRS89: the replacement EPSG:8443 needs a grid that is
      // not shipped, so the superseded EPSG:4829 (0.5 m) still serves.
      {"epsg:4156", "epsg:4258", 48.67, 19.7, "EPSG:4829", "EPSG:8443", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    zv_transformer* t = Open(c.from, c.to);
    ASSERT_NE(t, nullptr);
    double x = kNaN, y = kNaN;
    int status = -1, used = -1;
    ASSERT_EQ(zv_transform_operations(t, 1, &c.lat, &c.lon, &x, &y, &status, &used), 1u);
    ASSERT_EQ(status, ZV_OK);
    zv_operation_info info;
    ASSERT_EQ(zv_transformer_describe(t, static_cast<size_t>(used), &info), 1);
    EXPECT_STREQ(info.code, c.expected);
    EXPECT_STREQ(info.superseded_by, c.supersededBy);
    // The superseded operation ranks before its replacement in the list,
    // marked; a replacement holding the whole of its area leaves it out of
    // the transformer's candidates.
    if (c.passedOver != nullptr) {
      int code = -1;
      char error[256];
      zv_operation_list* list = zv_operations_open(context_, c.from, c.to, nullptr, &code, error, sizeof error);
      ASSERT_NE(list, nullptr) << error;
      int passedAt = -1, expectedAt = -1;
      for (size_t k = 0; k < zv_operations_count(list); ++k) {
        ASSERT_EQ(zv_operations_get(list, k, &info), 1);
        if (std::strcmp(info.code, c.passedOver) == 0) {
          passedAt = static_cast<int>(k);
          EXPECT_STRNE(info.superseded_by, "");
        }
        if (std::strcmp(info.code, c.expected) == 0) expectedAt = static_cast<int>(k);
      }
      zv_operations_close(list);
      EXPECT_TRUE(passedAt >= 0 && passedAt < expectedAt) << c.passedOver << " is not ranked before " << c.expected;
      for (size_t k = 0; k < zv_transformer_operation_count(t); ++k) {
        ASSERT_EQ(zv_transformer_describe(t, k, &info), 1);
        EXPECT_STRNE(info.code, c.passedOver);
      }
    }
    // The same bits as the replacement pinned.
    zv_transformer* pinned = Open(c.from, c.to, c.expected);
    ASSERT_NE(pinned, nullptr);
    double px = kNaN, py = kNaN;
    ASSERT_EQ(zv_transform(pinned, 1, &c.lat, &c.lon, &px, &py, &status), 1u);
    EXPECT_TRUE(SameBits(x, px) && SameBits(y, py));
    zv_transformer_close(pinned);
    zv_transformer_close(t);
  }
}

// Every candidate lacks a grid, chains through another datum too:
// refused with ZV_ERR_GRID_MISSING naming the files and where to put them
// (NAD 83 to NAD83(CSRS)v2).  NAD 83 to NAD83(HARN), whose direct
// operations all need the HARN grids, runs a chain through WGS 84 and says
// so; the list shows the direct ones missing.
TEST_F(DatumTest, MissingGridsAreNamedWithWhereToPutThem) {
  int code = -1;
  std::string message;
  EXPECT_EQ(Open("nad83", "epsg:8237", nullptr, &code, &message), nullptr);  // NAD83(CSRS)v2
  EXPECT_EQ(code, ZV_ERR_GRID_MISSING) << message;
  for (const char* part : {"BC_93_98.GSB for EPSG:9116", "data directory", "ZONVERT_DATA", "PROJ_DATA",
                           "more"}) {
    EXPECT_NE(message.find(part), std::string::npos) << part << ": " << message;
  }
  zv_transformer* harn = Open("nad83", "epsg:4152", nullptr, &code, &message);
  ASSERT_NE(harn, nullptr) << message;
  const std::string notice = zv_transformer_notice(harn);
  EXPECT_NE(notice.find("hpgn.las is not installed; EPSG:"), std::string::npos) << notice;
  EXPECT_NE(notice.find("through another datum) runs instead"), std::string::npos) << notice;
  zv_transformer_close(harn);
  char error[256];
  zv_operation_list* list =
      zv_operations_open(context_, "nad83", "epsg:4152", nullptr, &code, error, sizeof error);
  ASSERT_NE(list, nullptr) << error;
  ASSERT_GT(zv_operations_count(list), 0u);
  for (size_t i = 0; i < zv_operations_count(list); ++i) {
    zv_operation_info info;
    ASSERT_EQ(zv_operations_get(list, i, &info), 1);
    if (std::strchr(info.code, '+') != nullptr) continue;  // a chain
    EXPECT_EQ(info.available, 0) << info.code;
    EXPECT_STRNE(info.missing, "") << info.code;
    EXPECT_STREQ(info.grid_paths, "") << info.code;
  }
  zv_operations_close(list);
}

// The list holds every registry operation between the two datums,
// available or not, ranked: stated accuracies ascending, unknown last.
TEST_F(DatumTest, OperationListIsRankedAndMarksWhatCanRun) {
  int code = -1;
  char error[256];
  zv_operation_list* list =
      zv_operations_open(context_, "spcs27:0405", "wgs84", nullptr, &code, error, sizeof error);
  ASSERT_NE(list, nullptr) << error;
  const size_t n = zv_operations_count(list);
  ASSERT_GT(n, 10u);
  double last = 0.0;
  bool unknown = false;
  bool some[2] = {false, false};  // unavailable, available seen
  bool conus = false;
  for (size_t i = 0; i < n; ++i) {
    zv_operation_info info;
    ASSERT_EQ(zv_operations_get(list, i, &info), 1);
    some[info.available] = true;
    if (std::isnan(info.accuracy)) {
      unknown = true;
    } else {
      EXPECT_FALSE(unknown) << info.code << ": a stated accuracy after an unknown one";
      EXPECT_GE(info.accuracy, last) << info.code;
      last = info.accuracy;
    }
    if (std::strcmp(info.code, "EPSG:15851") == 0) {
      conus = true;
      EXPECT_EQ(info.available, 1);
      EXPECT_NE(std::string(info.grid_paths).find("conus.las"), std::string::npos);
      EXPECT_STREQ(info.missing, "");
    }
  }
  EXPECT_TRUE(conus && some[0] && some[1]);
  zv_operation_info info;
  EXPECT_EQ(zv_operations_get(list, n, &info), 0);
  zv_operations_close(list);
  // One datum: one entry, no step.
  list = zv_operations_open(context_, "nad83", "spcs83:0405", nullptr, &code, error, sizeof error);
  ASSERT_NE(list, nullptr) << error;
  ASSERT_EQ(zv_operations_count(list), 1u);
  ASSERT_EQ(zv_operations_get(list, 0, &info), 1);
  EXPECT_STREQ(info.code, "");
  EXPECT_STREQ(info.name, "no datum step");
  EXPECT_EQ(info.accuracy, 0.0);
  zv_operations_close(list);
  // A side that does not open: NULL with the side's code.
  EXPECT_EQ(zv_operations_open(context_, "nad83", "nowhere", nullptr, &code, error, sizeof error),
            nullptr);
  EXPECT_EQ(code, ZV_ERR_UNKNOWN_NAME);
}

// Geographic sides in their own unit and from their own prime meridian:
// NTF (Paris) in grads to NTF (Greenwich, degrees) is the unit and the
// meridian alone (EPSG:1763, a longitude rotation by Paris's longitude);
// ZV_ARC_SECOND is refused for a system in grads.
TEST_F(DatumTest, GeographicSidesInGradsFromParis) {
  constexpr double kParisDeg = 2.5969213 * 0.9;  // 2.5969213 grads east of Greenwich
  std::string message;
  for (const char* name : {"epsg:4807", "EPSG::4807", "urn:ogc:def:crs:EPSG::4807"}) {
    zv_transformer* t = Open(name, "epsg:4275", nullptr, nullptr, &message);
    ASSERT_NE(t, nullptr) << message;
    const double g[2] = {54.0, 1.0};  // grads: 48.6 N, 0.9 degrees east of Paris
    double lat = kNaN, lon = kNaN;
    int status = -1;
    ASSERT_EQ(zv_transform(t, 1, &g[0], &g[1], &lat, &lon, &status), 1u);
    EXPECT_NEAR(lat, 48.6, 1e-12);
    EXPECT_NEAR(lon, 0.9 + kParisDeg, 1e-12);
    // And back.
    zv_transformer* r = Open("epsg:4275", name);
    ASSERT_NE(r, nullptr);
    double ga = kNaN, gb = kNaN;
    ASSERT_EQ(zv_transform(r, 1, &lat, &lon, &ga, &gb, &status), 1u);
    EXPECT_NEAR(ga, g[0], 1e-12);
    EXPECT_NEAR(gb, g[1], 1e-12);
    zv_transformer_close(r);
    zv_transformer_close(t);
  }
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from.angle_unit = ZV_ARC_SECOND;
  int code = -1;
  char error[512];
  EXPECT_EQ(zv_transformer_open_ex(context_, "epsg:4807", "epsg:4275", &options, &code, error,
                                   sizeof error),
            nullptr);
  EXPECT_EQ(code, ZV_ERR_ARGUMENT);
  EXPECT_NE(std::strstr(error, "degree systems only"), nullptr) << error;
}

// Without the registry's files, ZV_DATUM_AUTO keeps NADCON between NAD 27
// and NAD 83 (a data folder of an older installation).
TEST_F(DatumTest, WithoutTheRegistryNadconStays) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("zv_noregistry_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  for (const char* file : {"con_dos.asc", "zones.csv", "conus.las", "conus.los"}) {
    std::filesystem::copy_file(kDataDir + "/" + file, dir / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  char error[256];
  zv_context* context = zv_context_open(dir.string().c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  zv_transformer* t = Open("nad27", "nad83", nullptr, nullptr, nullptr, context);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(zv_transformer_datum_step(t), ZV_DATUM_27TO83);
  zv_transformer_close(t);
  int code = -1;
  std::string message;
  EXPECT_EQ(Open("nad27", "wgs84", nullptr, &code, &message, context), nullptr);
  EXPECT_EQ(code, ZV_ERR_DATUM);
  EXPECT_NE(message.find("registry"), std::string::npos) << message;
  zv_context_close(context);
  std::filesystem::remove_all(dir);
}

// Many threads open transformers on one fresh context at once: the
// registry is read once, each grid opened once and shared, and every
// thread's results are those of a serial run.
TEST_F(DatumTest, ThreadsShareTheGridCache) {
  char error[256];
  zv_context* context = zv_context_open(kDataDir.c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  const char* pairs[][2] = {{"nad27", "wgs84"}, {"spcs27:0405", "utm:wgs84:11"}, {"nad83", "nad27"},
                            {"nad27", "nad83"}};
  const double a[] = {34.0, 1926178.671 * 1200 / 3937, 39.0, 61.0};
  const double b[] = {-117.0, 201045.680 * 1200 / 3937, -98.0, -150.0};
  constexpr int kThreads = 8;
  std::vector<std::vector<double>> got(kThreads, std::vector<double>(8, kNaN));
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([&, k] {
      for (int j = 0; j < 4; ++j) {
        const int p = (j + k) % 4;
        zv_transformer* t = Open(pairs[p][0], pairs[p][1], nullptr, nullptr, nullptr, context);
        if (t == nullptr) continue;
        zv_transform(t, 1, &a[p], &b[p], &got[k][2 * p], &got[k][2 * p + 1], nullptr);
        zv_transformer_close(t);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int p = 0; p < 4; ++p) {
    zv_transformer* t = Open(pairs[p][0], pairs[p][1], nullptr, nullptr, nullptr, context);
    ASSERT_NE(t, nullptr);
    double x = kNaN, y = kNaN;
    ASSERT_EQ(zv_transform(t, 1, &a[p], &b[p], &x, &y, nullptr), 1u) << p;
    for (int k = 0; k < kThreads; ++k) {
      EXPECT_TRUE(SameBits(got[k][2 * p], x) && SameBits(got[k][2 * p + 1], y)) << k << " " << p;
    }
    zv_transformer_close(t);
  }
  zv_context_close(context);
}

}  // namespace

namespace {

// A grid installed under another case of its registry name (other software
// ships CHENyx06_ETRS.gsb as CHENYX06_etrs.gsb) is found; an installed name
// that only starts like the registry's is not.  The file is an NTv2 grid of
// Debian's grid package under the Canadian name NTv2_0.gsb (EPSG:1313);
// pinned with area_fallback, its grid serves wherever it has data.
TEST(DatumGridSearch, FindsAGridWhoseNameDiffersInCase) {
  const std::filesystem::path source = "/usr/share/proj/BETA2007.gsb";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zv_case_" + std::to_string(getpid()));
  struct Case {
    const char* installed;
    bool found;
  };
  const Case cases[] = {{"NTv2_0.gsb", true}, {"ntv2_0.GSB", true}, {"NTv2_0.gsb.old", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.installed);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(source, dir / c.installed);
    setenv("ZONVERT_DATA", dir.c_str(), 1);
    char error[256];
    zv_context* context = zv_context_open(kDataDir.c_str(), error, sizeof error);
    unsetenv("ZONVERT_DATA");
    ASSERT_NE(context, nullptr) << error;
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.operation = "EPSG:1313";
    options.area_fallback = 1;  // a German grid under a Canadian name: used outside its area
    int code = 0;
    char message[2048] = "";
    zv_transformer* t =
        zv_transformer_open_ex(context, "nad27", "nad83", &options, &code, message, sizeof message);
    if (c.found) {
      ASSERT_NE(t, nullptr) << message;
      zv_operation_info info;
      ASSERT_EQ(zv_transformer_describe(t, 0, &info), 1);
      EXPECT_NE(std::string(info.grid_paths).find(c.installed), std::string::npos)
          << info.grid_paths;
      const double lat = 50.0, lon = 10.0;
      double outLat = kNaN, outLon = kNaN;
      int status = -1;
      zv_transform(t, 1, &lat, &lon, &outLat, &outLon, &status);
      EXPECT_EQ(status, ZV_OK);
      EXPECT_GT(std::fabs(outLat - lat) + std::fabs(outLon - lon), 1e-5);
    } else {
      EXPECT_EQ(t, nullptr);
      EXPECT_EQ(code, ZV_ERR_GRID_MISSING) << message;
    }
    zv_transformer_close(t);
    zv_context_close(context);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

// The datum step over a block groups points by candidate and runs them
// through the batch kernels: each point still gets the status, candidate
// and bits it gets alone (one point per call).  Chosen transformers with
// many regional Helmert candidates (ED50, NAD 27 with grids and Helmert
// steps) both ways, and a pinned Helmert one; points over and beyond the
// areas, at the poles, on the antimeridian, bad input.
TEST_F(DatumTest, BlockGivesEachPointItsOwnResult) {
  struct Case {
    const char* from;
    const char* to;
    const char* operation;
  };
  const Case cases[] = {{"EPSG:4230", "EPSG:4326", nullptr}, {"EPSG:4326", "EPSG:4230", nullptr},
                        {"nad27", "wgs84", nullptr},         {"wgs84", "nad27", nullptr},
                        {"EPSG:4277", "EPSG:4326", "EPSG:1314"},
                        {"EPSG:4326", "EPSG:4277", "EPSG:1314"}};
  std::vector<double> lat, lon;
  for (double a = -90; a <= 90; a += 7.5) {
    for (double o = -180; o <= 180; o += 9) {
      lat.push_back(a);
      lon.push_back(o);
    }
  }
  for (double a = 25; a <= 70; a += 1.5) {  // Europe and North America densely
    for (double o : {-125.0, -98.0, -80.0, -66.5, -10.0, -3.0, 2.0, 8.5, 15.0, 24.0, 30.0}) {
      lat.push_back(a);
      lon.push_back(o);
    }
  }
  const double extra[][2] = {{90, 0}, {-90, 0}, {0, 180}, {0, -180}, {kNaN, 10}, {50, kNaN}, {91, 0}};
  for (const auto& e : extra) {
    lat.push_back(e[0]);
    lon.push_back(e[1]);
  }
  const size_t n = lat.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    zv_transformer* t = Open(c.from, c.to, c.operation);
    ASSERT_NE(t, nullptr);
    std::vector<double> x(n), y(n);
    std::vector<int> status(n), used(n);
    zv_transform_operations(t, n, lat.data(), lon.data(), x.data(), y.data(), status.data(),
                            used.data());
    size_t shifted = 0;
    for (size_t i = 0; i < n; ++i) {
      double x1 = 0, y1 = 0;
      int s1 = -1, u1 = -2;
      zv_transform_operations(t, 1, &lat[i], &lon[i], &x1, &y1, &s1, &u1);
      EXPECT_EQ(status[i], s1) << lat[i] << " " << lon[i];
      EXPECT_EQ(used[i], u1) << lat[i] << " " << lon[i];
      EXPECT_TRUE(SameBits(x[i], x1) && SameBits(y[i], y1)) << lat[i] << " " << lon[i];
      shifted += status[i] == ZV_OK;
    }
    EXPECT_GT(shifted, 0u);
    zv_transformer_close(t);
  }
}

// Time-dependent operations (ITRF2014 to NAD83(2011), EPSG:8970): refused
// without an epoch, pinned or not; at an epoch, each point of a call with
// epochs of its own (0 and NaN keeping the transformer's) gets the bits a
// transformer opened at its epoch gives it, for the chosen and the pinned
// step alike, over a block boundary.
TEST_F(DatumTest, TimeDependentOperationsRunAtThePointsEpochs) {
  for (const char* pin : {static_cast<const char*>(nullptr), "EPSG:8970"}) {
    int code = 0;
    std::string message;
    EXPECT_EQ(Open("epsg:9000", "epsg:6318", pin, &code, &message), nullptr);
    EXPECT_EQ(code, ZV_ERR_EPOCH_NEEDED);
    EXPECT_NE(message.find("EPSG:8970"), std::string::npos) << message;
    EXPECT_NE(message.find("epoch"), std::string::npos) << message;
  }
  const auto openAt = [](double epoch, const char* pin) {
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.operation = pin;
    options.epoch = epoch;
    char error[512] = "";
    zv_transformer* t = zv_transformer_open(context_, "epsg:9000", "epsg:6318", &options, error,
                                            sizeof error);
    EXPECT_NE(t, nullptr) << error;
    return t;
  };
  const double epochs[] = {2010.0, 0.0, 2024.5, kNaN, 1995.25};
  const size_t n = 1200;  // past a block of the pipeline
  std::vector<double> lat(n), lon(n), tt(n);
  for (size_t i = 0; i < n; ++i) {
    lat[i] = 25.0 + 0.02 * static_cast<double>(i % 1000);
    lon[i] = -120.0 + 0.04 * static_cast<double>(i % 977);
    tt[i] = epochs[i % std::size(epochs)];
  }
  constexpr double kOpenedAt = 2020.0;
  for (const char* pin : {static_cast<const char*>(nullptr), "EPSG:8970"}) {
    zv_transformer* t = openAt(kOpenedAt, pin);
    ASSERT_NE(t, nullptr);
    std::vector<double> outLat(n), outLon(n);
    std::vector<int> status(n);
    zv_transform_extras extras{};
    extras.status = status.data();
    extras.epoch = tt.data();
    EXPECT_EQ(zv_transform_ex(t, n, lat.data(), lon.data(), outLat.data(), outLon.data(), &extras), n);
    for (const double epoch : epochs) {
      const double at = std::isnan(epoch) || epoch == 0.0 ? kOpenedAt : epoch;
      zv_transformer* alone = openAt(at, pin);
      ASSERT_NE(alone, nullptr);
      for (size_t i = 0; i < n; ++i) {
        if (!SameBits(tt[i], epoch)) continue;
        double y = 0, x = 0;
        int st = -1;
        zv_transform(alone, 1, &lat[i], &lon[i], &y, &x, &st);
        ASSERT_EQ(status[i], st) << i;
        ASSERT_TRUE(SameBits(outLat[i], y) && SameBits(outLon[i], x)) << i << " at " << at;
      }
      zv_transformer_close(alone);
    }
    zv_transformer_close(t);
  }
}
