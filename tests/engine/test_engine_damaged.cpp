// The engine on damaged data: grid values that are no shift, grid files
// longer than their header says, grids read at the first shift (once, from
// many threads), and zone catalogues and parameter files that are cut
// short, changed or unreadable.  Each fixture is a small data folder
// written by the test.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_fixture.h"
#include "nadcon/nadcon.h"
#include "test_support.h"
#include "zv.h"

namespace {

namespace fs = std::filesystem;
using zonvert::testing::TempDir;

const std::string kShippedDir = std::string(ZONVERT_BINARY_DIR) + "/template";

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string ReadFile(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[8192];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
  std::fclose(file);
  return text;
}

// A NADCON grid of 30 x 30 nodes, 0.1 degrees apart, from (lon, lat) =
// (-100, 30): every value `value` arc-seconds but the node (row, col),
// which holds `odd`.
constexpr int32_t kCount = 30;
constexpr size_t kRecordBytes = 4 * (kCount + 1);
constexpr size_t kGridBytes = kRecordBytes * (kCount + 1);
std::string GridBytes(float value, int row = 0, int col = 0, float odd = 0.0f) {
  std::string bytes(kGridBytes, '\0');
  std::memcpy(bytes.data(), "damaged-data test grid", 22);
  std::memcpy(bytes.data() + 56, "NADGRD  ", 8);
  const int32_t counts[] = {kCount, kCount, 1};
  std::memcpy(bytes.data() + 64, counts, sizeof counts);
  const float numbers[] = {-100.0f, 0.1f, 30.0f, 0.1f, 0.0f};  // xMin, dx, yMin, dy, angle
  std::memcpy(bytes.data() + 76, numbers, sizeof numbers);
  for (int r = 1; r <= kCount; ++r) {
    for (int c = 1; c <= kCount; ++c) {
      const float v = (r == row && c == col) ? odd : value;
      std::memcpy(bytes.data() + r * kRecordBytes + 4 * c, &v, sizeof v);
    }
  }
  return bytes;
}

// A data folder: the shipped parameter file and catalogue, and a conus
// grid pair of constant shifts (1.5" north, 2.5" west); the other areas'
// grids are missing.
class DataFolder {
 public:
  DataFolder() {
    dir_.Write("con_dos.asc", ReadFile(kShippedDir + "/con_dos.asc"));
    dir_.Write("zones.csv", ReadFile(kShippedDir + "/zones.csv"));
    WriteGrids(GridBytes(1.5f), GridBytes(2.5f));
  }
  void WriteGrids(const std::string& las, const std::string& los) const {
    dir_.Write("conus.las", las);
    dir_.Write("conus.los", los);
  }
  // The shipped datum registry, whose EPSG:1241 (NAD27 to NAD83 (1)) names
  // conus.las.
  void WriteRegistry() const {
    for (const char* name : {"geodetic.csv", "operations.csv"}) {
      dir_.Write(name, ReadFile(kShippedDir + "/" + name));
    }
  }
  std::string Path(const std::string& name) const { return dir_.path() + "/" + name; }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

zv_context* Open(const std::string& dir, std::string* error = nullptr) {
  char message[512];
  zv_context* context = zv_context_open(dir.c_str(), message, sizeof message);
  if (error != nullptr) *error = message;
  return context;
}

struct Shifted {
  int status;
  double lat;
  double lon;
};

Shifted ShiftOne(const zv_context* context, int direction, double lat, double lon) {
  Shifted out{-1, 0.0, 0.0};
  zv_shift(context, direction, 1, &lat, &lon, &out.lat, &out.lon, &out.status);
  return out;
}

// ------------------------------------------------------------ damaged, not missing

// A grid file that is there but cannot be read is named as damaged, by
// path and reason, never as missing: in the operation list, in the
// refusal of an operation that needs it, and in the transformer's notice,
// which names what runs instead (NAD 27 to WGS 84) or that nothing does
// (NAD 27 to NAD 83 in the CONUS).
TEST(EngineDamagedGrid, UnreadableGridIsDamagedNotMissing) {
  DataFolder folder;
  folder.WriteRegistry();
  folder.WriteGrids(GridBytes(1.5f).substr(0, 100), GridBytes(2.5f));  // cut short
  for (const char* name : {"alaska.las", "alaska.los"}) {  // so that NAD 27 to NAD 83 opens
    fs::copy_file(kShippedDir + "/" + name, folder.Path(name));
  }
  std::string error;
  zv_context* context = Open(folder.path(), &error);
  ASSERT_NE(context, nullptr) << error;
  const std::string damaged = folder.Path("conus.las") + " is damaged: ";

  int code = -1;
  char message[4096] = "";
  zv_operation_list* list = zv_operations_open(context, "nad27", "nad83", nullptr, &code, message, sizeof message);
  ASSERT_NE(list, nullptr) << message;
  bool seen = false;
  for (size_t i = 0; i < zv_operations_count(list); ++i) {
    zv_operation_info info;
    ASSERT_EQ(zv_operations_get(list, i, &info), 1);
    if (std::strcmp(info.code, "EPSG:1241") != 0) continue;
    seen = true;
    EXPECT_EQ(info.available, 0);
    EXPECT_STREQ(info.missing, "");
    EXPECT_EQ(std::string(info.damaged).rfind(damaged, 0), 0u) << info.damaged;
  }
  EXPECT_TRUE(seen);
  zv_operations_close(list);

  zv_transformer_options options;
  zv_transformer_options_init(&options);
  options.operation = "EPSG:1241";
  EXPECT_EQ(zv_transformer_open_ex(context, "nad27", "nad83", &options, &code, message, sizeof message),
            nullptr);
  EXPECT_EQ(code, ZV_ERR_GRID_MISSING);
  EXPECT_NE(std::strstr(message, ("grid " + damaged).c_str()), nullptr) << message;
  EXPECT_EQ(std::strstr(message, "not installed"), nullptr) << message;

  struct Case {
    const char* to;
    const char* notice;  // after the grid's problem
  };
  const Case cases[] = {{"wgs84", "runs instead of EPSG:15851 (5 m)"},
                        {"nad83", "EPSG:1241 (0.15 m) cannot run and no other operation takes USA - CONUS"}};
  for (const Case& c : cases) {
    zv_transformer* t = zv_transformer_open_ex(context, "nad27", c.to, nullptr, &code, message, sizeof message);
    ASSERT_NE(t, nullptr) << message;
    const std::string notice = zv_transformer_notice(t);
    EXPECT_EQ(notice.rfind("grid " + damaged, 0), 0u) << notice;
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    zv_transformer_close(t);
  }
  // Nothing to say where every grid is sound.
  zv_context* shipped = Open(kShippedDir, &error);
  ASSERT_NE(shipped, nullptr) << error;
  zv_transformer* t = zv_transformer_open(shipped, "nad27", "wgs84", nullptr, message, sizeof message);
  ASSERT_NE(t, nullptr) << message;
  EXPECT_STREQ(zv_transformer_notice(t), "");
  zv_transformer_close(t);
  zv_context_close(shipped);
  zv_context_close(context);
}

// ------------------------------------------------------------ grid values

// Regression: a NaN in a grid gave "nan -117.000861041" with ZV_OK, and
// 3e38 a latitude of 8.3e34.  A grid with a value that is no shift is
// refused, its file named in the report; points in its area get no result
// in either direction.  Values up to 600" (10') are shifts.
TEST(EngineDamagedGrid, ValuesThatAreNoShiftRefuseTheGrid) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* file;  // conus.las or conus.los
    int row, col;
    float value;
    const char* valueText;  // as the report gives it; nullptr: a sane value
  };
  const Case kCases[] = {
      {"conus.las", 16, 16, kNaN, "nan"},
      {"conus.los", 1, 1, kNaN, "nan"},
      {"conus.las", 30, 30, kInf, "inf"},
      {"conus.los", 2, 29, -kInf, "-inf"},
      {"conus.las", 5, 7, 3e38f, "3e+38"},
      {"conus.los", 30, 1, -3e38f, "-3e+38"},
      {"conus.las", 9, 9, 600.5f, "600.5"},
      {"conus.los", 9, 9, -601.0f, "-601"},
      {"conus.las", 16, 16, 600.0f, nullptr},  // the largest shift taken
      {"conus.los", 16, 16, -600.0f, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.valueText ? c.valueText : "sane"));
    DataFolder data;
    const std::string odd = GridBytes(std::string(c.file) == "conus.las" ? 1.5f : 2.5f, c.row,
                                      c.col, c.value);
    if (std::string(c.file) == "conus.las") {
      data.WriteGrids(odd, GridBytes(2.5f));
    } else {
      data.WriteGrids(GridBytes(1.5f), odd);
    }
    zv_context* context = Open(data.path());
    ASSERT_NE(context, nullptr);
    const std::string report = zv_context_report(context);
    const std::string line = "conus: " + data.Path(c.file) + " is damaged: the value at row " +
                             std::to_string(c.row) + ", column " + std::to_string(c.col) + " is " +
                             (c.valueText ? c.valueText : "") + " arc-seconds, not a datum shift\n";
    EXPECT_EQ(report.find(line) != std::string::npos, c.valueText != nullptr) << report;
    EXPECT_EQ(report.find("conus:"), c.valueText ? report.find(line) : std::string::npos) << report;
    for (int direction : {ZV_NAD27_TO_NAD83, ZV_NAD83_TO_NAD27}) {
      const Shifted out = ShiftOne(context, direction, 31.5, -98.5);  // the node (16, 16)
      if (c.valueText != nullptr) {
        EXPECT_EQ(out.status, ZV_OUTSIDE_GRID);
        EXPECT_TRUE(std::isnan(out.lat) && std::isnan(out.lon));
      } else {
        EXPECT_EQ(out.status, direction == ZV_NAD27_TO_NAD83 ? ZV_OK : ZV_NO_CONVERGENCE);
        if (direction == ZV_NAD27_TO_NAD83) {
          EXPECT_TRUE(std::isfinite(out.lat) && std::isfinite(out.lon));
          EXPECT_LE(std::fabs(out.lat - 31.5), 600.0 / 3600.0 + 1e-12);
          EXPECT_LE(std::fabs(out.lon + 98.5), 600.0 / 3600.0 + 1e-12);
        }
      }
    }
    zv_context_close(context);
  }
}

