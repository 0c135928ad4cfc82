// The engine's C interface against the eight exports: the same bits for
// every catalogue zone and for the datum shift on all seven areas, the same
// bits from eight threads on one context, the status of every kind of bad
// point, and the refusals of zv_zone_open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "nadcon/nadcon.h"
#include "zonvert.h"
#include "zv.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The build tree: ROOT/template holds the parameter file, the catalogue and
// the grids, as an installation does.
const std::string kRoot = ZONVERT_BINARY_DIR;
const std::string kDataDir = kRoot + "/template";

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One context for the whole program; the exports find the same data.
class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
    SetPath(kRoot.c_str());
  }
  static void TearDownTestSuite() {
    zv_context_close(context_);
    context_ = nullptr;
  }

  // The exports' defaults: the values from the call 0 (they take floats,
  // never "not given").
  static zv_zone_options LikeTheExports() {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.central_meridian = 0.0;
    options.merc_lat_ts = 0.0;
    options.merc_central_meridian = 0.0;
    return options;
  }

  static zv_zone* Open(const char* name, const zv_zone_options* options = nullptr) {
    char error[256];
    const zv_zone_options exports = LikeTheExports();
    if (options == nullptr) options = &exports;
    zv_zone* zone = zv_zone_open(context_, name, options, error, sizeof error);
    EXPECT_NE(zone, nullptr) << name << ": " << error;
    return zone;
  }

  static zv_context* context_;
};
zv_context* EngineTest::context_ = nullptr;

// LLDRV_NEW in metres and degrees, northern hemisphere.
struct Legacy {
  double a;
  double b;
};
Legacy LegacyForward(int32_t code, double lat, double lon, float lts = 0.0f, float lcm = 0.0f,
                     float ucm = 0.0f) {
  double x = 0.0, y = 0.0;
  LLDRV_NEW(&lat, &lon, &x, &y, code, ZONVERT_GEOGRAPHIC_TO_GRID, 1, 1, 1, ucm, lts, lcm);
  return {x, y};
}
Legacy LegacyInverse(int32_t code, double x, double y, float lts = 0.0f, float lcm = 0.0f,
                     float ucm = 0.0f) {
  double lat = 0.0, lon = 0.0;
  LLDRV_NEW(&lat, &lon, &x, &y, code, ZONVERT_GRID_TO_GEOGRAPHIC, 1, 1, 1, ucm, lts, lcm);
  return {lat, lon};
}

// ------------------------------------------------------------ bit identity

// For every catalogue zone, 1000 points each way: geographic points within
// 10 degrees of the central meridian at every latitude, and grid points
// near the images of those.  Wherever the engine converts, its bits are
// those of LLDRV_NEW; where it refuses, the export's value is not finite
// (or beyond a pole, for the inverse).
TEST_F(EngineTest, EveryCatalogueZoneGivesTheBitsOfTheExports) {
  constexpr size_t kPoints = 1000;
  std::mt19937_64 random(2026);
  size_t zones = 0;
  for (size_t row = 0; row < zv_catalogue_count(context_); ++row) {
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, row, &entry), 1);
    if (!entry.has_code) continue;
    SCOPED_TRACE(entry.key);
    zv_zone* zone = Open(("zone:" + std::to_string(entry.code)).c_str());
    if (zone == nullptr) continue;
    zv_zone_info info;
    zv_zone_describe(zone, &info);
    ++zones;

    std::uniform_real_distribution<double> latitude(-80.0, 80.0);
    std::uniform_real_distribution<double> offset(-10.0, 10.0);
    std::uniform_real_distribution<double> metres(-1000.0, 1000.0);
    std::vector<double> lat(kPoints), lon(kPoints), x(kPoints), y(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      lat[i] = latitude(random);
      lon[i] = info.central_meridian + offset(random);
    }
    std::vector<int> status(kPoints);
    const size_t forward = zv_to_grid(zone, kPoints, lat.data(), lon.data(), x.data(), y.data(),
                                      status.data());
    EXPECT_GT(forward, kPoints / 10);
    std::vector<double> gx(kPoints), gy(kPoints);
    size_t images = 0;
    for (size_t i = 0; i < kPoints; ++i) {
      const Legacy legacy = LegacyForward(entry.code, lat[i], lon[i]);
      if (status[i] == ZV_OK) {
        ASSERT_TRUE(SameBits(x[i], legacy.a) && SameBits(y[i], legacy.b))
            << "forward at " << lat[i] << ", " << lon[i];
        gx[images] = x[i] + metres(random);
        gy[images] = y[i] + metres(random);
        ++images;
      } else {
        ASSERT_EQ(status[i], ZV_NO_RESULT);
        EXPECT_FALSE(std::isfinite(legacy.a) && std::isfinite(legacy.b));
      }
    }
    // Inverse on the grid points (as many as the forward gave).
    std::vector<double> blat(images), blon(images);
    status.assign(images, -1);
    zv_to_geo(zone, images, gx.data(), gy.data(), blat.data(), blon.data(), status.data());
    for (size_t i = 0; i < images; ++i) {
      const Legacy legacy = LegacyInverse(entry.code, gx[i], gy[i]);
      if (status[i] == ZV_OK) {
        ASSERT_TRUE(SameBits(blat[i], legacy.a) && SameBits(blon[i], legacy.b))
            << "inverse at " << gx[i] << ", " << gy[i];
      } else {
        ASSERT_EQ(status[i], ZV_NO_RESULT);
        EXPECT_FALSE(std::isfinite(legacy.a) && std::isfinite(legacy.b) && std::fabs(legacy.a) <= 90.0);
      }
    }
    zv_zone_close(zone);
  }
  EXPECT_GT(zones, 1000u);
}