// A grid file longer than its header implies (bytes appended, a file
// padded by a copy) is read up to the header's size only: the same shifts
// as the exact file, and the bytes beyond are never read into memory.
TEST(EngineDamagedGrid, FileLongerThanItsHeaderIsReadToTheHeadersSize) {
  DataFolder exact;
  DataFolder padded;
  for (const char* name : {"conus.las", "conus.los"}) {
    fs::resize_file(padded.Path(name), kGridBytes + (std::uintmax_t{64} << 20));  // 64 MiB of zeros
  }
  zv_context* a = Open(exact.path());
  zv_context* b = Open(padded.path());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const Shifted want = ShiftOne(a, ZV_NAD27_TO_NAD83, 31.23, -98.77);
  const Shifted got = ShiftOne(b, ZV_NAD27_TO_NAD83, 31.23, -98.77);
  ASSERT_EQ(want.status, ZV_OK);
  EXPECT_EQ(got.status, ZV_OK);
  EXPECT_TRUE(SameBits(got.lat, want.lat) && SameBits(got.lon, want.lon));
  EXPECT_EQ(std::string(zv_context_report(b)).find("conus"), std::string::npos);
  zv_context_close(a);
  zv_context_close(b);

  const zonvert::NadconGrids grids = zonvert::LoadNadconGrids(padded.path() + "/", nullptr);
  ASSERT_NE(grids.nodes[0], nullptr);
  EXPECT_EQ(grids.nodes[0]->values.size(), size_t{2} * kCount * kCount);  // not the padding
}

// Grids are read at the first shift, not when the context opens: files
// written after the open are the ones shifted with, files removed after it
// are missing.  Commands that shift nothing read no grid.
TEST(EngineDamagedGrid, GridsAreReadAtTheFirstShift) {
  {
    DataFolder data;
    for (const char* name : {"conus.las", "conus.los"}) fs::remove(data.Path(name));
    zv_context* context = Open(data.path());
    ASSERT_NE(context, nullptr);
    data.WriteGrids(GridBytes(1.5f), GridBytes(2.5f));
    const Shifted out = ShiftOne(context, ZV_NAD27_TO_NAD83, 31.5, -98.5);
    EXPECT_EQ(out.status, ZV_OK);
    EXPECT_EQ(out.lat, 31.5 + 1.5 * 0.0002777777777777778);
    EXPECT_EQ(std::string(zv_context_report(context)).find("conus"), std::string::npos);
    zv_context_close(context);
  }
  {
    DataFolder data;
    zv_context* context = Open(data.path());
    ASSERT_NE(context, nullptr);
    fs::remove(data.Path("conus.las"));
    // The report reads the grids as a shift would.
    EXPECT_NE(std::string(zv_context_report(context)).find("conus: " + data.Path("conus.las") + " not found"),
              std::string::npos);
    EXPECT_EQ(ShiftOne(context, ZV_NAD27_TO_NAD83, 31.5, -98.5).status, ZV_OUTSIDE_GRID);
    zv_context_close(context);
  }
}