// The settings that LLDRV_NEW takes in single precision (Mercator latitude
// of true scale and central meridian, the suffix-61 meridian), given to the
// engine as doubles of the same value.
TEST_F(EngineTest, SettingsGiveTheBitsOfTheExports) {
  struct Case {
    const char* zone;
    int32_t code;
    float lts, lcm, ucm;
    double lat, lon;
  };
  const Case cases[] = {
      {"99", 99, 33.25f, -75.5f, 0.0f, 40.1, -70.2},
      {"199", 199, -12.5f, 140.0f, 0.0f, -30.0, 150.0},
      {"1661", 1661, 0.0f, 0.0f, 100.5f, 45.0, 101.0},
      {"-405", -405, 0.0f, 0.0f, 0.0f, 34.05, -118.24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.merc_lat_ts = c.lts;
    options.merc_central_meridian = c.lcm;
    options.central_meridian = c.ucm;
    zv_zone* zone = Open(c.zone, &options);
    ASSERT_NE(zone, nullptr);
    double x, y, lat, lon;
    ASSERT_EQ(zv_to_grid(zone, 1, &c.lat, &c.lon, &x, &y, nullptr), 1u);
    const Legacy forward = LegacyForward(c.code, c.lat, c.lon, c.lts, c.lcm, c.ucm);
    EXPECT_TRUE(SameBits(x, forward.a) && SameBits(y, forward.b));
    ASSERT_EQ(zv_to_geo(zone, 1, &x, &y, &lat, &lon, nullptr), 1u);
    const Legacy inverse = LegacyInverse(c.code, x, y, c.lts, c.lcm, c.ucm);
    EXPECT_TRUE(SameBits(lat, inverse.a) && SameBits(lon, inverse.b));
    zv_zone_close(zone);
  }
}

// zv_shift against Nadcon27To83 / Nadcon83To27 on points inside each of
// the seven areas, both directions, status and bits.
TEST_F(EngineTest, ShiftGivesTheBitsOfTheExportsInAllSevenAreas) {
  std::string report;
  const zonvert::NadconGrids grids = zonvert::LoadNadconGrids(kDataDir + "/", &report);
  ASSERT_EQ(report, "");
  std::mt19937_64 random(7);
  for (int area = 0; area < zonvert::kNadconAreaCount; ++area) {
    const zonvert::NadconArea& a = grids.table[static_cast<size_t>(area)];
    SCOPED_TRACE(a.name);
    std::uniform_real_distribution<double> lonIn(a.xMin, a.xMax);
    std::uniform_real_distribution<double> latIn(a.yMin, a.yMax);
    size_t shifted = 0;
    for (int i = 0; i < 2000; ++i) {
      const double lat = latIn(random);
      const double lon = lonIn(random);
      for (int direction : {ZV_NAD27_TO_NAD83, ZV_NAD83_TO_NAD27}) {
        double outLat, outLon, expLat, expLon;
        int status;
        int32_t expStatus;
        zv_shift(context_, direction, 1, &lat, &lon, &outLat, &outLon, &status);
        (direction == ZV_NAD27_TO_NAD83 ? Nadcon27To83 : Nadcon83To27)(lon, lat, &expLon, &expLat,
                                                                      &expStatus);
        const int expected = expStatus == ZONVERT_NADCON_OK ? ZV_OK
                             : expStatus == ZONVERT_NADCON_NO_CONVERGENCE ? ZV_NO_CONVERGENCE
                                                                           : ZV_OUTSIDE_GRID;
        ASSERT_EQ(status, expected) << lat << ", " << lon;
        if (status == ZV_OK) {
          ++shifted;
          ASSERT_TRUE(SameBits(outLat, expLat) && SameBits(outLon, expLon)) << lat << ", " << lon;
        }
      }
    }
    EXPECT_GT(shifted, 2000u);
  }
}

// ------------------------------------------------------------ threads

// Eight threads share one context and one set of zones, each converting
// every job (mixed zones, both directions, both shifts) in its own order;
// every result equals the serial run's bits.
TEST_F(EngineTest, EightThreadsGiveTheSerialBits) {
  const char* names[] = {"1633", "-405", "spcs83:0405", "eov", "spcs27:0101", "5101", "5201", "99"};
  std::vector<zv_zone*> zones;
  for (const char* name : names) zones.push_back(Open(name));
  constexpr size_t kPoints = 2000;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> lat(kPoints), lon(kPoints);
  for (size_t i = 0; i < kPoints; ++i) {
    lat[i] = 30.0 + 15.0 * unit(random);
    lon[i] = -120.0 + 40.0 * unit(random);
  }
  // job j: zone j to grid and back for j < 8, then the two shifts.
  const size_t jobs = zones.size() + 2;
  auto run = [&](size_t job, std::vector<double>* out) {
    out->assign(4 * kPoints, 0.0);
    double* a = out->data();
    double* b = a + kPoints;
    double* c = b + kPoints;
    double* d = c + kPoints;
    if (job < zones.size()) {
      zv_zone_info info;
      zv_zone_describe(zones[job], &info);
      std::vector<double> shifted(kPoints);
      for (size_t i = 0; i < kPoints; ++i) shifted[i] = lon[i] - (-100.0) + info.central_meridian;
      zv_to_grid(zones[job], kPoints, lat.data(), shifted.data(), a, b, nullptr);
      zv_to_geo(zones[job], kPoints, a, b, c, d, nullptr);
    } else {
      const int direction = job == zones.size() ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
      zv_shift(context_, direction, kPoints, lat.data(), lon.data(), a, b, nullptr);
      zv_shift(context_, ZV_NAD27_TO_NAD83 + ZV_NAD83_TO_NAD27 - direction, kPoints, a, b, c, d,
               nullptr);
    }
  };
  std::vector<std::vector<double>> serial(jobs);
  for (size_t job = 0; job < jobs; ++job) run(job, &serial[job]);

  constexpr int kThreads = 8;
  std::vector<std::vector<std::vector<double>>> results(kThreads, std::vector<std::vector<double>>(jobs));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < jobs; ++k) {
        const size_t job = (k + static_cast<size_t>(t)) % jobs;
        run(job, &results[static_cast<size_t>(t)][job]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t job = 0; job < jobs; ++job) {
      const std::vector<double>& got = results[static_cast<size_t>(t)][job];
      ASSERT_EQ(std::memcmp(got.data(), serial[job].data(), got.size() * sizeof(double)), 0)
          << "thread " << t << ", job " << job;
    }
  }
  for (zv_zone* zone : zones) zv_zone_close(zone);
}