// Eight threads make the first shifts of a fresh context at once: the
// grids are read once and every thread gets the serial bits.
TEST(EngineDamagedGrid, FirstShiftFromManyThreadsReadsOnce) {
  DataFolder data;
  constexpr size_t kPoints = 500;
  std::vector<double> lat(kPoints), lon(kPoints);
  for (size_t i = 0; i < kPoints; ++i) {
    lat[i] = 30.05 + 2.8 * static_cast<double>(i) / kPoints;
    lon[i] = -99.95 + 2.8 * static_cast<double>((i * 7) % kPoints) / kPoints;
  }
  auto run = [&](const zv_context* context, std::vector<double>* outLat, std::vector<double>* outLon,
                 std::vector<int>* status) {
    outLat->assign(kPoints, 0.0);
    outLon->assign(kPoints, 0.0);
    status->assign(kPoints, -1);
    zv_shift(context, ZV_NAD83_TO_NAD27, kPoints, lat.data(), lon.data(), outLat->data(),
             outLon->data(), status->data());
  };
  zv_context* serial = Open(data.path());
  ASSERT_NE(serial, nullptr);
  std::vector<double> wantLat, wantLon;
  std::vector<int> wantStatus;
  run(serial, &wantLat, &wantLon, &wantStatus);
  zv_context_close(serial);

  zv_context* shared = Open(data.path());
  ASSERT_NE(shared, nullptr);
  constexpr int kThreads = 8;
  std::array<std::vector<double>, kThreads> gotLat, gotLon;
  std::array<std::vector<int>, kThreads> gotStatus;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back(run, shared, &gotLat[t], &gotLon[t], &gotStatus[t]);
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < kPoints; ++i) {
      ASSERT_EQ(gotStatus[t][i], wantStatus[i]) << t << " " << i;
      ASSERT_TRUE(SameBits(gotLat[t][i], wantLat[i]) && SameBits(gotLon[t][i], wantLon[i]));
    }
  }
  EXPECT_EQ(wantStatus[0], ZV_OK);
  zv_context_close(shared);
}

// zv_shift and the datum step of an EPSG operation that names conus.las
// (EPSG:1241, pinned) read the pair once per context, whichever path asks
// first, and shift with the one copy in memory: grids written in its place
// afterwards reach neither path.  Threads that make the first calls of
// both paths at once all get the bits of the first reading.
TEST(EngineDamagedGrid, ShiftAndDatumStepReadThePairOnce) {
  constexpr double kLat = 31.5, kLon = -98.5;
  constexpr double kSecondsToDegrees = 1.0 / 3600.0;
  const double wantLat = kLat + 1.5 * kSecondsToDegrees;  // 1.5" north
  const double wantLon = kLon - 2.5 * kSecondsToDegrees;  // 2.5" west
  auto viaShift = [&](const zv_context* context) { return ShiftOne(context, ZV_NAD27_TO_NAD83, kLat, kLon); };
  auto viaDatum = [&](const zv_context* context) {
    zv_transformer_options options;
    zv_transformer_options_init(&options);
    options.operation = "EPSG:1241";
    char error[512] = "";
    Shifted out{-1, 0.0, 0.0};
    zv_transformer* t = zv_transformer_open(context, "epsg:4267", "epsg:4269", &options, error, sizeof error);
    if (t == nullptr) {
      ADD_FAILURE() << error;
      return out;
    }
    const double lat = kLat, lon = kLon;
    zv_transform(t, 1, &lat, &lon, &out.lat, &out.lon, &out.status);
    zv_transformer_close(t);
    return out;
  };
  auto expectFirstReading = [&](const Shifted& out) {
    EXPECT_EQ(out.status, ZV_OK);
    EXPECT_TRUE(SameBits(out.lat, wantLat)) << out.lat;
    EXPECT_TRUE(SameBits(out.lon, wantLon)) << out.lon;
  };
  for (const bool datumFirst : {false, true}) {
    SCOPED_TRACE(datumFirst ? "datum step first" : "zv_shift first");
    DataFolder data;
    data.WriteRegistry();
    zv_context* context = Open(data.path());
    ASSERT_NE(context, nullptr);
    expectFirstReading(datumFirst ? viaDatum(context) : viaShift(context));
    data.WriteGrids(GridBytes(7.0f), GridBytes(9.0f));
    expectFirstReading(datumFirst ? viaShift(context) : viaDatum(context));
    expectFirstReading(datumFirst ? viaDatum(context) : viaShift(context));
    zv_context_close(context);
  }

  DataFolder data;
  data.WriteRegistry();
  zv_context* shared = Open(data.path());
  ASSERT_NE(shared, nullptr);
  constexpr int kThreads = 8;
  std::array<Shifted, kThreads> got{};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { got[t] = t % 2 == 0 ? viaShift(shared) : viaDatum(shared); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Shifted& out : got) expectFirstReading(out);
  zv_context_close(shared);
}

// ------------------------------------------------------------ catalogue

using zv_test::Closed;

const std::string kHeader =
    "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_us_ft,epsg_ft,epsg_south,definition\n";
const std::string kRows[] = {
    "233,utm:grs80:33,tmerc,\"UTM zone 33, GRS 80\",grs80,none,m,,,,,+proj=utm +zone=33 +a=6378137.0 "
    "+rf=298.257222101 +units=m\n",
    "11,spcs83:0405,lcc,NAD83 California V,grs80,nad83,us-ft,2229,2229,,,+proj=lcc +lat_1=35d28 "
    "+lat_2=34d2 +lat_0=33d30 +lon_0=-118 +x_0=2000000.0001016 +y_0=500000.0001016001 +a=6378137.0 "
    "+rf=298.257222101 +units=us-ft\n",
    ",nad27,geog,NAD27 geographic,clarke1866,nad27,deg,4267,,,,+proj=longlat +a=6378206.4 "
    "+b=6356583.8\n",
};

const std::string kGuamRow =
    ",spcs83:5400,poly,NAD83 Guam,grs80,nad83,m,,,,,+proj=poly +lat_0=13.4724663527778 "
    "+lon_0=144.748750705556 +x_0=50000 +y_0=50000 +a=6378137 +rf=298.257222101 +units=m\n";

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}
std::string GoodCatalogue() { return Closed(kHeader + kRows[0] + kRows[1] + kRows[2], 3); }