// ------------------------------------------------------------ bad points

TEST_F(EngineTest, EveryKindOfBadPointHasItsStatus) {
  zv_zone* zone = Open("spcs27:0405");
  ASSERT_NE(zone, nullptr);
  struct Case {
    const char* what;
    double a, b;  // lat, lon (to grid and shift) or x, y (to geo)
    int toGrid, toGeo, shift;
  };
  const Case cases[] = {
      {"a sound point", 34.0, -118.0, ZV_OK, ZV_OK, ZV_OK},
      {"NaN latitude", kNaN, -118.0, ZV_BAD_INPUT, ZV_BAD_INPUT, ZV_BAD_INPUT},
      {"NaN longitude", 34.0, kNaN, ZV_BAD_INPUT, ZV_BAD_INPUT, ZV_BAD_INPUT},
      {"+inf", kInf, -118.0, ZV_BAD_INPUT, ZV_BAD_INPUT, ZV_BAD_INPUT},
      {"-inf", 34.0, -kInf, ZV_BAD_INPUT, ZV_BAD_INPUT, ZV_BAD_INPUT},
      {"latitude 91", 91.0, -118.0, ZV_BAD_INPUT, ZV_OK, ZV_BAD_INPUT},
      {"latitude -90.5", -90.5, -118.0, ZV_BAD_INPUT, ZV_OK, ZV_BAD_INPUT},
      {"outside every grid", 0.0, 0.0, ZV_OK, ZV_OK, ZV_OUTSIDE_GRID},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double p = 1.0, q = 1.0;
    int status = -1;
    zv_to_grid(zone, 1, &c.a, &c.b, &p, &q, &status);
    EXPECT_EQ(status, c.toGrid);
    if (status != ZV_OK) {
      EXPECT_TRUE(std::isnan(p) && std::isnan(q));
    }
    // As grid values: (a, b) in metres; the sound ones are near the origin.
    const double x = std::isfinite(c.a) ? 2000000.0 + c.a : c.a;
    const double y = std::isfinite(c.b) ? 500000.0 + c.b : c.b;
    zv_to_geo(zone, 1, &x, &y, &p, &q, &status);
    EXPECT_EQ(status, c.toGeo);
    if (status != ZV_OK) {
      EXPECT_TRUE(std::isnan(p) && std::isnan(q));
    }
    zv_shift(context_, ZV_NAD27_TO_NAD83, 1, &c.a, &c.b, &p, &q, &status);
    EXPECT_EQ(status, c.shift);
    if (status != ZV_OK) {
      EXPECT_TRUE(std::isnan(p) && std::isnan(q));
    }
  }
  // A direction that is neither shift.
  const double lat = 34.0, lon = -118.0;
  double p, q;
  int status = -1;
  EXPECT_EQ(zv_shift(context_, 0, 1, &lat, &lon, &p, &q, &status), 0u);
  EXPECT_EQ(status, ZV_BAD_INPUT);
  // A point where the formulas have no finite value: the far pole of a
  // northern Lambert zone.
  const double pole = -90.0;
  EXPECT_EQ(zv_to_grid(zone, 1, &pole, &lon, &p, &q, &status), 0u);
  EXPECT_EQ(status, ZV_NO_RESULT);
  // Every status has its own text.
  for (int s : {ZV_OK, ZV_BAD_INPUT, ZV_NO_RESULT, ZV_OUTSIDE_GRID, ZV_NO_CONVERGENCE}) {
    for (int t : {ZV_OK, ZV_BAD_INPUT, ZV_NO_RESULT, ZV_OUTSIDE_GRID, ZV_NO_CONVERGENCE}) {
      if (s != t) {
        EXPECT_STRNE(zv_status_text(s), zv_status_text(t));
      }
    }
  }
  zv_zone_close(zone);
}

// ------------------------------------------------------------ zones

TEST_F(EngineTest, ZoneOpenRefusesWithAReason) {
  zv_zone_options badUnit;
  zv_zone_options_init(&badUnit);
  badUnit.grid_unit = 7;
  zv_zone_options south;
  zv_zone_options_init(&south);
  south.hemisphere = ZV_SOUTH;
  zv_zone_options infinite;
  zv_zone_options_init(&infinite);
  infinite.central_meridian = kInf;
  struct Case {
    const char* zone;
    const zv_zone_options* options;
    const char* reason;  // part of the message
  };
  const Case cases[] = {
      {"no-such-zone", nullptr, "unknown zone"},
      {"epsg:1", nullptr, "no coordinate reference system has the code EPSG:1"},
      {"5000", nullptr, "selects no projection"},
      {"-9999", nullptr, "selects no projection"},
      {"8998", nullptr, "has no parameters"},
      {"1662", nullptr, "illegal zone suffix"},
      {"1600", nullptr, "illegal zone suffix"},
      {"1633", &badUnit, "grid_unit"},
      {"1661", &infinite, "finite"},
      {"utm:wgs84:33N", &south, "northern hemisphere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    char error[256] = "untouched";
    EXPECT_EQ(zv_zone_open(context_, c.zone, c.options, error, sizeof error), nullptr);
    EXPECT_NE(std::strstr(error, c.reason), nullptr) << error;
  }
  char tiny[4];
  EXPECT_EQ(zv_zone_open(context_, "5000", nullptr, tiny, sizeof tiny), nullptr);
  EXPECT_EQ(std::strlen(tiny), 3u);  // cut to the buffer, terminated
  EXPECT_EQ(zv_zone_open(nullptr, "1633", nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(zv_zone_open(context_, nullptr, nullptr, nullptr, 0), nullptr);
}

// Units and hemispheres: exact feet, arc-seconds, a southern zone by name
// and by option, and a longitude a whole turn away.
TEST_F(EngineTest, UnitsHemispheresAndLongitudes) {
  const double lat = 34.05, lon = -118.25;
  zv_zone* metres = Open("spcs27:0405");
  double xm, ym;
  ASSERT_EQ(zv_to_grid(metres, 1, &lat, &lon, &xm, &ym, nullptr), 1u);

  struct UnitCase {
    int gridUnit;
    double metresPerUnit;
  };
  for (const UnitCase& u : {UnitCase{ZV_US_FOOT, 1200.0 / 3937.0}, UnitCase{ZV_FOOT, 0.3048}}) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.grid_unit = u.gridUnit;
    zv_zone* feet = Open("spcs27:0405", &options);
    double x, y, backLat, backLon;
    ASSERT_EQ(zv_to_grid(feet, 1, &lat, &lon, &x, &y, nullptr), 1u);
    EXPECT_EQ(x, xm / u.metresPerUnit);
    EXPECT_EQ(y, ym / u.metresPerUnit);
    ASSERT_EQ(zv_to_geo(feet, 1, &x, &y, &backLat, &backLon, nullptr), 1u);
    EXPECT_NEAR(backLat, lat, 1e-9);
    EXPECT_NEAR(backLon, lon, 1e-9);
    zv_zone_close(feet);
  }

  zv_zone_options seconds;
  zv_zone_options_init(&seconds);
  seconds.angle_unit = ZV_ARC_SECOND;
  zv_zone* arc = Open("spcs27:0405", &seconds);
  const double latSec = lat * 3600.0, lonSec = lon * 3600.0;
  double x, y;
  ASSERT_EQ(zv_to_grid(arc, 1, &latSec, &lonSec, &x, &y, nullptr), 1u);
  EXPECT_NEAR(x, xm, 1e-6);
  EXPECT_NEAR(y, ym, 1e-6);
  zv_zone_close(arc);

  // Southern UTM: by name, by EPSG code, by option; 10000000 m apart from
  // the northern zone.
  const double sLat = -33.9, sLon = 18.4;
  zv_zone* north = Open("utm:wgs84:34");
  double nx, ny;
  ASSERT_EQ(zv_to_grid(north, 1, &sLat, &sLon, &nx, &ny, nullptr), 1u);
  zv_zone_options southOption;
  zv_zone_options_init(&southOption);
  southOption.hemisphere = ZV_SOUTH;
  for (zv_zone* southern : {Open("utm:wgs84:34S"), Open("epsg:32734"), Open("1634", &southOption)}) {
    ASSERT_NE(southern, nullptr);
    double sx, sy;
    ASSERT_EQ(zv_to_grid(southern, 1, &sLat, &sLon, &sx, &sy, nullptr), 1u);
    EXPECT_EQ(sx, nx);
    EXPECT_EQ(sy, ny + 10000000.0);
    zv_zone_info info;
    zv_zone_describe(southern, &info);
    EXPECT_EQ(info.south, 1);
    zv_zone_close(southern);
  }
  zv_zone_close(north);

  // A longitude a whole turn away converts as the longitude itself; the
  // exports take it unreduced.
  const double turned = lon + 360.0;
  ASSERT_EQ(zv_to_grid(metres, 1, &lat, &turned, &x, &y, nullptr), 1u);
  EXPECT_NEAR(x, xm, 1e-6);
  EXPECT_NEAR(y, ym, 1e-6);
  EXPECT_GT(std::fabs(LegacyForward(-405, lat, turned).a - xm), 1.0);
  zv_zone_close(metres);
}

// Outputs may be the input arrays.
TEST_F(EngineTest, OutputsMayAliasInputs) {
  zv_zone* zone = Open("1633");
  double a[2] = {48.2, 50.1}, b[2] = {16.37, 14.4};
  double x[2], y[2];
  ASSERT_EQ(zv_to_grid(zone, 2, a, b, x, y, nullptr), 2u);
  ASSERT_EQ(zv_to_grid(zone, 2, a, b, a, b, nullptr), 2u);
  EXPECT_EQ(std::memcmp(a, x, sizeof a), 0);
  EXPECT_EQ(std::memcmp(b, y, sizeof b), 0);
  zv_zone_close(zone);
}

// A datum shift across 180 degrees: a longitude in no area is tried a
// whole turn away and keeps its side.
TEST_F(EngineTest, ShiftAcrossTheAntimeridian) {
  const double lat = 52.0;
  for (double west : {-179.5, -175.0}) {
    const double east = west + 360.0;
    double outLat1, outLon1, outLat2, outLon2;
    int s1, s2;
    zv_shift(context_, ZV_NAD27_TO_NAD83, 1, &lat, &west, &outLat1, &outLon1, &s1);
    zv_shift(context_, ZV_NAD27_TO_NAD83, 1, &lat, &east, &outLat2, &outLon2, &s2);
    ASSERT_EQ(s1, ZV_OK);
    ASSERT_EQ(s2, ZV_OK);
    EXPECT_EQ(outLat1, outLat2);
    EXPECT_NEAR(outLon2, outLon1 + 360.0, 1e-9);
    EXPECT_GT(outLon2, 0.0);
  }
}

// ------------------------------------------------------------ transformers

// A transformer is its stages: the source zone's inverse, the datum step
// the two datums call for, the target zone's forward; the same bits as the
// stages called one after the other.
TEST_F(EngineTest, TransformerRunsItsStages) {
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.from.grid_unit = ZV_US_FOOT;
  options.to.grid_unit = ZV_FOOT;
  char error[256];
  zv_transformer* t = zv_transformer_open(context_, "spcs27:0405", "spcs83:0405", &options, error,
                                          sizeof error);
  ASSERT_NE(t, nullptr) << error;
  // EPSG:1241 over conus.las: the same bits as zv_shift's NADCON.
  EXPECT_EQ(zv_transformer_datum_step(t), ZV_DATUM_OPERATION);

  zv_zone* from = Open("spcs27:0405", &options.from);
  zv_zone* to = Open("spcs83:0405", &options.to);
  const size_t n = 1500;  // more than one block
  std::vector<double> x(n), y(n), lat(n), lon(n), ex(n), ey(n), gx(n), gy(n);
  std::vector<int> status(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = 1900000.0 + 97.0 * static_cast<double>(i);
    y[i] = 500000.0 + 61.0 * static_cast<double>(i);
  }
  x[7] = kNaN;  // a bad point keeps its place
  zv_to_geo(from, n, x.data(), y.data(), lat.data(), lon.data(), nullptr);
  zv_shift(context_, ZV_NAD27_TO_NAD83, n, lat.data(), lon.data(), lat.data(), lon.data(), nullptr);
  zv_to_grid(to, n, lat.data(), lon.data(), ex.data(), ey.data(), nullptr);
  EXPECT_EQ(zv_transform(t, n, x.data(), y.data(), gx.data(), gy.data(), status.data()), n - 1);
  EXPECT_EQ(status[7], ZV_BAD_INPUT);
  EXPECT_TRUE(std::isnan(gx[7]) && std::isnan(gy[7]));
  for (size_t i = 0; i < n; ++i) {
    if (i == 7) continue;
    ASSERT_TRUE(SameBits(gx[i], ex[i]) && SameBits(gy[i], ey[i])) << i;
  }
  // In place.
  zv_transform(t, n, x.data(), y.data(), x.data(), y.data(), nullptr);
  EXPECT_EQ(std::memcmp(x.data() + 8, gx.data() + 8, (n - 8) * sizeof(double)), 0);
  zv_transformer_close(t);
  zv_zone_close(from);
  zv_zone_close(to);

  // Geographic sides: nad27 to nad83 is the shift itself, in arc-seconds too.
  zv_transformer_options_init(&options);
  options.to.angle_unit = ZV_ARC_SECOND;
  t = zv_transformer_open(context_, "nad27", "epsg:4269", &options, error, sizeof error);
  ASSERT_NE(t, nullptr) << error;
  const double la = 34.0, lo = -117.0;
  double sa, so, ta, to2;
  zv_shift(context_, ZV_NAD27_TO_NAD83, 1, &la, &lo, &sa, &so, nullptr);
  ASSERT_EQ(zv_transform(t, 1, &la, &lo, &ta, &to2, nullptr), 1u);
  EXPECT_EQ(ta, sa * 3600.0);
  EXPECT_EQ(to2, so * 3600.0);
  zv_transformer_close(t);
}

TEST_F(EngineTest, TransformerRefusesStepsThatDoNotFit) {
  struct Case {
    const char* from;
    const char* to;
    int datum;
    const char* reason;  // nullptr: opens, with the step below
    int step;
  };
  const Case cases[] = {
      {"spcs27:0405", "spcs83:0405", ZV_DATUM_AUTO, nullptr, ZV_DATUM_OPERATION},
      {"spcs83:0405", "nad27", ZV_DATUM_AUTO, nullptr, ZV_DATUM_OPERATION},
      {"spcs27:0405", "spcs83:0405", ZV_DATUM_27TO83, nullptr, ZV_DATUM_27TO83},
      {"spcs83:0405", "nad27", ZV_DATUM_83TO27, nullptr, ZV_DATUM_83TO27},
      {"spcs27:0405", "utm:clarke1866:11N", ZV_DATUM_AUTO, nullptr, ZV_DATUM_NONE},
      {"spcs27:0405", "utm:wgs84:11N", ZV_DATUM_AUTO, nullptr, ZV_DATUM_OPERATION},
      {"spcs27:0405", "epsg:4149", ZV_DATUM_AUTO, "from spcs27:0405 (nad27) to epsg:4149 (CH1903)", 0},
      {"spcs27:0405", "utm:wgs84:11N", ZV_DATUM_NONE, nullptr, ZV_DATUM_NONE},
      {"utm:wgs84:33N", "utm:wgs84:34N", ZV_DATUM_27TO83, "does not fit", 0},
      {"5003", "nad83", ZV_DATUM_AUTO, "datum not known", 0},
      {"5003", "nad83", ZV_DATUM_27TO83, nullptr, ZV_DATUM_27TO83},
      {"spcs27:0405", "nowhere", ZV_DATUM_AUTO, "unknown zone", 0},
      {"spcs27:0405", "spcs83:0405", 9, "datum must be", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.datum = c.datum;
    char error[256] = "";
    zv_transformer* t = zv_transformer_open(context_, c.from, c.to, &options, error, sizeof error);
    if (c.reason == nullptr) {
      ASSERT_NE(t, nullptr) << error;
      EXPECT_EQ(zv_transformer_datum_step(t), c.step);
    } else {
      EXPECT_EQ(t, nullptr);
      EXPECT_NE(std::strstr(error, c.reason), nullptr) << error;
    }
    zv_transformer_close(t);
  }
}

// ------------------------------------------------------------ catalogue

TEST_F(EngineTest, CatalogueQueries) {
  const size_t count = zv_catalogue_count(context_);
  EXPECT_GT(count, 1000u);
  zv_catalogue_row row;
  EXPECT_EQ(zv_catalogue_row_at(context_, count, &row), 0);

  const long found = zv_catalogue_find(context_, "spcs27:405");
  ASSERT_GE(found, 0);
  ASSERT_EQ(zv_catalogue_row_at(context_, static_cast<size_t>(found), &row), 1);
  EXPECT_STREQ(row.key, "spcs27:0405");
  EXPECT_EQ(row.code, -405);
  EXPECT_EQ(zv_catalogue_find(context_, "epsg:26745"), found);
  EXPECT_EQ(zv_catalogue_find(context_, "nowhere"), -1);

  size_t indices[4];
  const size_t matches = zv_catalogue_search(context_, "california", 0, indices, 4);
  EXPECT_GT(matches, 4u);  // more than fit: the count of all
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(zv_catalogue_row_at(context_, indices[i], &row), 1);
  }
  EXPECT_EQ(zv_catalogue_search(context_, nullptr, 0, nullptr, 0), count);

  zv_zone* zone = Open("spcs27:0405");
  zv_zone_info info;
  zv_zone_describe(zone, &info);
  EXPECT_EQ(info.code, 11);  // State Plane 405 -> internal Lambert zone 11
  EXPECT_STREQ(info.family, "lcc");
  EXPECT_STREQ(info.key, "spcs27:0405");
  zv_zone_close(zone);
}

// ------------------------------------------------------------ contexts

TEST(EngineContext, OpensFromTheEnvironmentAndReportsWhatIsMissing) {
  char error[512];
  // A folder without a parameter file: NULL and a message.
  EXPECT_EQ(zv_context_open("/nonexistent/zonvert", error, sizeof error), nullptr);
  EXPECT_NE(std::strstr(error, "con_dos.asc"), nullptr) << error;

  // ZONVERT_DATA when no folder is given.
  setenv("ZONVERT_DATA", kDataDir.c_str(), 1);
  zv_context* context = zv_context_open(nullptr, error, sizeof error);
  unsetenv("ZONVERT_DATA");
  ASSERT_NE(context, nullptr) << error;
  EXPECT_EQ(std::string(zv_context_data_dir(context)), kDataDir);
  EXPECT_STREQ(zv_context_report(context), "");
  zv_context_close(context);

  // A folder with the parameter file alone: every grid area and the
  // catalogue reported, zone codes still open, shifts outside every grid.
  const std::string lonely = ::testing::TempDir() + "zv_lonely";
  std::string mkdir = "mkdir -p " + lonely + " && cp " + kDataDir + "/con_dos.asc " + lonely;
  ASSERT_EQ(std::system(mkdir.c_str()), 0);
  context = zv_context_open(lonely.c_str(), error, sizeof error);
  ASSERT_NE(context, nullptr) << error;
  const std::string report = zv_context_report(context);
  for (const char* area : {"conus", "hawaii", "prvi", "stlrnc", "stgeorge", "stpaul", "alaska", "zones.csv"}) {
    EXPECT_NE(report.find(area), std::string::npos) << area << " in " << report;
  }
  EXPECT_EQ(zv_catalogue_count(context), 0u);
  zv_zone* zone = zv_zone_open(context, "1633", nullptr, error, sizeof error);
  EXPECT_NE(zone, nullptr) << error;
  zv_zone_close(zone);
  const double lat = 34.0, lon = -118.0;
  double p, q;
  int status;
  zv_shift(context, ZV_NAD27_TO_NAD83, 1, &lat, &lon, &p, &q, &status);
  EXPECT_EQ(status, ZV_OUTSIDE_GRID);
  zv_context_close(context);
  zv_context_close(nullptr);
  zv_zone_close(nullptr);
}

}  // namespace