// Regression: a zones.csv cut inside the row of spcs83:0405 was used as if
// complete (the zone opened 9 m off), and a unit 'furlong' was taken as
// metres.  A damaged catalogue refuses the context with its file and line;
// a good one opens, also with CR LF line ends.
TEST(EngineDamagedCatalogue, DamagedCatalogueIsRefusedWithItsLine) {
  const std::string good = GoodCatalogue();
  const std::string body = kHeader + kRows[0] + kRows[1] + kRows[2];
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // after "is damaged: "; nullptr: the catalogue opens
  };
  const Case kCases[] = {
      {"good", good, nullptr},
      {"CR LF line ends", WithCrLf(good), nullptr},
      {"cut inside a row", good.substr(0, body.find("+lat_0")), "line 3: the file ends inside this line: cut short"},
      {"cut after a row", kHeader + kRows[0] + kRows[1],
       "line 4: the closing line with the row count and checksum is missing (a file cut short?)"},
      {"a row with a field fewer", Closed(kHeader + replaced(kRows[0], ",,,,", ",,,"), 1),
       "line 2: the row has 11 fields, the header 12"},
      {"unknown unit", Closed(kHeader + replaced(kRows[1], ",us-ft,", ",furlong,") + kRows[2], 2),
       "line 2: unknown unit 'furlong'"},
      {"unknown family", Closed(kHeader + kRows[0] + replaced(kRows[1], ",lcc,", ",polyconic,"), 2),
       "line 3: unknown family 'polyconic'"},
      {"empty definition", Closed(kHeader + replaced(kRows[0], "+proj=utm +zone=33 +a=6378137.0 +rf=298.257222101 +units=m", ""), 1),
       "line 2: the definition does not start with +proj="},
      {"zone without a code", Closed(kHeader + replaced(kRows[0], "233,", ","), 1),
       "line 2: the zone code is missing"},
      // A catalogue-only zone of the list (no code, a family without legacy
      // routines) opens; with an EPSG code it is refused.
      {"catalogue-only zone", Closed(kHeader + kRows[0] + kRows[1] + kGuamRow, 3), nullptr},
      {"catalogue-only zone with an EPSG code",
       Closed(kHeader + replaced(kGuamRow, ",m,,", ",m,65161,"), 1),
       "line 2: a zone without a zone code carries no EPSG code unless it is EPSG's row (key "
       "epsg:N)"},
      {"code not a number", Closed(kHeader + replaced(kRows[0], "233,", "23x,"), 1),
       "line 2: the code '23x' is not a zone code"},
      {"EPSG code not a number", Closed(kHeader + replaced(kRows[1], ",2229,2229,", ",2229,22 29,"), 1),
       "line 2: the EPSG code '22 29' is not a number"},
      {"a digit changed", replaced(good, "2000000.0001016", "2000000.0001017"),
       "line 5: the rows do not match the checksum of the closing line"},
      {"a row fewer than counted", Closed(kHeader + kRows[0], 2),
       "line 3: the closing line counts 2 rows, the file has 1"},
      {"text after the closing line", good + kRows[0], "line 6: text after the closing line"},
      {"a column missing", Closed(replaced(kHeader, ",epsg_south", "") + replaced(kRows[2], ",,,,", ",,,"), 1),
       "line 1: the header has no column 'epsg_south'"},
      {"empty file", "", "the zone catalogue is empty"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DataFolder data;
    std::FILE* file = std::fopen(data.Path("zones.csv").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(c.text.data(), 1, c.text.size(), file);
    std::fclose(file);
    std::string error;
    zv_context* context = Open(data.path(), &error);
    if (c.message == nullptr) {
      ASSERT_NE(context, nullptr) << error;
      EXPECT_EQ(zv_catalogue_count(context), 3u);
      char message[256];
      zv_zone* zone = zv_zone_open(context, "spcs83:0405", nullptr, message, sizeof message);
      EXPECT_NE(zone, nullptr) << message;
      zv_zone_close(zone);
      zv_context_close(context);
    } else {
      EXPECT_EQ(context, nullptr);
      EXPECT_EQ(error, "the zone catalogue " + data.Path("zones.csv") + " is damaged: " + c.message);
    }
  }
}

// A catalogue that is there but cannot be read refuses the context as
// unreadable; a missing one leaves the catalogue empty, with a report line.
TEST(EngineDamagedCatalogue, UnreadableIsNotMissing) {
  DataFolder data;
  fs::remove(data.Path("zones.csv"));
  zv_context* context = Open(data.path());
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(zv_catalogue_count(context), 0u);
  EXPECT_NE(std::string(zv_context_report(context)).find("zones.csv: not found"), std::string::npos);
  zv_context_close(context);

  fs::create_directory(data.Path("zones.csv"));  // there, but no file to read
  std::string error;
  EXPECT_EQ(Open(data.path(), &error), nullptr);
  EXPECT_EQ(error, "cannot read the zone catalogue " + data.Path("zones.csv"));
}

// The parameter file cut inside a record or holding a word where a number
// belongs refuses the context with its line (the exports keep their own
// reading of it).
TEST(EngineDamagedCatalogue, DamagedParameterFileIsRefusedWithItsLine) {
  const std::string record = "1600\n 6378137 0.0066943799901413165 0.08181919084262149 0.9996 0 0 "
                             "500000 0 0 0\n 0 0 0 0 0 0 0 0 0 0\n";
  const struct {
    const char* what;
    std::string text;
    const char* message;  // after "is damaged: "
  } kCases[] = {
      {"cut inside a record", record + record.substr(0, 40), "line 5: the last record is cut short"},
      {"a word for a number", record + "1700\n 6378137 furlong", "line 5: a record holds something that is not a number"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    DataFolder data;
    std::FILE* file = std::fopen(data.Path("con_dos.asc").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(c.text.data(), 1, c.text.size(), file);
    std::fclose(file);
    std::string error;
    EXPECT_EQ(Open(data.path(), &error), nullptr);
    EXPECT_EQ(error, "the parameter file " + data.Path("con_dos.asc") + " is damaged: " + c.message);
  }
}

}  // namespace

// axes.csv, EPSG's axis order of the projected systems: a missing file
// leaves every system easting, northing; a damaged one is left out whole,
// named in the report, never read in part.
TEST(EngineDamagedAxes, MissingOrDamagedAxesAreEastNorth) {
  const std::string shipped = ReadFile(kShippedDir + "/axes.csv");
  struct Case {
    const char* what;
    const char* text;    // nullptr: no file
    const char* axes;    // of EPSG:3006
    const char* report;  // a part of the report, "" for none
  };
  const Case kCases[] = {
      {"shipped", shipped.c_str(), "ne", ""},
      {"missing", nullptr, "en", ""},
      {"a bad letter", "epsg,axes\n3006,nx\n", "en", "axes.csv: line 2: not an EPSG code"},
      {"a bad code", "epsg,axes\n2053,ws\n30x6,ne\n", "en", "axes.csv: line 3: not an EPSG code"},
      {"two north axes", "epsg,axes\n3006,ns\n", "en", "axes.csv: line 2: not an EPSG code"},
      {"another header", "code,letters\n3006,ne\n", "en", "axes.csv: line 1: the header"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DataFolder data;
    if (c.text != nullptr) {
      std::FILE* file = std::fopen(data.Path("axes.csv").c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(c.text, 1, std::strlen(c.text), file);
      std::fclose(file);
    }
    std::string error;
    zv_context* context = Open(data.path(), &error);
    ASSERT_NE(context, nullptr) << error;
    zv_zone_options options;
    zv_zone_options_init(&options);
    zv_crs_info info;
    ASSERT_EQ(zv_crs_describe(context, "epsg:3006", &options, &info, nullptr, nullptr, 0), 1);
    EXPECT_STREQ(info.axes, c.axes);
    const std::string report = zv_context_report(context);
    if (*c.report != '\0') {
      EXPECT_NE(report.find(c.report), std::string::npos) << report;
    } else {
      EXPECT_EQ(report.find("axes.csv"), std::string::npos) << report;
    }
    zv_context_close(context);
  }
}
